/* The floor that TORVEX is measured against: a bare ncurses program that shows the same
 * screens with nothing but curses. It starts the way TORVEX does (the locale's character type,
 * the terminal in cbreak mode with the keypad, the terminal's default colours), reads the
 * screens from the file named by its argument, draws the first one, and after each key changes
 * the cells that the next one changes, as a hand-written curses program would; past the last
 * screen it goes round the cycle the file names. Written in C, so that it links nothing but
 * curses and the C library.
 *
 * The file (written by the benchmark, in the machine's byte order): int32 the pair count, then
 * per pair int32 its number, foreground and background; int32 the screen count and the screen
 * the cycle goes back to; then per screen int32 cursor shown, its row and column (0-based), the
 * cell count, and the cells (struct Change). */
#include <fcntl.h>
#include <locale.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

struct Change {
  uint8_t row, col, pair, flags; /* flags: 1 bold, 2 reverse */
  int32_t ch;
};
struct Screen {
  int32_t cursor, row, col, count;
  const struct Change* cells;
};

static const char* data;
static size_t used, size;

static int32_t Next(void) {
  int32_t v = 0;
  if (used + sizeof v > size) exit(2);
  for (size_t i = 0; i < sizeof v; ++i) ((char*)&v)[i] = data[used + i];
  used += sizeof v;
  return v;
}

static void Show(const struct Screen* s) {
  for (int32_t i = 0; i < s->count; ++i) {
    const struct Change* c = &s->cells[i];
    wchar_t text[2] = {(wchar_t)c->ch, L'\0'};
    cchar_t cc;
    attr_t attr = ((c->flags & 1) ? A_BOLD : 0) | ((c->flags & 2) ? A_REVERSE : 0);
    setcchar(&cc, text, attr, (short)c->pair, NULL);
    mvadd_wch(c->row, c->col, &cc);
  }
  if (s->cursor) {
    curs_set(1);
    move(s->row, s->col);
  } else {
    curs_set(0);
  }
  refresh();
}

int main(int argc, char** argv) {
  static int32_t words[1 << 20];
  char* buffer = (char*)words;
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 2;
  ssize_t n;
  while ((n = read(fd, buffer + size, sizeof words - size)) > 0) size += (size_t)n;
  close(fd);
  data = buffer;

  setlocale(LC_CTYPE, "");
  initscr();
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  intrflush(stdscr, FALSE);
  int32_t pairs = Next();
  if (has_colors()) {
    start_color();
    use_default_colors();
  }
  for (int32_t i = 0; i < pairs; ++i) {
    int32_t number = Next(), fg = Next(), bg = Next();
    if (has_colors()) init_pair((short)number, (short)fg, (short)bg);
  }
  int32_t screens = Next(), cycle = Next();
  struct Screen* all = calloc((size_t)screens, sizeof *all);
  if (all == NULL || screens < 1 || cycle < 1 || cycle >= screens) return 2;
  for (int32_t s = 0; s < screens; ++s) {
    all[s].cursor = Next();
    all[s].row = Next();
    all[s].col = Next();
    all[s].count = Next();
    if (all[s].count < 0 || used + (size_t)all[s].count * sizeof(struct Change) > size) return 2;
    all[s].cells = (const struct Change*)(data + used);
    used += (size_t)all[s].count * sizeof(struct Change);
  }
  Show(&all[0]);
  int32_t at = 0;
  for (;;) {
    wint_t ch;
    if (get_wch(&ch) == ERR) break; /* the terminal hung up */
    at = at + 1 < screens ? at + 1 : cycle;
    Show(&all[at]);
  }
  endwin();
  return 0;
}

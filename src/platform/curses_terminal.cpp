#include "platform/curses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/cp437.h"
#include "core/lastword.h"

namespace torvex {

namespace {

// The signal that asked the program to end, 0 while none has. The handler only notes it: the
// key loop sees it (the read is interrupted) and ends the program the ordinary way, with the
// terminal restored. A save in progress is never cut short, since no key is read during one.
volatile sig_atomic_t g_end_signal = 0;

extern "C" void NoteEndSignal(int sig) { g_end_signal = sig; }

void InstallSignalHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction sa {};
    sa.sa_handler = NoteEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked read must return so the loop can end
    sigaction(sig, &sa, nullptr);
  }
}

void ThrowIfEndSignal() {
  if (int sig = g_end_signal; sig != 0) throw TerminalEnded(sig);
}

// PC colour number -> curses colour (the PC palette orders blue and red the other way).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Alternative escape forms of the keys that terminals disagree on.
struct ExtraKey {
  const char* sequence;
  int code;
};
const ExtraKey kExtraKeys[] = {
    {"\033OP", KEY_F(1)},
    {"\033[11~", KEY_F(1)},
    {"\033[[A", KEY_F(1)},
    {"\033[1P", KEY_F(1)},
    {"\033OA", KEY_UP},
    {"\033[A", KEY_UP},
    {"\033OB", KEY_DOWN},
    {"\033[B", KEY_DOWN},
    {"\033OC", KEY_RIGHT},
    {"\033[C", KEY_RIGHT},
    {"\033OD", KEY_LEFT},
    {"\033[D", KEY_LEFT},
    {"\033[3~", KEY_DC},
    // Keys that do nothing here, in the forms a terminal may send when TERM names another
    // type (xterm-256color inside tmux, say): unrecognised, they would arrive as Esc and act.
    {"\033[1~", KEY_HOME},
    {"\033[H", KEY_HOME},
    {"\033OH", KEY_HOME},
    {"\033[7~", KEY_HOME},
    {"\033[4~", KEY_END},
    {"\033[F", KEY_END},
    {"\033OF", KEY_END},
    {"\033[8~", KEY_END},
    {"\033[2~", KEY_IC},
    {"\033[5~", KEY_PPAGE},
    {"\033[6~", KEY_NPAGE},
};

// Without UTF-8 the box lines and the arrows of the key hints are the terminal's own line
// drawing and arrow characters (curses falls back to ^ v < > where a terminal has none).
char32_t LineDrawingFallback(uint8_t code, chtype& acs) {
  switch (code) {
    case 196:
    case 205: acs = ACS_HLINE; return 0;
    case 179:
    case 186: acs = ACS_VLINE; return 0;
    case 218:
    case 201: acs = ACS_ULCORNER; return 0;
    case 191:
    case 187: acs = ACS_URCORNER; return 0;
    case 192:
    case 200: acs = ACS_LLCORNER; return 0;
    case 217:
    case 188: acs = ACS_LRCORNER; return 0;
    case 24: acs = ACS_UARROW; return 0;
    case 25: acs = ACS_DARROW; return 0;
    case 26: acs = ACS_RARROW; return 0;
    case 27: acs = ACS_LARROW; return 0;
    default: {
      const char32_t shown = Cp437ToUnicode(code);
      return shown < 128 ? shown : U'?';
    }
  }
}

// Curses flushes its output at every cursor move until the screen has once been ended and
// resumed, so that a frame reached the terminal in about one write per line (and a slow
// terminal drew it line by line). One pass through
// endwin and doupdate, with the output descriptor on /dev/null for that moment (nothing of it
// reaches the terminal, and the terminal modes stay as they are), puts it in the state in which
// a frame goes out in one write. The next refresh draws the whole screen.
void OneWritePerFrame(FILE* out) {
  const int fd = fileno(out);
  if (fd < 0) return;
  // What the set-up has sent so far (full-screen mode, the keypad) goes out: hiding the cursor
  // flushes it (the first frame sets the cursor as it needs).
  if (curs_set(0) == ERR) delay_output(0);
  const int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return;
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0 && dup2(null, fd) == fd) {
    const int lines = LINES, columns = COLS;
    endwin();
    doupdate();
    while (dup2(kept, fd) < 0 && errno == EINTR) {
    }
    // The size curses found at the start stays, whatever it made of /dev/null.
    if (LINES != lines || COLS != columns) resize_term(lines, columns);
    clearok(curscr, TRUE);
  }
  if (null >= 0) close(null);
  close(kept);
}

}  // namespace

DisplayKind DetectDisplay(int columns, int lines, bool has_colours) {
  if (columns < kCols || lines < kRows) return DisplayKind::kTooSmall;
  return has_colours ? DisplayKind::kColour : DisplayKind::kMonochrome;
}

bool ColourWanted(bool has_colours, const char* no_color) {
  return has_colours && (no_color == nullptr || *no_color == '\0');
}

std::string TooSmallLine(int columns, int lines) {
  return "needs a terminal of at least " + std::to_string(kCols) + " columns and " +
         std::to_string(kRows) + " rows; this one has " + std::to_string(columns) + "x" +
         std::to_string(lines);
}

namespace {

std::string TermName(const char* term_type) {
  const char* term = term_type != nullptr ? term_type : std::getenv("TERM");
  return term != nullptr && *term != '\0' ? term : "(not set)";
}

}  // namespace

CursesTerminal::CursesTerminal() : CursesTerminal(stdout, stdin, nullptr) {}

CursesTerminal::CursesTerminal(FILE* out, FILE* in, const char* term_type) {
  in_fd_ = fileno(in);
  screen_ = newterm(term_type, out, in);
  if (screen_ == nullptr) {
    // Memory running out also keeps curses from reading the terminal's description: when not
    // even a megabyte is to be had, that is what is said.
    if (void* probe = std::malloc(size_t{1} << 20); probe != nullptr) {
      std::free(probe);
    } else {
      char text[200];
      OutOfMemoryText(text, sizeof text);
      throw TerminalRefused(text);
    }
    throw TerminalRefused("the terminal type TERM=" + TermName(term_type) +
                          " is unknown here; set TERM to the type of your terminal "
                          "(xterm-256color, say)");
  }
  set_term(static_cast<SCREEN*>(screen_));
  // A terminal that cannot place the cursor (TERM=dumb) would take keys while showing nothing.
  const char* cup = tigetstr("cup");
  if (cup == nullptr || cup == reinterpret_cast<const char*>(-1) || *cup == '\0') {
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
    screen_ = nullptr;
    throw TerminalRefused("the terminal type TERM=" + TermName(term_type) +
                          " cannot place the cursor, so the screens cannot be drawn; run "
                          "TORVEX in a full-screen terminal (xterm-256color, say)");
  }
  Setup();
  OneWritePerFrame(out);
}

void CursesTerminal::Setup() {
  open_ = true;
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  intrflush(stdscr, FALSE);
  for (const ExtraKey& k : kExtraKeys) define_key(k.sequence, k.code);
  colour_ = ColourWanted(has_colors(), std::getenv("NO_COLOR"));
  if (colour_) {
    start_color();
    // The terminal's own colours stand for pair 0, which no cell uses (every cell names its
    // pair), so nothing looks different; but the reset after each refresh gets shorter.
    use_default_colors();
    colours16_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    // The pairs are made as the frames first use them: a screen shows a handful of the 128.
  }
  InstallSignalHandlers();
}

CursesTerminal::~CursesTerminal() { Close(); }

void CursesTerminal::Close() {
  if (!open_) return;
  curs_set(1);
  endwin();
  if (screen_ != nullptr) delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  open_ = false;
}

bool CursesTerminal::TooSmall() const { return COLS < kCols || LINES < kRows; }

DisplayKind CursesTerminal::Kind() { return DetectDisplay(COLS, LINES, colour_); }

void CursesTerminal::Bell() {
  if (open_) beep();
}

std::string CursesTerminal::SizeText() const { return TooSmallLine(COLS, LINES); }

int CursesTerminal::PairFor(uint8_t attr) {
  int fg = attr & 15, bg = (attr >> 4) & 7;
  if (!colours16_) fg &= 7;
  const int pair = 1 + bg * (colours16_ ? 16 : 8) + fg;
  if (!pair_made_[pair]) {
    short curses_fg = static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
    init_pair(static_cast<short>(pair), curses_fg, kCursesColour[bg]);
    pair_made_[pair] = true;
  }
  return pair;
}

void CursesTerminal::Present(const Frame& frame) {
  frame_ = frame;
  PresentNow(!have_frame_);
  have_frame_ = true;
}

// Rows are compared as bytes: a cell has no padding.
static_assert(std::has_unique_object_representations_v<Cell>);

void CursesTerminal::PresentNow(bool full) {
  if (TooSmall() && !show_clipped_) {
    erase();
    mvaddstr(0, 0, "TORVEX needs a terminal of at least 80 columns and 25 rows.");
    mvaddstr(1, 0, "Please make this window larger.");
    curs_set(0);
    refresh();
    have_frame_ = false;  // draw everything again once it fits
    return;
  }
  const bool colour = colour_;
  for (int r = 1; r <= kRows && r <= LINES; ++r) {
    // Most keys change a row or two: a row the terminal already shows is passed over whole.
    const Cell* row = &frame_.At(r, 1);
    const Cell* shown_row = &shown_.At(r, 1);
    if (!full && std::memcmp(row, shown_row, kCols * sizeof(Cell)) == 0) continue;
    for (int c = 1; c <= kCols && c <= COLS; ++c) {
      const Cell& cell = row[c - 1];
      if (!full && cell == shown_row[c - 1]) continue;
      attr_t attr = A_NORMAL;
      short pair = 0;
      int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
      if (colour) {
        pair = static_cast<short>(PairFor(cell.attr));
        if (!colours16_ && fg >= 8) attr |= A_BOLD;
      } else {
        if (bg != 0) attr |= A_REVERSE;
        if (fg >= 8) attr |= A_BOLD;
      }
      chtype acs = 0;
      char32_t ch = utf8_ ? Cp437ToUnicode(cell.ch) : LineDrawingFallback(cell.ch, acs);
      if (acs != 0) {
        mvaddch(r - 1, c - 1, acs | attr | COLOR_PAIR(pair));
        continue;
      }
      wchar_t text[2] = {static_cast<wchar_t>(ch), L'\0'};
      cchar_t cc;
      setcchar(&cc, text, attr, pair, nullptr);
      mvadd_wch(r - 1, c - 1, &cc);
    }
  }
  shown_ = frame_;
  if (frame_.cursor_visible) {
    // The normal cursor: "very visible" is, on some terminals (tmux, screen), only a blink
    // change that leaves a hidden cursor hidden.
    curs_set(1);
    move(frame_.cursor_row - 1, frame_.cursor_col - 1);
  } else {
    curs_set(0);
  }
  refresh();
}

std::optional<Key> CursesTerminal::Translate(int status, unsigned int ch) {
  if (status == KEY_CODE_YES) {
    switch (ch) {
      case KEY_UP: return keys::kUp;
      case KEY_DOWN: return keys::kDown;
      case KEY_LEFT: return keys::kLeft;
      case KEY_RIGHT: return keys::kRight;
      case KEY_F(1): return keys::kF1;
      case KEY_DC: return keys::kDel;
      case KEY_BACKSPACE: return keys::kBackspace;
      case KEY_ENTER: return keys::kEnter;
      case KEY_RESIZE:
        clearok(curscr, TRUE);
        have_frame_ = false;
        PresentNow(true);
        have_frame_ = !TooSmall() || show_clipped_;
        return std::nullopt;
      default: return std::nullopt;
    }
  }
  if (ch == '\r' || ch == '\n') return keys::kEnter;
  if (ch == 127 || ch == 8) return keys::kBackspace;
  if (ch < 128) return Key{static_cast<uint8_t>(ch), 0};
  // A typed character of the PC set (an accented letter, say) keeps its PC code.
  if (uint8_t code = Cp437UpperCode(static_cast<char32_t>(ch)); code != 0) return Key{code, 0};
  return std::nullopt;
}

bool CursesTerminal::InputAtEnd() {
  // get_wch found no key. Usually the wait just ran out; but input that is readable (or hung
  // up) while still yielding no key is at its end for good.
  pollfd ready{in_fd_, POLLIN, 0};
  if (::poll(&ready, 1, 0) <= 0) return false;
  if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  timeout(0);
  wint_t ch = 0;
  int status = get_wch(&ch);
  if (status == ERR) return true;
  std::optional<Key> key = Translate(status, static_cast<unsigned int>(ch));
  if (key && Visible()) pending_.push_back(*key);
  return false;
}

bool CursesTerminal::Visible() const { return !TooSmall() || show_clipped_; }

Key CursesTerminal::ReadKey() {
  while (true) {
    ThrowIfEndSignal();
    if (!pending_.empty()) {
      Key k = pending_.front();
      pending_.pop_front();
      return k;
    }
    // Waits of half a second, so that a signal that came just before the wait began is seen
    // soon all the same.
    timeout(500);
    wint_t ch = 0;
    int status = get_wch(&ch);
    ThrowIfEndSignal();
    if (status == ERR) {
      if (InputAtEnd()) throw TerminalEnded(0);
      continue;
    }
    std::optional<Key> key = Translate(status, static_cast<unsigned int>(ch));
    // While the size notice hides the screen, keys would act on what nobody sees.
    if (key && Visible()) return *key;
  }
}

bool CursesTerminal::KeyWaiting() {
  // A look for keys while something else runs (a print command) is where a signal ends it.
  ThrowIfEndSignal();
  if (!pending_.empty()) return true;
  timeout(0);
  while (true) {
    wint_t ch = 0;
    int status = get_wch(&ch);
    if (status == ERR) break;
    std::optional<Key> key = Translate(status, static_cast<unsigned int>(ch));
    if (key && Visible()) {
      pending_.push_back(*key);
      break;
    }
  }
  return !pending_.empty();
}

}  // namespace torvex

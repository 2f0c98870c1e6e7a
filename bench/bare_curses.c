/* The floor of the start-up comparison: a bare ncurses program that starts the way TORVEX does
 * (the locale's character type, the terminal in cbreak mode with the keypad, colour pairs) and
 * fills the 25x80 screen once, ending with the same key hints as TORVEX's menu; then it waits
 * for one key and restores the terminal. Written in C, so that it links nothing but curses
 * and the C library. */
#include <locale.h>
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

int main(void) {
  static const char* kLetters = "Fund Performance - a bare curses program filling the screen ";
  setlocale(LC_CTYPE, "");
  initscr();
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  if (has_colors()) {
    start_color();
    use_default_colors();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_BLACK, COLOR_CYAN);
  }
  for (int row = 0; row < 25; ++row) {
    attrset(COLOR_PAIR(row == 3 ? 2 : 1));
    for (int col = 0; col < 80; ++col) {
      if (row == 2 || row == 4) {
        mvaddch(row, col, ACS_HLINE);
      } else if (row < 23) {
        mvaddch(row, col, (chtype)(unsigned char)kLetters[(row + col) % 60]);
      } else {
        mvaddch(row, col, ' ');
      }
    }
  }
  attrset(COLOR_PAIR(1));
  mvaddstr(23, 56, "<Enter/Return> = select");
  curs_set(0);
  refresh();
  getch();
  curs_set(1);
  endwin();
  return 0;
}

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

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/cp437.h"
#include "core/lastword.h"

namespace torvex {

namespace {

// The signal that asked the program to end, 0 while none has. The handler only notes it: the
// key loop sees it (the read is interrupted) and ends the program the ordinary way, with the
// terminal restored. A save in progress is never cut short, since no key is read during one.
volatile sig_atomic_t g_end_signal = 0;
// Set when the program goes on after a stop (Ctrl-Z and fg): curses then cleared the screen.
volatile sig_atomic_t g_resumed = 0;

extern "C" void NoteEndSignal(int sig) { g_end_signal = sig; }
extern "C" void NoteResumed(int) { g_resumed = 1; }

void InstallSignalHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction sa {};
    sa.sa_handler = NoteEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked read must return so the loop can end
    sigaction(sig, &sa, nullptr);
  }
  struct sigaction sa {};
  sa.sa_handler = NoteResumed;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &sa, nullptr);
}

void ThrowIfEndSignal() {
  if (int sig = g_end_signal; sig != 0) throw TerminalEnded(sig);
}

// The end signals and the resize held back while it lives; allowed() is the mask to wait with,
// which lets them in.
class SignalsHeldForWait {
 public:
  SignalsHeldForWait() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kHeld) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &before_);
    allowed_ = before_;
    for (int sig : kHeld) sigdelset(&allowed_, sig);
  }
  ~SignalsHeldForWait() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeldForWait(const SignalsHeldForWait&) = delete;
  SignalsHeldForWait& operator=(const SignalsHeldForWait&) = delete;
  const sigset_t& allowed() const { return allowed_; }

 private:
  static constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};
  sigset_t before_;
  sigset_t allowed_;
};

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
// drawing and arrow characters, named by the letters of the VT100's line-drawing set, and plain
// characters where a terminal has none (as curses falls back to ^ v < > and - | +).
struct LineLetter {
  char letter;  // 0: not a line or an arrow
  char plain;
};

LineLetter LineLetterOf(uint8_t code) {
  switch (code) {
    case 196:
    case 205: return {'q', '-'};
    case 179:
    case 186: return {'x', '|'};
    case 218:
    case 201: return {'l', '+'};
    case 191:
    case 187: return {'k', '+'};
    case 192:
    case 200: return {'m', '+'};
    case 217:
    case 188: return {'j', '+'};
    case 24: return {'-', '^'};
    case 25: return {'.', 'v'};
    case 26: return {'+', '>'};
    case 27: return {',', '<'};
    default: {
      const char32_t shown = Cp437ToUnicode(code);
      return {0, shown < 128 ? static_cast<char>(shown) : '?'};
    }
  }
}

// Where the attribute strings of curses go: the frame being made.
std::string* g_frame_bytes = nullptr;
int AppendFrameByte(int c) {
  g_frame_bytes->push_back(static_cast<char>(c));
  return c;
}

// A string of the terminal's description, or nothing.
const char* Capability(const char* name) {
  const char* text = tigetstr(name);
  return text == nullptr || text == reinterpret_cast<const char*>(-1) || *text == '\0' ? nullptr
                                                                                       : text;
}

// A capability with its parameters, without the delays ("$<5>") that only terminals of long
// ago needed.
std::string Expanded(const char* text) {
  std::string out;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

// The look of a cell in one value: the curses attributes in the high bits, the pair below.
constexpr uint32_t kPairBits = 0xFFFF;

}  // namespace

// The terminal's codes as its description gives them; the attributes through curses itself, so
// that curses knows which are in use when it ends the screen.
class CursesTerminal::Codes : public TerminalCodes {
 public:
  explicit Codes(CursesTerminal& terminal)
      : terminal_(terminal),
        cup_(Capability("cup")),
        hpa_(Capability("hpa")),
        clear_(Capability("clear")),
        el_(Capability("el")),
        ed_(Capability("ed")),
        bce_(tigetflag("bce") > 0),
        last_cell_(!(tigetflag("am") > 0 && tigetflag("xenl") <= 0)) {
    // Which line-drawing letters the terminal has, and the character it takes for each.
    if (const char* acsc = Capability("acsc")) {
      for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) {
        acs_[static_cast<unsigned char>(p[0]) & 127] = p[1];
      }
    }
    // The repeat of the standard (REP), the only form whose character part can be told apart.
    const char* rep = Capability("rep");
    rep_ = rep != nullptr && std::strcmp(rep, "%p1%c\033[%p2%{1}%-%db") == 0;
  }

  uint32_t LookOf(const Cell& cell) override {
    attr_t attr = A_NORMAL;
    int pair = 0;
    const int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
    if (terminal_.colour_) {
      pair = terminal_.PairFor(cell.attr);
      if (!terminal_.colours16_ && fg >= 8) attr |= A_BOLD;
    } else {
      if (bg != 0) attr |= A_REVERSE;
      if (fg >= 8) attr |= A_BOLD;
    }
    if (!terminal_.utf8_ && LineDrawn(cell)) attr |= A_ALTCHARSET;
    return static_cast<uint32_t>(attr >> 8) << 16 | static_cast<uint32_t>(pair);
  }
  void AppendGlyph(std::string& out, const Cell& cell) override {
    if (terminal_.utf8_) return AppendCp437Utf8(out, cell.ch);
    const LineLetter line = LineLetterOf(cell.ch);
    out.push_back(LineDrawn(cell) ? acs_[static_cast<unsigned char>(line.letter)] : line.plain);
  }
  void AppendLook(std::string& out, uint32_t look) override {
    g_frame_bytes = &out;
    // With its pair in the attributes, as curses's own drawing gives them: then a change of
    // colours alone sends only the colours.
    const short pair = static_cast<short>(look & kPairBits);
    vid_puts((static_cast<attr_t>(look >> 16) << 8) | COLOR_PAIR(pair), pair, nullptr,
             AppendFrameByte);
    g_frame_bytes = nullptr;
  }
  std::string MoveTo(int row, int col) override { return Expanded(tiparm(cup_, row, col)); }
  std::string ToColumn(int col) override {
    return hpa_ != nullptr ? Expanded(tiparm(hpa_, col)) : "";
  }
  // Only a character of one byte is repeated: terminals that repeat a character of UTF-8 as
  // the standard says are too few (tmux repeats none of them).
  std::string Repeat(const Cell& cell, int n) override {
    std::string glyph;
    AppendGlyph(glyph, cell);
    return rep_ && glyph.size() == 1 ? "\033[" + std::to_string(n) + "b" : "";
  }
  std::string ClearRow() override { return bce_ && el_ != nullptr ? Expanded(el_) : ""; }
  std::string ClearBelow() override { return bce_ && ed_ != nullptr ? Expanded(ed_) : ""; }
  bool AppendClear(std::string& out, uint32_t) override {
    if (clear_ == nullptr) return false;
    out += Expanded(clear_);
    return bce_;
  }
  bool LastCellWritable() override { return last_cell_; }

 private:
  // Whether a cell is drawn in the terminal's line-drawing set (it has the letter).
  bool LineDrawn(const Cell& cell) const {
    const char letter = LineLetterOf(cell.ch).letter;
    return letter != 0 && acs_[static_cast<unsigned char>(letter)] != 0;
  }

  CursesTerminal& terminal_;
  const char* cup_;
  const char* hpa_;
  const char* clear_;
  const char* el_;
  const char* ed_;
  bool bce_;
  bool last_cell_;
  bool rep_ = false;
  std::array<char, 128> acs_{};
};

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
  out_fd_ = fileno(out);
  Setup();
  codes_ = std::make_unique<Codes>(*this);
  writer_ = std::make_unique<FrameWriter>(*codes_);
  // What newterm prepared (the full-screen mode) goes out now, with the cursor hidden. Curses
  // draws nothing of its own from here on: its window stays untouched, so that reading a key
  // does not repaint it over the frame.
  untouchwin(stdscr);
  curs_set(0);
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
    // pair), so nothing looks different; but the reset when the screen ends gets shorter.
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
  if (g_resumed != 0) have_frame_ = false;
  g_resumed = 0;
  PresentNow(!have_frame_);
  have_frame_ = !TooSmall() || show_clipped_;
}

// The whole frame again, on a screen that shows something else: after a resize (curses has
// resized its windows, which it would otherwise draw at the next key) or a stop.
void CursesTerminal::Redraw() {
  untouchwin(stdscr);
  writer_->Forget();
  PresentNow(true);
  have_frame_ = !TooSmall() || show_clipped_;
}

void CursesTerminal::PresentNow(bool full) {
  if (TooSmall() && !show_clipped_) {
    // Curses draws the notice itself, from a cleared screen; the frame is drawn anew after it.
    erase();
    mvaddstr(0, 0, "TORVEX needs a terminal of at least 80 columns and 25 rows.");
    mvaddstr(1, 0, "Please make this window larger.");
    curs_set(0);
    clearok(curscr, TRUE);
    refresh();
    writer_->Forget();
    have_frame_ = false;  // draw everything again once it fits
    return;
  }
  // The cursor goes out of sight before the frame is drawn and comes back after it.
  if (!frame_.cursor_visible) curs_set(0);
  WriteFrameBytes(writer_->Update(frame_, full, LINES, COLS));
  // The normal cursor: "very visible" is, on some terminals (tmux, screen), only a blink
  // change that leaves a hidden cursor hidden.
  if (frame_.cursor_visible) curs_set(1);
}

void CursesTerminal::WriteFrameBytes(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return;  // the terminal is gone: the next read finds it so
    }
  }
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
      case KEY_RESIZE: Redraw(); return std::nullopt;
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
  // The end signals and a resize wait outside the wait for a key, so that one that comes between
  // the last look and the wait cannot be missed: the wait lets them in and ends on any of them.
  const SignalsHeldForWait held;
  bool woke_readable = false;
  while (true) {
    ThrowIfEndSignal();
    if (g_resumed != 0) {
      g_resumed = 0;
      Redraw();
    }
    if (!pending_.empty()) {
      Key k = pending_.front();
      pending_.pop_front();
      return k;
    }
    // What curses already holds (the rest of a broken escape sequence, a resize it noted) and
    // what the terminal has sent, taken without waiting.
    timeout(0);
    wint_t ch = 0;
    const int status = get_wch(&ch);
    if (status != ERR) {
      woke_readable = false;
      std::optional<Key> key = Translate(status, static_cast<unsigned int>(ch));
      // While the size notice hides the screen, keys would act on what nobody sees.
      if (key && Visible()) return *key;
      continue;
    }
    // Input that was readable and yet gave no key is at its end (the terminal hung up).
    if (woke_readable && InputAtEnd()) throw TerminalEnded(0);
    if (!pending_.empty()) continue;
    // Nothing to do until a key, a resize or a signal comes: no wake-ups while the user reads.
    pollfd ready{in_fd_, POLLIN, 0};
    const int n = ::ppoll(&ready, 1, nullptr, &held.allowed());
    if (n < 0 && errno != EINTR) throw TerminalEnded(0);
    if (n > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
        (ready.revents & POLLIN) == 0) {
      throw TerminalEnded(0);
    }
    woke_readable = n > 0;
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

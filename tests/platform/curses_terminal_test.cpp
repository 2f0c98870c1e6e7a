// The real curses terminal on a pseudo-terminal: how it refuses terminals that cannot show
// the screens and how it ends when the keyboard goes away.
#include "platform/curses_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace torvex {
namespace {

// A pseudo-terminal of 80x25 for the output; the input is chosen by each test.
class PtyOutput {
 public:
  PtyOutput() {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    // Nobody reads the output: keep the master from filling up and blocking curses.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    out_ = fdopen(dup(slave_), "w");
  }
  ~PtyOutput() {
    std::fclose(out_);
    close(slave_);
    if (master_ >= 0) close(master_);
  }
  FILE* Out() const { return out_; }
  int Slave() const { return slave_; }
  void HangUp() {
    close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
};

TEST(CursesTerminalTest, RefusesTerminalsThatCannotShowTheScreensAndNamesTerm) {
  struct Case {
    const char* term;
    const char* says;
  };
  for (const Case& c : {Case{"dumb", "TERM=dumb cannot place the cursor"},
                        Case{"no-such-terminal-type", "TERM=no-such-terminal-type is unknown"}}) {
    SCOPED_TRACE(c.term);
    PtyOutput pty;
    FILE* in = fdopen(dup(pty.Slave()), "r");
    try {
      CursesTerminal terminal(pty.Out(), in, c.term);
      ADD_FAILURE() << "the terminal was accepted";
    } catch (const TerminalRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    std::fclose(in);
  }
}

// Keyboard input at its end must end the program, not spin on a read that fails at once.
TEST(CursesTerminalTest, InputAtItsEndEndsReadKey) {
  PtyOutput pty;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(write(pipe_fds[1], "a", 1), 1);
  close(pipe_fds[1]);
  FILE* in = fdopen(pipe_fds[0], "r");
  CursesTerminal terminal(pty.Out(), in, "xterm-256color");
  EXPECT_EQ(terminal.ReadKey(), keys::Char('a'));  // what was typed before the end still counts
  try {
    terminal.ReadKey();
    ADD_FAILURE() << "ReadKey returned after the input ended";
  } catch (const TerminalEnded& e) {
    EXPECT_EQ(e.signal_number(), 0);
    EXPECT_STREQ(e.what(), "the keyboard input ended");
  }
  terminal.Close();
  std::fclose(in);
}

// Home, End, Insert and the page keys do nothing, in whichever form the terminal sends them;
// an unrecognised form would arrive as Esc and leave the screen.
TEST(CursesTerminalTest, KeysWithoutAMeaningAreIgnoredInEveryForm) {
  PtyOutput pty;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::string typed = "\033[1~\033[4~\033[H\033[F\033OH\033OF\033[2~\033[5~\033[6~a";
  ASSERT_EQ(write(pipe_fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(pipe_fds[1]);
  FILE* in = fdopen(pipe_fds[0], "r");
  CursesTerminal terminal(pty.Out(), in, "xterm-256color");
  EXPECT_EQ(terminal.ReadKey(), keys::Char('a'));
  terminal.Close();
  std::fclose(in);
}

// On a UTF-8 terminal a typed letter of the PC set arrives as its PC code; a character the
// set lacks, or one it has only among the control codes, gives no key at all.
TEST(CursesTerminalTest, TypedLettersOfThePcSetArriveAsTheirCodes) {
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  PtyOutput pty;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // u umlaut, e acute, n tilde, pound, a box corner, euro, a smiling face (PC code 1), "a".
  const std::string typed =
      "\xC3\xBC\xC3\xA9\xC3\xB1\xC2\xA3\xE2\x95\x94\xE2\x82\xAC\xE2\x98\xBA"
      "a";
  ASSERT_EQ(write(pipe_fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(pipe_fds[1]);
  FILE* in = fdopen(pipe_fds[0], "r");
  {
    CursesTerminal terminal(pty.Out(), in, "xterm-256color");
    for (int code : {129, 130, 164, 156, 201, int{'a'}}) {
      EXPECT_EQ(terminal.ReadKey(), (Key{static_cast<uint8_t>(code), 0})) << code;
    }
    terminal.Close();
  }
  std::fclose(in);
  std::setlocale(LC_CTYPE, locale.c_str());
}

// Colours unless NO_COLOR holds a value; the line that tells a terminal too small.
TEST(CursesTerminalTest, NoColorAndTheSizeLine) {
  EXPECT_TRUE(ColourWanted(true, nullptr));
  EXPECT_TRUE(ColourWanted(true, ""));  // set but empty counts as not set
  EXPECT_FALSE(ColourWanted(true, "1"));
  EXPECT_FALSE(ColourWanted(true, "no"));
  EXPECT_FALSE(ColourWanted(false, nullptr));
  EXPECT_EQ(DetectDisplay(80, 25, ColourWanted(true, "1")), DisplayKind::kMonochrome);
  EXPECT_EQ(DetectDisplay(80, 24, true), DisplayKind::kTooSmall);
  EXPECT_EQ(DetectDisplay(79, 25, true), DisplayKind::kTooSmall);
  EXPECT_EQ(TooSmallLine(80, 24),
            "needs a terminal of at least 80 columns and 25 rows; this one has 80x24");
}

TEST(CursesTerminalTest, HangUpEndsReadKey) {
  PtyOutput pty;
  FILE* in = fdopen(dup(pty.Slave()), "r");
  CursesTerminal terminal(pty.Out(), in, "xterm-256color");
  pty.HangUp();
  EXPECT_THROW(terminal.ReadKey(), TerminalEnded);
  terminal.Close();
  std::fclose(in);
}

}  // namespace
}  // namespace torvex

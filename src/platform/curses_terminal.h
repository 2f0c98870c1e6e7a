// The real terminal, through ncursesw: the only module that includes curses.
#pragma once

#include <bitset>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/framewriter.h"
#include "platform/terminal.h"

namespace torvex {

// Which display the program may use, from what the terminal reports.
DisplayKind DetectDisplay(int columns, int lines, bool has_colours);
// Colours are used where the terminal has them, unless the user set NO_COLOR (to any value
// but the empty one, as no-color.org asks): then the monochrome scheme, bold and reverse.
bool ColourWanted(bool has_colours, const char* no_color);
// "needs a terminal of at least 80 columns and 25 rows; this one has 80x24".
std::string TooSmallLine(int columns, int lines);

// The terminal named by TERM cannot show the screens: unknown, or it cannot place the cursor
// (TERM=dumb). The message names TERM.
class TerminalRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CursesTerminal : public Terminal {
 public:
  // On the process's own terminal.
  CursesTerminal();
  // On given streams, with a terminal type (for benchmarks on a pseudo-terminal).
  CursesTerminal(FILE* out, FILE* in, const char* term_type);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void Present(const Frame& frame) override;
  Key ReadKey() override;
  bool KeyWaiting() override;
  DisplayKind Kind() override;
  void Bell() override;
  // What is too small about the terminal: TooSmallLine of its present size.
  std::string SizeText() const;

  // Shows the part of the frame that fits instead of the size notice (for the refusal on a
  // terminal that is too small).
  void SetShowClipped(bool clipped) { show_clipped_ = clipped; }
  // Restores the terminal; safe to call twice.
  void Close();

 private:
  void Setup();
  bool TooSmall() const;
  std::optional<Key> Translate(int status, unsigned int ch);
  bool Visible() const;
  bool InputAtEnd();
  void PresentNow(bool full);
  void WriteFrameBytes(const std::string& bytes);
  void Redraw();
  int PairFor(uint8_t attr);

  class Codes;
  void* screen_ = nullptr;  // the SCREEN* made by newterm
  int in_fd_ = 0;
  int out_fd_ = 1;
  bool open_ = false;
  bool utf8_ = true;
  bool colour_ = false;  // colours in use: the terminal has them and NO_COLOR is not set
  bool colours16_ = false;
  std::bitset<129> pair_made_;  // the colour pairs initialised so far (1..128)
  bool show_clipped_ = false;
  bool have_frame_ = false;
  Frame frame_;
  // The frames go out through the writer, not through curses's own drawing (which resets the
  // attributes after every frame and repeats nothing), in one write each.
  std::unique_ptr<Codes> codes_;
  std::unique_ptr<FrameWriter> writer_;
  std::deque<Key> pending_;
};

}  // namespace torvex

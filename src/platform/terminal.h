// The terminal as the screens see it: it presents a whole 25x80 frame and hands over one key
// press at a time. The real one is curses_terminal; tests use a scripted one.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace torvex {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// One screen cell: a PC character code and a PC colour attribute (background << 4 | fg).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Frame {
  std::array<Cell, kRows * kCols> cells{};
  bool cursor_visible = false;
  int cursor_row = 1;  // 1-based
  int cursor_col = 1;
  const Cell& At(int row, int col) const { return cells[(row - 1) * kCols + (col - 1)]; }
  Cell& At(int row, int col) { return cells[(row - 1) * kCols + (col - 1)]; }
};

// A key press: a plain key has its character code; an extended key has code 0 and a scan code.
struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;

  bool Extended() const { return code == 0; }
  // The one code that lists and entry fields test: the character code of a plain key, the scan
  // code of an extended one (so "K", code 75, acts as Left there).
  int Folded() const { return code == 0 ? scan : code; }
  bool operator==(const Key&) const = default;
};

namespace keys {
inline constexpr Key kUp{0, 72};
inline constexpr Key kDown{0, 80};
inline constexpr Key kLeft{0, 75};
inline constexpr Key kRight{0, 77};
inline constexpr Key kF1{0, 59};
inline constexpr Key kDel{0, 83};
inline constexpr Key kEnter{13, 0};
inline constexpr Key kEsc{27, 0};
inline constexpr Key kBackspace{8, 0};
inline constexpr Key Char(char c) { return Key{static_cast<uint8_t>(c), 0}; }
}  // namespace keys

// Folded codes.
namespace code {
inline constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kF1 = 59, kDel = 83;
inline constexpr int kEnter = 13, kEsc = 27, kBackspace = 8, kSpace = 32;
}  // namespace code

// The keyboard is gone for good (input at its end, the terminal hung up) or a signal asked the
// program to end: thrown by ReadKey, caught where the program ends.
class TerminalEnded : public std::runtime_error {
 public:
  explicit TerminalEnded(int signal_number)
      : std::runtime_error(Describe(signal_number)), signal_(signal_number) {}
  int signal_number() const { return signal_; }

 private:
  static std::string Describe(int signal_number) {
    switch (signal_number) {
      case 0: return "the keyboard input ended";
      case 1: return "the terminal hung up (SIGHUP)";
      case 2: return "interrupted (SIGINT)";
      case 3: return "quit (SIGQUIT)";
      case 15: return "ended by SIGTERM";
      default: return "ended by signal " + std::to_string(signal_number);
    }
  }
  int signal_;
};

enum class DisplayKind { kColour, kMonochrome, kTooSmall };

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void Present(const Frame& frame) = 0;
  // Blocks until a key is pressed.
  virtual Key ReadKey() = 0;
  // Whether a key is already waiting (typed ahead).
  virtual bool KeyWaiting() = 0;
  virtual DisplayKind Kind() = 0;
  // Sounds the terminal's bell: a field that refuses a key says so.
  virtual void Bell() {}
};

}  // namespace torvex

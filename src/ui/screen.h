// The 25x80 text screen every screen procedure draws on. Rows and columns count from 1, so
// code reads like the layouts it follows: screen.Write(7, 50, "  /  /  "). Drawing only
// changes the grid; ReadKey presents it through the terminal and waits for a key.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace torvex {

struct ColourPair {
  int fg = 7;  // 0..15
  int bg = 0;  // 0..7
  bool operator==(const ColourPair&) const = default;
  uint8_t Attr() const { return static_cast<uint8_t>((bg & 7) << 4 | (fg & 15)); }
};

struct ColourScheme {
  ColourPair normal{7, 0};
  ColourPair hilite{0, 7};
  ColourPair help{15, 0};
  bool operator==(const ColourScheme&) const = default;
};

inline constexpr ColourScheme kMonochromeScheme{{7, 0}, {0, 7}, {15, 0}};

enum class Role { kNormal, kHiLite, kHelp };

// PC line-drawing codes.
namespace box {
inline constexpr char kH = static_cast<char>(196), kV = static_cast<char>(179);
inline constexpr char kTL = static_cast<char>(218), kTR = static_cast<char>(191);
inline constexpr char kBL = static_cast<char>(192), kBR = static_cast<char>(217);
inline constexpr char kDH = static_cast<char>(205), kDV = static_cast<char>(186);
inline constexpr char kDTL = static_cast<char>(201), kDTR = static_cast<char>(187);
inline constexpr char kDBL = static_cast<char>(200), kDBR = static_cast<char>(188);
}  // namespace box

class Screen {
 public:
  explicit Screen(Terminal& terminal);

  // Colours.
  void SetScheme(const ColourScheme& scheme) { scheme_ = scheme; }
  const ColourScheme& Scheme() const { return scheme_; }
  void SetColourAllowed(bool allowed) { colour_allowed_ = allowed; }
  bool ColourAllowed() const { return colour_allowed_; }
  void Use(Role role);  // makes the role's pair the current colours
  void UsePair(ColourPair pair) { current_ = pair; }
  ColourPair Current() const { return current_; }
  ColourPair PairOf(Role role) const;

  // Writes text at a row and column in the current colours. The start must lie on the screen
  // (anything else is a bug and throws std::out_of_range); what runs past column 80 is cut.
  void Write(int row, int col, std::string_view text);
  void Write(int row, int col, std::string_view text, Role role);
  void WriteRepeat(int row, int col, char ch, int count);
  void WriteRepeat(int row, int col, char ch, int count, Role role);

  // Clears the whole screen in the current colours; the text window becomes the whole screen.
  void Clear();
  // Clears rows top..bottom in the current colours; other rows stay as they are.
  void ClearBand(int top, int bottom);
  void ClearBand(int top, int bottom, Role role);  // selects the role first

  // The text window: a band of rows that takes text line by line; a line feed on its last row
  // scrolls only the band.
  void SetTextWindow(int top, int bottom);
  void ResetTextWindow() { SetTextWindow(1, kRows); }
  int WindowTop() const { return window_top_; }
  int WindowBottom() const { return window_bottom_; }
  void ClearWindow();  // clears the window in the current colours, cursor to its first row
  // Writes text at the window cursor's row from the given column, then with line_feed moves
  // to the next row, scrolling the band when the cursor is on its last row.
  void WindowWrite(int col, std::string_view text, bool line_feed);
  int WindowRow() const { return window_row_; }

  // Cell read-back.
  const Cell& At(int row, int col) const { return frame_.At(row, col); }
  char CharAt(int row, int col) const { return static_cast<char>(At(row, col).ch); }
  std::string TextAt(int row, int col, int length) const;

  // The entry-field cursor (an underline), shown at a cell or hidden.
  void ShowCursor(int row, int col);
  void HideCursor();
  bool CursorVisible() const { return frame_.cursor_visible; }
  int CursorRow() const { return frame_.cursor_row; }
  int CursorCol() const { return frame_.cursor_col; }

  // Presents the grid, then blocks for one key press.
  Key ReadKey();
  // Drops the keys that are already waiting, unread.
  void DiscardWaitingKeys();
  // Whether a key is already waiting, without waiting for one.
  bool KeyWaiting() { return terminal_.KeyWaiting(); }
  // The terminal's bell, for a key a field refuses.
  void Bell() { terminal_.Bell(); }
  void Present();
  // Work that can wait until the user sees something: it runs once, right after the next
  // frame has gone to the terminal (and so before any key is read). What it throws comes out
  // of the call that presented the frame.
  void AfterNextFrame(std::function<void()> work) { after_frame_ = std::move(work); }
  const Frame& GetFrame() const { return frame_; }
  Terminal& GetTerminal() { return terminal_; }

 private:
  Cell& CellAt(int row, int col);

  Terminal& terminal_;
  Frame frame_;
  ColourScheme scheme_;
  ColourPair current_{7, 0};
  bool colour_allowed_ = true;
  int window_top_ = 1;
  int window_bottom_ = kRows;
  int window_row_ = 1;
  std::function<void()> after_frame_;
};

// --- Shared widgets ---

// A single-line box (218/196/191 ...) at a row and column around already padded lines, in the
// current colours. An empty string in lines stands for a blank line of the box's width.
void DrawMessageBox(Screen& screen, int row, int col, int width,
                    std::span<const std::string_view> lines);
inline void DrawMessageBox(Screen& screen, int row, int col, int width,
                           std::initializer_list<std::string_view> lines) {
  DrawMessageBox(screen, row, col, width, std::span(lines.begin(), lines.size()));
}
// The same with the double-line characters, for choices.
void DrawChoiceBox(Screen& screen, int row, int col, int width,
                   std::span<const std::string_view> lines);
inline void DrawChoiceBox(Screen& screen, int row, int col, int width,
                          std::initializer_list<std::string_view> lines) {
  DrawChoiceBox(screen, row, col, width, std::span(lines.begin(), lines.size()));
}
// The top or bottom edge of a box alone.
void DrawBoxEdge(Screen& screen, int row, int col, int inner_width, bool top, bool double_line);

// Writes the prompt, waits for one key and discards it.
void AnyKeyWait(Screen& screen, int row, int col, std::string_view prompt);

// Waits for one key to confirm a change that destroys data: only the plain keys Y and y
// confirm; every other key, extended keys included, refuses.
bool ConfirmedWithY(Screen& screen);
inline constexpr std::string_view kPressAnyKeyProceed = "Press any key to proceed...";
inline constexpr std::string_view kPressAnyKeyContinue = "Press any key to continue...";

// A list with a hi-lite bar over lines drawn at their own rows and columns. Up and Down move
// the bar with wrap-around, Enter chooses, Esc abandons (when allowed). Keys are folded.
struct BarLine {
  int row;
  int col;
  std::string text;
};
struct BarListOptions {
  int start = 0;                 // index of the line the bar starts on
  bool esc_abandons = true;      // false: Esc is ignored
  bool left_right_move = false;  // Right acts as Down and Left as Up
  // Sees every key (its folded code) with the bar's line before the list acts on it, for
  // lists that show help on F1 or clear it when the bar moves.
  std::function<void(int current, int key)> on_key = nullptr;
};
// Returns the chosen index, or -1 on Esc. The chosen line stays hi-lited.
int HiLiteBarList(Screen& screen, const std::vector<BarLine>& lines, BarListOptions options);

}  // namespace torvex

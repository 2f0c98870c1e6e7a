#include "ui/screen.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace torvex {

Screen::Screen(Terminal& terminal) : terminal_(terminal) {}

void Screen::Use(Role role) { current_ = PairOf(role); }

ColourPair Screen::PairOf(Role role) const {
  switch (role) {
    case Role::kNormal: return scheme_.normal;
    case Role::kHiLite: return scheme_.hilite;
    case Role::kHelp: return scheme_.help;
  }
  return scheme_.normal;
}

Cell& Screen::CellAt(int row, int col) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) {
    throw std::out_of_range("screen cell " + std::to_string(row) + "," + std::to_string(col) +
                            " is off the 25x80 screen");
  }
  return frame_.At(row, col);
}

void Screen::Write(int row, int col, std::string_view text) {
  if (text.empty()) return;
  CellAt(row, col);  // the text must start on the screen
  // What runs past column 80 is cut at the edge.
  size_t fits = std::min(text.size(), static_cast<size_t>(kCols - col + 1));
  uint8_t attr = current_.Attr();
  for (size_t i = 0; i < fits; ++i) {
    Cell& c = frame_.At(row, col + static_cast<int>(i));
    c.ch = static_cast<uint8_t>(text[i]);
    c.attr = attr;
  }
}

void Screen::Write(int row, int col, std::string_view text, Role role) {
  Use(role);
  Write(row, col, text);
}

void Screen::WriteRepeat(int row, int col, char ch, int count) {
  if (count <= 0) return;
  Write(row, col, std::string(static_cast<size_t>(std::min(count, kCols)), ch));
}

void Screen::WriteRepeat(int row, int col, char ch, int count, Role role) {
  Use(role);
  WriteRepeat(row, col, ch, count);
}

void Screen::Clear() {
  ResetTextWindow();
  ClearBand(1, kRows);
}

void Screen::ClearBand(int top, int bottom) {
  CellAt(top, 1);
  CellAt(bottom, 1);
  Cell blank{' ', current_.Attr()};
  for (int r = top; r <= bottom; ++r) {
    for (int c = 1; c <= kCols; ++c) frame_.At(r, c) = blank;
  }
}

void Screen::ClearBand(int top, int bottom, Role role) {
  Use(role);
  ClearBand(top, bottom);
}

void Screen::SetTextWindow(int top, int bottom) {
  if (top < 1 || bottom > kRows || top > bottom) throw std::out_of_range("text window");
  window_top_ = top;
  window_bottom_ = bottom;
  window_row_ = top;
}

void Screen::ClearWindow() {
  ClearBand(window_top_, window_bottom_);
  window_row_ = window_top_;
}

void Screen::WindowWrite(int col, std::string_view text, bool line_feed) {
  Write(window_row_, col, text);
  if (!line_feed) return;
  if (window_row_ < window_bottom_) {
    ++window_row_;
    return;
  }
  for (int r = window_top_; r < window_bottom_; ++r) {
    for (int c = 1; c <= kCols; ++c) frame_.At(r, c) = frame_.At(r + 1, c);
  }
  Cell blank{' ', current_.Attr()};
  for (int c = 1; c <= kCols; ++c) frame_.At(window_bottom_, c) = blank;
}

std::string Screen::TextAt(int row, int col, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) out += static_cast<char>(At(row, col + i).ch);
  return out;
}

void Screen::ShowCursor(int row, int col) {
  CellAt(row, col);
  frame_.cursor_visible = true;
  frame_.cursor_row = row;
  frame_.cursor_col = col;
}

void Screen::HideCursor() { frame_.cursor_visible = false; }

void Screen::Present() {
  terminal_.Present(frame_);
  if (after_frame_) std::exchange(after_frame_, nullptr)();
}

Key Screen::ReadKey() {
  Present();
  return terminal_.ReadKey();
}

void Screen::DiscardWaitingKeys() {
  while (terminal_.KeyWaiting()) terminal_.ReadKey();
}

namespace {

void DrawBox(Screen& screen, int row, int col, int width, std::span<const std::string_view> lines,
             bool double_line) {
  char v = double_line ? box::kDV : box::kV;
  DrawBoxEdge(screen, row, col, width, true, double_line);
  int r = row + 1;
  for (std::string_view line : lines) {
    std::string text(line.substr(0, static_cast<size_t>(width)));
    text.resize(static_cast<size_t>(width), ' ');
    screen.Write(r++, col, std::string(1, v) + text + std::string(1, v));
  }
  DrawBoxEdge(screen, r, col, width, false, double_line);
}

}  // namespace

void DrawBoxEdge(Screen& screen, int row, int col, int inner_width, bool top, bool double_line) {
  char h = double_line ? box::kDH : box::kH;
  char left = top ? (double_line ? box::kDTL : box::kTL) : (double_line ? box::kDBL : box::kBL);
  char right = top ? (double_line ? box::kDTR : box::kTR) : (double_line ? box::kDBR : box::kBR);
  screen.Write(row, col,
               std::string(1, left) + std::string(static_cast<size_t>(inner_width), h) +
                   std::string(1, right));
}

void DrawMessageBox(Screen& screen, int row, int col, int width,
                    std::span<const std::string_view> lines) {
  DrawBox(screen, row, col, width, lines, false);
}

void DrawChoiceBox(Screen& screen, int row, int col, int width,
                   std::span<const std::string_view> lines) {
  DrawBox(screen, row, col, width, lines, true);
}

bool ConfirmedWithY(Screen& screen) {
  Key key = screen.ReadKey();
  return !key.Extended() && (key.code == 'Y' || key.code == 'y');
}

void AnyKeyWait(Screen& screen, int row, int col, std::string_view prompt) {
  screen.Write(row, col, prompt);
  screen.ReadKey();
}

int HiLiteBarList(Screen& screen, const std::vector<BarLine>& lines, BarListOptions options) {
  if (lines.empty()) throw std::logic_error("HiLiteBarList without lines");
  int n = static_cast<int>(lines.size());
  int current = options.start;
  ColourPair before = screen.Current();
  auto draw = [&](int i, Role role) {
    screen.Write(lines[i].row, lines[i].col, lines[i].text, role);
  };
  while (true) {
    draw(current, Role::kHiLite);
    screen.Use(Role::kNormal);
    int k = screen.ReadKey().Folded();
    if (options.on_key) options.on_key(current, k);
    bool down = k == code::kDown || (options.left_right_move && k == code::kRight);
    bool up = k == code::kUp || (options.left_right_move && k == code::kLeft);
    if (down || up) {
      draw(current, Role::kNormal);
      current = (current + (down ? 1 : n - 1)) % n;
    } else if (k == code::kEnter) {
      screen.UsePair(before);
      return current;
    } else if (k == code::kEsc && options.esc_abandons) {
      screen.UsePair(before);
      return -1;
    }
  }
}

}  // namespace torvex

#include "platform/framewriter.h"

#include <algorithm>
#include <map>

namespace torvex {

namespace {

constexpr size_t Index(int row, int col) { return static_cast<size_t>(row * kCols + col); }

// A gap of cells already shown that is written over rather than moved across, when writing
// them is no longer than the move: at most this many.
constexpr int kLongestBridge = 8;

}  // namespace

bool FrameWriter::Shown(const Frame& frame, int row, int col) const {
  const size_t i = Index(row, col);
  return !stale_[i] && shown_.cells[i] == frame.cells[i];
}

void FrameWriter::SetLook(uint32_t look, std::string& out) {
  if (look_known_ && look == look_) return;
  codes_.AppendLook(out, look);
  look_ = look;
  look_known_ = true;
}

void FrameWriter::Forget() {
  row_ = col_ = -1;
  look_known_ = false;
}

void FrameWriter::Clear(const Frame& frame, std::string& out) {
  // In the look of the blank that the frame has most of, so that those cells need no writing.
  std::map<uint8_t, int> blanks;
  for (const Cell& cell : frame.cells) {
    if (cell.ch == ' ') ++blanks[cell.attr];
  }
  Cell blank{' ', frame.cells[0].attr};
  int most = 0;
  for (const auto& [attr, count] : blanks) {
    if (count > most) {
      most = count;
      blank.attr = attr;
    }
  }
  const uint32_t look = codes_.LookOf(blank);
  SetLook(look, out);
  const size_t before = out.size();
  if (codes_.AppendClear(out, look)) {
    shown_.cells.fill(blank);
    stale_.reset();
  } else {
    stale_.set();
  }
  if (out.size() != before) row_ = col_ = 0;  // a clear homes the cursor
}

void FrameWriter::MoveCursor(int row, int col, const Frame& frame, std::string& out) {
  if (row == row_ && col == col_) return;
  std::string move = codes_.MoveTo(row, col);
  if (row == row_ && col_ >= 0) {
    if (std::string to_column = codes_.ToColumn(col);
        !to_column.empty() && to_column.size() < move.size()) {
      move = to_column;
    }
    // Cells already shown in the look of the cell moved to may be written again instead: the
    // look is set for that cell all the same.
    if (col > col_ && col - col_ <= kLongestBridge) {
      const uint32_t look = codes_.LookOf(frame.cells[Index(row, col)]);
      std::string bridge;
      for (int c = col_; c < col; ++c) {
        const Cell& cell = frame.cells[Index(row, c)];
        if (codes_.LookOf(cell) != look || !Shown(frame, row, c)) {
          bridge.clear();
          break;
        }
        codes_.AppendGlyph(bridge, cell);
        if (bridge.size() >= move.size()) break;
      }
      if (!bridge.empty() && bridge.size() < move.size()) {
        SetLook(look, out);
        move = bridge;
      }
    }
  }
  out += move;
  row_ = row;
  col_ = col;
}

int FrameWriter::WriteRun(const Frame& frame, int row, int col, std::string& out) {
  auto writable = [&](int c) {
    return c < cols_ && !Shown(frame, row, c) &&
           (row != rows_ - 1 || c != cols_ - 1 || codes_.LastCellWritable());
  };
  while (writable(col)) {
    const Cell& cell = frame.cells[Index(row, col)];
    SetLook(codes_.LookOf(cell), out);
    // A run of one cell, over cells already shown so (written again, they cost nothing more)
    // up to the last that changed.
    int n = 1;
    for (int c = col + 1; c < cols_ && frame.cells[Index(row, c)] == cell &&
                          (row != rows_ - 1 || c != cols_ - 1 || codes_.LastCellWritable());
         ++c) {
      if (!Shown(frame, row, c)) n = c - col + 1;
    }
    const size_t start = out.size();
    codes_.AppendGlyph(out, cell);
    const size_t glyph = out.size() - start;
    const std::string repeat = n > 1 ? codes_.Repeat(cell, n - 1) : "";
    if (!repeat.empty() && repeat.size() < glyph * static_cast<size_t>(n - 1)) {
      out += repeat;
    } else {
      for (int k = 1; k < n; ++k) out.append(out, start, glyph);
    }
    for (int k = 0; k < n; ++k) {
      shown_.cells[Index(row, col + k)] = cell;
      stale_[Index(row, col + k)] = false;
    }
    col += n;
  }
  // Past the last column the cursor waits to wrap, which terminals place differently.
  col_ = col < cols_ ? col : -1;
  if (col_ < 0) row_ = -1;
  return col;
}

bool FrameWriter::ClearRest(const Frame& frame, int row, int col, std::string& out) {
  const Cell blank = frame.cells[Index(row, col)];
  if (blank.ch != ' ') return false;
  // How far the blanks reach, and how many of them are not shown yet.
  size_t end = Index(row, col), changed = 0;
  const size_t row_end = Index(row + 1, 0);
  for (; end < static_cast<size_t>(rows_ * kCols); ++end) {
    const int r = static_cast<int>(end) / kCols, c = static_cast<int>(end) % kCols;
    if (c >= cols_) continue;
    if (!(frame.cells[end] == blank)) break;
    if (!Shown(frame, r, c)) ++changed;
  }
  if (end < row_end) return false;
  const bool below = end == static_cast<size_t>(rows_ * kCols);
  const std::string clear = below ? codes_.ClearBelow() : codes_.ClearRow();
  // The clear and the move to it against the blanks written one by one.
  if (clear.empty() || clear.size() + 2 >= changed) return false;
  MoveCursor(row, col, frame, out);
  SetLook(codes_.LookOf(blank), out);
  out += clear;
  for (size_t i = Index(row, col); i < (below ? end : row_end); ++i) {
    shown_.cells[i] = blank;
    stale_[i] = false;
  }
  return true;
}

std::string FrameWriter::Update(const Frame& frame, bool full, int rows, int cols) {
  std::string out;
  rows_ = std::min(rows, kRows);
  cols_ = std::min(cols, kCols);
  if (full || !known_) Clear(frame, out);
  known_ = true;
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < cols_;) {
      if (Shown(frame, row, col) ||
          (row == rows_ - 1 && col == cols_ - 1 && !codes_.LastCellWritable())) {
        ++col;
        continue;
      }
      if (ClearRest(frame, row, col, out)) break;
      MoveCursor(row, col, frame, out);
      col = WriteRun(frame, row, col, out);
    }
  }
  if (frame.cursor_visible && frame.cursor_row <= rows_ && frame.cursor_col <= cols_) {
    MoveCursor(frame.cursor_row - 1, frame.cursor_col - 1, frame, out);
  }
  return out;
}

}  // namespace torvex

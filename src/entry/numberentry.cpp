#include "entry/numberentry.h"

#include <algorithm>
#include <stdexcept>

#include "core/numfmt.h"

namespace torvex {

std::optional<NumberEntry> EditNumberCells(Screen& screen, int row, int col,
                                           const std::function<void()>& on_f1, int cell_count) {
  if (cell_count < 1) throw std::logic_error("a number field needs at least one cell");
  const size_t n = static_cast<size_t>(cell_count);
  std::string cells(n, kUnfilled);
  screen.Use(Role::kHiLite);
  screen.WriteRepeat(row, col, ' ', cell_count);
  int cursor = col;
  auto index = [&] { return static_cast<size_t>(cursor - col); };
  auto draw = [&](size_t i) {
    char c = cells[i] == kUnfilled ? ' ' : cells[i];
    screen.Write(row, col + static_cast<int>(i), std::string(1, c));
  };
  while (true) {
    screen.ShowCursor(row, cursor);
    int k = screen.ReadKey().Folded();
    if (k == code::kF1) {
      if (on_f1) on_f1();
      continue;
    }
    if (k == code::kDel) {
      for (size_t i = index(); i < n - 1; ++i) {
        cells[i] = cells[i + 1];
        draw(i);
      }
      cells[n - 1] = ' ';
      draw(n - 1);
      continue;
    }
    if (k == ',' && !CommaCanGroup(cells, index())) {
      screen.Bell();
      continue;
    }
    if (k == '.' || k == ',' || (k >= '0' && k <= '9')) {
      cells[index()] = static_cast<char>(k);
      draw(index());
      k = code::kRight;
    }
    if (k == code::kLeft) {
      cursor = std::max(cursor - 1, col);
    } else if (k == code::kRight || k == code::kSpace) {
      if (cells[index()] != kUnfilled) cursor = std::min(cursor + 1, col + cell_count - 1);
    } else if (k == code::kEsc) {
      screen.HideCursor();
      return std::nullopt;
    } else if (k == code::kEnter) {
      if (!CommasGroupDigits(cells)) {
        screen.Bell();
        continue;
      }
      NumberEntry entry;
      entry.text = cells;
      entry.value = ReadNumberCells(entry.text);
      screen.HideCursor();
      return entry;
    }
  }
}

std::optional<NumberEntry> NumberEntryField(App& app, int row, int col, int help_context) {
  Screen& screen = app.screen;
  auto on_f1 = [&] {
    if (help_context != 0 && help_context != 3) return;
    screen.Use(Role::kHelp);
    if (app.number_help) app.number_help(app, help_context);
    screen.ResetTextWindow();
    screen.Use(Role::kNormal);
    if (help_context == 0) {
      screen.WriteRepeat(25, 1, ' ', 79);
    } else {
      screen.WriteRepeat(9, 3, ' ', 14);
    }
    screen.Use(Role::kHiLite);
  };
  return EditNumberCells(screen, row, col, on_f1);
}

}  // namespace torvex

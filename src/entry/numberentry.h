// The 11-cell field in which fractions and returns are typed: digits and a point, overtyping
// and Del, Enter to confirm, Esc to abandon. Unfilled cells are kept apart from blanks. A comma
// is taken only as a digit-group mark ("1,234.50"): one that cannot begin a group, or an Enter
// while a comma is not followed by exactly three digits, rings the bell and is refused.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/numfmt.h"
#include "ui/app.h"

namespace torvex {

struct NumberEntry {
  float value = 0.0f;
  std::string text;  // the cells in order; an unfilled cell is the character with code 0
};

// The editing rules of the field, shared with the price lines of the monthly update and the
// ten-cell value field of the histories. on_f1 is called for F1; the colours are hi-lite when it
// returns. Draws its blank cells first; the text of the result has cell_count characters.
std::optional<NumberEntry> EditNumberCells(Screen& screen, int row, int col,
                                           const std::function<void()>& on_f1,
                                           int cell_count = kNumberCells);

// The field at a row and column. F1 shows the help of the context through app.number_help
// (context 0: the dividend fraction, 3: the index annual return; others show nothing). Gives
// nothing after Esc.
std::optional<NumberEntry> NumberEntryField(App& app, int row, int col, int help_context);

}  // namespace torvex

// A column of prices beside the fund names, one line per fund in display order and one for
// the market index, with a hi-lite bar; Enter re-types the price of the line in place.
#pragma once

#include <array>

#include "ui/app.h"

namespace torvex {

// A working copy of 17 prices indexed by series - 1 (slots 1..16, 17 = the index).
using PriceColumn = std::array<float, kSeries>;

inline constexpr std::string_view kPriceTemplate = "#########.##";

// The caller has drawn every line (name, two blanks, price through "#########.##") at
// row line + 4 from column name_col, and its key hints on rows 24 and 25. Returns on Esc while
// no price is being edited; confirmed prices are then in the working copy.
void PriceColumnEditor(App& app, int help_context, PriceColumn& prices, int name_col);

}  // namespace torvex

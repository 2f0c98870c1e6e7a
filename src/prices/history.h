#pragma once

#include "ui/app.h"

namespace torvex {

// Whose history is shown: one fund, chosen with the fund picker, or the market index.
enum class HistoryMode { kFund, kMarketIndex };

// " Share prices for a fund    " and " Market index history       ": the 121 price dates with
// the series' value on each, three columns to a page, three pages. The value on any date in use
// can be replaced; each replacement is saved to shrprc.dta at once. The dates do not change.
void PriceHistory(App& app, HistoryMode mode);

}  // namespace torvex

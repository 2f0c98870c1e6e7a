// The whole record on one HTML page: the five performance tables in their three kinds, the
// growth chart of table 1's longest period, the calendar years and the risk figures over 12,
// 36 and 60 months. One self-contained HTML5 file, UTF-8: inline CSS and SVG, no scripts and
// nothing fetched from elsewhere. Every figure comes from the computations the reports use,
// and every table cell reads exactly as the report's CSV writes it. No terminal code.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "store/store.h"

namespace torvex {

inline constexpr std::array<int, 3> kPageRiskMonths = {12, 36, 60};

// title: the user's title in UTF-8 (may be empty); end_record: a price date in use. With trades
// the page opens with the holdings (page/holdings.h); cash_funds names the funds whose
// dividends are paid out.
std::string PerformancePage(const Store& store, const std::string& title, int end_record,
                            const std::vector<std::string>& cash_funds = {});

}  // namespace torvex

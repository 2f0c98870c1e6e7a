// The initial set of data files that `torvex-data init` writes: an empty one, or a clearly
// labelled sample for trying the program out.
#pragma once

#include <string>

#include "store/store.h"

namespace torvex {

// No funds, no dates, no dividends, record 17 named "Market Index", default periods and three
// different colour pairs, an index annual return of 0.
void FillInitial(Store& store);

// Eight sample funds and an index with 121 month-end dates ending 11/30/26, quarterly dividends
// for seven of them and an index annual return of 0.04. The same bytes on every run.
void FillDemo(Store& store);

inline constexpr const char* kDemoTitle = "DEMO DATA - sample funds and prices, not real ones";

// The text of a fresh torvex.ini.
std::string SettingsFileText(const std::string& title);

}  // namespace torvex

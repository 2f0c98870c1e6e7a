#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/app.h"

namespace torvex {

// " Adjust performance table periods  ": the four periods of the five tables, changed one table
// at a time by cycling through the allowed lengths.
void AdjustTablePeriods(App& app);

// The row of table n in the list: " n", then each period right-aligned in 3 after 7 blanks.
std::string PeriodsRowText(int table, const std::array<int16_t, 4>& periods);

}  // namespace torvex

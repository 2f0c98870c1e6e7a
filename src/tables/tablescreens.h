#pragma once

#include "ui/app.h"

namespace torvex {

// Item n of " Performance Tables ": pick a terminal date from the list of price dates, then
// the percent, annualized and relative tables, each printable.
void ShowPerformanceTables(App& app, int table);

// The terminal date cursor: record E under column x (1..8), line w.
int DateListRecord(int col, int line);

}  // namespace torvex

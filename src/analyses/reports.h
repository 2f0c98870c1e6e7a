// The calendar years and the risk figures as reports: 80-column lines like the print-outs of
// the tables, and cells (UTF-8, ISO dates) from which both the CSV and the page are made, so
// that the two always agree.
#pragma once

#include <string>
#include <vector>

#include "analyses/calendar.h"
#include "analyses/risk.h"

namespace torvex {

using CellRows = std::vector<std::vector<std::string>>;  // a header row, then one per series

// The header ("fund", "YTD to 2026-11-30", "2025", ...) and a row per series; a cell without a
// figure is empty.
CellRows CalendarCells(const Store& store, const CalendarYears& years);
// Lines in PC characters without line ends; years that do not fit go to a second block.
std::vector<std::string> CalendarLines(const Store& store, const CalendarYears& years,
                                       const std::string& title, int title_col);

// fund, volatility, maximum drawdown, peak, trough, best month, its end, worst month, its end,
// the number of returns and a note.
CellRows RiskCells(const Store& store, const RiskFigures& risk);
std::vector<std::string> RiskLines(const Store& store, const RiskFigures& risk,
                                   const std::string& title, int title_col);

// The period as a sentence: "Monthly returns from 11/30/23 to 11/30/26" with "*" after an
// approximate start, or why there are none.
std::string RiskRangeText(const Store& store, const RiskFigures& risk);
// What the reader must know about these figures beyond their definitions ("YTD runs from
// 12/31/25 to 11/30/26.", a fund without a price), in PC characters.
std::vector<std::string> CalendarNotes(const Store& store, const CalendarYears& years);
std::vector<std::string> RiskNotes(const Store& store, const RiskFigures& risk);

// Records as RFC 4180 CSV.
std::string CellsCsv(const CellRows& rows);

}  // namespace torvex

// The holdings, their returns and their income as reports: cells (UTF-8, ISO dates) from which
// the CSV, the text and the page are all made, so that the three always agree; and the text as
// lines of PC characters, 80 columns wide, like the other reports.
#pragma once

#include <string>
#include <vector>

#include "analyses/reports.h"
#include "performance/holdings.h"

namespace torvex {

// fund, units, price, value, share, money in, money out, gain, return, annual return,
// first trade, days: a row per fund, then "all holdings". Money to the cent, units to four
// decimals, the share and the returns in percent. The return is money-weighted since the first
// trade; the annual return is that rate per year, left empty for a holding of less than a year.
CellRows HoldingsCells(const Holdings& holdings, const HoldingsTable& table);
std::vector<std::string> HoldingsLines(const Holdings& holdings, const HoldingsTable& table,
                                       const std::string& title, int title_col);
// What a reader must know of these figures (a holding under a year, say), in PC characters.
std::vector<std::string> HoldingsNotes(const Holdings& holdings, const HoldingsTable& table);

// fund, return, then each period's percent (headed by its length and start date, "*" after an
// approximate one) and its annual figure: a money-weighted row per fund held, the whole
// holding money-weighted and time-weighted, and the index.
CellRows ReturnsCells(const Holdings& holdings, const std::vector<PeriodReturns>& periods);
std::vector<std::string> ReturnsLines(const Holdings& holdings,
                                      const std::vector<PeriodReturns>& periods, int end_record,
                                      const std::string& title, int title_col);
// How the time-weighted figures were measured, and the funds or the holding that began within
// a period.
std::vector<std::string> ReturnsNotes(const Holdings& holdings,
                                      const std::vector<PeriodReturns>& periods);

// fund, dividends (reinvested or paid out), then a column per year, newest first, and the
// total: a row per fund, then "all holdings".
CellRows IncomeCells(const Holdings& holdings, const IncomeTable& income);
std::vector<std::string> IncomeLines(const Holdings& holdings, const IncomeTable& income,
                                     int end_record, const std::string& title, int title_col);

// A period's heading: "One Year", "Three Months", or "30 months" for a length the tables do
// not have.
std::string PeriodName(int months);

}  // namespace torvex

// A series' whole history as the page shows it, the archive's part included: its price dates
// with prices, its dividends, and its monthly returns as a grid of years by months with each
// year's total. The grid is computed over plain lists with the tables' dividend walk.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace torvex {

struct HistoryDate {
  int year = 0, month = 0, day = 0;
  float date_value = 0;  // on the month scale
  std::string text;      // "MM/DD/YY"
  float price = 0;       // 0: no price on this date
};

struct SeriesHistory {
  int series = 0;                        // fund slot, or kIndexSeries
  std::vector<HistoryDate> dates;        // oldest first
  std::vector<DividendEntry> dividends;  // newest first, each day once
  double annual_return = 0;              // the index's credit a year; 0 for a fund
};

// The whole history of a series up to end_record (a record of PriceHistory, store/archive.h):
// the archived and the stored dates from the oldest on, and the dividends, stored and archived,
// dated on or before it; the index with the record's annual return.
SeriesHistory HistoryOfSeries(const Store& store, int series, int end_record);

struct MonthGridYear {
  int year = 0;
  std::array<std::optional<float>, 12> months;  // percent, January first
  std::optional<float> total;                   // percent over the year, or the year so far
};

// Newest year first. A month's return runs from the last priced date of the month before to
// the last priced date of the month, with the dividends paid after the one and on or before the
// other reinvested (the index credited with its annual return over the months between): a
// month without a priced date, or whose month before has none, is empty. The year's total runs
// from the last priced date of the December before to the year's last priced date; empty when
// either is missing.
std::vector<MonthGridYear> ComputeMonthGrid(const SeriesHistory& history);

}  // namespace torvex

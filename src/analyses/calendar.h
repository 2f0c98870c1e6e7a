// Year-by-year changes: for each calendar year the growth from the stored date nearest Dec 31
// of the year before to the one nearest its own Dec 31, and the year so far. Only the dates up
// to the end date count, so an older end date shows the years as they stood then.
#pragma once

#include <optional>
#include <vector>

#include "store/store.h"

namespace torvex {

inline constexpr int kMaxCalendarYears = 10;

struct CalendarColumn {
  int year = 0;
  bool to_date = false;  // the year so far, ending on the end date
  int start_record = 0;  // 0: no stored date near Dec 31 of the year before
  int end_record = 0;    // 0: none near Dec 31 of the year
};

struct CalendarRow {
  int series = 0;                             // fund slot, or the index
  std::vector<std::optional<float>> percent;  // per column; none: no figure
};

struct CalendarYears {
  int end_record = 0;
  // The year so far (when the end date is no year's end) first, then the full years, newest
  // first, at most ten unless asked for more: from the newest year that has ended down to the
  // oldest whose start the record or its archive holds.
  std::vector<CalendarColumn> columns;
  std::vector<CalendarRow> rows;  // funds in display order, then the index
};

// The years over the whole history, archived dates included (the records are PriceHistory's);
// at most max_years full years, every one the history covers when max_years is 0.
CalendarYears ComputeCalendarYears(const Store& store, int end_record,
                                   int max_years = kMaxCalendarYears);

}  // namespace torvex

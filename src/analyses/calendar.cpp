#include "analyses/calendar.h"

#include "analyses/span.h"
#include "core/datevalue.h"

namespace torvex {

namespace {

int YearOf(const DateText& text) {
  return FourDigitYear(ParseDateText(text.View())->two_digit_year);
}

int YearEnd(const PriceHistory& history, int end_record, int year) {
  return NearestStoredDate(history, end_record, year, 12, 31);
}

// The oldest year whose start (a date near Dec 31 of the year before) the history holds; one
// past `newest` when none does.
int OldestCoveredYear(const PriceHistory& history, int end_record, int newest) {
  // A date near a year's end lies in that year or early in the next one.
  const int oldest_date_year = YearOf(history.Date(history.Length()).date_text);
  for (int y = oldest_date_year - 1; y < newest; ++y) {
    if (YearEnd(history, end_record, y) != 0) return y + 1;
  }
  return newest + 1;
}

}  // namespace

CalendarYears ComputeCalendarYears(const Store& store, int end_record, int max_years) {
  const PriceHistory history(store);
  CalendarYears out;
  out.end_record = end_record;
  const int year = YearOf(history.Date(end_record).date_text);
  // The newest full year is the one whose end the end date itself is (late December, or early
  // January of the next year); otherwise the year so far comes first.
  int newest_full = year - 1;
  if (YearEnd(history, end_record, year) == end_record) {
    newest_full = year;
  } else if (YearEnd(history, end_record, year - 1) != end_record) {
    out.columns.push_back({year, true, YearEnd(history, end_record, year - 1), end_record});
  }
  const int oldest = OldestCoveredYear(history, end_record, newest_full);
  // The year so far without a start is an empty column like any year between; with no older
  // year either, there is nothing to show.
  if (!out.columns.empty() && out.columns[0].start_record == 0 && oldest > newest_full) {
    out.columns.clear();
  }
  for (int y = newest_full; y >= oldest && (max_years <= 0 || y > newest_full - max_years); --y) {
    out.columns.push_back(
        {y, false, YearEnd(history, end_record, y - 1), YearEnd(history, end_record, y)});
  }

  std::vector<int> series;
  for (int p = 1; p <= store.FundCount(); ++p) series.push_back(store.DisplayOrder(p));
  series.push_back(kIndexSeries);
  for (int s : series) {
    CalendarRow row{s, {}};
    for (const CalendarColumn& c : out.columns) {
      const float growth = c.start_record == 0 || c.end_record == 0
                               ? 0.0f
                               : SpanGrowth(history, s, c.start_record, c.end_record);
      row.percent.push_back(growth != 0 ? std::optional<float>(GrowthPercent(growth))
                                        : std::nullopt);
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace torvex

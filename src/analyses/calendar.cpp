#include "analyses/calendar.h"

#include "analyses/span.h"
#include "core/datevalue.h"

namespace torvex {

namespace {

int YearOf(const DateText& text) {
  return FourDigitYear(ParseDateText(text.View())->two_digit_year);
}

int YearEnd(const Store& store, int end_record, int year) {
  return NearestStoredDate(store, end_record, year, 12, 31);
}

// The oldest year whose start (a date near Dec 31 of the year before) the record holds; one
// past `newest` when none does.
int OldestCoveredYear(const Store& store, int end_record, int newest) {
  int oldest = newest + 1;
  for (int d = end_record; d <= kPriceDates; ++d) {
    const DateText& text = store.PriceDate(d).date_text;
    if (text == kEmptyDateMarker) break;
    const int year = YearOf(text);
    // A date near a year's end lies in that year or early in the next one.
    for (int y : {year - 1, year}) {
      if (y + 1 < oldest && YearEnd(store, end_record, y) != 0) oldest = y + 1;
    }
  }
  return oldest;
}

}  // namespace

CalendarYears ComputeCalendarYears(const Store& store, int end_record) {
  CalendarYears out;
  out.end_record = end_record;
  const int year = YearOf(store.PriceDate(end_record).date_text);
  // The newest full year is the one whose end the end date itself is (late December, or early
  // January of the next year); otherwise the year so far comes first.
  int newest_full = year - 1;
  if (YearEnd(store, end_record, year) == end_record) {
    newest_full = year;
  } else if (YearEnd(store, end_record, year - 1) != end_record) {
    out.columns.push_back({year, true, YearEnd(store, end_record, year - 1), end_record});
  }
  const int oldest = OldestCoveredYear(store, end_record, newest_full);
  // The year so far without a start is an empty column like any year between; with no older
  // year either, there is nothing to show.
  if (!out.columns.empty() && out.columns[0].start_record == 0 && oldest > newest_full) {
    out.columns.clear();
  }
  for (int y = newest_full; y >= oldest && y > newest_full - kMaxCalendarYears; --y) {
    out.columns.push_back(
        {y, false, YearEnd(store, end_record, y - 1), YearEnd(store, end_record, y)});
  }

  std::vector<int> series;
  for (int p = 1; p <= store.FundCount(); ++p) series.push_back(store.DisplayOrder(p));
  series.push_back(kIndexSeries);
  for (int s : series) {
    CalendarRow row{s, {}};
    for (const CalendarColumn& c : out.columns) {
      const float growth = c.start_record == 0 || c.end_record == 0
                               ? 0.0f
                               : SpanGrowth(store, s, c.start_record, c.end_record);
      row.percent.push_back(growth != 0 ? std::optional<float>(GrowthPercent(growth))
                                        : std::nullopt);
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace torvex

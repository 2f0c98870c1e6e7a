#include "analyses/span.h"

#include <cstdlib>
#include <stdexcept>

#include "core/datevalue.h"
#include "performance/performance.h"

namespace torvex {

float SpanGrowth(const PriceHistory& history, int series, int start_record, int end_record) {
  const Store& store = history.store();
  const float p0 = history.Price(start_record, series);
  const float p1 = history.Price(end_record, series);
  if (!(p0 > 0) || !(p1 > 0)) return 0.0f;
  const float t0 = history.Date(start_record).date_value;
  const float t1 = history.Date(end_record).date_value;
  const float end = series == kIndexSeries ? CreditedIndexValue(store.Tables(1).index_annual_return,
                                                                static_cast<double>(t1) - t0, p1)
                                           : WithDividends(store, series, p1, t0, t1);
  return static_cast<float>(static_cast<double>(end) / p0);
}

float SpanGrowth(const Store& store, int series, int start_record, int end_record) {
  return SpanGrowth(PriceHistory(store), series, start_record, end_record);
}

float GrowthPercent(float growth) { return static_cast<float>(100.0 * growth - 100.0); }

int DayNumber(int year, int month, int day) {
  // Every fourth year from 1980 is a leap year, within the years the dates can take.
  int days = 365 * (year - 1980) + (year - 1977) / 4;
  for (int m = 1; m < month; ++m) days += MonthLength(year, m);
  return days + day - 1;
}

int DayNumberOf(const DateText& text) {
  const std::optional<CalendarDate> d = ParseDateText(text.View());
  // Every date in use was checked against its text when the files were loaded.
  if (!d) throw std::logic_error("a price date in use is no date: " + text.Str());
  return DayNumber(FourDigitYear(d->two_digit_year), d->month, d->day);
}

int NearestStoredDate(const PriceHistory& history, int newest_record, int year, int month,
                      int day) {
  const int wanted = DayNumber(year, month, day);
  int best = 0, best_distance = kNearDays + 1;
  for (int d = newest_record; d <= history.Length(); ++d) {
    const int at = DayNumberOf(history.Date(d).date_text);
    if (at < wanted - kNearDays) break;  // newest first: the rest are older still
    const int distance = std::abs(at - wanted);
    if (distance <= best_distance) {
      best = d;
      best_distance = distance;
    }
  }
  return best_distance <= kNearDays ? best : 0;
}

int NearestStoredDate(const Store& store, int newest_record, int year, int month, int day) {
  return NearestStoredDate(PriceHistory(store), newest_record, year, month, day);
}

}  // namespace torvex

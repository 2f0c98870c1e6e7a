#include "page/monthgrid.h"

#include <cmath>
#include <map>

#include "core/datevalue.h"
#include "performance/performance.h"
#include "store/archive.h"

namespace torvex {

namespace {

float Stored(double v) { return static_cast<float>(v); }

// The growth from date a to date b (a older), dividends reinvested, the index credited.
float GrowthBetween(const SeriesHistory& h, const HistoryDate& a, const HistoryDate& b) {
  float end = b.price;
  if (h.series == kIndexSeries) {
    end =
        CreditedIndexValue(h.annual_return, static_cast<double>(b.date_value) - a.date_value, end);
  } else {
    end = WithDividends(h.dividends, end, a.date_value, b.date_value);
  }
  return Stored(static_cast<double>(end) / a.price);
}

float Percent(float growth) { return Stored(100.0 * growth - 100.0); }

}  // namespace

SeriesHistory HistoryOfSeries(const Store& store, int series, int end_record) {
  SeriesHistory h;
  h.series = series;
  if (series == kIndexSeries) h.annual_return = store.Tables(1).index_annual_return;
  const PriceHistory history(store);
  for (int d = history.Length(); d >= end_record; --d) {
    const PriceDateRecord& record = history.Date(d);
    const std::optional<CalendarDate> date = ParseDateText(record.date_text.View());
    if (!date) continue;  // the loader lets no such date in
    h.dates.push_back({FourDigitYear(date->two_digit_year), date->month, date->day,
                       record.date_value, record.date_text.Str(), history.Price(d, series)});
  }
  if (series != kIndexSeries) {
    const double end =
        static_cast<double>(history.Date(end_record).date_value) + kDividendDateSlack;
    for (const DividendEntry& e : AllDividendsOf(store, series)) {
      if (e.date_value <= end) h.dividends.push_back(e);
    }
  }
  return h;
}

std::vector<MonthGridYear> ComputeMonthGrid(const SeriesHistory& h) {
  // The last priced date of each month, by 12 x year + month - 1.
  std::map<int, const HistoryDate*> month_end;
  for (const HistoryDate& d : h.dates) {
    if (!(d.price > 0)) continue;
    const int key = 12 * d.year + d.month - 1;
    auto it = month_end.find(key);
    if (it == month_end.end() || it->second->date_value <= d.date_value) month_end[key] = &d;
  }
  std::vector<MonthGridYear> years;
  if (month_end.empty()) return years;
  const int first_year = month_end.begin()->first / 12, last_year = month_end.rbegin()->first / 12;
  for (int year = last_year; year >= first_year; --year) {
    MonthGridYear row;
    row.year = year;
    const HistoryDate* last_of_year = nullptr;
    for (int m = 0; m < 12; ++m) {
      const auto here = month_end.find(12 * year + m);
      if (here == month_end.end()) continue;
      last_of_year = here->second;
      const auto before = month_end.find(12 * year + m - 1);
      if (before == month_end.end()) continue;
      row.months[static_cast<size_t>(m)] =
          Percent(GrowthBetween(h, *before->second, *here->second));
    }
    const auto december = month_end.find(12 * year - 1);
    if (last_of_year && december != month_end.end()) {
      row.total = Percent(GrowthBetween(h, *december->second, *last_of_year));
    }
    years.push_back(row);
  }
  return years;
}

}  // namespace torvex

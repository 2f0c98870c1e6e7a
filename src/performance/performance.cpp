#include "performance/performance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "store/archive.h"

namespace torvex {

namespace {

// Every stored value is a float; formulas run in double from float operands.
float Stored(double v) { return static_cast<float>(v); }

}  // namespace

float MatchToleranceFor(int period) {
  switch (period) {
    case 1: return 0.11f;
    case 2:
    case 3: return 0.216f;
    case 6: return 0.3218f;
    case 12:
    case 24: return 0.501f;
    default: return period > 24 ? 1.01f : 0.0f;
  }
}

std::string ColumnHeadingFor(int period) {
  switch (period) {
    case 0: return "  No period ";
    case 1: return "  One Month ";
    case 2: return " Two Months ";
    case 3: return "Three Months";
    case 6: return " Six Months ";
    case 12: return "  One Year  ";
    case 24: return "  Two Years ";
    case 36: return " Three Years";
    case 48: return " Four Years ";
    case 60: return " Five Years ";
    case 72: return "  Six Years ";
    case 84: return " Seven Years";
    case 96: return " Eight Years";
    case 108: return " Nine Years ";
    case 120: return "  Ten Years ";
    default: return "";
  }
}

const PerformanceResult::Grid& PerformanceResult::Values(int shown_table) const {
  switch (shown_table) {
    case 1: return percent;
    case 2: return annual;
    case 3: return relative;
    default: throw std::out_of_range("performance table number");
  }
}

namespace {

// The search of a period's start over records 1..last, v giving each record's date value.
template <class ValueOf>
PeriodStart MatchStart(ValueOf v, int last, int e, int p) {
  const float t_end = static_cast<float>(v(e));
  // A period that would begin before the date scale starts is dropped; so is one with no
  // older record to start on.
  if (p == 0 || p > static_cast<double>(t_end) || e >= last) return {};
  const float target = Stored(static_cast<double>(t_end) - p);
  const double l = target;
  int k = std::min(e + p, last);
  if (l - kExactWindow < v(k) && v(k) < l + kExactWindow) return {k, false};
  int newer, older;
  float d_newer, d_older;
  if (v(k) < l) {
    while (v(k) < l && k != e) --k;
    newer = k;
    older = k + 1;
    d_newer = Stored(v(newer) - l);
    d_older = Stored(l - v(older));
  } else {
    while (v(k) > l && k != last) ++k;
    newer = k - 1;
    older = k;
    d_newer = Stored(v(newer) - l);
    d_older = Stored(std::fabs(l - v(older)));
  }
  // Equal distances go to the older candidate.
  const bool take_newer = d_newer < d_older;
  const int chosen = take_newer ? newer : older;
  const float d = take_newer ? d_newer : d_older;
  if (!(d < MatchToleranceFor(p))) return {};
  return {chosen, !(d < kExactWindow)};
}

}  // namespace

PeriodStart MatchPeriodStart(const Store& store, int terminal_record, int period) {
  auto v = [&](int record) { return static_cast<double>(store.PriceDate(record).date_value); };
  return MatchStart(v, kPriceDates, terminal_record, period);
}

PeriodStart MatchPeriodStart(const PriceHistory& history, int terminal_record, int period) {
  auto v = [&](int record) { return static_cast<double>(history.Date(record).date_value); };
  return MatchStart(v, history.Length(), terminal_record, period);
}

PeriodStart MatchLongViewStart(const PriceHistory& history, int terminal_record, int period) {
  if (terminal_record > history.StoredLength()) {
    return MatchPeriodStart(history, terminal_record, period);
  }
  const PeriodStart tables = MatchPeriodStart(history.store(), terminal_record, period);
  if (tables.record != 0 && !tables.approx) return tables;
  const PeriodStart whole = MatchPeriodStart(history, terminal_record, period);
  if (whole.record != 0 && (!whole.approx || tables.record == 0)) return whole;
  return tables;
}

float PeriodScaleOf(int period, float t_end, float t_start) {
  return Stored(period / (static_cast<double>(t_end) - t_start));
}

namespace {

// Two dividends closer together than this are of one day, as the dividend screens hold them.
constexpr double kSameDay = 0.01;

// The walk: from the first dividend not after the end, newest first, each reinvested, until
// the first one on or before the start. next() gives the dividends in that order (nullptr at
// the end). Each step rounds to float.
template <typename Next>
float Walk(Next next, float end_price, float t_start) {
  const double after = static_cast<double>(t_start) + kDividendDateSlack;
  for (const DividendEntry* div = next(); div != nullptr; div = next()) {
    if (!(div->date_value > after)) break;
    end_price = Stored(end_price * (1.0 + div->fraction));
  }
  return end_price;
}

// The archived dividends of a list (newest first) from the first one not after the end.
std::vector<DividendEntry>::const_iterator FirstUntil(const std::vector<DividendEntry>& list,
                                                      float t_end) {
  const double until = static_cast<double>(t_end) + kDividendDateSlack;
  return std::partition_point(list.begin(), list.end(),
                              [&](const DividendEntry& e) { return e.date_value > until; });
}

}  // namespace

float WithDividends(const Store& store, int slot, float end_price, float t_start, float t_end) {
  // The stored entries and the archived ones, each newest first, merged by date: a dividend
  // counts once wherever it is kept, and one kept in both (the same day) counts as the record
  // holds it.
  const double until = static_cast<double>(t_end) + kDividendDateSlack;
  // The archive is read only where the walk reaches into it.
  static const std::vector<DividendEntry> kNone;
  const std::vector<DividendEntry>& archived =
      ArchivedDividendsAfter(store, slot, static_cast<double>(t_start) + kDividendDateSlack)
          ? ArchivedDividendsOf(store, slot)
          : kNone;
  auto a = FirstUntil(archived, t_end);
  int k = 1;
  auto stored = [&]() -> const DividendEntry* {
    if (k > kDividendEntries) return nullptr;
    const DividendEntry& e = store.Dividend(k, slot);
    return e.date_text == kEmptyDateMarker ? nullptr : &e;
  };
  while (stored() != nullptr && stored()->date_value > until) ++k;
  auto next = [&]() -> const DividendEntry* {
    const DividendEntry* s = stored();
    const DividendEntry* x = a == archived.end() ? nullptr : &*a;
    if (s != nullptr && x != nullptr &&
        std::fabs(static_cast<double>(s->date_value) - x->date_value) <= kSameDay) {
      ++a;  // the archived copy of a stored one
      x = a == archived.end() ? nullptr : &*a;
    }
    if (s != nullptr && (x == nullptr || s->date_value > x->date_value)) {
      ++k;
      return s;
    }
    if (x != nullptr) ++a;
    return x;
  };
  return Walk(next, end_price, t_start);
}

float WithDividends(const std::vector<DividendEntry>& newest_first, float end_price, float t_start,
                    float t_end) {
  auto a = FirstUntil(newest_first, t_end);
  auto next = [&]() -> const DividendEntry* { return a == newest_first.end() ? nullptr : &*a++; };
  return Walk(next, end_price, t_start);
}

std::vector<DividendEntry> AllDividendsOf(const Store& store, int slot) {
  std::vector<DividendEntry> all;
  const std::vector<DividendEntry>& archived = ArchivedDividendsOf(store, slot);
  all.reserve(kDividendEntries + archived.size());
  for (int k = 1; k <= kDividendEntries; ++k) {
    const DividendEntry& e = store.Dividend(k, slot);
    if (e.date_text == kEmptyDateMarker) break;
    all.push_back(e);
  }
  const size_t stored = all.size();
  for (const DividendEntry& e : archived) {
    const bool kept = std::any_of(
        all.begin(), all.begin() + static_cast<long>(stored), [&](const DividendEntry& s) {
          return std::fabs(static_cast<double>(s.date_value) - e.date_value) <= kSameDay;
        });
    if (!kept) all.push_back(e);
  }
  std::stable_sort(all.begin(), all.end(), [](const DividendEntry& x, const DividendEntry& y) {
    return x.date_value > y.date_value;
  });
  return all;
}

float CreditedIndexValue(double annual_return, double months, float value) {
  return Stored(std::pow(1.0 + annual_return, months / 12.0) * value);
}

float RescaledEnd(float start, float end, float scale) {
  const float rescaled = Stored(start + (static_cast<double>(end) - start) * scale);
  return rescaled <= 0 ? 0.0f : rescaled;
}

namespace {

// The start of each period: the stored date nearest the target, within the tolerance. A
// period without one is treated as no period from here on.
void FindPeriodStarts(const Store& store, PerformanceResult& r) {
  for (int i = 0; i < 4; ++i) {
    r.period[i] = store.Tables(r.table).periods[i];
    r.match_tolerance[i] = MatchToleranceFor(r.period[i]);
    r.index_valid[i] = true;
    const PeriodStart start = MatchPeriodStart(store, r.terminal_record, r.period[i]);
    r.start_record[i] = start.record;
    if (start.record == 0) r.period[i] = 0;
    r.approx_mark[i] = start.approx ? '*' : ' ';
  }
}

// The funds' growth over column i: dividends after the start date and not after the terminal
// date, reinvested. A fund without a price on either date has no figure: rescaling a missing
// end price of 0 would turn it into a loss of nearly all its value when the start is not
// exact.
void FundGrowth(const Store& store, PerformanceResult& r, int i) {
  const int s = r.start_record[i], e = r.terminal_record;
  const float t_start = store.PriceDate(s).date_value;
  const float t_end = store.PriceDate(e).date_value;
  for (int j = 1; j <= store.FundCount(); ++j) {
    const float p0 = store.Price(s, j);
    if (p0 <= 0 || !(store.Price(e, j) > 0)) {
      r.growth[j - 1][i] = 0.0f;
      continue;
    }
    const float with_dividends = WithDividends(store, j, store.Price(e, j), t_start, t_end);
    const float p1 = RescaledEnd(p0, with_dividends, r.period_scale[i]);
    r.growth[j - 1][i] = Stored(static_cast<double>(p1) / p0);
    r.percent[j - 1][i] = Stored(100.0 * r.growth[j - 1][i] - 100.0);
  }
}

// The index's growth over column i. It carries no dividends: it is credited with the
// long-term annual return. Without a value at the start the column has no index figure.
void IndexGrowth(const Store& store, PerformanceResult& r, int i) {
  const int s = r.start_record[i], e = r.terminal_record;
  const double annual_return = store.Tables(1).index_annual_return;
  const float x0 = store.Price(s, kIndexSeries);
  const float x1 =
      RescaledEnd(x0, CreditedIndexValue(annual_return, r.period[i], store.Price(e, kIndexSeries)),
                  r.period_scale[i]);
  if (x0 <= 0 || !(store.Price(e, kIndexSeries) > 0)) {
    r.growth[kIndexSeries - 1][i] = 0.0f;
    r.index_valid[i] = false;
  } else {
    r.growth[kIndexSeries - 1][i] = Stored(static_cast<double>(x1) / x0);
    r.percent[kIndexSeries - 1][i] = Stored(100.0 * r.growth[kIndexSeries - 1][i] - 100.0);
  }
}

// The note under the table when a start is approximate, and each column's heading and the
// caption with its start date.
void DescribeColumns(const Store& store, PerformanceResult& r) {
  r.approx_note = " ";
  for (int i = 0; i < 4; ++i) {
    if (r.approx_mark[i] == '*') r.approx_note = std::string(kApproxNote);
  }
  for (int i = 0; i < 4; ++i) {
    const int p = r.period[i];
    r.heading[i] = ColumnHeadingFor(p);
    if (p == 0) {
      r.caption[i] = std::string(11, ' ');
    } else if (r.heading[i].empty()) {
      r.caption[i] = "";
    } else {
      r.caption[i] = "(" + store.PriceDate(r.start_record[i]).date_text.Str() + ")" +
                     std::string(1, r.approx_mark[i]);
    }
  }
}

}  // namespace

PerformanceResult ComputePerformance(const Store& store, int table, int terminal_record) {
  PerformanceResult r;
  r.table = table;
  r.terminal_record = terminal_record;
  FindPeriodStarts(store, r);
  const float t_end = store.PriceDate(terminal_record).date_value;
  for (int i = 0; i < 4; ++i) {
    if (r.period[i] == 0) continue;  // its growth stays 0 in every row
    const float t_start = store.PriceDate(r.start_record[i]).date_value;
    r.period_scale[i] = PeriodScaleOf(r.period[i], t_end, t_start);
    FundGrowth(store, r, i);
    IndexGrowth(store, r, i);
  }
  DescribeColumns(store, r);
  return r;
}

void AnnualizePerformance(PerformanceResult& r, int fund_count) {
  constexpr int x = kIndexSeries - 1;
  for (int i = 0; i < 4; ++i) {
    const int p = r.period[i];
    if (p == 0) continue;
    const float e = Stored(12.0 / p);
    if (r.growth[x][i] > 0) {
      r.annual[x][i] = Stored(100.0 * std::pow(static_cast<double>(r.growth[x][i]), e) - 100.0);
    } else {
      r.annual[x][i] = 0.0f;
      r.index_valid[i] = false;
    }
    for (int j = 0; j < fund_count; ++j) {
      r.annual[j][i] = Stored(100.0 * std::pow(static_cast<double>(r.growth[j][i]), e) - 100.0);
      r.relative[j][i] = Stored(static_cast<double>(r.annual[j][i]) - r.annual[x][i]);
    }
  }
}

bool CellShown(const PerformanceResult& r, int shown_table, int row, int col) {
  const float g = r.growth.at(static_cast<size_t>(row - 1)).at(static_cast<size_t>(col - 1));
  if (shown_table == 3 && row != kIndexSeries) return g != 0 && r.index_valid[col - 1];
  return g != 0;
}

}  // namespace torvex

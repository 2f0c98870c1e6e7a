#include "performance/performance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "store/archive.h"

namespace torvex {

namespace {

// Every stored value is a float; formulas run in double from float operands.
float Stored(double v) { return static_cast<float>(v); }

// An archived dividend counts when it is older than every stored one of its fund by more than
// this: two dividends closer together are one, as the dividend screens hold them.
constexpr double kArchivedBefore = 0.01;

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

float PeriodScaleOf(int period, float t_end, float t_start) {
  return Stored(period / (static_cast<double>(t_end) - t_start));
}

float WithDividends(const Store& store, int slot, float end_price, float t_start, float t_end) {
  // The entries are newest first, so the walk stops at the first one on or before the start;
  // entries after the end are passed over. Each step rounds to float.
  const double after = static_cast<double>(t_start) + kDividendDateSlack;
  const double until = static_cast<double>(t_end) + kDividendDateSlack;
  double oldest = std::numeric_limits<double>::infinity();
  for (int n = 1; n <= kDividendEntries; ++n) {
    const DividendEntry& div = store.Dividend(n, slot);
    if (!(div.date_value > after)) {
      // Dated on or before the start: the walk is over, unless this is where the fund's
      // stored entries end and its archived ones go on.
      if (div.date_text != kEmptyDateMarker) return end_price;
      break;
    }
    if (div.date_value <= until) end_price = Stored(end_price * (1.0 + div.fraction));
    oldest = div.date_value;
  }
  // The walk goes on through the archive, newest first, with the dividends older than every
  // stored one (one a correction brought back into the record counts there, once).
  for (const DividendEntry& div : ArchivedDividendsOf(store, slot)) {
    if (!(div.date_value < oldest - kArchivedBefore)) continue;
    if (!(div.date_value > after)) break;
    if (div.date_value <= until) end_price = Stored(end_price * (1.0 + div.fraction));
  }
  return end_price;
}

float CreditedIndexValue(double annual_return, double months, float value) {
  return Stored(std::pow(1.0 + annual_return, months / 12.0) * value);
}

float RescaledEnd(float start, float end, float scale) {
  const float rescaled = Stored(start + (static_cast<double>(end) - start) * scale);
  return rescaled <= 0 ? 0.0f : rescaled;
}

PerformanceResult ComputePerformance(const Store& store, int table, int terminal_record) {
  PerformanceResult r;
  r.table = table;
  r.terminal_record = terminal_record;
  const int e = terminal_record;
  const float t_end = store.PriceDate(e).date_value;

  // The start of each period: the stored date nearest the target, within the tolerance. A
  // period without one is treated as no period from here on.
  for (int i = 0; i < 4; ++i) {
    r.period[i] = store.Tables(table).periods[i];
    r.match_tolerance[i] = MatchToleranceFor(r.period[i]);
    r.index_valid[i] = true;
    const PeriodStart start = MatchPeriodStart(store, e, r.period[i]);
    r.start_record[i] = start.record;
    if (start.record == 0) r.period[i] = 0;
    r.approx_mark[i] = start.approx ? '*' : ' ';
  }

  for (int i = 0; i < 4; ++i) {
    const int p = r.period[i];
    if (p == 0) continue;  // its growth stays 0 in every row
    const int s = r.start_record[i];
    const float t_start = store.PriceDate(s).date_value;
    r.period_scale[i] = PeriodScaleOf(p, t_end, t_start);

    // Dividends after the start date and not after the terminal date, reinvested. A fund
    // without a price on either date has no figure: rescaling a missing end price of 0 would
    // turn it into a loss of nearly all its value when the start is not exact.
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

    // The index carries no dividends: credit it with the long-term annual return.
    const double annual_return = store.Tables(1).index_annual_return;
    const float x0 = store.Price(s, kIndexSeries);
    const float x1 = RescaledEnd(
        x0, CreditedIndexValue(annual_return, p, store.Price(e, kIndexSeries)), r.period_scale[i]);
    if (x0 <= 0 || !(store.Price(e, kIndexSeries) > 0)) {
      r.growth[kIndexSeries - 1][i] = 0.0f;
      r.index_valid[i] = false;
    } else {
      r.growth[kIndexSeries - 1][i] = Stored(static_cast<double>(x1) / x0);
      r.percent[kIndexSeries - 1][i] = Stored(100.0 * r.growth[kIndexSeries - 1][i] - 100.0);
    }
  }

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

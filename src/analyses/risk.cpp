#include "analyses/risk.h"

#include <cmath>

#include "analyses/span.h"
#include "performance/performance.h"

namespace torvex {

namespace {

// Sample standard deviation of the returns x sqrt(12), in percent; none for fewer than two.
std::optional<float> Volatility(const std::vector<double>& returns) {
  if (returns.size() < 2) return std::nullopt;
  double mean = 0;
  for (double r : returns) mean += r;
  mean /= static_cast<double>(returns.size());
  double squares = 0;
  for (double r : returns) squares += (r - mean) * (r - mean);
  const double deviation = std::sqrt(squares / static_cast<double>(returns.size() - 1));
  return static_cast<float>(100.0 * deviation * std::sqrt(12.0));
}

// The lowest value against the highest before it, V the growth from the start record.
void Drawdown(const PriceHistory& history, int series, int s, int e, RiskRow& row) {
  double peak = 1.0;
  int peak_record = s;
  for (int d = s - 1; d >= e; --d) {
    const double value = SpanGrowth(history, series, s, d);
    if (value > peak) {
      peak = value;
      peak_record = d;
    }
    const float fall = static_cast<float>(100.0 * (value / peak) - 100.0);
    if (fall < row.drawdown) {
      row.drawdown = fall;
      row.peak_record = peak_record;
      row.trough_record = d;
    }
  }
}

RiskRow RowOf(const PriceHistory& history, int series, int s, int e) {
  RiskRow row;
  row.series = series;
  for (int d = s; d >= e; --d) {
    if (!(history.Price(d, series) > 0)) {
      row.note = std::string(series == kIndexSeries ? "no value" : "no price") + " on " +
                 history.Date(d).date_text.Str();
      return row;
    }
  }
  std::vector<double> returns;
  for (int d = s - 1; d >= e; --d) {
    const float growth = SpanGrowth(history, series, d + 1, d);
    const float percent = GrowthPercent(growth);
    if (returns.empty() || percent > row.best) {
      row.best = percent;
      row.best_record = d;
    }
    if (returns.empty() || percent < row.worst) {
      row.worst = percent;
      row.worst_record = d;
    }
    returns.push_back(static_cast<double>(growth) - 1.0);
  }
  row.returns = static_cast<int>(returns.size());
  row.volatility = Volatility(returns);
  Drawdown(history, series, s, e, row);
  return row;
}

}  // namespace

RiskFigures ComputeRisk(const Store& store, int end_record, int months) {
  RiskFigures out;
  out.months = months;
  out.end_record = end_record;
  // Where the tables start the period; where the record holds no exact start, in its archive.
  const PriceHistory history(store);
  const PeriodStart start = MatchLongViewStart(history, end_record, months);
  out.start_record = start.record;
  out.approx = start.approx;
  std::vector<int> series;
  for (int p = 1; p <= store.FundCount(); ++p) series.push_back(store.DisplayOrder(p));
  series.push_back(kIndexSeries);
  for (int s : series) {
    if (start.record == 0) {
      RiskRow row;
      row.series = s;
      row.note = "no period";
      out.rows.push_back(row);
    } else {
      out.rows.push_back(RowOf(history, s, start.record, end_record));
    }
  }
  return out;
}

}  // namespace torvex

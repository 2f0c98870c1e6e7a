#include "chart/growth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/cp437.h"
#include "performance/performance.h"

namespace torvex {

namespace {

float Stored(double v) { return static_cast<float>(v); }

std::string TrimmedEnd(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? "" : std::string(s.substr(0, e + 1));
}

std::string Folded(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string LengthsText() {
  std::string text;
  for (size_t i = 1; i < kPeriodChoices.size(); ++i) {
    text += std::to_string(kPeriodChoices[i]);
    text += i + 2 < kPeriodChoices.size() ? ", " : i + 1 < kPeriodChoices.size() ? " or " : "";
  }
  return text;
}

std::string SeriesName(const Store& store, int series) {
  return Cp437ToUtf8(TrimmedEnd(store.FundName(series).name.View()));
}

// One series from the start record s to the end record e (s >= e: records are newest first).
// A date without a price of this series gets no point; the line joins its neighbours.
// The records are the whole history's, archived dates included.
GrowthSeries Series(const PriceHistory& history, int series, int months, int s, int e,
                    float scale) {
  const Store& store = history.store();
  GrowthSeries out;
  out.series = series;
  out.index = series == kIndexSeries;
  out.name = SeriesName(store, series);
  const float t_start = history.Date(s).date_value;
  const float p0 = history.Price(s, series);
  const double annual_return = store.Tables(1).index_annual_return;
  for (int d = s; d >= e; --d) {
    const float price = history.Price(d, series);
    if (price <= 0) continue;
    const float t = history.Date(d).date_value;
    float end;
    if (out.index) {
      // Credited over the nominal months elapsed; on the end date exactly the period's length.
      const double elapsed = d == e ? months : (static_cast<double>(t) - t_start) * scale;
      end = CreditedIndexValue(annual_return, elapsed, price);
    } else {
      end = WithDividends(store, series, price, t_start, t);
    }
    const float growth = Stored(static_cast<double>(RescaledEnd(p0, end, scale)) / p0);
    out.points.push_back({t, kChartInvestment * growth});
    if (d == e) {
      out.growth = growth;
      out.percent = Stored(100.0 * growth - 100.0);
    }
  }
  return out;
}

// A chart covers one of the table lengths, or beyond them whole years reaching back into the
// archive, up to the longest chart.
void CheckChartLength(int months) {
  const bool long_period = months > 120 && months <= kLongestChart && months % 12 == 0;
  if (!long_period && (months <= 0 || std::find(kPeriodChoices.begin(), kPeriodChoices.end(),
                                                months) == kPeriodChoices.end())) {
    throw ChartError("a chart covers one of the table lengths: " + LengthsText() +
                     " months, or whole years up to " + std::to_string(kLongestChart));
  }
}

// The end: the record of the date asked for, which may be an archived date.
int EndRecord(const PriceHistory& history, const std::string& date_text) {
  for (int d = 1; d <= history.Length(); ++d) {
    if (history.Date(d).date_text == date_text) return d;
  }
  throw ChartError("no share prices are stored for the date " + date_text);
}

// The start: where the tables start the period, or where the record holds no exact start, in
// its archive.
PeriodStart StartOfPeriod(const PriceHistory& history, int e, const ChartRequest& request) {
  const PeriodStart start = MatchLongViewStart(history, e, request.months);
  if (start.record == 0) {
    throw ChartError("no stored price date lies near enough to " + std::to_string(request.months) +
                     " months before " + request.date_text + " (the tables show no period there)");
  }
  return start;
}

// The period's dates, with a note when its start is the nearest stored date.
GrowthChart ChartOfPeriod(const PriceHistory& history, int months, PeriodStart start, int e) {
  GrowthChart chart;
  chart.months = months;
  chart.start_record = start.record;
  chart.end_record = e;
  chart.start_text = history.Date(start.record).date_text.Str();
  chart.end_text = history.Date(e).date_text.Str();
  chart.start_value = history.Date(start.record).date_value;
  chart.end_value = history.Date(e).date_value;
  chart.approx = start.approx;
  if (chart.approx) {
    chart.notes.push_back("The period starts on " + chart.start_text +
                          ", the stored date nearest to " + std::to_string(months) +
                          " months before " + chart.end_text +
                          "; the growth is rescaled to the full length, as in the tables.");
  }
  return chart;
}

// The series to draw, each once, in the order asked for: the funds in display order when none
// are named, then the index when it is asked for.
std::vector<int> ChosenSeries(const Store& store, const ChartRequest& request) {
  std::vector<int> chosen = request.slots;
  if (chosen.empty()) {
    for (int p = 1; p <= store.FundCount(); ++p) chosen.push_back(store.DisplayOrder(p));
  }
  if (request.index) chosen.push_back(kIndexSeries);
  std::vector<int> once;
  for (int series : chosen) {
    if (std::find(once.begin(), once.end(), series) == once.end()) once.push_back(series);
  }
  return once;
}

// Why a series has no line: no price on the start or the end date; "" when it has both.
std::string NoPriceAtAnEnd(const PriceHistory& history, const GrowthChart& chart, int series) {
  const char* what = series == kIndexSeries ? "value" : "price";
  if (!(history.Price(chart.start_record, series) > 0)) {
    return std::string("no ") + what + " on " + chart.start_text;
  }
  if (!(history.Price(chart.end_record, series) > 0)) {
    return std::string("no ") + what + " on " + chart.end_text;
  }
  return "";
}

// Why a series' growth cannot be drawn; "" when it can. Prices far apart can make the growth
// overflow, which the tables show as "overflow".
std::string UndrawableGrowth(const GrowthSeries& s) {
  if (!(s.growth > 0)) return "its value falls to nothing";
  for (const GrowthPoint& p : s.points) {
    if (!std::isfinite(p.value)) return "its value is too large to draw";
  }
  if (!std::isfinite(s.percent)) return "its value is too large to draw";
  return "";
}

// The series' line, or a note that says why it is left out.
void AddSeries(GrowthChart& chart, const PriceHistory& history, int series, float scale) {
  std::string missing = NoPriceAtAnEnd(history, chart, series);
  GrowthSeries s;
  if (missing.empty()) {
    s = Series(history, series, chart.months, chart.start_record, chart.end_record, scale);
    missing = UndrawableGrowth(s);
  }
  if (!missing.empty()) {
    chart.notes.push_back(SeriesName(history.store(), series) + ": " + missing + ", left out.");
    return;
  }
  chart.series.push_back(std::move(s));
}

}  // namespace

int FindFund(const Store& store, const std::string& name_or_position) {
  const std::string& text = name_or_position;
  if (!text.empty() && text.size() <= 2 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int position = std::stoi(text);
    if (position < 1 || position > store.FundCount()) {
      throw ChartError("there is no fund at position " + text + " (" +
                       std::to_string(store.FundCount()) + " funds)");
    }
    return store.DisplayOrder(position);
  }
  const std::string wanted = Folded(TrimmedEnd(Utf8ToCp437(text)));
  int found = 0, matches = 0;
  for (int p = 1; p <= store.FundCount(); ++p) {
    const int slot = store.DisplayOrder(p);
    if (Folded(TrimmedEnd(store.FundName(slot).name.View())) == wanted) {
      found = slot;
      ++matches;
    }
  }
  if (matches == 0) throw ChartError("no fund is named \"" + text + "\"");
  if (matches > 1) {
    throw ChartError("more than one fund is named \"" + text + "\"; give its position instead");
  }
  return found;
}

GrowthChart ComputeGrowthChart(const Store& store, const ChartRequest& request) {
  CheckChartLength(request.months);
  const PriceHistory history(store);
  const int e = EndRecord(history, request.date_text);
  GrowthChart chart = ChartOfPeriod(history, request.months, StartOfPeriod(history, e, request), e);
  const float scale = PeriodScaleOf(request.months, chart.end_value, chart.start_value);
  for (int series : ChosenSeries(store, request)) AddSeries(chart, history, series, scale);
  if (chart.series.empty()) {
    std::string why = "nothing to draw";
    for (const std::string& note : chart.notes) why += "\n  " + note;
    throw ChartError(why);
  }
  return chart;
}

ValueSpan ValueSpanOf(const GrowthChart& chart) {
  ValueSpan span;
  for (const GrowthSeries& s : chart.series) {
    for (const GrowthPoint& p : s.points) {
      span.lo = std::min(span.lo, p.value);
      span.hi = std::max(span.hi, p.value);
    }
  }
  return span;
}

std::string GroupedValue(double value) {
  // Whole units in full, also beyond the range of a 64-bit integer; past 15 digits the
  // digits that a double does not hold are zeros.
  const double whole = std::round(value);
  const bool negative = whole < 0;
  char text[400];
  std::string digits;
  if (std::fabs(whole) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", std::fabs(whole));
    digits = text;
  } else {
    std::snprintf(text, sizeof text, "%.14e", std::fabs(whole));  // d.dddddddddddddde+XX
    const std::string t = text;
    const size_t e = t.find('e');
    digits = t.substr(0, 1) + t.substr(2, e - 2);
    digits.resize(static_cast<size_t>(std::stoi(t.substr(e + 1))) + 1, '0');
  }
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::vector<Tick> ValueTicks(double lo, double hi, int max_count) {
  if (hi - lo < 1.0) {
    lo -= 1.0;
    hi += 1.0;
  }
  max_count = std::max(max_count, 2);
  const double magnitude = std::pow(10.0, std::floor(std::log10((hi - lo) / (max_count - 1))));
  double step = 0;
  long long first = 0, last = 0;
  for (double scale = magnitude / 10;; scale *= 10) {
    bool found = false;
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
      step = std::max(1.0, m * scale);
      first = static_cast<long long>(std::floor(lo / step));
      last = static_cast<long long>(std::ceil(hi / step));
      if (last - first + 1 <= max_count) {
        found = true;
        break;
      }
    }
    if (found) break;
  }
  std::vector<Tick> ticks;
  for (long long n = first; n <= last; ++n) ticks.push_back({n * step, GroupedValue(n * step)});
  return ticks;
}

std::vector<Tick> LogValueTicks(double lo, double hi, int max_count) {
  lo = std::max(lo, 1.0);
  hi = std::max(hi, lo);
  max_count = std::max(max_count, 2);
  const int first_decade = static_cast<int>(std::floor(std::log10(lo)));
  // The steps within a decade, finest first; then the powers of ten, every n-th.
  const std::vector<std::vector<double>> steps = {{1, 2, 5}, {1, 3}, {1}};
  for (int every = 1;; ++every) {
    for (const std::vector<double>& within : steps) {
      if (every > 1 && within.size() > 1) continue;
      // From the power of ten at or below lo to the first value above it at or above hi.
      std::vector<double> values;
      auto more = [&] { return values.size() < 2 || values.back() < hi; };
      for (int k = first_decade; more(); k += every) {
        for (double m : within) {
          if (more()) values.push_back(m * std::pow(10.0, k));
        }
      }
      size_t first = 0;
      while (first + 1 < values.size() && values[first + 1] <= lo) ++first;
      if (static_cast<int>(values.size() - first) <= max_count) {
        std::vector<Tick> ticks;
        for (size_t i = first; i < values.size(); ++i) {
          ticks.push_back({values[i], GroupedValue(values[i])});
        }
        return ticks;
      }
    }
  }
}

bool UsesLogScale(const GrowthChart& chart, ChartScale scale) {
  if (scale != ChartScale::kAuto) return scale == ChartScale::kLog;
  double lo = 0, hi = 0;
  for (const GrowthSeries& s : chart.series) {
    const double v = s.Final();
    if (lo == 0 || v < lo) lo = v;
    hi = std::max(hi, v);
  }
  return lo > 0 && hi >= kLogScaleRatio * lo;
}

std::vector<Tick> DateTicks(const GrowthChart& chart, int max_count) {
  const double lo = chart.start_value, hi = chart.end_value;
  auto month_label = [](int m) {
    // Whole value m is the last day of month (m - 1) % 12 + 1 of year 1980 + (m - 1) / 12.
    char text[8];
    std::snprintf(text, sizeof text, "%02d/%02d", (m - 1) % 12 + 1, (1980 + (m - 1) / 12) % 100);
    return std::string(text);
  };
  std::vector<Tick> ticks;
  const int first = static_cast<int>(std::ceil(lo)), last = static_cast<int>(std::floor(hi));
  for (int step : {1, 2, 3, 6}) {
    ticks.clear();
    for (int m = first; m <= last; ++m) {
      if (m % step == 0) ticks.push_back({static_cast<double>(m), month_label(m)});
    }
    if (static_cast<int>(ticks.size()) <= max_count) break;
  }
  if (static_cast<int>(ticks.size()) > max_count) {
    for (int years : {1, 2, 5, 10, 20, 50}) {
      ticks.clear();
      for (int m = first; m <= last; ++m) {
        // Whole value 12 k is the end of December: the start of year 1980 + k.
        if (m % 12 == 0 && (1980 + m / 12) % years == 0) {
          ticks.push_back({static_cast<double>(m), std::to_string(1980 + m / 12)});
        }
      }
      if (static_cast<int>(ticks.size()) <= max_count) break;
    }
  }
  if (ticks.size() < 2) {
    // A short period: the stored dates themselves.
    ticks.clear();
    ticks.push_back({lo, chart.start_text});
    ticks.push_back({hi, chart.end_text});
  }
  return ticks;
}

}  // namespace torvex

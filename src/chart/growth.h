// The growth of 10,000 invested at the start of a period, for funds and the market index, one
// point per stored price date. The start date, the dividends and the index credit are those of
// the performance tables, so the last point of a series is 10,000 x the table's growth.
// No terminal code: the SVG and text drawings take a GrowthChart.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "store/store.h"

namespace torvex {

inline constexpr double kChartInvestment = 10000.0;
// The longest chart: fifty years, reaching back into the archive.
inline constexpr int kLongestChart = 600;

struct ChartRequest {
  std::string date_text;   // "MM/DD/YY", a stored or an archived price date: the end
  int months = 12;         // one of the table lengths, or whole years up to kLongestChart
  std::vector<int> slots;  // fund slots in the order to draw; empty: every fund, display order
  bool index = false;      // also the market index
};

class ChartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GrowthPoint {
  float date_value = 0;  // the price date, on the month scale
  double value = 0;      // what 10,000 invested at the start is worth on it
};

struct GrowthSeries {
  int series = 0;    // fund slot 1..16, or 17 for the market index
  std::string name;  // UTF-8, trailing blanks removed
  bool index = false;
  std::vector<GrowthPoint> points;  // oldest first; the first is 10,000, the last the end date
  float growth = 0;                 // end value / start value, as the tables store it
  float percent = 0;                // the percent table's cell for this series

  double Final() const { return points.back().value; }
};

struct GrowthChart {
  int months = 0;
  int start_record = 0, end_record = 0;
  std::string start_text, end_text;  // "MM/DD/YY"
  float start_value = 0, end_value = 0;
  bool approx = false;  // the start is the nearest stored date, not exactly `months` earlier
  std::vector<GrowthSeries> series;
  std::vector<std::string> notes;  // UTF-8: the start date chosen, series left out
};

// Finds a fund by its display position ("3") or its name (UTF-8, blanks at the end and case
// ignored) and returns its slot; throws ChartError naming what did not match.
int FindFund(const Store& store, const std::string& name_or_position);

// Throws ChartError for a date that is not stored, a length that is not a table length, or a
// period with no stored start date; series with no price on the start or end date are left out
// with a note, and a chart with nothing left to draw is refused.
GrowthChart ComputeGrowthChart(const Store& store, const ChartRequest& request);

// The lowest and the highest value that any series reaches, the investment itself included:
// what the value axis of a drawing has to span.
struct ValueSpan {
  double lo = kChartInvestment, hi = kChartInvestment;
};
ValueSpan ValueSpanOf(const GrowthChart& chart);

// "12,345": a value rounded to whole units with a comma between thousands.
std::string GroupedValue(double value);

// Axis ticks on round values between lo and hi.
struct Tick {
  double value = 0;
  std::string label;
};
// Values: multiples of 1, 2, 2.5 or 5 x 10^k, at most max_count of them.
std::vector<Tick> ValueTicks(double lo, double hi, int max_count);
// Values on a logarithmic axis: 1, 2 and 5 x 10^k, or only the powers of ten (every other one
// if need be) when those are too many; at least the values just below lo and just above hi.
std::vector<Tick> LogValueTicks(double lo, double hi, int max_count);

// How the value axis of a drawing runs. Auto takes the logarithmic axis when the largest final
// value is at least kLogScaleRatio times the smallest, where a linear one would flatten the
// smaller series against the bottom.
enum class ChartScale { kAuto, kLinear, kLog };
inline constexpr double kLogScaleRatio = 10.0;
bool UsesLogScale(const GrowthChart& chart, ChartScale scale);

// Dates: month ends every 1, 2, 3 or 6 months ("06/20") or year starts every 1, 2, 5 or 10
// years ("2020"); the point dates themselves when no such tick falls in the range.
std::vector<Tick> DateTicks(const GrowthChart& chart, int max_count);

}  // namespace torvex

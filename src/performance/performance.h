// How much one share of every fund and the market index changed over up to four periods that
// end on one terminal date, dividends counted as reinvested. Pure: reads the store only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "store/archive.h"
#include "store/store.h"

namespace torvex {

inline constexpr float kExactWindow = 0.02f;         // a start nearer than this is exact
inline constexpr float kDividendDateSlack = 0.001f;  // added to both ends when picking dividends
inline constexpr std::string_view kApproxNote =
    "* Performance approx. - This date did not produce an exact time period.";
inline constexpr std::string_view kNoPeriodHeading = "  No period ";

// The fifteen period lengths a table column can take, in cycling order; 0 is no period.
inline constexpr std::array<int, 15> kPeriodChoices = {0,  1,  2,  3,  6,  12,  24, 36,
                                                       48, 60, 72, 84, 96, 108, 120};

// The largest accepted distance of an approximate start for a period.
float MatchToleranceFor(int period);
// The 12-character column heading of a period ("  One Year  "), empty for an unlisted length.
std::string ColumnHeadingFor(int period);

// The steps of the computation that the growth chart shares, so that the two agree to the bit.

// Where a period of `period` months ending on record E starts: the stored date nearest the
// target within the period's tolerance. Record 0 when the period is 0, reaches before the date
// scale or finds no date close enough.
struct PeriodStart {
  int record = 0;
  bool approx = false;  // not within the exact window: the tables mark it "*"
};
PeriodStart MatchPeriodStart(const Store& store, int terminal_record, int period);
// The same search over the whole history, archived dates included (record numbers of
// PriceHistory), for the views that reach back further than the tables.
PeriodStart MatchPeriodStart(const PriceHistory& history, int terminal_record, int period);
// Where a long view (the risk figures, the chart) starts a period ending on record E of the
// whole history: where the tables start it, unless that start is only approximate (or there is
// none) and the whole history, the archive included, holds an exact one; failing both, the
// nearest start the whole history holds within the tolerance. A terminal date in the archive
// has only the whole history to go by.
PeriodStart MatchLongViewStart(const PriceHistory& history, int terminal_record, int period);
// period / (t_end - t_start): rescales an approximate period to its nominal length.
float PeriodScaleOf(int period, float t_end, float t_start);
// A fund's end price with every dividend after t_start and not after t_end reinvested, newest
// first, the stored and the archived ones alike in date order: the one dividend walk of every
// figure. A dividend kept both in the record and in the archive (the same day) counts once, as
// the record holds it.
float WithDividends(const Store& store, int slot, float end_price, float t_start, float t_end);
// The same walk over a fund's dividends as AllDividendsOf gives them.
float WithDividends(const std::vector<DividendEntry>& newest_first, float end_price, float t_start,
                    float t_end);
// Every dividend of a fund, stored and archived, newest first, one kept in both places once (as
// the record holds it): the walk over this list gives what the walk over the store gives.
std::vector<DividendEntry> AllDividendsOf(const Store& store, int slot);
// An index value credited with the long-term annual return over `months` nominal months.
float CreditedIndexValue(double annual_return, double months, float value);
// start + (end - start) x scale, never below 0.
float RescaledEnd(float start, float end, float scale);

struct PerformanceResult {
  using Grid = std::array<std::array<float, 4>, kSeries>;  // [row - 1][column - 1]

  int table = 0;            // 1..5
  int terminal_record = 0;  // E
  std::array<int, 4> period{};
  std::array<int, 4> start_record{};
  std::array<char, 4> approx_mark{};
  std::array<std::string, 4> heading;
  std::array<std::string, 4> caption;
  std::array<bool, 4> index_valid{};
  std::array<float, 4> match_tolerance{};
  std::array<float, 4> period_scale{};
  std::string approx_note;
  Grid growth{}, percent{}, annual{}, relative{};

  // The numbers of table 1 (percent), 2 (annualized) or 3 (relative to the index).
  const Grid& Values(int shown_table) const;
};

// Preconditions: one of the table's periods is not 0 and record E is in use.
PerformanceResult ComputePerformance(const Store& store, int table, int terminal_record);
// Fills the annualized and relative tables; run once per result.
void AnnualizePerformance(PerformanceResult& result, int fund_count);
// Whether cell (row 1..17, column 1..4) of table 1..3 shows its number or the dash.
bool CellShown(const PerformanceResult& result, int shown_table, int row, int col);

}  // namespace torvex

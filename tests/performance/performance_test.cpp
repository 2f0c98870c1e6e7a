#include "performance/performance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/datevalue.h"
#include "core/numfmt.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::DateRecord;
using testing::MonthEndDates;

float F(double v) { return static_cast<float>(v); }

// One table's computation on a small store: table 1 gets the periods.
struct Scenario {
  Store store;
  Scenario(int funds, std::array<int16_t, 4> periods) {
    AddFunds(store, funds);
    store.Tables(1).periods = periods;
  }
  PerformanceResult Compute(int e = 1) {
    PerformanceResult r = ComputePerformance(store, 1, e);
    AnnualizePerformance(r, store.FundCount());
    return r;
  }
};

std::string Shown(const PerformanceResult& r, int table, int row, int col) {
  if (!CellShown(r, table, row, col)) return "-";
  return FormatUsing("##########.#", r.Values(table)[row - 1][col - 1]);
}

TEST(PerformanceTest, WorkedExample) {
  Scenario s(1, {12, 0, 0, 0});
  MonthEndDates(s.store, 12, 1990, 6);  // 06/30/90 back to 07/31/89
  s.store.PriceDate(13) = DateRecord(1989, 6, 27);
  ASSERT_EQ(s.store.PriceDate(13).date_value, F(113.9));
  s.store.Price(13, 1) = 10.0f;
  s.store.Price(1, 1) = 11.0f;
  PerformanceResult r = s.Compute();
  EXPECT_EQ(r.start_record[0], 13);
  EXPECT_EQ(r.approx_mark[0], '*');
  EXPECT_EQ(r.caption[0], "(06/27/89)*");
  EXPECT_EQ(r.heading[0], "  One Year  ");
  EXPECT_EQ(r.approx_note, std::string(kApproxNote));
  const float scale = F(12.0 / (126.0 - static_cast<double>(F(113.9))));
  EXPECT_EQ(r.period_scale[0], scale);
  const float growth = F(F(10.0 + (11.0 - 10.0) * scale) / 10.0);
  EXPECT_EQ(r.growth[0][0], growth);
  EXPECT_EQ(r.percent[0][0], F(100.0 * growth - 100.0));
  EXPECT_EQ(Shown(r, 1, 1, 1), "         9.9");
  // The other columns have no period.
  EXPECT_EQ(r.heading[1], "  No period ");
  EXPECT_EQ(r.caption[1], std::string(11, ' '));
  EXPECT_EQ(Shown(r, 1, 1, 2), "-");
}

TEST(PerformanceTest, ExactMonthEndMatch) {
  Scenario s(1, {1, 3, 0, 0});
  MonthEndDates(s.store, 5, 1990, 6);
  for (int d = 1; d <= 5; ++d) s.store.Price(d, 1) = 10.0f + d;
  PerformanceResult r = s.Compute();
  EXPECT_EQ(r.start_record[0], 2);
  EXPECT_EQ(r.start_record[1], 4);
  EXPECT_EQ(r.approx_mark[0], ' ');
  EXPECT_EQ(r.period_scale[0], 1.0f);
  EXPECT_EQ(r.caption[0], "(05/31/90) ");
  EXPECT_EQ(r.approx_note, " ");
  EXPECT_EQ(r.growth[0][0], F(11.0 / 12.0));
  EXPECT_EQ(r.growth[0][1], F(11.0 / 14.0));
}

// The edge cases of the start search as one table: where record 2 lies for a one-month
// period ending 06/30/90 (value 126, target 125).
TEST(PerformanceTest, StartSearchCases) {
  struct Case {
    const char* name;
    float record2;  // value of record 2
    float record3;  // value of record 3
    int start;      // 0 = no period
    char mark;
  };
  const Case cases[] = {
      {"three days early", DateRecord(1990, 5, 28).date_value, 124.0f, 2, '*'},
      {"four days early", DateRecord(1990, 5, 27).date_value, 124.0f, 0, ' '},
      {"equal distances go older", 125.0625f, 124.9375f, 3, '*'},
      {"nearer newer one wins", 125.03125f, 124.9375f, 2, '*'},
      {"within the exact window", 125.015625f, 124.0f, 2, ' '},
  };
  for (const Case& c : cases) {
    Scenario s(1, {1, 0, 0, 0});
    s.store.PriceDate(1) = DateRecord(1990, 6, 30);
    s.store.PriceDate(2) = {c.record2, DateText::From("05/30/90")};
    s.store.PriceDate(3) = {c.record3, DateText::From("04/30/90")};
    for (int d = 1; d <= 3; ++d) s.store.Price(d, 1) = 10.0f;
    PerformanceResult r = s.Compute();
    EXPECT_EQ(r.start_record[0], c.start) << c.name;
    EXPECT_EQ(r.approx_mark[0], c.mark) << c.name;
    EXPECT_EQ(r.period[0], c.start == 0 ? 0 : 1) << c.name;
    EXPECT_EQ(r.heading[0], c.start == 0 ? "  No period " : "  One Month ") << c.name;
    EXPECT_EQ(CellShown(r, 1, 1, 1), c.start != 0) << c.name;
  }
}

TEST(PerformanceTest, PeriodsWithoutHistory) {
  // Too little history: six dates for a 12-month period.
  Scenario few(1, {12, 1, 0, 0});
  MonthEndDates(few.store, 6, 1990, 6);
  PerformanceResult r = few.Compute();
  EXPECT_EQ(r.period[0], 0);
  EXPECT_EQ(r.heading[0], "  No period ");
  EXPECT_EQ(r.approx_mark[0], ' ');
  EXPECT_EQ(r.period[1], 1);
  EXPECT_EQ(r.approx_note, " ");

  // A period longer than the months since January 1980 is dropped before any search.
  Scenario early(1, {120, 0, 0, 0});
  MonthEndDates(early.store, 100, 1988, 4);  // 04/30/88 is 100.0
  EXPECT_EQ(early.Compute().period[0], 0);

  // The oldest record as terminal record.
  Scenario last(1, {1, 12, 120, 0});
  MonthEndDates(last.store, 121, 2000, 12);
  PerformanceResult at121 = last.Compute(121);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(at121.period[i], 0) << i;

  // An unused record (value 0) can be the start when the target lies near 0.
  Scenario scale_start(1, {1, 0, 0, 0});
  scale_start.store.PriceDate(1) = {1.05f, DateText::From("02/01/80")};
  PerformanceResult zero = scale_start.Compute();
  EXPECT_EQ(zero.start_record[0], 2);
  EXPECT_EQ(zero.caption[0], "(x       )*");
  EXPECT_FALSE(CellShown(zero, 1, 1, 1));
}

// A series without a price on the start or the end date has no figure, whether the start is
// exact (column 1, one month to 05/31/90) or not (column 2, twelve months to 06/27/89, rescaled
// by a factor below 1): the dash in every table, never a rescaled end of 0 shown as a loss.
TEST(PerformanceTest, MissingPrices) {
  struct Case {
    const char* what;
    int series;  // fund 1 or the index
    float start_exact, start_approx, end;
  };
  const Case cases[] = {
      {"fund, no end price", 1, 10.0f, 10.0f, 0.0f},
      {"fund, no start price", 1, 0.0f, 0.0f, 12.0f},
      {"fund, both prices", 1, 10.0f, 8.0f, 12.0f},
      {"index, no end value", kIndexSeries, 100.0f, 100.0f, 0.0f},
      {"index, no start value", kIndexSeries, 0.0f, 0.0f, 120.0f},
      {"index, both values", kIndexSeries, 100.0f, 80.0f, 120.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s(2, {1, 12, 0, 0});
    MonthEndDates(s.store, 12, 1990, 6);
    s.store.PriceDate(13) = DateRecord(1989, 6, 27);  // the approximate 12-month start
    // The other series has every price, so that only the case's own cells change.
    const int other = c.series == 1 ? kIndexSeries : 1;
    for (int d : {1, 2, 13}) s.store.Price(d, other) = d == 1 ? 11.0f : 10.0f;
    s.store.Price(2, c.series) = c.start_exact;
    s.store.Price(13, c.series) = c.start_approx;
    s.store.Price(1, c.series) = c.end;
    PerformanceResult r = s.Compute();
    ASSERT_EQ(r.start_record[0], 2);
    ASSERT_EQ(r.start_record[1], 13);
    ASSERT_EQ(r.period_scale[0], 1.0f);
    ASSERT_LT(r.period_scale[1], 1.0f);
    const bool figure = c.start_exact > 0 && c.end > 0;
    for (int col : {1, 2}) {
      SCOPED_TRACE(col);
      const float p0 = col == 1 ? c.start_exact : c.start_approx;
      for (int table : {1, 2}) EXPECT_EQ(CellShown(r, table, c.series, col), figure);
      if (!figure) {
        EXPECT_EQ(r.growth[c.series - 1][col - 1], 0.0f);
        EXPECT_EQ(Shown(r, 1, c.series, col), "-");
        continue;
      }
      // Independently: the end rescaled to the nominal length, the index credited with no
      // annual return.
      const double scale = r.period_scale[col - 1];
      const float p1 = F(p0 + (c.end - static_cast<double>(p0)) * scale);
      EXPECT_EQ(r.growth[c.series - 1][col - 1], F(p1 / static_cast<double>(p0)));
    }
    // The relative table needs the index at both ends; the fund without a figure shows none.
    for (int col : {1, 2}) {
      const bool fund_figure = c.series == 1 ? figure : true;
      const bool index_figure = c.series == kIndexSeries ? figure : true;
      EXPECT_EQ(CellShown(r, 3, 1, col), fund_figure && index_figure) << col;
      EXPECT_EQ(CellShown(r, 3, kIndexSeries, col), index_figure) << col;
    }
  }
  // The audit's case: one month to a date three days before the month's end, no end price.
  Scenario s(1, {1, 0, 0, 0});
  MonthEndDates(s.store, 3, 1990, 6);
  s.store.PriceDate(2) = DateRecord(1990, 5, 28);
  s.store.Price(2, 1) = 10.0f;
  PerformanceResult r = s.Compute();
  ASSERT_EQ(r.approx_mark[0], '*');
  EXPECT_EQ(Shown(r, 1, 1, 1), "-");
  EXPECT_EQ(Shown(r, 2, 1, 1), "-");
}

TEST(PerformanceTest, DividendsInsideThePeriodAreReinvested) {
  Scenario s(1, {3, 0, 0, 0});
  MonthEndDates(s.store, 6, 1990, 6);
  const int e = 2;  // 05/31/90; the start is record 5, 02/28/90
  s.store.Price(5, 1) = 10.0f;
  s.store.Price(2, 1) = 10.0f;
  struct Div {
    const char* date;
    float fraction;
  };
  // Newest first: after the terminal date (skipped, the walk goes on), on the terminal date
  // (counted), inside (counted), on the start date (stops the walk), older.
  const Div divs[] = {{"06/15/90", 0.5f},
                      {"05/31/90", 0.1f},
                      {"03/15/90", 0.2f},
                      {"02/28/90", 0.3f},
                      {"01/15/90", 0.4f}};
  int k = 1;
  for (const Div& d : divs) {
    s.store.Dividend(k++, 1) = {d.fraction, *DateValueOfText(d.date), DateText::From(d.date)};
  }
  PerformanceResult r = s.Compute(e);
  ASSERT_EQ(r.start_record[0], 5);
  const float p1 = F(F(10.0f * (1.0 + 0.1f)) * (1.0 + 0.2f));
  EXPECT_EQ(r.growth[0][0], F(p1 / 10.0));
  EXPECT_EQ(Shown(r, 1, 1, 1), "        32.0");
}

TEST(PerformanceTest, IndexAnnualReturnAndMissingIndexStart) {
  Scenario s(1, {24, 12, 0, 0});
  MonthEndDates(s.store, 25, 1992, 12);
  for (int d = 1; d <= 25; ++d) s.store.Price(d, 1) = 10.0f;
  s.store.Price(1, 1) = 12.1f;
  s.store.Price(1, 17) = 110.0f;
  s.store.Price(25, 17) = 100.0f;  // the 24-month start; none at the 12-month start
  PerformanceResult plain = s.Compute();
  EXPECT_EQ(plain.growth[16][0], F(110.0 / 100.0));
  s.store.Tables(1).index_annual_return = 0.04f;
  PerformanceResult r = s.Compute();
  const float x1 = F(std::pow(1.0 + static_cast<double>(0.04f), 2.0) * 110.0);
  EXPECT_EQ(r.growth[16][0], F(x1 / 100.0));
  EXPECT_TRUE(r.index_valid[0]);
  EXPECT_EQ(r.relative[0][0], F(static_cast<double>(r.annual[0][0]) - r.annual[16][0]));
  // Column 2 has no index value at its start: the fund shows in tables 1 and 2, not in 3.
  EXPECT_FALSE(r.index_valid[1]);
  EXPECT_TRUE(CellShown(r, 1, 1, 2));
  EXPECT_TRUE(CellShown(r, 2, 1, 2));
  EXPECT_FALSE(CellShown(r, 3, 1, 2));
  EXPECT_FALSE(CellShown(r, 1, 17, 2));
  // The index row of table 3 shows 0.0 where it has a value.
  EXPECT_EQ(Shown(r, 3, 17, 1), "         0.0");
}

TEST(PerformanceTest, Annualizing) {
  Scenario s(2, {1, 24, 0, 0});
  MonthEndDates(s.store, 25, 1992, 12);
  for (int d = 1; d <= 25; ++d) {
    s.store.Price(d, 1) = 100.0f;
    s.store.Price(d, 2) = 100.0f;
    s.store.Price(d, 17) = 100.0f;
  }
  s.store.Price(1, 1) = 101.0f;  // +1 % over one month
  s.store.Price(1, 2) = 121.0f;  // +21 % over 24 months
  PerformanceResult r = s.Compute();
  EXPECT_NEAR(r.annual[0][0], 12.68, 0.005);
  EXPECT_EQ(Shown(r, 2, 1, 1), "        12.7");
  EXPECT_NEAR(r.annual[1][1], 10.0, 1e-4);
  EXPECT_EQ(Shown(r, 2, 2, 2), "        10.0");
  EXPECT_EQ(r.annual[0][0], F(100.0 * std::pow(static_cast<double>(F(101.0 / 100.0)),
                                               static_cast<double>(F(12.0))) -
                              100.0));
}

// Whatever the prices, with month-end dates and no dividends the growth is the price ratio.
TEST(PerformancePropertyTest, MonthEndGrowthIsThePriceRatio) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> price(0.5f, 500.0f);
  for (int round = 0; round < 200; ++round) {
    Scenario s(3, {0, 0, 0, 0});
    for (int i = 0; i < 4; ++i) {
      s.store.Tables(1).periods[i] = static_cast<int16_t>(kPeriodChoices[1 + rng() % 14]);
    }
    MonthEndDates(s.store, 121, 2005, 1 + static_cast<int>(rng() % 12));
    for (int d = 1; d <= 121; ++d) {
      for (int sl : {1, 2, 3, 17}) s.store.Price(d, sl) = price(rng);
    }
    const int e = 1 + static_cast<int>(rng() % 10);
    PerformanceResult r = s.Compute(e);
    for (int i = 0; i < 4; ++i) {
      const int p = s.store.Tables(1).periods[i];
      if (e + p > 121) continue;  // no exact start in the history
      ASSERT_EQ(r.period[i], p) << "round " << round;
      ASSERT_EQ(r.start_record[i], e + p);
      ASSERT_EQ(r.approx_mark[i], ' ');
      ASSERT_EQ(r.period_scale[i], 1.0f);
      for (int sl : {1, 2, 3, 17}) {
        ASSERT_EQ(r.growth[sl - 1][i],
                  F(static_cast<double>(s.store.Price(e, sl)) / s.store.Price(e + p, sl)));
      }
    }
  }
}

// The chosen start is the record nearest the target (ties to the older) whenever one lies
// within the tolerance; otherwise the column has no period.
TEST(PerformancePropertyTest, StartIsTheNearestRecordWithinTheTolerance) {
  std::mt19937 rng(11);
  for (int round = 0; round < 500; ++round) {
    Scenario s(1, {0, 0, 0, 0});
    for (int i = 0; i < 4; ++i) {
      s.store.Tables(1).periods[i] = static_cast<int16_t>(kPeriodChoices[1 + rng() % 14]);
    }
    const int used = 20 + static_cast<int>(rng() % 102);
    // Roughly monthly dates, each up to half a month off, newest first.
    double value = 400.0;
    for (int d = 1; d <= used; ++d) {
      s.store.PriceDate(d) = {F(value + (static_cast<double>(rng() % 1000) / 1000.0 - 0.5) * 0.8),
                              DateText::From("01/01/10")};
      value -= 1.0;
    }
    const int e = 1 + static_cast<int>(rng() % 5);
    PerformanceResult r = s.Compute(e);
    for (int i = 0; i < 4; ++i) {
      const int p = s.store.Tables(1).periods[i];
      const double target = F(static_cast<double>(s.store.PriceDate(e).date_value) - p);
      int best = 0;
      float best_d = INFINITY;
      for (int d = e; d <= kPriceDates; ++d) {
        float dist = F(std::fabs(static_cast<double>(s.store.PriceDate(d).date_value) - target));
        if (dist <= best_d) {  // <= : a tie goes to the older record
          best = d;
          best_d = dist;
        }
      }
      if (best_d < MatchToleranceFor(p)) {
        ASSERT_EQ(r.start_record[i], best) << "round " << round << " column " << i;
        ASSERT_EQ(r.approx_mark[i], best_d < kExactWindow ? ' ' : '*');
      } else {
        ASSERT_EQ(r.period[i], 0) << "round " << round << " column " << i;
      }
    }
  }
}

}  // namespace
}  // namespace torvex

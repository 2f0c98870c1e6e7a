#include "chart/growth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/datevalue.h"
#include "core/numfmt.h"
#include "support/test_app.h"
#include "performance/performance.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::DateRecord;
using testing::MonthEndDates;

// Three funds and the index over 121 month ends to 12/31/20, prices that wander, quarterly
// dividends for fund 1.
Store BaseStore() {
  Store store;
  AddFunds(store, 3);
  MonthEndDates(store, kPriceDates, 2020, 12);
  for (int d = 1; d <= kPriceDates; ++d) {
    for (int s = 1; s <= 3; ++s) {
      store.Price(d, s) =
          static_cast<float>(10.0 * s + 3.0 * std::sin(0.3 * d * s) + 0.05 * (121 - d));
    }
    store.Price(d, kIndexSeries) =
        static_cast<float>(2000.0 + 150.0 * std::cos(0.2 * d) + 4.0 * (121 - d));
  }
  for (int k = 1; k <= 40; ++k) {
    const PriceDateRecord& near = store.PriceDate(3 * k);
    store.Dividend(k, 1) = {0.004f + 0.0001f * k, near.date_value - 0.5f, near.date_text};
  }
  return store;
}

const GrowthSeries* Find(const GrowthChart& chart, int series) {
  for (const GrowthSeries& s : chart.series) {
    if (s.series == series) return &s;
  }
  return nullptr;
}

std::string Shown(float percent) { return FormatUsing("##########.#", percent); }

// How a data set departs from the base store, given the period length it is charted for.
struct DataCase {
  const char* name;
  std::function<void(Store&, int months)> change;
};

const DataCase kDataCases[] = {
    {"plain, index credited 4 % a year",
     [](Store& s, int) { s.Tables(1).index_annual_return = 0.04f; }},
    {"index without an annual return", [](Store& s, int) { s.Tables(1).index_annual_return = 0; }},
    {"dividends on the start and end dates",
     [](Store& s, int months) {
       // Newest first: one on the end date (counted), one on the start date (not counted).
       const int start = 1 + months;
       s.Dividend(1, 2) = {0.03f, s.PriceDate(1).date_value, s.PriceDate(1).date_text};
       s.Dividend(2, 2) = {0.05f, s.PriceDate(start).date_value, s.PriceDate(start).date_text};
       s.Dividend(1, 3) = {0.02f, s.PriceDate(start).date_value, s.PriceDate(start).date_text};
     }},
    {"a fund whose first price comes after the period start",
     [](Store& s, int months) {
       for (int d = 1 + months; d <= kPriceDates; ++d) s.Price(d, 2) = 0;
       if (months > 1) s.Price(months, 2) = 0;  // and a gap inside the period for fund 3
       if (months > 1) s.Price(months, 3) = 0;
     }},
    {"an approximate start two days before the month end",
     [](Store& s, int months) {
       s.Tables(1).index_annual_return = 0.06f;
       const int start = 1 + months;
       const PriceDateRecord& exact = s.PriceDate(start);
       // The month end is a whole value; the 28th or 29th lies about 0.07 months earlier.
       const int m = static_cast<int>(exact.date_value) - 1;
       const int year = 1980 + m / 12, month = m % 12 + 1;
       s.PriceDate(start) = DateRecord(year, month, MonthLength(year, month) - 2);
     }},
    {"no index value at the start",
     [](Store& s, int months) { s.Price(1 + months, kIndexSeries) = 0; }},
};

// The last point of every series is what the percent table shows for the same fund, date and
// length; a series the table shows no figure for is left out with a note.
TEST(GrowthChartTest, LastPointIsThePercentTableFigure) {
  for (int months : {1, 12, 60, 120}) {
    for (const DataCase& data : kDataCases) {
      SCOPED_TRACE(std::to_string(months) + " months, " + data.name);
      Store store = BaseStore();
      data.change(store, months);
      store.Tables(1).periods = {static_cast<int16_t>(months), 0, 0, 0};
      const PerformanceResult table = ComputePerformance(store, 1, 1);
      ASSERT_NE(table.period[0], 0);

      const GrowthChart chart =
          ComputeGrowthChart(store, {store.PriceDate(1).date_text.Str(), months, {}, true});
      EXPECT_EQ(chart.start_record, table.start_record[0]);
      EXPECT_EQ(chart.approx, table.approx_mark[0] == '*');
      EXPECT_EQ(chart.notes.empty(), table.approx_mark[0] != '*' && CellShown(table, 1, 1, 1) &&
                                         CellShown(table, 1, 2, 1) && CellShown(table, 1, 3, 1) &&
                                         CellShown(table, 1, kIndexSeries, 1));
      for (int series : {1, 2, 3, kIndexSeries}) {
        SCOPED_TRACE("series " + std::to_string(series));
        const GrowthSeries* s = Find(chart, series);
        if (!CellShown(table, 1, series, 1)) {
          EXPECT_EQ(s, nullptr);
          continue;
        }
        ASSERT_NE(s, nullptr);
        const float percent = table.percent[series - 1][0];
        EXPECT_EQ(s->points.front().value, kChartInvestment);
        EXPECT_EQ(s->points.front().date_value, store.PriceDate(chart.start_record).date_value);
        EXPECT_EQ(s->points.back().date_value, store.PriceDate(1).date_value);
        EXPECT_EQ(s->growth, table.growth[series - 1][0]);
        EXPECT_EQ(s->percent, percent);
        EXPECT_NEAR(s->Final(), kChartInvestment * (1 + percent / 100.0), 0.01);
        EXPECT_EQ(Shown(static_cast<float>(s->Final() / 100.0 - 100.0)), Shown(percent));
      }
    }
  }
}

// A point inside the period is the figure of the table that ends on its date and starts on the
// chart's start: 36 months into a 60-month chart, a 36-month table ending there.
TEST(GrowthChartTest, InnerPointsFollowTheTables) {
  Store store = BaseStore();
  store.Tables(1).index_annual_return = 0.05f;
  store.Tables(1).periods = {36, 0, 0, 0};
  const int inner = 1 + 24;  // 36 months after the start of a 60-month chart ending on record 1
  const PerformanceResult table = ComputePerformance(store, 1, inner);
  ASSERT_EQ(table.start_record[0], 61);
  const GrowthChart chart =
      ComputeGrowthChart(store, {store.PriceDate(1).date_text.Str(), 60, {}, true});
  ASSERT_EQ(chart.start_record, 61);
  for (const GrowthSeries& s : chart.series) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(s.points.size(), 61u);
    EXPECT_EQ(s.points[36].date_value, store.PriceDate(inner).date_value);
    EXPECT_EQ(s.points[36].value, kChartInvestment * table.growth[s.series - 1][0]);
  }
}

TEST(GrowthChartTest, SeriesChosenByNameOrPosition) {
  Store store = BaseStore();
  store.FundName(2).name = NameText::From("Caf\x82 Growth");  // é in the PC character set
  std::swap(store.FundName(1).position, store.FundName(3).position);
  store.BuildDisplayOrder();

  EXPECT_EQ(FindFund(store, "1"), 3);  // display position 1 holds slot 3
  EXPECT_EQ(FindFund(store, "café growth  "), 2);
  EXPECT_EQ(FindFund(store, "FUND 1"), 1);
  for (const char* bad : {"0", "4", "Fund 9", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(FindFund(store, bad), ChartError);
  }
  store.FundName(3).name = NameText::From("fund 1");
  EXPECT_THROW(FindFund(store, "Fund 1"), ChartError);  // two funds answer to it

  const std::string end = store.PriceDate(1).date_text.Str();
  GrowthChart all = ComputeGrowthChart(store, {end, 12, {}, false});
  ASSERT_EQ(all.series.size(), 3u);
  EXPECT_EQ(all.series[0].series, 3);  // display order
  EXPECT_EQ(all.series[1].name, "Café Growth");
  GrowthChart some = ComputeGrowthChart(store, {end, 12, {2, 2, 1}, true});
  ASSERT_EQ(some.series.size(), 3u);
  EXPECT_EQ(some.series[0].series, 2);
  EXPECT_EQ(some.series[1].series, 1);
  EXPECT_TRUE(some.series[2].index);
}

TEST(GrowthChartTest, Refusals) {
  Store store = BaseStore();
  const std::string end = store.PriceDate(1).date_text.Str();
  struct Case {
    ChartRequest request;
    const char* says;
  } cases[] = {
      {{"01/15/20", 12, {}, true}, "no share prices are stored for the date 01/15/20"},
      {{end, 7, {}, true}, "one of the table lengths: 1, 2, 3, 6, 12, 24"},
      {{end, 0, {}, true}, "table lengths"},
      {{store.PriceDate(100).date_text.Str(), 24, {}, true}, "near enough"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      ComputeGrowthChart(store, c.request);
      ADD_FAILURE() << "not refused";
    } catch (const ChartError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // Nothing left to draw: the only fund chosen has no price at the start.
  store.Price(13, 1) = 0;
  try {
    ComputeGrowthChart(store, {end, 12, {1}, false});
    ADD_FAILURE() << "not refused";
  } catch (const ChartError& e) {
    EXPECT_NE(std::string(e.what()).find("Fund 1: no price on"), std::string::npos) << e.what();
  }
}

// Prices as far apart as a float allows overflow the growth, which the percent table shows as
// "overflow": such a series is left out with a note; one that grows a billion billion times is
// drawn with its value in full.
TEST(GrowthChartTest, GrowthBeyondWhatCanBeDrawn) {
  Store store = BaseStore();
  const std::string end = store.PriceDate(1).date_text.Str();
  store.Price(2, 1) = 1e-30f;
  store.Price(1, 1) = 3e38f;
  const GrowthChart chart = ComputeGrowthChart(store, {end, 1, {}, true});
  EXPECT_EQ(Find(chart, 1), nullptr);
  ASSERT_NE(Find(chart, 2), nullptr);
  EXPECT_NE(std::find(chart.notes.begin(), chart.notes.end(),
                      "Fund 1: its value is too large to draw, left out."),
            chart.notes.end());

  store.Price(2, 1) = 1e-10f;
  store.Price(1, 1) = 99999999999.0f;
  const GrowthChart wide = ComputeGrowthChart(store, {end, 1, {1}, false});
  const GrowthSeries* huge = Find(wide, 1);
  ASSERT_NE(huge, nullptr);
  const std::string final_value = GroupedValue(huge->Final());
  EXPECT_EQ(final_value.substr(0, 8), "9,999,99") << final_value;
  EXPECT_EQ(final_value.size(), 33u) << final_value;  // 25 digits and 8 commas
  EXPECT_EQ(GroupedValue(-0.4), "0");
  EXPECT_EQ(GroupedValue(-1234.5), "-1,235");
}

TEST(GrowthChartTest, Ticks) {
  struct ValueCase {
    double lo, hi;
    int max;
    std::vector<std::string> labels;
  } value_cases[] = {
      {9700, 27309, 6, {"5,000", "10,000", "15,000", "20,000", "25,000", "30,000"}},
      {9950, 10120, 6, {"9,950", "10,000", "10,050", "10,100", "10,150"}},
      {10000, 10000, 5, {"9,999", "10,000", "10,001"}},
      {9000,
       2.5e25,
       3,
       {"0", "20,000,000,000,000,000,000,000,000", "40,000,000,000,000,000,000,000,000"}},
      {8000,
       1234567,
       8,
       {"0", "200,000", "400,000", "600,000", "800,000", "1,000,000", "1,200,000", "1,400,000"}},
  };
  for (const ValueCase& c : value_cases) {
    std::vector<std::string> labels;
    for (const Tick& t : ValueTicks(c.lo, c.hi, c.max)) labels.push_back(t.label);
    EXPECT_EQ(labels, c.labels) << c.lo << " to " << c.hi;
  }

  Store store = BaseStore();
  const std::string end = store.PriceDate(1).date_text.Str();
  struct DateCase {
    int months, max;
    std::vector<std::string> labels;
  } date_cases[] = {
      {1, 8, {"11/20", "12/20"}},
      {6, 8, {"06/20", "07/20", "08/20", "09/20", "10/20", "11/20", "12/20"}},
      {12, 8, {"12/19", "02/20", "04/20", "06/20", "08/20", "10/20", "12/20"}},
      {60, 8, {"2016", "2017", "2018", "2019", "2020", "2021"}},
      {120, 8, {"2012", "2014", "2016", "2018", "2020"}},
  };
  for (const DateCase& c : date_cases) {
    std::vector<std::string> labels;
    for (const Tick& t : DateTicks(ComputeGrowthChart(store, {end, c.months, {}, false}), c.max)) {
      labels.push_back(t.label);
    }
    EXPECT_EQ(labels, c.labels) << c.months << " months";
  }
}

}  // namespace
}  // namespace torvex

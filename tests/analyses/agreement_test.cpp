// Where a calendar year or a month of the risk figures is exactly a period of the tables, the
// figures are the tables' own, checked against the tests' independent computation of them.
#include <gtest/gtest.h>

#include <cmath>

#include "analyses/calendar.h"
#include "analyses/risk.h"
#include "core/numfmt.h"
#include "support/test_app.h"
#include "tables/reference.h"

namespace torvex {
namespace {

// Three funds and the index over 121 month ends to 12/31/20, prices that wander, dividends for
// fund 1 in the middle of some months and for fund 2 on some month ends; the index credited.
Store Wandering() {
  Store store;
  testing::AddFunds(store, 3);
  store.FundName(kIndexSeries).name = NameText::From("Index");
  testing::MonthEndDates(store, kPriceDates, 2020, 12);
  for (int d = 1; d <= kPriceDates; ++d) {
    for (int s = 1; s <= 3; ++s) {
      store.Price(d, s) = static_cast<float>(10.0 * s + 3.0 * std::sin(0.3 * d * s) + 0.05 * d);
    }
    store.Price(d, kIndexSeries) = static_cast<float>(2000.0 + 150.0 * std::cos(0.2 * d) + 4 * d);
  }
  for (int k = 1; k <= 40; ++k) {
    const PriceDateRecord& near = store.PriceDate(3 * k);
    store.Dividend(k, 1) = {0.004f + 0.0001f * k, near.date_value - 0.5f, near.date_text};
    store.Dividend(k, 2) = {0.01f, near.date_value, near.date_text};
  }
  store.Tables(1).index_annual_return = 0.05f;
  store.Tables(1).periods = {12, 1, 0, 0};
  return store;
}

TEST(AgreementTest, AYearFromDecToDecIsTheTablesYear) {
  const Store store = Wandering();
  // Each year's end as the terminal date: its calendar year is the 12-month column.
  for (int e = 1; e <= 97; e += 12) {
    SCOPED_TRACE(store.PriceDate(e).date_text.Str());
    const testing::Reference ref = testing::ComputeReference(store, 1, e);
    const CalendarYears years = ComputeCalendarYears(store, e);
    ASSERT_FALSE(years.columns.empty());
    ASSERT_FALSE(years.columns[0].to_date);
    ASSERT_EQ(ref.start[0], e + 12);
    for (const CalendarRow& row : years.rows) {
      ASSERT_TRUE(row.percent[0].has_value());
      EXPECT_EQ(FormatUsing("##########.#", *row.percent[0]), ref.cells[0][row.series - 1][0])
          << row.series;
    }
  }
}

TEST(AgreementTest, AMonthOfTheRiskFiguresIsTheTablesMonth) {
  const Store store = Wandering();
  for (int e : {1, 2, 7, 50}) {
    SCOPED_TRACE(store.PriceDate(e).date_text.Str());
    const testing::Reference ref = testing::ComputeReference(store, 1, e);
    const RiskFigures risk = ComputeRisk(store, e, 1);
    for (const RiskRow& row : risk.rows) {
      ASSERT_EQ(row.returns, 1);
      EXPECT_EQ(FormatUsing("##########.#", row.best), ref.cells[0][row.series - 1][1])
          << row.series;
      EXPECT_EQ(row.best, row.worst);
    }
  }
}

}  // namespace
}  // namespace torvex

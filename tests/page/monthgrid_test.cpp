// The monthly returns of a series, years by months, against figures worked out by hand.
#include "page/monthgrid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/datevalue.h"
#include "exchange/tablereport.h"
#include "support/test_app.h"

namespace torvex {
namespace {

HistoryDate Day(int year, int month, int day, float price) {
  const PriceDateRecord r = testing::DateRecord(year, month, day);
  return {year, month, day, r.date_value, r.date_text.Str(), price};
}

DividendEntry Dividend(int year, int month, int day, float fraction) {
  const PriceDateRecord r = testing::DateRecord(year, month, day);
  return {fraction, r.date_value, r.date_text};
}

// A year's cells as the page writes them: Jan..Dec, then the total; "" for an empty cell.
using Row = std::vector<std::string>;

Row Cells(const MonthGridYear& y) {
  Row row;
  for (const auto& m : y.months) row.push_back(m ? ReportFigure(*m) : "");
  row.push_back(y.total ? ReportFigure(*y.total) : "");
  return row;
}

struct GridCase {
  const char* what;
  SeriesHistory history;
  std::vector<std::pair<int, Row>> years;  // newest first
};

std::vector<GridCase> Cases() {
  const std::string _;
  std::vector<GridCase> cases;
  // 10 -> 11 in January is +10 %, 11 -> 11 in February nothing; March has no date and April
  // none before it; May has two dates and counts from the last of April to the last of May;
  // June's date has no price, so June and July are empty; August's dividend of 10 % on an
  // unchanged price is +10 %, July's dividend on the start date of August does not count.
  // 2025 runs from 12/31/24 (10) to 08/31/25 with both dividends: 13.31 x 1.1 x 1.5 / 10.
  GridCase gaps{"gaps, two dates in a month, a missing price, dividends", {}, {}};
  gaps.history.series = 1;
  gaps.history.dates = {
      Day(2024, 12, 31, 10),   Day(2025, 1, 31, 11),     Day(2025, 2, 28, 11),
      Day(2025, 4, 30, 12.1f), Day(2025, 5, 15, 11),     Day(2025, 5, 31, 13.31f),
      Day(2025, 6, 30, 0),     Day(2025, 7, 31, 13.31f), Day(2025, 8, 31, 13.31f)};
  gaps.history.dividends = {Dividend(2025, 8, 15, 0.1f), Dividend(2025, 7, 31, 0.5f)};
  gaps.years = {{2025, {"10.0", "0.0", _, _, "10.0", _, _, "10.0", _, _, _, _, "119.6"}},
                {2024, {_, _, _, _, _, _, _, _, _, _, _, _, _}}};
  cases.push_back(gaps);

  // A year whose December before is missing has no total; one after it does, up to its last
  // date (the year so far). A dividend after the last date is not counted.
  GridCase partial{"a year without the December before, and a year so far", {}, {}};
  partial.history.series = 2;
  partial.history.dates = {Day(2023, 10, 31, 20), Day(2023, 11, 30, 19), Day(2023, 12, 29, 20),
                           Day(2024, 1, 31, 25)};
  partial.history.dividends = {Dividend(2024, 2, 15, 0.5f)};
  partial.years = {{2024, {"25.0", _, _, _, _, _, _, _, _, _, _, _, "25.0"}},
                   {2023, {_, _, _, _, _, _, _, _, _, _, "-5.0", "5.3", _}}};
  cases.push_back(partial);

  // The index is credited with its annual return over the months between the dates: 12 % a
  // year on an unchanged value is 1.12^(1/12) - 1 = 0.949 % in a month, 1.12^(2/12) - 1 =
  // 1.907 % over two, and the year from 12/31/25 to 02/28/26 is the two months.
  GridCase index{"the index with its annual return", {}, {}};
  index.history.series = kIndexSeries;
  index.history.annual_return = 0.12f;
  index.history.dates = {Day(2025, 11, 30, 100), Day(2025, 12, 31, 100), Day(2026, 2, 28, 100)};
  index.years = {{2026, {_, _, _, _, _, _, _, _, _, _, _, _, "1.9"}},
                 {2025, {_, _, _, _, _, _, _, _, _, _, _, "0.9", _}}};
  cases.push_back(index);
  return cases;
}

TEST(MonthGridTest, HandWorkedCases) {
  for (const GridCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::vector<MonthGridYear> grid = ComputeMonthGrid(c.history);
    ASSERT_EQ(grid.size(), c.years.size());
    for (size_t i = 0; i < grid.size(); ++i) {
      EXPECT_EQ(grid[i].year, c.years[i].first);
      EXPECT_EQ(Cells(grid[i]), c.years[i].second) << grid[i].year;
    }
  }
  EXPECT_TRUE(ComputeMonthGrid(SeriesHistory{}).empty());
}

// Every month of an unbroken record of month ends is the price ratio with the month's
// dividends, worked out here in double from the same prices.
TEST(MonthGridTest, AMonthIsThePriceRatioWithItsDividends) {
  SeriesHistory h;
  h.series = 1;
  for (int m = 1; m <= 24; ++m) {
    const int year = 2024 + (m - 1) / 12, month = (m - 1) % 12 + 1;
    h.dates.push_back(Day(year, month, MonthLength(year, month), 10.0f + (m * 7 % 5)));
  }
  h.dividends = {Dividend(2025, 6, 10, 0.02f), Dividend(2024, 3, 31, 0.01f)};
  const std::vector<MonthGridYear> grid = ComputeMonthGrid(h);
  ASSERT_EQ(grid.size(), 2u);
  for (size_t i = 1; i < h.dates.size(); ++i) {
    const HistoryDate& a = h.dates[i - 1];
    const HistoryDate& b = h.dates[i];
    double end = b.price;
    for (const DividendEntry& d : h.dividends) {
      if (d.date_value > a.date_value && d.date_value <= b.date_value) end *= 1.0 + d.fraction;
    }
    const double want = 100.0 * end / a.price - 100.0;
    const MonthGridYear& y = grid[b.year == 2025 ? 0 : 1];
    ASSERT_TRUE(y.months[static_cast<size_t>(b.month - 1)]) << b.text;
    EXPECT_NEAR(*y.months[static_cast<size_t>(b.month - 1)], want, 1e-4) << b.text;
  }
  EXPECT_FALSE(grid[1].months[0]);  // January 2024 has no month before it
}

// The history runs on into the archive: its dates before the stored ones, its dividends in
// date order among the stored ones.
TEST(MonthGridTest, TheHistoryTakesTheDatesUpToTheEndAndTheirDividendsTheArchivedOnesToo) {
  Store store;
  testing::AddFunds(store, 1);
  testing::MonthEndDates(store, 4, 2026, 11);  // 11/30/26 back to 08/31/26
  for (int d = 1; d <= 4; ++d) store.Price(d, 1) = static_cast<float>(d);
  store.Price(3, kIndexSeries) = 7;
  store.Tables(1).index_annual_return = 0.04f;
  const auto entry = [](const char* text, float fraction) {
    return DividendEntry{fraction, *DateValueOfText(text), DateText::From(text)};
  };
  store.Dividend(1, 1) = entry("11/15/26", 0.1f);  // after the end date below
  store.Dividend(2, 1) = entry("10/15/26", 0.2f);
  Archive& archive = store.archive.Edit();
  archive.funds = {"Fund 1"};
  archive.dates.push_back({testing::DateRecord(2026, 7, 31), {9.0f}, 8.0f});
  archive.dividends["Fund 1"] = {entry("07/15/26", 0.3f)};
  const SeriesHistory fund = HistoryOfSeries(store, 1, 2);  // ends 10/31/26
  ASSERT_EQ(fund.dates.size(), 4u);
  EXPECT_EQ(fund.dates.front().text, "07/31/26");
  EXPECT_EQ(fund.dates.front().price, 9.0f);
  EXPECT_EQ(fund.dates.back().text, "10/31/26");
  EXPECT_EQ(fund.dates.back().price, 2.0f);
  EXPECT_EQ(fund.dates.back().year, 2026);
  EXPECT_EQ(fund.dates.back().month, 10);
  ASSERT_EQ(fund.dividends.size(), 2u);
  EXPECT_EQ(fund.dividends[0].date_text, "10/15/26");
  EXPECT_EQ(fund.dividends[1].date_text, "07/15/26");
  EXPECT_EQ(fund.annual_return, 0.0);
  const SeriesHistory index = HistoryOfSeries(store, kIndexSeries, 1);
  ASSERT_EQ(index.dates.size(), 5u);
  EXPECT_EQ(index.dates.front().price, 8.0f);
  EXPECT_EQ(index.dates[2].price, 7.0f);
  EXPECT_TRUE(index.dividends.empty());
  EXPECT_EQ(index.annual_return, static_cast<double>(0.04f));
}

}  // namespace
}  // namespace torvex

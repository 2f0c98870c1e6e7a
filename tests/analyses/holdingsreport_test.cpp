#include "analyses/holdingsreport.h"

#include <gtest/gtest.h>

#include "core/datevalue.h"
#include "demodata.h"
#include "store/trades.h"
#include "support/test_app.h"

namespace torvex {
namespace {

// The README's worked example: Alpha Fund at 10, 11 and 12 on three month ends, a dividend of
// 0.01 between the first two, bought on the first and half sold between the last two.
Store WorkedExample() {
  Store store;
  FillInitial(store);
  store.FundName(1) = {NameText::From("Alpha Fund"), 1};
  store.FundName(kIndexSeries).name = NameText::From("Index");
  store.BuildDisplayOrder();
  testing::MonthEndDates(store, 3, 2026, 2);
  const float alpha[] = {12.0f, 11.0f, 10.0f};
  for (int r = 1; r <= 3; ++r) {
    store.Price(r, 1) = alpha[r - 1];
    store.Price(r, kIndexSeries) = 1020.0f - 10.0f * static_cast<float>(r - 1);
  }
  store.Dividend(1, 1) = {0.01f, DateValue(2026, 1, 15), DateText::From("01/15/26")};
  EXPECT_TRUE(ParseTrades("date,fund,action,units,price,fee\r\n"
                          "2025-12-31,Alpha Fund,buy,100,10,5\r\n"
                          "2026-02-10,Alpha Fund,sell,50,11.5,5\r\n",
                          store.trades)
                  .empty());
  return store;
}

// Each cell as the README works it out by hand.
TEST(HoldingsReportTest, TheWorkedExamplesCells) {
  const Store store = WorkedExample();
  const Holdings h(store, {});
  EXPECT_EQ(HoldingsCells(h, ComputeHoldings(h, 1)),
            (CellRows{{"fund", "units", "price", "value", "share", "money in", "money out", "gain",
                       "return", "annual return", "first trade", "days"},
                      {"Alpha Fund", "51.0000", "12.00", "612.00", "100.0", "1005.00", "570.00",
                       "177.00", "21.01", "", "2025-12-31", "59"},
                      {"all holdings", "", "", "612.00", "100.0", "1005.00", "570.00", "177.00",
                       "21.01", "", "2025-12-31", "59"}}));
  // Over the two months: money-weighted from the value of 1,000 at the start (237.41 % a year,
  // 21.72 % over the 59 days), time-weighted 1.1110 x 1.04545 x 1.03466, the index 1,000 to
  // 1,020.
  EXPECT_EQ(ReturnsCells(h, ComputeReturns(h, 1, {2})),
            (CellRows{{"fund", "return", "Two Months from 2025-12-31", "Two Months annual"},
                      {"Alpha Fund", "money-weighted", "21.72", "237.41"},
                      {"all holdings", "money-weighted", "21.72", "237.41"},
                      {"all holdings", "time-weighted", "20.18", "211.73"},
                      {"Index", "index", "2.00", "13.03"}}));
  EXPECT_EQ(IncomeCells(h, ComputeIncome(h, 1, 0)),
            (CellRows{{"fund", "dividends", "2026", "total"},
                      {"Alpha Fund", "reinvested", "10.00", "10.00"},
                      {"all holdings", "", "10.00", "10.00"}}));
}

// The text blocks fit the 80 columns, name the fund and the date, and say what a holding of
// less than a year shows and how the time-weighted return was measured.
TEST(HoldingsReportTest, TheTextFitsEightyColumnsAndSaysWhatItShows) {
  const Store store = WorkedExample();
  const Holdings h(store, {});
  const std::vector<std::vector<std::string>> reports = {
      HoldingsLines(h, ComputeHoldings(h, 1), "My title", 37),
      ReturnsLines(h, ComputeReturns(h, 1, {1, 2, 3, 6}), 1, "", 1),
      IncomeLines(h, ComputeIncome(h, 1, 0), 1, "", 1)};
  std::string all;
  for (const auto& lines : reports) {
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 80u) << line;
      all += line + " ";  // a note wrapped over lines reads as one
    }
  }
  for (const char* words :
       {"Holdings on the price date 02/28/26", "My title", "Alpha Fund", "612.00",
        "A holding of less than a year has no annual return: its return is over its own 59 days.",
        "Two Months: split at 1 trade date, at the trades' prices.",
        "Three Months: the record reaches no price date near enough to its start.",
        "Dividends earned by the holdings, up to the price date 02/28/26"}) {
    EXPECT_NE(all.find(words), std::string::npos) << words << "\n" << all;
  }
}

}  // namespace
}  // namespace torvex

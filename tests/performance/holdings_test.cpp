#include "performance/holdings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "demodata.h"
#include "store/trades.h"
#include "support/run_binary.h"
#include "support/test_app.h"
#include "support/trade_set.h"

namespace torvex {
namespace {

using testing::SetDate;
using testing::TradeSet;

// The hidden set in the record, its trades read through the trades file's reader.
struct HiddenRecord {
  TradeSet set = testing::MakeTradeSet(20261130);
  Store store;
  HiddenRecord() {
    FillInitial(store);
    testing::FillSetStore(set, store);
    const std::string csv = testing::SetTradesCsv(set);
    EXPECT_TRUE(ParseTrades(csv, store.trades).empty());
  }
  // The record of a month end of the set.
  int RecordOf(size_t month) const { return static_cast<int>(set.month_ends.size() - month); }
};

size_t MonthOf(const TradeSet& set, int year, int month) {
  for (size_t m = 0; m < set.month_ends.size(); ++m) {
    if (set.month_ends[m].year == year && set.month_ends[m].month == month) return m;
  }
  ADD_FAILURE() << "no month end " << year << "-" << month;
  return 0;
}

void ExpectFigures(const HoldingFigures& got, const testing::SetFigures& want, bool units,
                   const std::string& what) {
  SCOPED_TRACE(what);
  if (units) {
    EXPECT_NEAR(got.units, want.units, 1e-6);
  }
  EXPECT_NEAR(got.value, want.value, 0.005);
  EXPECT_NEAR(got.money_in, want.money_in, 0.005);
  EXPECT_NEAR(got.money_out, want.money_out, 0.005);
  EXPECT_NEAR(got.gain, want.gain, 0.005);
  ASSERT_TRUE(got.rate.has_value());
  EXPECT_TRUE(got.annualized);
  EXPECT_NEAR(*got.rate * 100, want.rate * 100, 0.05);
}

// Two funds over ten years, one paying monthly (most of its dividends in the archive): the
// units, value, money in and out, gain and money-weighted return of each fund and of both, on
// the newest date and on one four years before it.
TEST(HoldingsTest, HiddenSetEqualsTheIndependentComputation) {
  HiddenRecord r;
  Holdings h(r.store, {});
  EXPECT_TRUE(h.Problems().empty());
  EXPECT_GT(r.set.trades.size(), 100u);
  for (size_t month : {r.set.month_ends.size() - 1, MonthOf(r.set, 2022, 6)}) {
    const SetDate& end = r.set.month_ends[month];
    const HoldingsTable table = ComputeHoldings(h, r.RecordOf(month));
    ASSERT_EQ(table.funds.size(), 2u);
    for (int f = 0; f < 2; ++f) {
      EXPECT_EQ(table.funds[f].slot, f + 1);
      ExpectFigures(table.funds[f], testing::SetFiguresAt(r.set, f, end), true,
                    r.set.names[f] + " on " + end.Iso());
    }
    ExpectFigures(table.total, testing::SetFiguresAt(r.set, -1, end), false,
                  "both on " + end.Iso());
    EXPECT_NEAR(table.funds[0].share + table.funds[1].share, 1.0, 1e-12);
    EXPECT_NEAR(table.funds[0].share, table.funds[0].value / table.total.value, 1e-12);
  }
}

// The independent computation agrees with hledger's roi on the same trades as a journal (its
// end is the day after the date, as its --end is; a day in ten years is far below 0.05).
TEST(HoldingsTest, IndependentComputationAgreesWithHledgerRoi) {
  if (!testing::HaveCommand("hledger")) GTEST_SKIP() << "hledger is not installed";
  const TradeSet set = testing::MakeTradeSet(20261130);
  testing::TempDir dir;
  testing::WriteFile(dir.path() / "trades.journal", testing::SetJournal(set));
  for (size_t month : {set.month_ends.size() - 1, MonthOf(set, 2022, 6)}) {
    const SetDate& end = set.month_ends[month];
    const SetDate next =
        month + 1 < set.month_ends.size()
            ? SetDate{set.month_ends[month + 1].year, set.month_ends[month + 1].month, 1}
            : SetDate{end.year, end.month + 1, 1};
    const testing::Result roi = testing::Shell(
        dir.path(), "hledger -f trades.journal roi --inv assets:inv --pnl 'income|expenses' -e " +
                        next.Iso() + " --value=end,USD");
    ASSERT_EQ(roi.status, 0) << roi.err;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(roi.out, m, std::regex(R"(\|\| *(-?[0-9.]+)% *\| *[-0-9.NaN]+% *\|)")))
        << roi.out;
    EXPECT_NEAR(std::stod(m[1]), testing::SetFiguresAt(set, -1, end).rate * 100, 0.05) << end.Iso();
  }
}

// The time-weighted return of the whole holding and the money-weighted ones over the periods of
// a table, and the income of each year, on the hidden set.
TEST(HoldingsTest, ReturnsAndIncomeOfTheHiddenSet) {
  HiddenRecord r;
  Holdings h(r.store, {});
  const size_t last = r.set.month_ends.size() - 1;
  const std::vector<PeriodReturns> periods = ComputeReturns(h, 1, {12, 36, 120});
  ASSERT_EQ(periods.size(), 3u);
  for (size_t i = 0; i < periods.size(); ++i) {
    const PeriodReturns& p = periods[i];
    const size_t from = last - static_cast<size_t>(p.months);
    SCOPED_TRACE(p.months);
    ASSERT_EQ(p.start_record, r.RecordOf(from));
    const double twr = testing::SetTimeWeighted(r.set, from, last);
    ASSERT_TRUE(p.time_weighted.percent.has_value());
    EXPECT_NEAR(*p.time_weighted.percent, twr - 1, 1e-6);
    const int days = r.set.month_ends[last].Days() - r.set.month_ends[from].Days();
    EXPECT_NEAR(*p.time_weighted.annual, std::pow(twr, 365.0 / days) - 1, 1e-6);
    EXPECT_GT(p.dietz_months, 0);
    // Money-weighted: the value at the start put in on its day.
    std::vector<std::pair<int, double>> flows;
    const double v0 = testing::SetFiguresAt(r.set, -1, r.set.month_ends[from]).value;
    flows.emplace_back(r.set.month_ends[from].Days(), -v0);
    for (const testing::SetTrade& t : r.set.trades) {
      if (t.date.Days() > r.set.month_ends[from].Days())
        flows.emplace_back(t.date.Days(), -testing::SetMoney(t));
    }
    flows.emplace_back(r.set.month_ends[last].Days(),
                       testing::SetFiguresAt(r.set, -1, r.set.month_ends[last]).value);
    const double mwr = testing::SetRate(flows);
    EXPECT_NEAR(*p.total.money_weighted.annual * 100, mwr * 100, 0.05);
    EXPECT_NEAR(*p.total.money_weighted.percent * 100, (std::pow(1 + mwr, days / 365.0) - 1) * 100,
                0.05);
    // The index, credited as the tables credit it (no annual return here).
    const double x = static_cast<double>(static_cast<float>(r.set.prices[2][last])) /
                     static_cast<float>(r.set.prices[2][from]);
    EXPECT_NEAR(*p.index.percent, x - 1, 1e-6);
  }
  const IncomeTable income = ComputeIncome(h, 1, 0);
  const std::map<int, double> want = testing::SetIncome(r.set, r.set.month_ends[last]);
  ASSERT_EQ(income.years.size(), want.size());
  ASSERT_EQ(income.funds.size(), 1u);
  EXPECT_EQ(income.funds[0].slot, 2);
  EXPECT_FALSE(income.funds[0].paid_out);
  double total = 0;
  for (size_t y = 0; y < income.years.size(); ++y) {
    SCOPED_TRACE(income.years[y]);
    EXPECT_NEAR(income.funds[0].by_year[y], want.at(income.years[y]), 0.005);
    EXPECT_NEAR(income.total_by_year[y], want.at(income.years[y]), 0.005);
    total += want.at(income.years[y]);
  }
  EXPECT_NEAR(income.total, total, 0.005);
  EXPECT_EQ(ComputeIncome(h, 1, 3).years, (std::vector<int>{2026, 2025, 2024}));
}

// The README's worked example: one fund over two months, bought on a price date, a dividend of
// 1% reinvested, half sold between two price dates.
struct WorkedExample {
  Store store;
  explicit WorkedExample(const std::string& trades) {
    FillInitial(store);
    store.FundName(1) = {NameText::From("Alpha Fund"), 1};
    store.FundName(2) = {NameText::From("Beta Fund"), 2};
    store.BuildDisplayOrder();
    testing::MonthEndDates(store, 3, 2026, 2);  // 02/28/26, 01/31/26, 12/31/25
    const float alpha[] = {12.0f, 11.0f, 10.0f}, beta[] = {22.0f, 21.0f, 20.0f};
    for (int r = 1; r <= 3; ++r) {
      store.Price(r, 1) = alpha[r - 1];
      store.Price(r, 2) = beta[r - 1];
      store.Price(r, kIndexSeries) = 1000.0f + 10.0f * static_cast<float>(3 - r);
    }
    store.Dividend(1, 1) = {0.01f, DateValue(2026, 1, 15), DateText::From("01/15/26")};
    EXPECT_TRUE(ParseTrades("date,fund,action,units,price,fee\r\n" + trades, store.trades).empty());
  }
};

constexpr const char* kWorkedTrades =
    "2025-12-31,Alpha Fund,buy,100,10,5\r\n"
    "2026-02-10,Alpha Fund,sell,50,11.5,5\r\n";

TEST(HoldingsTest, TheWorkedExampleByHand) {
  WorkedExample w(kWorkedTrades);
  Holdings h(w.store, {});
  const HoldingsTable t = ComputeHoldings(h, 1);
  ASSERT_EQ(t.funds.size(), 1u);
  const HoldingFigures& f = t.funds[0];
  EXPECT_DOUBLE_EQ(f.units, 51.0);  // 100 x 1.01 - 50
  EXPECT_DOUBLE_EQ(f.price, 12.0);
  EXPECT_DOUBLE_EQ(f.value, 612.0);
  EXPECT_DOUBLE_EQ(f.money_in, 1005.0);
  EXPECT_DOUBLE_EQ(f.money_out, 570.0);
  EXPECT_NEAR(f.gain, 177.0, 1e-9);
  EXPECT_EQ(f.days, 59);
  // -1005 on day 0, +570 on day 41, +612 on day 59 meet at 225.36% a year, which over its 59
  // days is 21.01%: shown as such, not annualized.
  ASSERT_TRUE(f.rate.has_value());
  EXPECT_FALSE(f.annualized);
  EXPECT_NEAR(*f.rate * 100, 21.0095, 0.0005);
  // Time-weighted: January 1111 / 1000; February split at the sale, valued at its price:
  // 101 x 11.50 = 1161.50 over 1111, then 612 over 1161.50 - 570.
  const std::vector<PeriodReturns> p = ComputeReturns(h, 1, {2});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].start_record, 3);
  EXPECT_EQ(p[0].split_days, 1);
  EXPECT_EQ(p[0].dietz_months, 0);
  EXPECT_NEAR(*p[0].time_weighted.percent, 1.111 * (1161.5 / 1111) * (612 / 591.5) - 1, 1e-12);
  // Money-weighted over the period: the value at its start, 1000 (the fee of that day's
  // purchase is the period's before), then the sale and the end value.
  ASSERT_EQ(p[0].funds.size(), 1u);
  const double r = testing::SetRate({{0, -1000.0}, {41, 570.0}, {59, 612.0}});
  EXPECT_NEAR(*p[0].funds[0].money_weighted.annual, r, 1e-9);
  EXPECT_NEAR(*p[0].total.money_weighted.percent, std::pow(1 + r, 59 / 365.0) - 1, 1e-9);
  EXPECT_NEAR(*p[0].index.percent, 1020.0 / 1000.0 - 1, 1e-7);
  const IncomeTable income = ComputeIncome(h, 1, 0);
  ASSERT_EQ(income.years, std::vector<int>{2026});
  EXPECT_NEAR(income.total, 100 * 0.01 * 10.0, 1e-6);  // at the price of 12/31/25
}

// A fund whose dividends are paid out keeps its units; the dividend is money out.
TEST(HoldingsTest, CashDividendsArePaidOutAtThePriceOnOrBeforeTheirDate) {
  WorkedExample w(kWorkedTrades);
  Holdings h(w.store, {"alpha fund "});  // as the names of files are taken
  EXPECT_TRUE(h.PaidOut(1));
  const HoldingFigures f = ComputeHoldings(h, 1).funds[0];
  EXPECT_DOUBLE_EQ(f.units, 50.0);
  EXPECT_DOUBLE_EQ(f.value, 600.0);
  EXPECT_NEAR(f.money_out, 570.0 + 100 * 0.01 * 10.0, 1e-6);
  EXPECT_NEAR(f.gain, 600 + 580 - 1005, 1e-6);
  const IncomeTable income = ComputeIncome(h, 1, 0);
  ASSERT_EQ(income.funds.size(), 1u);
  EXPECT_TRUE(income.funds[0].paid_out);
  EXPECT_NEAR(income.funds[0].total, 10.0, 1e-6);
}

// A trade of one fund while another is held cannot be valued at the trades' prices: that
// month is Modified Dietz, the money weighted by the days it was there.
TEST(HoldingsTest, AMonthWithATradeOfOneOfTwoFundsIsModifiedDietz) {
  WorkedExample w(
      "2025-12-31,Alpha Fund,buy,100,10,0\r\n"
      "2025-12-31,Beta Fund,buy,50,20,0\r\n"
      "2026-01-11,Alpha Fund,buy,10,10.5,0\r\n");
  w.store.Dividend(1, 1) = {};
  w.store.Dividend(1, 1).date_text = DateText::From(kEmptyDateMarker);
  Holdings h(w.store, {});
  const std::vector<PeriodReturns> p = ComputeReturns(h, 2, {1});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].dietz_months, 1);
  EXPECT_EQ(p[0].split_days, 0);
  // 2000 at the start, 110 x 11 + 50 x 21 = 2260 at the end, 105 put in with 20 of 31 days
  // to go.
  EXPECT_NEAR(*p[0].time_weighted.percent, (2260.0 - 2000 - 105) / (2000 + 105 * 20 / 31.0), 1e-12);
}

TEST(HoldingsTest, ASaleOfMoreThanIsHeldIsAProblemNamingItsLine) {
  WorkedExample w(
      "2025-12-31,Alpha Fund,buy,10,10,0\r\n"
      "2026-01-20,Alpha Fund,sell,10.2,11,0\r\n"
      "2026-01-21,Alpha Fund,sell,0.1,11,0\r\n");
  Holdings h(w.store, {});
  // The sale after it finds nothing held either.
  ASSERT_EQ(h.Problems().size(), 2u);
  EXPECT_EQ(ProblemText(h.Problems()[0]),
            "trades.csv: line 3: sells 10.2 units of Alpha Fund on 2026-01-20, when 10.1 are held");
}

TEST(HoldingsTest, TheRateOfASpanOfNoDaysAndOfFlowsWithoutOne) {
  WorkedExample w("2026-02-28,Beta Fund,buy,10,21,1\r\n");
  Holdings h(w.store, {});
  const HoldingFigures f = ComputeHoldings(h, 1).funds[0];
  EXPECT_EQ(f.days, 0);
  EXPECT_FALSE(f.annualized);
  EXPECT_NEAR(*f.rate, 220.0 / 211.0 - 1, 1e-12);
  EXPECT_TRUE(ComputeHoldings(h, 2).funds.empty()) << "bought after that date";
  EXPECT_FALSE(MoneyWeightedRate({{0, -10}, {30, -5}}).has_value()) << "money in alone";
  EXPECT_FALSE(MoneyWeightedRate({}).has_value());
  EXPECT_NEAR(*MoneyWeightedRate({{0, -100}, {365, 110}}), 0.10, 1e-12);
  EXPECT_NEAR(*MoneyWeightedRate({{0, -100}, {730, 25}}), 0.5 - 1, 1e-12);
}

}  // namespace
}  // namespace torvex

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
    const double x = r.set.prices[2][last] / static_cast<double>(r.set.prices[2][from]);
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

}  // namespace
}  // namespace torvex

// Risk figures against figures worked out by hand for small records.
#include "analyses/risk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analyses/record_fixture.h"
#include "analyses/reports.h"

namespace torvex {
namespace {

using testing::Dated;
using testing::Record;

// Seven month ends from 06/30/25 to 12/31/25, given oldest first, the index as given.
Store HalfYear(const std::vector<float>& fund, const std::vector<float>& index,
               const std::vector<testing::Paid>& dividends = {}, float annual_return = 0) {
  std::vector<Dated> dates;
  const int days[] = {30, 31, 31, 30, 31, 30, 31};
  for (int i = 6; i >= 0; --i) {
    dates.push_back(
        {2025, 6 + i, days[i], fund[static_cast<size_t>(i)], index[static_cast<size_t>(i)]});
  }
  return Record(dates, dividends, annual_return);
}

// The sample standard deviation x sqrt(12), in percent, written out once more.
double Volatility(const std::vector<double>& r) {
  double mean = 0, squares = 0;
  for (double x : r) mean += x / static_cast<double>(r.size());
  for (double x : r) squares += (x - mean) * (x - mean);
  return 100 * std::sqrt(squares / static_cast<double>(r.size() - 1)) * std::sqrt(12.0);
}

struct Expected {
  const char* note;  // "" when there are figures
  int returns;
  double volatility;  // NAN: none
  double drawdown;
  const char *peak, *trough;  // "" when there was no fall
  double best;
  const char* best_on;
  double worst;
  const char* worst_on;
};

struct RiskCase {
  const char* name;
  Store store;
  int months;
  Expected fund, index;
};

std::vector<RiskCase> Cases() {
  const std::vector<float> flat = {10, 10, 10, 10, 10, 10, 10};
  const double credit = 100 * std::pow(1.04, 1.0 / 12) - 100;
  return {
      {"constant prices: no spread and no fall",
       HalfYear(flat, flat),
       6,
       {"", 6, 0, 0, "", "", 0, "07/31/25", 0, "07/31/25"},
       {"", 6, 0, 0, "", "", 0, "07/31/25", 0, "07/31/25"}},
      {"one fall and its recovery; a later equal high is no new peak",
       HalfYear({10, 10, 12, 9, 10.5f, 12, 13}, {100, 100, 120, 90, 105, 120, 130}),
       6,
       {"", 6, Volatility({0, 0.2, -0.25, 10.5 / 9 - 1, 12 / 10.5 - 1, 13.0 / 12 - 1}), -25,
        "08/31/25", "09/30/25", 20, "08/31/25", -25, "09/30/25"},
       {"", 6, Volatility({0, 0.2, -0.25, 105.0 / 90 - 1, 120 / 105.0 - 1, 130.0 / 120 - 1}), -25,
        "08/31/25", "09/30/25", 20, "08/31/25", -25, "09/30/25"}},
      {"a dividend is its month's return; the index credited every month",
       HalfYear(flat, {100, 100, 100, 100, 100, 100, 100}, {{2025, 9, 15, 0.02f}}, 0.04f),
       6,
       {"", 6, Volatility({0, 0, 0.02, 0, 0, 0}), 0, "", "", 2, "09/30/25", 0, "07/31/25"},
       {"", 6, 0, 0, "", "", credit, "07/31/25", credit, "07/31/25"}},
      {"a zero price inside the range: no figures for that series",
       HalfYear({10, 10, 10, 0, 10, 10, 10}, {100, 110, 121, 110, 100, 90, 99}),
       6,
       {"no price on 09/30/25", 0, NAN, 0, "", "", 0, "", 0, ""},
       {"", 6, Volatility({0.1, 0.1, 110.0 / 121 - 1, 100.0 / 110 - 1, -0.1, 0.1}),
        100 * 90.0 / 121 - 100, "08/31/25", "11/30/25", 10, "07/31/25", -10, "11/30/25"}},
      {"one month: a single return and no volatility",
       HalfYear({10, 10, 10, 10, 10, 10, 11}, flat),
       1,
       {"", 1, NAN, 0, "", "", 10, "12/31/25", 10, "12/31/25"},
       {"", 1, NAN, 0, "", "", 0, "12/31/25", 0, "12/31/25"}},
      {"a period longer than the record: no start, no figures",
       HalfYear(flat, flat),
       12,
       {"no period", 0, NAN, 0, "", "", 0, "", 0, ""},
       {"no period", 0, NAN, 0, "", "", 0, "", 0, ""}},
  };
}

std::string DateOf(const Store& store, int record) {
  return record == 0 ? "" : store.PriceDate(record).date_text.Str();
}

void ExpectRow(const Store& store, const RiskRow& row, const Expected& want) {
  EXPECT_EQ(row.note, want.note);
  EXPECT_EQ(row.returns, want.returns);
  EXPECT_EQ(row.volatility.has_value(), !std::isnan(want.volatility));
  if (row.volatility && !std::isnan(want.volatility)) {
    EXPECT_NEAR(*row.volatility, want.volatility, 1e-3);
  }
  if (!row.HasFigures()) return;
  EXPECT_NEAR(row.drawdown, want.drawdown, 1e-4);
  EXPECT_EQ(DateOf(store, row.peak_record), want.peak);
  EXPECT_EQ(DateOf(store, row.trough_record), want.trough);
  EXPECT_NEAR(row.best, want.best, 1e-4);
  EXPECT_EQ(DateOf(store, row.best_record), want.best_on);
  EXPECT_NEAR(row.worst, want.worst, 1e-4);
  EXPECT_EQ(DateOf(store, row.worst_record), want.worst_on);
}

TEST(RiskTest, FiguresAgainstFiguresWorkedByHand) {
  for (const RiskCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const RiskFigures risk = ComputeRisk(c.store, 1, c.months);
    ASSERT_EQ(risk.rows.size(), 2u);
    EXPECT_EQ(risk.rows[0].series, 1);
    EXPECT_EQ(risk.rows[1].series, kIndexSeries);
    {
      SCOPED_TRACE("fund");
      ExpectRow(c.store, risk.rows[0], c.fund);
    }
    {
      SCOPED_TRACE("index");
      ExpectRow(c.store, risk.rows[1], c.index);
    }
  }
}

// The start is the percent table's: three days short of the month end is still the start of a
// six-month period, marked approximate.
TEST(RiskTest, TheStartIsTheTables) {
  Store store = HalfYear({10, 11, 12, 13, 14, 15, 16}, {1, 1, 1, 1, 1, 1, 1});
  store.PriceDate(7) = testing::DateRecord(2025, 6, 27);
  const RiskFigures risk = ComputeRisk(store, 1, 6);
  EXPECT_EQ(risk.start_record, 7);
  EXPECT_TRUE(risk.approx);
  EXPECT_EQ(risk.rows[0].returns, 6);
  EXPECT_EQ(RiskRangeText(store, risk), "Monthly returns from 06/27/25* to 12/31/25");
  // From an older end date the range moves with it.
  const RiskFigures older = ComputeRisk(store, 2, 3);
  EXPECT_EQ(older.start_record, 5);
  EXPECT_EQ(older.rows[0].returns, 3);
  EXPECT_NEAR(older.rows[0].best, 100.0 * 13 / 12 - 100, 1e-4);
  EXPECT_EQ(older.rows[0].best_record, 4);
}

TEST(RiskTest, CellsAndTextOfOneFallAndRecovery) {
  Store store = HalfYear({10, 10, 12, 9, 10.5f, 12, 13}, {100, 100, 100, 0, 100, 100, 100});
  const RiskFigures risk = ComputeRisk(store, 1, 6);
  const CellRows cells = RiskCells(store, risk);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[1],
            (std::vector<std::string>{"Fund 1", cells[1][1], "-25.0", "2025-08-31", "2025-09-30",
                                      "20.0", "2025-08-31", "-25.0", "2025-09-30", "6", ""}));
  EXPECT_EQ(cells[2], (std::vector<std::string>{"Market Index", "", "", "", "", "", "", "", "", "",
                                                "no value on 09/30/25"}));
  std::string all;
  for (const std::string& line : RiskLines(store, risk, "Title", 37)) {
    EXPECT_LE(line.size(), 80u) << line;
    all += line + "\n";
  }
  EXPECT_NE(all.find("Monthly returns from 06/30/25 to 12/31/25"), std::string::npos) << all;
  EXPECT_NE(all.find("       -25.0    08/31/25    09/30/25       6\n"), std::string::npos) << all;
  EXPECT_NE(all.find("        20.0    08/31/25       -25.0    09/30/25\n"), std::string::npos)
      << all;
  EXPECT_NE(all.find("Market Index: no value on 09/30/25, no figures."), std::string::npos) << all;
}

}  // namespace
}  // namespace torvex

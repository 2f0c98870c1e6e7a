// Numbers too wide for their cells and results that outgrow a float: the table screens stay
// up, cut what runs past the edge, never let a cell run into the next one, and show a result
// that is not a finite number as "overflow", on the screen and on paper alike.
#include <gtest/gtest.h>

#include <functional>

#include "core/numfmt.h"
#include "dividends/update.h"
#include "prices/update.h"
#include "support/test_app.h"
#include "tables/printout.h"
#include "tables/tablescreens.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::DateRecord;
using testing::MonthEndDates;
using testing::ScreenTest;

// A cell of a drawn table that the case looks at: view 1 to 3, display line (1 = the first
// fund, FundCount + 1 = the index), column 1 to 4, and what it must start with.
struct CellWant {
  int view;
  int line;
  int column;
  std::string starts;
};

struct WideCase {
  const char* name;
  std::function<void(Store&)> fill;
  std::array<int16_t, 4> periods;
  std::vector<CellWant> cells;
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

// One fund at 10.00 and an index at 1000 on 121 month ends up to 11/30/26.
void FlatHistory(Store& store) {
  AddFunds(store, 1);
  MonthEndDates(store, 121, 2026, 11);
  for (int d = 1; d <= kPriceDates; ++d) {
    store.Price(d, 1) = 10.0f;
    store.Price(d, kIndexSeries) = 1000.0f;
  }
}

class WideNumbersBase : public ScreenTest {
 protected:
  // Table 1 for the newest date: table 2, table 3, back to table 1, each printed, then Esc.
  // Checks the wanted cells each time a view is drawn.
  void VisitAllViews(const std::vector<CellWant>& cells) {
    terminal.Press(keys::kEnter);  // the newest date
    auto check = [&](int view) {
      terminal.Then([this, view, cells] {
        for (const CellWant& c : cells) {
          if (c.view != view) continue;
          EXPECT_EQ(Text(c.line + 4, 15 * c.column + 5, static_cast<int>(c.starts.size())),
                    c.starts)
              << "view " << view << " line " << c.line << " column " << c.column << "\n"
              << Row(c.line + 4);
        }
        ExpectCellsApart(view);
      });
    };
    auto print = [&] { terminal.Press({keys::kLeft, keys::kEnter, keys::kEnter}); };
    check(1);
    print();
    check(1);
    terminal.Press(keys::kEnter);  // "Table 2, annualized returns"
    check(2);
    print();
    terminal.Press({keys::kRight, keys::kEnter});  // "Table 3, relative to market"
    check(3);
    print();
    terminal.Press(keys::kEnter);  // "Table 1, percentage returns"
    check(1);
    terminal.Press(keys::kEsc);
  }
  // Every value row: a blank before each cell column, so two cells never run together.
  void ExpectCellsApart(int view) {
    for (int line = 1; line <= store.FundCount() + 1; ++line) {
      std::string row = Row(line + 4);
      for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(row[15 * i + 5 - 2], ' ') << "view " << view << "\n" << row;
      }
    }
  }
};

class WideNumbersTest : public WideNumbersBase, public ::testing::WithParamInterface<WideCase> {};
class WideUpdateTest : public WideNumbersBase {};

TEST_P(WideNumbersTest, TheTableScreensStayUpAndPrint) {
  const WideCase& c = GetParam();
  c.fill(store);
  store.Tables(1).periods = c.periods;
  SaveAll();
  store = Reload();  // the loader takes these files
  VisitAllViews(c.cells);
  EXPECT_TRUE(Run([](App& a) { ShowPerformanceTables(a, 1); }));
  EXPECT_TRUE(terminal.Finished());
  // Three print-outs; in each, a cell too wide keeps the blanks in front of it.
  ASSERT_EQ(printer.printed.size(), 3u);
  for (const auto& lines : printer.printed) {
    for (const std::string& line : lines) {
      for (size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + 1)) {
        EXPECT_EQ(line.substr(at - 2, 2), "  ") << line;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideNumbersTest,
    ::testing::Values(
        // 100.00 typed for 10.00: a 1-month change of 900 % is 10^12 a year, 18 characters in
        // the last column, which ends at the edge of the screen.
        WideCase{"TypoTenTimesTooLarge",
                 [](Store& s) {
                   FlatHistory(s);
                   s.Price(1, 1) = 100.0f;
                 },
                 {12, 6, 3, 1},
                 {{1, 1, 1, "       900.0"},
                  {1, 1, 4, "       900.0"},
                  {2, 1, 1, "       900.0"},
                  {2, 1, 3, "    999900.0"},
                  {2, 1, 4, "%100000000376832"},
                  {3, 1, 4, "%100000000376832"},
                  {2, 2, 4, "         0.0"}}},
        // A price of 1e30 in the file: the changes are figures too wide for the cell, cut so
        // that a blank stays before the next cell; their powers outgrow a float.
        WideCase{"HugePrice",
                 [](Store& s) {
                   FlatHistory(s);
                   s.Price(1, 1) = 1e30f;
                 },
                 {12, 6, 3, 1},
                 {{1, 1, 1, "%9999999848243"},
                  {1, 1, 2, "%9999999848243"},
                  {1, 1, 4, "%999999984824320"},
                  {2, 1, 1, "%9999999848243"},
                  {2, 1, 2, "    overflow"},
                  {2, 1, 4, "    overflow"},
                  {3, 1, 2, "    overflow"}}},
        // A dividend fraction of 1e30 on the 15th of the newest month.
        WideCase{"HugeDividendFraction",
                 [](Store& s) {
                   FlatHistory(s);
                   s.Dividend(1, 1) = {1e30f, DateRecord(2026, 11, 15).date_value,
                                       DateRecord(2026, 11, 15).date_text};
                 },
                 {12, 6, 3, 1},
                 {{1, 1, 4, "%100000003318135"}, {2, 1, 2, "    overflow"}}},
        // An index annual return of 1e30: over ten years the index value itself overflows.
        WideCase{"HugeIndexAnnualReturn",
                 [](Store& s) {
                   FlatHistory(s);
                   s.Tables(1).index_annual_return = 1e30f;
                 },
                 {120, 12, 3, 1},
                 {{1, 2, 1, "    overflow"},
                  {1, 2, 2, "%1000000033181"},
                  {1, 1, 1, "         0.0"},
                  {2, 2, 1, "    overflow"},
                  {3, 1, 1, "    overflow"},
                  {3, 1, 2, "%-100000003318"}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A price of 9999999999 typed in the monthly update, then the tables.
TEST_F(WideUpdateTest, APriceTypedTooLargeInTheMonthlyUpdate) {
  FlatHistory(store);
  store.Tables(1).periods = {12, 6, 3, 1};
  SaveAll();
  terminal.Type("123126").Press(keys::kEnter);  // 12/31/26, one month on
  terminal.Type("9999999999").Press(keys::kEnter);
  terminal.Type("1000").Press(keys::kEnter);
  terminal.Then([this] { EXPECT_EQ(Text(5, 27, 15), "%10000000000.00"); });
  terminal.Press(keys::kEnter);  // "Accept the prices shown  "
  ASSERT_TRUE(Run(UpdateSharePrices));
  store = Reload();
  ASSERT_EQ(store.Price(1, 1), 1e10f);
  VisitAllViews({{1, 1, 1, "%99999997952.0"},
                 {1, 1, 4, "%99999997952.0"},
                 {2, 1, 1, "%99999997952.0"},
                 {2, 1, 2, "%1000000020040"},
                 {2, 1, 4, "    overflow"},
                 {3, 1, 4, "    overflow"}});
  EXPECT_TRUE(Run([](App& a) { ShowPerformanceTables(a, 1); }));
}

// A fraction of 1e30 in the file, in the third column of the dividend record screen: the
// number runs to the edge of the screen and is cut there.
TEST_F(WideUpdateTest, TheDividendRecordScreenCutsAFractionAtTheEdge) {
  AddFunds(store, 1);
  for (int k = 1; k <= 35; ++k) {
    // 11/30/26 down to 11/01/26, then 10/31/25 down to 10/26/25.
    PriceDateRecord date =
        DateRecord(k <= 30 ? 2026 : 2025, k <= 30 ? 11 : 10, k <= 30 ? 31 - k : 61 - k);
    store.Dividend(k, 1) = {k == 35 ? 1e30f : 0.01f, date.date_value, date.date_text};
  }
  SaveAll();
  store = Reload();
  terminal.Press(keys::kEnter);  // the one fund
  EXPECT_FALSE(Run(UpdateDividendRecords));
  EXPECT_EQ(Text(5, 56, 25), "10/26/25   %1000000015047");
  EXPECT_EQ(Text(5, 4, 22), "11/30/26    0.010000  ");
}

}  // namespace
}  // namespace torvex

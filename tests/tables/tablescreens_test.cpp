#include "tables/tablescreens.h"

#include <gtest/gtest.h>

#include "demodata.h"
#include "support/test_app.h"
#include "tables/reference.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::MonthEndDates;
using testing::ScreenTest;

class TableScreensTest : public ScreenTest {
 protected:
  bool Show(int table) {
    return Run([&](App& a) { ShowPerformanceTables(a, table); });
  }
  // The numbers of a drawn table against the independent computation.
  void ExpectTableMatchesReference(int shown_table, int e, int table = 1) {
    testing::Reference ref = testing::ComputeReference(store, table, e);
    for (int p = 1; p <= store.FundCount(); ++p) {
      int slot = store.DisplayOrder(p);
      EXPECT_EQ(Text(p + 4, 1, 17), store.FundName(slot).name.Str());
      for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Text(p + 4, 15 * i + 5, 12), ref.cells[shown_table - 1][slot - 1][i - 1])
            << "table " << shown_table << " fund " << slot << " column " << i;
      }
    }
    int index_row = store.FundCount() + 5;
    EXPECT_EQ(Text(index_row, 1, 17), store.FundName(17).name.Str());
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(Text(index_row, 15 * i + 5, 12), ref.cells[shown_table - 1][16][i - 1])
          << "table " << shown_table << " index column " << i;
    }
  }
  void Demo() {
    FillDemo(store);
    store.dir = dir.path();
  }
};

TEST_F(TableScreensTest, AllPeriodsZero) {
  store.Tables(3).periods = {0, 0, 0, 0};
  terminal.Press(keys::Char('x'));
  ASSERT_TRUE(Show(3));
  EXPECT_EQ(Text(4, 21, 38), "All time periods are zero for Table #3");
  EXPECT_EQ(Text(6, 26, 27), "Press any key to proceed...");
}

TEST_F(TableScreensTest, ListOfDates) {
  MonthEndDates(store, 121, 2000, 12);
  store.Tables(1).periods = {1, 0, 0, 0};
  EXPECT_FALSE(Show(1));
  EXPECT_EQ(Text(1, 25, 30), "List of Dates for Share Prices");
  EXPECT_EQ(Text(3, 2, 8), "12/31/00");
  EXPECT_TRUE(IsRole(3, 2, 8, Role::kHiLite));
  EXPECT_EQ(Text(17, 2, 8), store.PriceDate(15).date_text.Str());
  EXPECT_EQ(Text(18, 2, 8), store.PriceDate(16).date_text.Str());
  EXPECT_EQ(Text(3, 12, 8), store.PriceDate(17).date_text.Str());
  EXPECT_EQ(Text(17, 12, 8), store.PriceDate(31).date_text.Str());
  EXPECT_EQ(Text(3, 72, 8), store.PriceDate(107).date_text.Str());
  EXPECT_EQ(Text(17, 72, 8), "12/31/90");  // record 121
  EXPECT_EQ(Text(18, 12, 8), std::string(8, ' '));
  EXPECT_EQ(Row(19), std::string(80, '-'));
  EXPECT_EQ(Text(20, 16, 49), "Select the terminal date for Performance Table #1");
  EXPECT_EQ(Text(22, 11, 58), "Use <Up/Down> cursors to move Hi-Lite bar within a column.");
  EXPECT_EQ(Text(23, 17, 45), "Change columns by using <Left/Right> cursors.");
  EXPECT_EQ(Text(24, 15, 49), "Press <Enter/Return> to select the Hi-Lited date.");
  EXPECT_EQ(Text(25, 21, 39), "Press <Esc> to quit and return to menu.");
}

TEST_F(TableScreensTest, DateCursorMoves) {
  MonthEndDates(store, 10, 2000, 12);
  store.Tables(1).periods = {1, 0, 0, 0};
  auto hilited = [&](int row, int col) {
    terminal.Then(
        [this, row, col] { EXPECT_TRUE(IsRole(row, col, 8, Role::kHiLite)) << row << "," << col; });
  };
  terminal.Press(keys::kUp);  // line 1 to line 16 of column 1
  hilited(18, 2);
  terminal.Press(keys::kRight);  // line 16 becomes 15 off column 1: record 31
  hilited(17, 12);
  terminal.Press(keys::kLeft);
  terminal.Press(keys::kLeft);  // column 1 to column 8 on the same line
  hilited(17, 72);
  terminal.Press(keys::kDown);  // record 121 back to line 1 of column 8, record 107
  hilited(3, 72);
  terminal.Press(keys::kRight);  // column 8 to column 1
  hilited(3, 2);
  terminal.Press(keys::kEsc);
  ASSERT_TRUE(Show(1));
  EXPECT_EQ(DateListRecord(2, 15), 31);
  EXPECT_EQ(DateListRecord(8, 15), 121);
  EXPECT_EQ(DateListRecord(8, 1), 107);
}

TEST_F(TableScreensTest, UnusedDateLine) {
  MonthEndDates(store, 3, 2000, 12);
  store.Tables(1).periods = {1, 0, 0, 0};
  terminal.Press({keys::kDown, keys::kDown, keys::kDown, keys::kEnter, keys::Char('x')});
  ASSERT_TRUE(Show(1));
  EXPECT_EQ(Text(10, 24, 30), " No date exists on that line. ");
  EXPECT_EQ(Text(11, 24, 30), " Press any key to proceed...  ");
}

TEST_F(TableScreensTest, PercentTableOfTheDemoData) {
  Demo();
  terminal.Press(keys::kEnter);
  EXPECT_FALSE(Show(1));
  EXPECT_EQ(Text(1, 9, 62), "Percent changes in share prices - Time periods end on 11/30/26");
  EXPECT_EQ(Text(3, 21, 57), std::string("  One Month ") + "   " + "Three Months" + "   " +
                                 " Six Months " + "   " + "  One Year  ");
  EXPECT_EQ(Text(4, 18, 60), "   ------------   ------------   ------------   ------------");
  ExpectTableMatchesReference(1, 1);
  EXPECT_EQ(Row(22), std::string(80, '-'));
  EXPECT_EQ(Text(23, 4, 71),
            "Move Hi-Lite + <Enter/Return> for next action   -   Press <Esc> to quit");
  EXPECT_EQ(Text(24, 3, 27), "Table 2, annualized returns");
  EXPECT_TRUE(IsRole(24, 3, 27, Role::kHiLite));
  EXPECT_EQ(Text(24, 32, 27), "Table 3, relative to market");
  EXPECT_EQ(Text(24, 61, 16), "Print this table");
  EXPECT_TRUE(IsRole(24, 61, 16, Role::kNormal));
}

// A period off the list of lengths (a hand-edited tables.dta) has no heading: its place on
// row 3 stays blank, the other columns are as ever.
TEST_F(TableScreensTest, APeriodOffTheListHasABlankHeading) {
  Demo();
  store.Tables(1).periods = {1, 5, 6, 12};
  terminal.Press(keys::kEnter);
  EXPECT_FALSE(Show(1));
  EXPECT_EQ(Text(3, 21, 57), std::string("  One Month ") + "   " + std::string(12, ' ') + "   " +
                                 " Six Months " + "   " + "  One Year  ");
  EXPECT_EQ(Text(4, 18, 60), "   ------------   ------------   ------------   ------------");
  const testing::Reference ref = testing::ComputeReference(store, 1, 1);
  for (int p = 1; p <= store.FundCount(); ++p) {
    const int slot = store.DisplayOrder(p);
    for (int i : {1, 3, 4}) {
      EXPECT_EQ(Text(p + 4, 15 * i + 5, 12), ref.cells[0][slot - 1][i - 1]) << slot << " " << i;
    }
  }
}

TEST_F(TableScreensTest, AllThreeTablesOfEveryDemoTable) {
  Demo();
  for (int table = 1; table <= 5; ++table) {
    for (int e : {1, 5, 30}) {
      // Down to the date (records 1..16 in column 1, 17..31 in column 2).
      int line = e <= 16 ? e : e - 16;
      if (e > 16) terminal.Press(keys::kRight);
      for (int k = 1; k < line; ++k) terminal.Press(keys::kDown);
      terminal.Press(keys::kEnter);
      terminal.Then([&, table, e] { ExpectTableMatchesReference(1, e, table); });
      terminal.Press(keys::kEnter);  // table 2
      terminal.Then([&, table, e] {
        EXPECT_EQ(Text(1, 6, 60), "Annualized(%) changes in share prices - Time periods end on ");
        EXPECT_EQ(Text(24, 3, 27), "Table 1, percentage returns");
        EXPECT_EQ(Text(24, 32, 27), "Table 3, relative to market");
        ExpectTableMatchesReference(2, e, table);
      });
      terminal.Press({keys::kRight, keys::kEnter});  // table 3
      terminal.Then([&, table, e] {
        EXPECT_EQ(Text(1, 7, 58), "Relative(%) changes in share prices - Time periods end on ");
        EXPECT_EQ(Text(24, 3, 27), "Table 1, percentage returns");
        EXPECT_EQ(Text(24, 32, 27), "Table 2, annualized returns");
        ExpectTableMatchesReference(3, e, table);
      });
      terminal.Press(keys::kEsc);
      ASSERT_TRUE(Show(table)) << table << " " << e;
    }
  }
}

TEST_F(TableScreensTest, SixteenFundsPutTheIndexOnRow21) {
  AddFunds(store, 16);
  MonthEndDates(store, 3, 2000, 12);
  store.Tables(1).periods = {1, 0, 0, 0};
  terminal.Press(keys::kEnter);
  EXPECT_FALSE(Show(1));
  EXPECT_EQ(Text(20, 1, 7), "Fund 16");
  EXPECT_EQ(Text(21, 1, 12), "Market Index");
  EXPECT_EQ(Row(22), std::string(80, '-'));
}

TEST_F(TableScreensTest, NoFundsOnlyTheHeadingsAndTheIndex) {
  MonthEndDates(store, 3, 2000, 12);
  store.Price(1, 17) = 110.0f;
  store.Price(2, 17) = 100.0f;
  store.Tables(1).periods = {1, 0, 0, 0};
  terminal.Press(keys::kEnter);
  EXPECT_FALSE(Show(1));
  EXPECT_EQ(Text(3, 21, 12), "  One Month ");
  EXPECT_EQ(Text(5, 1, 12), "Market Index");
  EXPECT_EQ(Text(5, 20, 12), "        10.0");
  EXPECT_EQ(Text(5, 35, 12), "       -    ");
  for (int r = 6; r <= 21; ++r) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
}

TEST_F(TableScreensTest, AKeyPressedDuringTheWaitIsDiscarded) {
  Demo();
  terminal.Press(keys::kEnter);
  terminal.Press(keys::kEnter, /*typed_ahead=*/true);  // would open table 2 if it were read
  EXPECT_FALSE(Show(1));
  EXPECT_EQ(Text(1, 9, 7), "Percent");
  EXPECT_TRUE(IsRole(24, 3, 27, Role::kHiLite));
}

TEST_F(TableScreensTest, ResultsAreComputedOncePerVisit) {
  Demo();
  terminal.Press(keys::kEnter);
  std::string first;
  terminal.Then([&] {
    first = Text(5, 20, 12);
    // A change to the prices now must not show until the table is computed again.
    store.Price(1, store.DisplayOrder(1)) *= 2.0f;
  });
  terminal.Press({keys::kRight, keys::kEnter});  // table 3
  terminal.Press({keys::kEnter});                // table 1
  EXPECT_FALSE(Show(1));
  EXPECT_EQ(Text(1, 9, 7), "Percent");
  EXPECT_EQ(Text(5, 20, 12), first);
}

TEST_F(TableScreensTest, PrintingFromATable) {
  Demo();
  terminal.Press(keys::kEnter);
  terminal.Press({keys::kLeft, keys::kEnter});  // "Print this table", Left from item 1
  terminal.Then([&] {
    EXPECT_EQ(Text(8, 13, 53), "Make sure your printer is ready and paper positioned.");
    EXPECT_EQ(Text(9, 21, 37), "Press <Esc> to by-pass this printing.");
    EXPECT_EQ(Text(11, 17, 46), "Press <Enter/Return> to proceed with printing.");
  });
  terminal.Press(keys::kEnter);
  terminal.Then([&] {
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0][0], std::string(27, ' ') + "Percent Changes in Share Prices");
    EXPECT_EQ(Text(1, 9, 7), "Percent");  // the same table again, item 1 current
    EXPECT_TRUE(IsRole(24, 3, 27, Role::kHiLite));
  });
  terminal.Press({keys::kUp, keys::kEnter, keys::kEsc});  // by-passed
  terminal.Then([&] { EXPECT_EQ(printer.printed.size(), 1u); });
  terminal.Press({keys::kUp, keys::kEnter, keys::kDown});  // an extended key is a no too
  terminal.Press(keys::kEsc);
  ASSERT_TRUE(Show(1));
  EXPECT_EQ(printer.printed.size(), 1u);
}

TEST_F(TableScreensTest, APrintFailureIsShownAndTheTableComesBack) {
  Demo();
  printer.fail_with = "lp exited with status 1";
  terminal.Press({keys::kEnter, keys::kUp, keys::kEnter, keys::kEnter});
  terminal.Then([&] {
    EXPECT_EQ(Text(10, 11, 39), "  Printing failed; nothing was printed.");
    EXPECT_EQ(Text(12, 11, 25), "  lp exited with status 1");
  });
  terminal.Press(keys::Char('x'));
  EXPECT_FALSE(Show(1));
  EXPECT_EQ(Text(1, 9, 7), "Percent");
}

}  // namespace
}  // namespace torvex

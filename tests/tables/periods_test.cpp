#include "tables/periods.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_app.h"

namespace torvex {
namespace {

using testing::ScreenTest;

class PeriodsTest : public ScreenTest {
 protected:
  PeriodsTest() {
    const std::array<std::array<int16_t, 4>, 5> periods = {
        {{1, 3, 12, 120}, {3, 6, 12, 0}, {0, 0, 0, 0}, {24, 36, 48, 60}, {6, 12, 24, 96}}};
    for (int n = 1; n <= 5; ++n) store.Tables(n).periods = periods[n - 1];
    store.Tables(1).index_annual_return = 0.04f;
    store.Tables(4).foreground = 123;  // an unused field, written back as it was
    menu.SetTableLabels(store);
    SaveAll();
  }
  bool Adjust() { return Run(AdjustTablePeriods); }
  std::string Period(int c) { return Text(17, 23 + 9 * (c - 1), 4); }
};

TEST_F(PeriodsTest, ListOfTheFiveTables) {
  EXPECT_FALSE(Adjust());
  EXPECT_EQ(Text(1, 22, 35), "Time periods for performance tables");
  EXPECT_EQ(Text(2, 24, 31), "(Number of months for a column)");
  EXPECT_EQ(Text(4, 16, 47), "Table #   Col. #1   Col. #2   Col. #3   Col. #4");
  EXPECT_EQ(Text(5, 16, 47), "-------   -------   -------   -------   -------");
  EXPECT_EQ(Text(6, 18, 43), " 1          1         3        12       120");
  EXPECT_EQ(Text(8, 18, 43), " 3          0         0         0         0");
  EXPECT_TRUE(IsRole(6, 18, 43, Role::kHiLite));
  EXPECT_TRUE(IsRole(7, 18, 43, Role::kNormal));
  EXPECT_EQ(Row(12), std::string(80, '-'));
  EXPECT_EQ(Text(14, 15, 50), "Use Up and Down cursors to move the Hi-Lite to the");
  EXPECT_EQ(Text(20, 17, 45), "<Esc> = stop edit of tables, go back to menu.");
  EXPECT_EQ(PeriodsRowText(2, {3, 6, 12, 0}), " 2          3         6        12         0");
}

TEST_F(PeriodsTest, BarWrapsOverTheTables) {
  terminal.Press(keys::kUp);
  terminal.Then([&] { EXPECT_TRUE(IsRole(10, 18, 43, Role::kHiLite)); });
  terminal.Press(keys::kDown);
  EXPECT_FALSE(Adjust());
  EXPECT_TRUE(IsRole(6, 18, 43, Role::kHiLite));
  EXPECT_TRUE(IsRole(10, 18, 43, Role::kNormal));
  terminal.Press(keys::kEsc);
  EXPECT_TRUE(Adjust());
}

TEST_F(PeriodsTest, EditScreen) {
  terminal.Press({keys::kDown, keys::kEnter});
  EXPECT_FALSE(Adjust());
  EXPECT_TRUE(IsRole(7, 18, 43, Role::kHiLite));
  EXPECT_EQ(Text(13, 24, 29), "Edit the periods for Table #2");
  EXPECT_EQ(Text(15, 22, 31), " For      For      For      For");
  EXPECT_EQ(Text(16, 22, 33), "Col #1   Col #2   Col #3   Col #4");
  EXPECT_EQ(Text(17, 3, 19), "Number of Months = ");
  EXPECT_EQ(Period(1), "   3");
  EXPECT_EQ(Period(2), "   6");
  EXPECT_EQ(Period(3), "  12");
  EXPECT_EQ(Period(4), "   0");
  EXPECT_TRUE(IsRole(17, 23, 4, Role::kHiLite));
  EXPECT_TRUE(IsRole(17, 32, 4, Role::kNormal));
  EXPECT_EQ(Text(24, 3, 13), " <F1> = Help ");
  EXPECT_TRUE(IsRole(24, 3, 13, Role::kHelp));
  EXPECT_EQ(Row(14), std::string(80, ' '));
}

TEST_F(PeriodsTest, CycleRules) {
  struct Case {
    std::vector<Key> keys;  // after Enter on table 1
    std::array<int16_t, 4> saved;
  };
  const Key plus = keys::Char('+'), minus = keys::Char('-');
  const Case cases[] = {
      {{minus}, {120, 3, 12, 120}},                   // "-" first gives 120
      {{plus, plus, plus, plus}, {6, 3, 12, 120}},    // 1, 2, 3, 6
      {{keys::kRight, plus}, {1, 0, 12, 120}},        // after a move "+" gives 0
      {{keys::kRight, minus}, {1, 0, 12, 120}},       // and so does "-"
      {{keys::kRight, plus, plus}, {1, 1, 12, 120}},  // then steps on from 0
      {{keys::kRight, minus, minus}, {1, 120, 12, 120}},
      {{keys::kLeft, plus, plus, plus, plus, plus, plus}, {1, 3, 12, 12}},  // Left 1 -> 4
      {{keys::kRight, keys::kRight, keys::kRight, keys::kRight, minus}, {0, 3, 12, 120}},
      {std::vector<Key>(16, plus), {1, 3, 12, 120}},  // 15 steps wrap round to 1
  };
  for (const Case& c : cases) {
    store.Tables(1).periods = {1, 3, 12, 120};
    terminal.Press(keys::kEnter);
    for (Key k : c.keys) terminal.Press(k);
    terminal.Press({keys::kEnter, keys::kEsc});
    ASSERT_TRUE(Adjust());
    EXPECT_EQ(store.Tables(1).periods, c.saved);
    EXPECT_EQ(Reload().Tables(1).periods, c.saved);
  }
}

TEST_F(PeriodsTest, EnterSavesAndReplacesTheMenuLabelAtOnce) {
  terminal.Press({keys::kDown, keys::kEnter, keys::Char('+')});
  terminal.Then([&] { EXPECT_EQ(Period(1), "   1"); });
  terminal.Press(keys::kEnter);
  terminal.Then([&] {
    EXPECT_EQ(menu.ItemText(3, 2), " Table #2 - Mos. =   1,  6, 12,  0 ");
    EXPECT_EQ(Text(7, 18, 43), " 2          1         6        12         0");
    EXPECT_TRUE(IsRole(6, 18, 43, Role::kHiLite));  // the bar starts on table 1 again
    EXPECT_EQ(Row(13), std::string(80, ' '));
  });
  terminal.Press(keys::kEsc);
  ASSERT_TRUE(Adjust());
  Store disk = Reload();
  EXPECT_EQ(disk.Tables(2).periods, (std::array<int16_t, 4>{1, 6, 12, 0}));
  EXPECT_EQ(disk.Tables(1).index_annual_return, 0.04f);
  EXPECT_EQ(disk.Tables(4).foreground, 123);
}

TEST_F(PeriodsTest, EscDiscardsOnlyTheCurrentEdit) {
  terminal.Press({keys::kEnter, keys::Char('-'), keys::kEnter});  // table 1 col 1 -> 120
  terminal.Press({keys::kDown, keys::kEnter, keys::Char('+'), keys::kEsc});
  terminal.Then([&] { EXPECT_EQ(Row(13), std::string(80, ' ')); });
  terminal.Press(keys::kEsc);
  ASSERT_TRUE(Adjust());
  Store disk = Reload();
  EXPECT_EQ(disk.Tables(1).periods, (std::array<int16_t, 4>{120, 3, 12, 120}));
  EXPECT_EQ(disk.Tables(2).periods, (std::array<int16_t, 4>{3, 6, 12, 0}));
  EXPECT_EQ(menu.ItemText(3, 2), " Table #2 - Mos. =   3,  6, 12,  0 ");
}

TEST_F(PeriodsTest, EnterWithoutAChangeRewritesTheSameValues) {
  struct stat before {};
  ASSERT_EQ(stat((dir.path() / "tables.dta").c_str(), &before), 0);
  terminal.Press({keys::kEnter, keys::kEnter, keys::kEsc});
  ASSERT_TRUE(Adjust());
  struct stat after {};
  ASSERT_EQ(stat((dir.path() / "tables.dta").c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // written anew
  EXPECT_EQ(Reload().Tables(1).periods, (std::array<int16_t, 4>{1, 3, 12, 120}));
  EXPECT_EQ(menu.ItemText(3, 1), " Table #1 - Mos. =   1,  3, 12,120 ");
}

TEST_F(PeriodsTest, F1ShowsTheKeys) {
  terminal.Press({keys::kEnter, keys::kF1, keys::Char('+')});
  EXPECT_FALSE(Adjust());
  EXPECT_EQ(Text(20, 1, 77),
            "Press <+> or <-> to cycle through time periods. Stop at desired No. of months");
  EXPECT_EQ(Text(21, 10, 60), "Use Left and Right cursors to move Hi-Lite to other columns.");
  EXPECT_EQ(Text(22, 14, 51), "When all columns are correct, press <Enter/Return>.");
  EXPECT_EQ(Text(24, 15, 50), "<Esc> = abort the edit, go back to list of tables.");
  EXPECT_TRUE(IsRole(25, 1, 80, Role::kHelp));
  EXPECT_TRUE(IsRole(23, 1, 80, Role::kHelp));
  EXPECT_EQ(Period(1), "   1");  // the edit goes on
}

}  // namespace
}  // namespace torvex

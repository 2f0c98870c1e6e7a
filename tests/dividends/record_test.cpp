#include "dividends/record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "dividends/record_fixture.h"

namespace torvex {
namespace {

using testing::DividendRecordTest;
using testing::NameField;
using testing::Quarterly;
using testing::Record;

const std::string kDoubleTop = "\xC9" + std::string(28, '\xCD') + "\xBB";

TEST_F(DividendRecordTest, TheListShowsAll51EntriesWithOneTemplate) {
  terminal.Then([&] { EXPECT_EQ(Text(1, 20, 39), "Select the fund for the dividend review"); });
  PickFund2();
  EXPECT_FALSE(RunRecord());
  EXPECT_EQ(Text(1, 10, 59), "Trade date and dividend fraction list for " + NameField("Fund 2"));
  EXPECT_EQ(Text(3, 4, 22), "06/15/95    0.012500  ");
  EXPECT_EQ(Text(5, 4, 22), "12/15/94    0.037500  ");
  EXPECT_EQ(Text(6, 4, 22), "x           0.000000  ");
  // entries 18 and 51: the same six decimals in the second and third columns
  EXPECT_EQ(Text(3, 30, 22), "x           0.000000  ");
  EXPECT_EQ(Text(19, 56, 22), "x           0.000000  ");
  EXPECT_EQ(Text(2, 1, 80), std::string(80, ' '));
  EXPECT_EQ(Text(20, 1, 14), std::string(14, '-'));
  EXPECT_EQ(Text(20, 15, 30), kDoubleTop);
  EXPECT_EQ(Text(20, 45, 36), std::string(36, '-'));
  EXPECT_EQ(Text(21, 1, 13), "Use <Up/Down>");
  EXPECT_EQ(Text(22, 5, 4), "then");
  EXPECT_EQ(Text(23, 1, 14), "<Enter/Return>");
  EXPECT_EQ(Text(24, 1, 12), "<Esc> = quit");
  EXPECT_EQ(Text(25, 1, 13), " <F1> = Help ");
  EXPECT_TRUE(IsRole(25, 1, 13, Role::kHelp));
  EXPECT_EQ(Text(21, 15, 30), "\xBA Edit a dividend fraction   \xBA");
  EXPECT_EQ(Text(22, 15, 30), "\xBA Edit (alter) a date        \xBA");
  EXPECT_EQ(Text(23, 15, 30), "\xBA Erase a date and dividend  \xBA");
  EXPECT_EQ(Text(24, 15, 30), "\xBA Insert a date and dividend \xBA");
  EXPECT_EQ(Text(25, 15, 30), "\xC8" + std::string(28, '\xCD') + "\xBC");
  EXPECT_TRUE(IsRole(21, 17, 26, Role::kHiLite));
  EXPECT_EQ(RoleAt(21, 16), Role::kNormal);
  EXPECT_TRUE(IsRole(22, 17, 26, Role::kNormal));
}

TEST_F(DividendRecordTest, HelpOfEachActionAndItsRemovalWhenTheBarMoves) {
  struct Case {
    int downs;
    int rows;
    std::string first, last;
  };
  const Case cases[] = {
      {0, 3, " This option will allow you to    ", " a date listed above.             "},
      {1, 4, " Any date on the list above can   ", " that the dates are kept in order."},
      {2, 5, " Any date on the list above can   ", " be eliminated permanently.       "},
      {3, 5, " A new date and dividend can be   ", " the bottom of the list.          "},
      {-1, 5, " A new date and dividend can be   ", " the bottom of the list.          "},
  };
  for (const Case& c : cases) {
    PickFund2();
    for (int i = 0; i < c.downs; ++i) terminal.Press(keys::kDown);
    if (c.downs < 0) terminal.Press(keys::kUp);  // from action 1 up to action 4
    terminal.Press(keys::kF1);
    terminal.Then([&] {
      EXPECT_EQ(Text(21, 45, 34), c.first) << c.downs;
      EXPECT_EQ(Text(20 + c.rows, 45, 34), c.last) << c.downs;
      EXPECT_TRUE(IsRole(21, 45, 34, Role::kHelp));
      if (c.rows < 5) {
        EXPECT_EQ(Text(25, 45, 35), std::string(35, ' '));
      }
      int action = c.downs < 0 ? 4 : c.downs + 1;
      EXPECT_TRUE(IsRole(20 + action, 17, 26, Role::kHiLite)) << c.downs;
    });
    terminal.Press(keys::kDown);
    EXPECT_FALSE(RunRecord());
    for (int row = 21; row <= 25; ++row) {
      EXPECT_EQ(Text(row, 45, 35), std::string(35, ' ')) << "row " << row;
      EXPECT_TRUE(IsRole(row, 45, 35, Role::kNormal));
    }
  }
}

TEST_F(DividendRecordTest, LineChoiceHeadingsAndTheBarsMoves) {
  struct Heading {
    int action, col;
    std::string text;
  };
  const Heading headings[] = {
      {1, 14, "Select the date for which a dividend can be edited."},
      {2, 25, "Select the date to be altered."},
      {3, 17, "Select the date to be considered for erasure."},
      {4, 14, "Select the date which the inserted date will follow."},
  };
  for (const Heading& h : headings) {
    PickFund2();
    for (int i = 1; i < h.action; ++i) terminal.Press(keys::kDown);
    terminal.Press(keys::kEnter);
    EXPECT_FALSE(RunRecord());
    EXPECT_EQ(Text(20, h.col, static_cast<int>(h.text.size())), h.text);
    EXPECT_EQ(Text(20, 1, h.col - 1), std::string(static_cast<size_t>(h.col - 1), '-'));
    EXPECT_EQ(Text(22, 11, 58), "Use <Up/Down> cursors to move Hi-Lite bar within a column.");
    EXPECT_EQ(Text(23, 17, 45), "Change columns by using <Left/Right> cursors.");
    EXPECT_EQ(Text(24, 15, 49), "Press <Enter/Return> to select the Hi-Lited date.");
    EXPECT_EQ(Text(25, 14, 52), "Press <Esc> to quit and return to option selections.");
    EXPECT_TRUE(IsRole(3, 4, 22, Role::kHiLite)) << "the bar starts on entry 1";
  }

  struct Move {
    std::vector<Key> keys;
    int entry;
  };
  const Move moves[] = {
      {{keys::kUp}, 17},                                // wraps inside column 1
      {std::vector<Key>(17, keys::kDown), 1},           // down the column and round
      {{keys::kLeft}, 35},                              // column 1 to column 3
      {{keys::kRight, keys::kRight, keys::kRight}, 1},  // column 3 back to column 1
      {{keys::kDown, keys::kDown, keys::kRight}, 20},   // the line is kept
      {{keys::kLeft, keys::kUp}, 51},
      {{keys::kRight, keys::kUp, keys::kUp}, 33},
  };
  for (const Move& m : moves) {
    PickFund2();
    terminal.Press(keys::kEnter);
    for (Key k : m.keys) terminal.Press(k);
    EXPECT_FALSE(RunRecord());
    EXPECT_TRUE(IsRole(DividendListRow(m.entry), DividendListCol(m.entry), 22, Role::kHiLite))
        << "entry " << m.entry;
    for (int k = 1; k <= kDividendEntries; ++k) {
      if (k != m.entry) {
        EXPECT_TRUE(IsRole(DividendListRow(k), DividendListCol(k), 22, Role::kNormal)) << k;
      }
    }
  }
}

TEST_F(DividendRecordTest, EscInTheLineChoiceGoesBackToTheListWithTheBarOnAction1) {
  PickFund2();
  terminal.Press({keys::kDown, keys::kDown, keys::kEnter, keys::kDown, keys::kEsc});
  EXPECT_FALSE(RunRecord());
  EXPECT_EQ(Text(21, 17, 26), "Edit a dividend fraction  ");
  EXPECT_TRUE(IsRole(21, 17, 26, Role::kHiLite));
  EXPECT_TRUE(IsRole(23, 17, 26, Role::kNormal));
  EXPECT_TRUE(IsRole(4, 4, 22, Role::kNormal));
  ExpectUnchanged();
}

TEST_F(DividendRecordTest, FractionEditScreen) {
  PickFund2();
  Choose(1, 2);
  terminal.Then([&] {
    EXPECT_EQ(Row(20), std::string(80, '-'));
    EXPECT_EQ(Text(22, 34, 12), "For 03/15/95");
    EXPECT_EQ(Text(23, 18, 33), "Enter the new dividend fraction: ");
    EXPECT_TRUE(IsRole(23, 51, 11, Role::kHiLite));
    EXPECT_EQ(Text(25, 3, 29), "Press <Esc> to stop this edit");
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_EQ(screen.CursorRow(), 23);
    EXPECT_EQ(screen.CursorCol(), 51);
    EXPECT_EQ(Text(3, 4, 22), "06/15/95    0.012500  ") << "the list stays above";
  });
  // F1 shows nothing in this field: the grid is the same before and after it.
  std::array<Cell, kRows * kCols> grid{};
  terminal.Type("1").Then([&] { grid = screen.GetFrame().cells; });
  terminal.Press(keys::kF1).Then([&] { EXPECT_TRUE(screen.GetFrame().cells == grid); });
  terminal.Press(keys::kEsc);  // leaves the field without a change
  EXPECT_TRUE(RunToMenu());
  ExpectUnchanged();
}

TEST_F(DividendRecordTest, TheSizeLimitsOfAFraction) {
  auto decimal = [](float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
    return std::string(text);
  };
  const std::string above_half = decimal(std::nextafter(0.5f, 1.0f));
  const std::string above_limit = decimal(std::nextafter(9.999f, 10.0f));
  ASSERT_EQ(above_limit, "9.99900055");
  struct Case {
    std::string typed;
    bool warned;
    bool refused;
  };
  const Case cases[] = {
      {"0", false, false},    {".5", false, false},       {above_half, true, false},
      {"9.999", true, false}, {above_limit, false, true}, {"10", false, true},
  };
  for (const Case& c : cases) {
    const float value = std::strtof(c.typed.c_str(), nullptr);
    PickFund2();
    Choose(1, 3);
    terminal.Type(c.typed).Press(keys::kEnter);
    terminal.Then([&] {
      EXPECT_EQ(Row(25), std::string(80, ' ')) << c.typed;
      if (c.refused) {
        EXPECT_EQ(Text(13, 6, 67), "\xDA" + std::string(65, '\xC4') + "\xBF");
        EXPECT_EQ(Text(14, 7, 65),
                  "    This dividend has been rejected because it is too large.     ");
        EXPECT_EQ(Text(21, 6, 67), "\xC0" + std::string(65, '\xC4') + "\xD9");
      } else if (c.warned) {
        EXPECT_EQ(Text(14, 9, 61), "              This dividend is unusually large.              ");
        EXPECT_EQ(Text(20, 8, 63), "\xC0" + std::string(61, '\xC4') + "\xD9");
      } else {
        EXPECT_TRUE(IsRole(19, 23, 34, Role::kHiLite)) << c.typed << ": straight to the choice";
      }
    });
    if (c.warned || c.refused) terminal.Press(keys::Char(' '));
    if (c.warned) {
      terminal.Then([&] {
        // the confirmation box over the warning box, which stays around it
        EXPECT_EQ(Text(14, 9, 61), "              This dividend is unusually large.              ");
        EXPECT_EQ(Text(18, 8, 13), "\xB3            ");
        EXPECT_EQ(Text(18, 21, 38), "\xC9" + std::string(36, '\xCD') + "\xBB");
        EXPECT_EQ(Text(20, 8, 1), "\xC0");
        EXPECT_EQ(Text(20, 59, 12), std::string(11, '\xC4') + "\xD9");
      });
    }
    if (!c.refused) terminal.Press(keys::kEnter);
    ASSERT_TRUE(RunToMenu()) << c.typed;
    if (c.refused) {
      ExpectUnchanged();
    } else {
      Record want = RecordOf(before_);
      want[2].second = value;  // the date text and value stay
      ExpectOnDisk(want);
      Give(RecordOf(before_));
    }
  }
}

TEST_F(DividendRecordTest, OnlyEnterDecidesTheConfirmation) {
  PickFund2();
  Choose(1, 1);
  terminal.Type(".03").Press(keys::kEnter);
  terminal.Then([&] {
    EXPECT_EQ(Text(19, 21, 38), "\xBA  Accept and save the change below  \xBA");
    EXPECT_EQ(Text(20, 21, 38), "\xBA  Reject the change, go to list     \xBA");
    EXPECT_EQ(Text(21, 21, 38), "\xC8" + std::string(36, '\xCD') + "\xBC");
    EXPECT_TRUE(IsRole(19, 23, 34, Role::kHiLite));
  });
  terminal.Press({keys::kEsc, keys::Char('y'), keys::kLeft, keys::kDown});
  terminal.Then([&] {
    EXPECT_TRUE(IsRole(20, 23, 34, Role::kHiLite));
    EXPECT_TRUE(IsRole(19, 23, 34, Role::kNormal));
  });
  terminal.Press(keys::kEnter);  // the second label
  ASSERT_TRUE(RunToMenu());
  ExpectUnchanged();

  PickFund2();
  Choose(1, 1);
  terminal.Type(".03").Press({keys::kEnter, keys::kUp, keys::kUp, keys::kEnter});
  ASSERT_TRUE(RunToMenu());
  Record want = RecordOf(before_);
  want[0].second = 0.03f;
  ExpectOnDisk(want);
  EXPECT_EQ(store.Dividend(1, kSlot).fraction, 0.03f);
}

TEST_F(DividendRecordTest, AnEmptyRecordRefusesEveryAction) {
  Give({});
  const std::string box_blank = "\xB3" + std::string(47, ' ') + "\xB3";
  struct Case {
    int action;
    int row, col;
    std::string text;
  };
  const Case cases[] = {
      {1, 22, 25, "There is no date on this line."},
      {2, 7, 12, "This dividend record is empty.  Use the `Update dividend"},
      {3, 10, 17, "  No date or prices are on the line selected.  "},
      {4, 10, 17, "  No date or prices are on the line selected.  "},
  };
  for (const Case& c : cases) {
    PickFund2();
    terminal.Then([&] { EXPECT_EQ(ListText(1), "x           0.000000  "); });
    Choose(c.action, 1);
    terminal.Then([&] {
      EXPECT_EQ(Text(c.row, c.col, static_cast<int>(c.text.size())), c.text) << c.action;
      if (c.action == 1) {
        EXPECT_EQ(Text(24, 26, 27), "Press any key to proceed...");
      }
      if (c.action == 2) {
        EXPECT_EQ(Text(8, 14, 53), "records' option to enter the first date and dividend.");
        EXPECT_EQ(Text(10, 26, 28), "Press any key to continue...");
      }
      if (c.action >= 3) {
        EXPECT_EQ(Text(8, 16, 49), "\xDA" + std::string(47, '\xC4') + "\xBF");
        EXPECT_EQ(Text(9, 16, 49), box_blank);
        EXPECT_EQ(Text(12, 16, 49), "\xB3" + std::string(10, ' ') + "press any key to proceed..." +
                                        std::string(10, ' ') + "\xB3");
        EXPECT_EQ(Text(14, 16, 49), "\xC0" + std::string(47, '\xC4') + "\xD9");
        EXPECT_EQ(Text(3, 4, 12), "x           ") << "the box is drawn over the list";
      }
    });
    terminal.Press(keys::Char('y'));  // the key after the refusal; not a confirmation
    terminal.Then([&] { EXPECT_TRUE(IsRole(21, 17, 26, Role::kHiLite)) << "back at the list"; });
    ASSERT_TRUE(RunToMenu()) << c.action;
    ExpectUnchanged();
  }
}

}  // namespace
}  // namespace torvex

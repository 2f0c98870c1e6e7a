#include "help/menuhelp.h"

#include <gtest/gtest.h>

#include "ui/menubar.h"
#include "support/test_app.h"
#include "wiring/menuwiring.h"

namespace torvex {
namespace {

using testing::ScreenTest;

class MenuHelpTest : public ScreenTest {
 protected:
  MenuHelpTest() { menu.SetHelp(ShowMenuHelp); }
  bool RunMenu() {
    return Run([&](App& a) { menu.Run(a); });
  }
};

TEST_F(MenuHelpTest, MarketIndexHistoryHelpUnderItsBox) {
  terminal.Press({keys::kRight, keys::kUp, keys::kF1});
  terminal.Then([&] {
    EXPECT_EQ(Text(11, 11, 32), "\xC8" + std::string(30, '\xCD') + "\xBC");  // the box ends
    EXPECT_EQ(Text(12, 5, 73),
              " The market index can be any common index which you can obtain regularly.");
    EXPECT_EQ(Text(22, 5, 73),
              " by using the `Configure' menu option for the market index annual return.");
    for (int r = 12; r <= 22; ++r) {
      EXPECT_TRUE(IsRole(r, 5, 73, Role::kHelp)) << r;
      EXPECT_EQ(RoleAt(r, 4), Role::kNormal) << r;
      EXPECT_EQ(RoleAt(r, 78), Role::kNormal) << r;
    }
    EXPECT_EQ(Row(23), std::string(80, ' '));
  });
  EXPECT_FALSE(RunMenu());
}

TEST_F(MenuHelpTest, ConfigureHelpStartsAtItsColumn) {
  terminal.Press({keys::kLeft, keys::kLeft, keys::kDown, keys::kDown, keys::kF1});
  terminal.Then([&] {
    EXPECT_EQ(Text(12, 20, 58), " In presenting lists or tables containing the fund names, ");
    EXPECT_TRUE(IsRole(18, 20, 58, Role::kHelp));
    EXPECT_EQ(Text(19, 20, 58), std::string(58, ' '));
    EXPECT_EQ(RoleAt(19, 20), Role::kNormal);
  });
  EXPECT_FALSE(RunMenu());
}

// The wired items of the fund list and the settings: F1 shows each one's own block, in the
// help colours, from the first row under the box; the next key removes it.
TEST_F(MenuHelpTest, FundListAndSettingsItemsShowTheirBlocks) {
  struct Case {
    const char* what;
    std::vector<Key> keys;  // from the first menu to the item
    int col, width, lines;
    std::string first, last;
  };
  const Case cases[] = {
      {"fund names list",
       {keys::kRight},
       5,
       49,
       9,
       " The list of fund names is presented and you can ",
       " names can be done through the `Configure' menu. "},
      {"colours",
       {keys::kLeft, keys::kLeft, keys::kDown},
       19,
       59,
       11,
       " If you are using a color monitor, you can select a set of ",
       " will be saved and used in subsequent computing sessions.  "},
      {"annual return",
       {keys::kLeft, keys::kLeft, keys::kUp, keys::kUp},
       21,
       57,
       11,
       " A single value can be entered as the long term, average ",
       " returns of 0.04 or 0.05 are about right.                "},
      {"index name",
       {keys::kLeft, keys::kLeft, keys::kUp},
       17,
       61,
       11,
       " The name of the market index chosen to measure the perform- ",
       " Standard & Poor 500 is recommended as broad and available.  "},
  };
  WireMenu(menu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Key k : c.keys) terminal.Press(k);
    terminal.Press(keys::kF1).Then([&] {
      EXPECT_EQ(Text(12, c.col, c.width), c.first);
      EXPECT_EQ(Text(11 + c.lines, c.col, c.width), c.last);
      for (int r = 12; r < 12 + c.lines; ++r) {
        EXPECT_TRUE(IsRole(r, c.col, c.width, Role::kHelp)) << r;
        EXPECT_EQ(RoleAt(r, c.col - 1), Role::kNormal) << r;
        EXPECT_EQ(RoleAt(r, c.col + c.width), Role::kNormal) << r;
      }
      EXPECT_TRUE(IsRole(12 + c.lines, 1, 80, Role::kNormal));
    });
    terminal.Press(keys::kEsc).Then([&] {
      for (int r = 12; r <= 23; ++r) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
    });
    EXPECT_FALSE(RunMenu());
  }
}

TEST_F(MenuHelpTest, PerformanceTablesHelpPagesToTheEnd) {
  terminal.Press({keys::kRight, keys::kRight, keys::kDown, keys::kDown, keys::kF1});
  terminal.Then([&] {
    EXPECT_EQ(Text(12, 1, 80),
              " This option will create a table which shows changes in the value of a share of ");
    EXPECT_EQ(Text(22, 1, 40), "      Press <Esc> to return to menu ....");
  });
  terminal.Press(keys::Char(' '));
  terminal.Then([&] { EXPECT_EQ(Text(12, 1, 20), " select.  The length"); });
  terminal.Press(keys::kEnter);
  terminal.Then([&] { EXPECT_EQ(Text(20, 1, 80), " to be seen easily." + std::string(61, ' ')); });
  terminal.Press(keys::kDown);
  terminal.Then([&] {
    EXPECT_EQ(Text(12, 1, 20), " Five different tabl");
    EXPECT_EQ(Text(17, 40, 3), "END");
    EXPECT_EQ(Row(18), std::string(80, ' '));
    EXPECT_TRUE(IsRole(18, 1, 80, Role::kHelp));  // the window was cleared in help colours
  });
  terminal.Press(keys::kDown);  // leaves the help and moves the bar
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Row(12), std::string(80, ' '));
  EXPECT_TRUE(IsRole(12, 1, 80, Role::kNormal));
  EXPECT_TRUE(IsRole(9, 29, 35, Role::kHiLite));  // item 4
}

TEST_F(MenuHelpTest, EscOnTheFirstPageKeepsItUntilTheNextKey) {
  terminal.Press({keys::kRight, keys::kRight, keys::kF1, keys::kEsc});
  terminal.Then([&] { EXPECT_EQ(Text(12, 1, 20), " This option will cr"); });
  terminal.Press(keys::kDown);
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Row(12), std::string(80, ' '));
  EXPECT_TRUE(IsRole(7, 29, 35, Role::kHiLite));
}

TEST_F(MenuHelpTest, QuitHasNoHelp) {
  terminal.Press({keys::kLeft});
  Frame before;
  terminal.Then([&] { before = screen.GetFrame(); });
  terminal.Press(keys::kF1);
  terminal.Then([&] {
    for (int r = 9; r <= 23; ++r) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
  });
  EXPECT_FALSE(RunMenu());
}

}  // namespace
}  // namespace torvex

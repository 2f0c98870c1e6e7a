#include "help/menuhelp.h"

#include <gtest/gtest.h>

#include "core/mainmenu.h"
#include "support/test_app.h"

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

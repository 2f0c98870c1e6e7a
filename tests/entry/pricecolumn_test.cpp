#include "entry/pricecolumn.h"

#include <gtest/gtest.h>

#include "core/numfmt.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::ScreenTest;

class PriceColumnTest : public ScreenTest {
 protected:
  PriceColumn prices{};
  static constexpr int kX = 8;
  void DrawLines() {
    for (int r = 1; r <= store.FundCount() + 1; ++r) {
      int s = r <= store.FundCount() ? store.DisplayOrder(r) : 17;
      screen.Write(
          r + 4, kX,
          store.FundName(s).name.Str() + "  " + FormatUsing("#########.##", prices[s - 1]));
    }
    screen.Write(25, 3, " <F1> = Help ", Role::kHelp);
    screen.Use(Role::kNormal);
  }
  bool Edit() {
    DrawLines();
    return Run([&](App& a) { PriceColumnEditor(a, 4, prices, kX); });
  }
};

TEST_F(PriceColumnTest, EditStartsFromTheShortText) {
  AddFunds(store, 2);
  prices[0] = 12.5f;
  terminal.Press(keys::kEnter);
  terminal.Then([&] {
    EXPECT_EQ(Text(5, 27, 12), " 12.5       ");
    EXPECT_TRUE(IsRole(5, 27, 12, Role::kHiLite));
    EXPECT_EQ(screen.CursorCol(), 28);
  });
  terminal.Press(keys::Char('3')).Press(keys::kEnter);
  terminal.Then([&] {
    EXPECT_EQ(prices[0], 32.5f);
    EXPECT_EQ(Text(5, 27, 12), "       32.50");
    EXPECT_TRUE(IsRole(5, 8, 17, Role::kHiLite));  // the edited line stays current
  });
  // Over the blanks to the seventh cell: 12.5 then 7 reads 12.57.
  terminal.Press(keys::kEnter).Press(keys::Char('1'));
  for (int i = 0; i < 5; ++i) terminal.Press(keys::kRight);
  terminal.Press(keys::Char('7')).Press(keys::kEnter).Press(keys::kEsc);
  ASSERT_TRUE(Edit());
  EXPECT_EQ(prices[0], 12.57f);
  EXPECT_TRUE(IsRole(5, 8, 31, Role::kNormal));
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(PriceColumnTest, BarWrapsOverFundsAndTheIndex) {
  AddFunds(store, 2);
  terminal.Press(keys::kUp);
  terminal.Then([&] { EXPECT_TRUE(IsRole(7, 8, 17, Role::kHiLite)); });
  terminal.Press(keys::kDown);
  terminal.Then([&] {
    EXPECT_TRUE(IsRole(5, 8, 17, Role::kHiLite));
    EXPECT_TRUE(IsRole(7, 8, 17, Role::kNormal));
  });
  terminal.Press({keys::kUp, keys::kEnter, keys::Char('9'), keys::kEnter, keys::kEsc});
  ASSERT_TRUE(Edit());
  EXPECT_EQ(prices[16], 9.0f);
  EXPECT_EQ(prices[0], 0.0f);
}

TEST_F(PriceColumnTest, WithoutFundsOnlyTheIndexLine) {
  terminal.Press({keys::kDown, keys::kEnter, keys::Char('5'), keys::kEnter, keys::kEsc});
  ASSERT_TRUE(Edit());
  EXPECT_EQ(prices[16], 5.0f);
  EXPECT_EQ(Text(5, 8, 12), "Market Index");
}

TEST_F(PriceColumnTest, EscIsIgnoredWhileEditingAndDelPullsLeft) {
  AddFunds(store, 1);
  prices[0] = 123.0f;
  terminal.Press({keys::kEnter, keys::kEsc, keys::kRight, keys::kDel, keys::kEnter});
  terminal.Then([&] { EXPECT_EQ(prices[0], 13.0f); });
  terminal.Press({keys::kEnter, keys::Char('S'), keys::kEnter, keys::kEsc});  // "S" is Del
  ASSERT_TRUE(Edit());
  EXPECT_EQ(prices[0], 3.0f);
}

TEST_F(PriceColumnTest, ACommaThatGroupsNoDigitsIsRefused) {
  AddFunds(store, 1);
  terminal.Press(keys::kEnter).Type("49,56").Press(keys::kEnter);
  terminal.Then([&] {
    EXPECT_EQ(terminal.bells, std::vector<int>{7});
    EXPECT_EQ(prices[0], 0.0f);  // still editing: nothing taken
  });
  terminal.Press({keys::kLeft, keys::kLeft, keys::kLeft}).Type(".").Press(keys::kEnter);
  terminal.Then([&] { EXPECT_EQ(prices[0], 49.56f); });
  terminal.Press(keys::kEnter).Type("2,500.25").Press({keys::kEnter, keys::kEsc});
  ASSERT_TRUE(Edit());
  EXPECT_EQ(prices[0], 2500.25f);
  EXPECT_EQ(terminal.bells, std::vector<int>{7});
}

TEST_F(PriceColumnTest, F1ShowsItsBoxAndRemovesTheHint) {
  AddFunds(store, 1);
  terminal.Press(keys::kF1);
  ASSERT_FALSE(Edit());
  EXPECT_EQ(Text(5, 52, 29), "\xDA" + std::string(27, '\xC4') + "\xBF");
  EXPECT_EQ(Text(6, 52, 29), "\xB3 Use the Up/Down cursors   \xB3");
  EXPECT_EQ(Text(19, 53, 27), " press <Esc> to end edit.  ");
  EXPECT_EQ(Text(20, 52, 29), "\xC0" + std::string(27, '\xC4') + "\xD9");
  EXPECT_TRUE(IsRole(12, 52, 29, Role::kHelp));
  EXPECT_EQ(Text(25, 3, 14), std::string(14, ' '));
}

TEST_F(PriceColumnTest, APriceTooWideShowsInFull) {
  AddFunds(store, 1);
  prices[0] = 1234567890.0f;
  terminal.Press(keys::kDown);
  ASSERT_FALSE(Edit());
  EXPECT_EQ(Text(5, 27, 14), "%1234567936.00");
}

}  // namespace
}  // namespace torvex

#include "ui/fundpicker.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::ScreenTest;

class FundPickerTest : public ScreenTest {
 protected:
  std::optional<int> picked;
  bool Pick() {
    return Run([&](App& a) { picked = FundPicker(a); });
  }
};

TEST_F(FundPickerTest, NoFundsShowsTheMessageAndAbandons) {
  terminal.Press(keys::Char('x'));
  ASSERT_TRUE(Pick());
  EXPECT_FALSE(picked);
  EXPECT_EQ(Text(4, 29, 17), "No names on list.");
  EXPECT_EQ(Text(6, 26, 27), "Press any key to proceed...");
  EXPECT_EQ(terminal.keys_read, 1);
}

TEST_F(FundPickerTest, OneFundKeepsTheBar) {
  AddFunds(store, 1);
  terminal.Press({keys::kDown, keys::kUp, keys::kEnter});
  ASSERT_TRUE(Pick());
  EXPECT_EQ(picked, 1);
  EXPECT_TRUE(IsRole(3, 29, 17, Role::kHiLite));
}

TEST_F(FundPickerTest, SixteenFundsFillRowsThreeToEighteen) {
  AddFunds(store, 16);
  terminal.Press(keys::kUp);
  EXPECT_FALSE(Pick());
  EXPECT_EQ(Text(3, 29, 17), testing::NameField("Fund 1"));
  EXPECT_EQ(Text(18, 29, 17), testing::NameField("Fund 16"));
  EXPECT_TRUE(IsRole(18, 29, 17, Role::kHiLite));  // Up from the first wraps to the last
  EXPECT_EQ(Row(19), std::string(80, '-'));
  EXPECT_EQ(Text(21, 6, 68),
            "Use the Up/Down cursors to move the Hi-Lite bar to the desired fund.");
  EXPECT_EQ(Text(22, 17, 45), "Then press <Enter/Return> to select the fund.");
  EXPECT_EQ(Text(24, 24, 32), "Press <Esc> to stop this option.");
}

TEST_F(FundPickerTest, GivesTheSlotNotThePosition) {
  AddFunds(store, 3);
  store.FundName(1).position = 2;
  store.FundName(2).position = 3;
  store.FundName(3).position = 1;
  store.BuildDisplayOrder();
  terminal.Press({keys::kEnter});
  ASSERT_TRUE(Pick());
  EXPECT_EQ(picked, 3);
  EXPECT_EQ(Text(3, 29, 6), "Fund 3");
  terminal.Press({keys::kDown, keys::kEnter});
  ASSERT_TRUE(Pick());
  EXPECT_EQ(picked, 1);
  terminal.Press({keys::kEsc});
  ASSERT_TRUE(Pick());
  EXPECT_FALSE(picked);
}

}  // namespace
}  // namespace torvex

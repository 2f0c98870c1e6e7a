#include "entry/dateentry.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace torvex {
namespace {

using testing::ScreenTest;

class DateEntryTest : public ScreenTest {
 protected:
  std::optional<DateEntry> result;
  bool Enter() {
    screen.Write(kDateFieldRow, kDateFieldCol, kDateTemplate, Role::kHiLite);
    return Run([&](App& a) { result = DateEntryField(a); });
  }
  void ExpectCursorAt(int col) {
    terminal.Then([this, col] { EXPECT_EQ(screen.CursorCol(), col); });
  }
};

TEST_F(DateEntryTest, CursorSkipsTheSlashesAndEnterGivesThreeForms) {
  const int path[] = {51, 53, 54, 56, 57, 57};
  const char* digits = "061595";
  for (int i = 0; i < 6; ++i) {
    terminal.Press(keys::Char(digits[i]));
    ExpectCursorAt(path[i]);
  }
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Enter());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text, "06/15/95");
  EXPECT_EQ(result->long_text, "06/15/1995");
  EXPECT_EQ(result->value, 185.5f);
  EXPECT_EQ(Text(7, 50, 8), "06/15/95");
  EXPECT_TRUE(IsRole(7, 50, 8, Role::kHiLite));
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(DateEntryTest, EnterBeforeTheLastCellIsIgnored) {
  terminal.Type("0615").Press(keys::kEnter);
  EXPECT_FALSE(Enter());
  EXPECT_EQ(screen.CursorCol(), 56);
  EXPECT_EQ(Text(7, 50, 8), "06/15/  ");
}

TEST_F(DateEntryTest, DatesAndTheirValuesOrMessages) {
  struct Case {
    const char* typed;
    std::optional<float> value;
    const char* message;  // row 10 on rejection
  };
  const char* kMonth = "         The number of the month is out of range.         ";
  const char* kDay = "           The number of the day is out of range.         ";
  const Case cases[] = {
      {"022900", 242.0f, nullptr},      {"022901", std::nullopt, kDay},
      {"022893", 158.0f, nullptr},      {"030192", static_cast<float>(146.0 + 1.0 / 31), nullptr},
      {"123179", 1200.0f, nullptr},     {"010180", static_cast<float>(1.0 / 31), nullptr},
      {"130190", std::nullopt, kMonth}, {"000590", std::nullopt, kMonth},
      {"043190", std::nullopt, kDay},   {"120090", std::nullopt, kDay},
  };
  for (const Case& c : cases) {
    screen.Clear();
    terminal.Type(c.typed).Press(keys::kEnter);
    if (!c.value) terminal.Press(keys::Char('x'));  // the key after the message
    ASSERT_TRUE(Enter()) << c.typed;
    EXPECT_TRUE(terminal.Finished()) << c.typed;
    if (c.value) {
      ASSERT_TRUE(result) << c.typed;
      EXPECT_EQ(result->value, *c.value) << c.typed;
      EXPECT_EQ(Row(10), std::string(80, ' '));
    } else {
      EXPECT_FALSE(result) << c.typed;
      EXPECT_EQ(Text(10, 10, 58), c.message) << c.typed;
      EXPECT_EQ(Text(11, 10, 58), " Re-start this option if you want to enter a proper date. ");
      EXPECT_EQ(Text(13, 10, 58), "              Press any key to continue...                ");
      EXPECT_TRUE(IsRole(10, 10, 58, Role::kNormal));
    }
  }
}

TEST_F(DateEntryTest, FiveRightsGiveZerosAndTheMonthMessage) {
  for (int i = 0; i < 5; ++i) terminal.Press(keys::kRight);
  ExpectCursorAt(57);
  terminal.Press(keys::kEnter).Press(keys::Char('x'));
  ASSERT_TRUE(Enter());
  EXPECT_FALSE(result);
  EXPECT_EQ(Text(7, 50, 8), "00/00/00");
  EXPECT_EQ(Text(10, 19, 15), "The number of t");
  EXPECT_EQ(Text(10, 37, 5), "month");
}

TEST_F(DateEntryTest, EditingKeys) {
  terminal.Press(keys::kLeft);
  ExpectCursorAt(50);               // Left stops at the first cell
  terminal.Press(keys::Char(' '));  // Space writes 0 and moves on
  ExpectCursorAt(51);
  terminal.Press(keys::kDel);
  ExpectCursorAt(53);
  terminal.Press(keys::kLeft);
  ExpectCursorAt(51);               // Left from 53 skips the slash
  terminal.Press(keys::Char('M'));  // M is Right in the folded code space
  ExpectCursorAt(53);
  terminal.Press(keys::Char('1')).Press(keys::kRight);
  ExpectCursorAt(56);               // Right from 54 goes to 56
  terminal.Press(keys::Char('K'));  // K is Left
  ExpectCursorAt(54);
  terminal.Press(keys::Char('S'));  // S is Del: writes 0
  terminal.Press(keys::Char('9')).Press(keys::kRight);
  ExpectCursorAt(57);
  terminal.Press(keys::kRight);
  ExpectCursorAt(57);  // Right stops at the last cell, filling it
  EXPECT_FALSE(Enter());
  EXPECT_EQ(Text(7, 50, 8), "00/10/90");
}

TEST_F(DateEntryTest, F1ShowsTheHelpAndEditingGoesOn) {
  terminal.Type("12").Press(keys::Char(';'));  // ";" is F1 in the folded code space
  terminal.Then([&] {
    EXPECT_EQ(Text(15, 4, 72),
              " The date is to be entered as MM/DD/YY.  Type the appropriate number for");
    EXPECT_EQ(Text(25, 4, 72),
              "      Press <Esc> to abort this date entry & go back to the Menu.       ");
    EXPECT_TRUE(IsRole(21, 1, 80, Role::kHelp));
    EXPECT_EQ(screen.CursorCol(), 53);
  });
  terminal.Type("3195").Press(keys::kEnter);
  ASSERT_TRUE(Enter());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text, "12/31/95");
  // Validation clears the help in normal colours.
  EXPECT_EQ(Row(15), std::string(80, ' '));
  EXPECT_TRUE(IsRole(25, 1, 80, Role::kNormal));
}

TEST_F(DateEntryTest, EscAfterF1ReturnsAtOnceLeavingTheHelp) {
  terminal.Press({keys::kF1, keys::kEsc});
  ASSERT_TRUE(Enter());
  EXPECT_FALSE(result);
  EXPECT_EQ(Text(15, 5, 8), "The date");
  EXPECT_FALSE(screen.CursorVisible());
}

}  // namespace
}  // namespace torvex

#include "entry/numberentry.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace torvex {
namespace {

using testing::ScreenTest;

class NumberEntryTest : public ScreenTest {
 protected:
  std::optional<NumberEntry> result;
  std::vector<int> help_calls;
  NumberEntryTest() {
    app.number_help = [this](App& a, int context) {
      help_calls.push_back(context);
      a.screen.Write(15, 8, "help text");
    };
  }
  bool Enter(int context = 0) {
    return Run([&](App& a) { result = NumberEntryField(a, 11, 55, context); });
  }
};

TEST_F(NumberEntryTest, TypedNumbers) {
  struct Case {
    const char* typed;
    float value;
  };
  const Case cases[] = {{"12.5", 12.5f},
                        {"", 0.0f},
                        {"1.2.3", 1.2f},
                        {"0.015", 0.015f},
                        {"99999999999", 99999999999.0f}};
  for (const Case& c : cases) {
    terminal.Type(c.typed).Press(keys::kEnter);
    ASSERT_TRUE(Enter()) << c.typed;
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value, c.value) << c.typed;
    EXPECT_EQ(result->text.size(), 11u);
  }
  EXPECT_EQ(result->text, "99999999999");
}

TEST_F(NumberEntryTest, ACommaMustMarkADigitGroup) {
  // "49,56" rings the bell at Enter and stays in the field; the comma is overtyped with a point
  // and the next Enter takes 49.56. A comma that cannot begin a group is refused as it is typed.
  terminal.Type("49,56").Press(keys::kEnter);
  terminal.Then([&] {
    EXPECT_EQ(terminal.bells, std::vector<int>{6});
    EXPECT_EQ(Text(11, 55, 5), "49,56");
    EXPECT_TRUE(screen.CursorVisible());
  });
  terminal.Press({keys::kLeft, keys::kLeft, keys::kLeft}).Type(".").Press(keys::kEnter);
  ASSERT_TRUE(Enter());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->value, 49.56f);
  terminal.bells.clear();
  const int before = terminal.keys_read;
  terminal.Type(",1,234.50").Press(keys::kEnter);
  ASSERT_TRUE(Enter());
  EXPECT_EQ(terminal.bells, std::vector<int>{before + 1});
  EXPECT_EQ(result->value, 1234.5f);
  EXPECT_EQ(result->text.substr(0, 8), "1,234.50");
}

TEST_F(NumberEntryTest, CursorNeverPassesWhatWasTyped) {
  terminal.Press({keys::kRight, keys::Char(' ')});
  terminal.Then([&] { EXPECT_EQ(screen.CursorCol(), 55); });
  terminal.Type("12").Press({keys::kLeft, keys::kLeft});
  terminal.Then([&] { EXPECT_EQ(screen.CursorCol(), 55); });
  terminal.Press({keys::kRight, keys::kRight, keys::kRight});
  terminal.Then([&] { EXPECT_EQ(screen.CursorCol(), 57); });
  EXPECT_FALSE(Enter());
  EXPECT_TRUE(IsRole(11, 55, 11, Role::kHiLite));
}

TEST_F(NumberEntryTest, DelPullsTheCellsLeft) {
  terminal.Type("123").Press({keys::kLeft, keys::kLeft, keys::kDel, keys::kEnter});
  ASSERT_TRUE(Enter());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->value, 13.0f);
  EXPECT_EQ(result->text, std::string("13") + std::string(8, '\0') + " ");
  EXPECT_EQ(Text(11, 55, 11), "13         ");
}

TEST_F(NumberEntryTest, FoldedLettersActAsKeys) {
  // "K" Left, "M" Right, "S" Del.
  terminal.Type("123").Press(
      {keys::Char('K'), keys::Char('K'), keys::Char('S'), keys::Char('M'), keys::kEnter});
  ASSERT_TRUE(Enter());
  EXPECT_EQ(result->value, 13.0f);
}

TEST_F(NumberEntryTest, EscAbandons) {
  terminal.Type("5").Press(keys::kEsc);
  ASSERT_TRUE(Enter());
  EXPECT_FALSE(result);
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(NumberEntryTest, F1ShowsTheHelpOfItsContext) {
  screen.Write(25, 4, " <F1> = Help ", Role::kHelp);
  screen.Write(9, 3, " <F1> = Help ", Role::kHelp);
  terminal.Press(keys::kF1).Type("7").Press(keys::kEnter);
  ASSERT_TRUE(Enter(0));
  EXPECT_EQ(help_calls, std::vector<int>{0});
  EXPECT_EQ(Text(15, 8, 9), "help text");
  EXPECT_EQ(Text(25, 1, 79), std::string(79, ' '));
  EXPECT_TRUE(IsRole(25, 1, 79, Role::kNormal));
  EXPECT_EQ(result->value, 7.0f);
  EXPECT_TRUE(IsRole(11, 55, 1, Role::kHiLite));  // the digit after the help is hi-lite

  terminal.Press({keys::Char(';'), keys::kEnter});
  ASSERT_TRUE(Enter(3));
  EXPECT_EQ(help_calls, (std::vector<int>{0, 3}));
  EXPECT_EQ(Text(9, 3, 14), std::string(14, ' '));

  terminal.Press({keys::kF1, keys::kEnter});
  ASSERT_TRUE(Enter(4));
  EXPECT_EQ(help_calls.size(), 2u);
}

}  // namespace
}  // namespace torvex

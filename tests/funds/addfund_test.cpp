/*
 * Scripted keyboard tests for adding a fund and for the name field it uses. A test queues key
 * presses, and checks to be made between them, on the terminal, then runs the real code, which
 * consumes that script. Results are read from the store in memory, from a copy reloaded from disk,
 * or from the screen. The script has to be queued before the run starts, since nothing can be
 * typed once it is under way.
 */
#include "funds/addfund.h"

#include <gtest/gtest.h>

#include "funds/nameentry.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::NameField;
using testing::ScreenTest;

// Googletest builds a new fixture for each test, so funds, key presses and bell counts do not
// carry over from one test to the next.
class AddFundTest : public ScreenTest {
 protected:
  // Runs before each test body, so the starting store is already on disk when a test adds a fund
  // and reloads.
  AddFundTest() { SaveAll(); }
  bool Add() { return Run(AddNewFund); }
};

TEST_F(AddFundTest, FirstFundOnAnEmptyList) {
  // These checks run before the first letter is typed. The prompt starts in column 10 and is 24
  // long, so the field and the cursor start in column 34.
  terminal.Then([&] {
    EXPECT_EQ(Text(1, 31, 19), "Add a New Fund Name");
    EXPECT_EQ(Text(3, 11, 16), "Current list is:");
    EXPECT_EQ(Text(3, 32, 5), "EMPTY");
    EXPECT_EQ(Row(19), std::string(80, '-'));
    EXPECT_EQ(Text(20, 15, 49), "Type new fund name below - Max. of 17 characters.");
    EXPECT_EQ(Text(21, 17, 46), "Press <Enter/Return> to save the name entered.");
    EXPECT_EQ(Text(22, 12, 55), "Press <Esc> to reject the entry and return to the menu.");
    EXPECT_EQ(Text(24, 10, 24), "Type the new fund name: ");
    EXPECT_TRUE(IsRole(24, 34, 17, Role::kHiLite));
    EXPECT_EQ(screen.CursorRow(), 24);
    EXPECT_EQ(screen.CursorCol(), 34);
  });
  terminal.Type("Growth").Press(keys::kEnter);
  ASSERT_TRUE(Add());
  const Store disk = Reload();
  // The same checks cover memory and disk. The cast gives both pointers one type, without which
  // the braced list would not compile.
  for (const Store* s : {static_cast<const Store*>(&store), &disk}) {
    EXPECT_EQ(s->FundCount(), 1);
    EXPECT_EQ(s->FundName(1).name, NameField("Growth"));
    EXPECT_EQ(s->FundName(1).position, 1);
    EXPECT_EQ(s->DisplayOrder(1), 1);
  }
}

TEST_F(AddFundTest, TypingKeepsSeventeenCharacters) {
  AddFunds(store, 2);
  terminal.Then([&] {
    EXPECT_EQ(Text(3, 32, 6), "Fund 1");
    EXPECT_EQ(Text(4, 32, 6), "Fund 2");
  });
  // Twenty letters for 17 cells: A to Q fill the field, then R, S and T each overwrite the last
  // cell, leaving A to P and T.
  terminal.Type("ABCDEFGHIJKLMNOPQRST").Press(keys::kEnter);
  ASSERT_TRUE(Add());
  EXPECT_EQ(store.FundCount(), 3);
  EXPECT_EQ(Reload().FundName(3).name, "ABCDEFGHIJKLMNOPT");
  EXPECT_EQ(Reload().DisplayOrder(3), 3);
  // The 18th, 19th and 20th letters each replace the last one: each rings the bell.
  EXPECT_EQ(terminal.bells, (std::vector<int>{18, 19, 20}));
}

TEST_F(AddFundTest, TheBellRingsOnlyForLettersPastTheEnd) {
  NameEntryResult result;
  // Seventeen letters fill the field without a sound; moving back onto the last cell and
  // overtyping it is an edit, not a letter too many.
  // The letter typed after that one is past the end again.
  terminal.Type("Total Stock Index").Press(keys::kLeft).Press(keys::kRight).Type("YZ");
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Run([&](App& a) { result = NameEntryField(a, "", NameMode::kPlain, 10, 44); }));
  EXPECT_EQ(result.text, "Total Stock IndeZ");
  // Bells are recorded by the number of the key press: 17 letters, Left and Right make 19, Y is
  // the 20th and silent, Z is the 21st and rings.
  EXPECT_EQ(terminal.bells, std::vector<int>{21});
  // The record lasts across runs, so the 21 from the first one would fail the empty check below.
  terminal.bells.clear();
  terminal.Type("Wellesley Income").Press(keys::kEnter);
  ASSERT_TRUE(Run([&](App& a) { result = NameEntryField(a, "Old", NameMode::kEdit, 10, 44); }));
  EXPECT_EQ(result.text, NameField("Wellesley Income"));
  EXPECT_TRUE(terminal.bells.empty());
}

TEST_F(AddFundTest, EditingKeysOfTheNameField) {
  struct Case {
    std::vector<Key> keys;
    std::string name;
  };
  // In the first case Left puts the cursor on B, and Backspace removes the A before it. In the
  // fourth the second Left stays on the first cell, so two Rights reach the third and leave a
  // blank between A and Z.
  const Case cases[] = {
      {{keys::Char('A'), keys::Char('B'), keys::kLeft, keys::kBackspace}, "B"},
      {{keys::Char(' '), keys::Char(' '), keys::Char('X')}, "  X"},
      {{keys::Char('A'), keys::Char('B'), keys::Char('C'), keys::kLeft, keys::kLeft, keys::kDel},
       "AC"},
      {{keys::Char('A'), keys::kLeft, keys::kLeft, keys::kRight, keys::kRight, keys::Char('Z')},
       "A Z"},
      {{keys::Char('Q'), keys::kBackspace, keys::kBackspace, keys::Char('R')}, "R"},
      // Letters of the PC set beyond ASCII keep their codes (ü, é, ñ, £, a box line, the
      // last code); control codes and DEL are no letters and are ignored.
      {{keys::Char('Z'), Key{129, 0}, keys::Char('r'), Key{130, 0}, Key{164, 0}, Key{156, 0}},
       "Z\x81r\x82\xA4\x9C"},
      {{Key{205, 0}, Key{255, 0}, Key{1, 0}, Key{31, 0}, Key{127, 0}, keys::Char('x')},
       "\xCD\xFFx"},
  };
  for (const Case& c : cases) {
    // An empty store for each case makes the new fund land in slot 1 every time; the directory is
    // set again because the assignment replaces it too.
    Store fresh;
    fresh.dir = dir.path();
    store = fresh;
    for (Key k : c.keys) terminal.Press(k);
    terminal.Press(keys::kEnter);
    ASSERT_TRUE(Add());
    EXPECT_EQ(store.FundName(1).name, NameField(c.name)) << c.name;
  }
}

TEST_F(AddFundTest, BlankNameOrEscAddsNothing) {
  AddFunds(store, 1);
  SaveAll();
  terminal.Type("   ").Press(keys::kEnter);
  ASSERT_TRUE(Add());
  EXPECT_EQ(store.FundCount(), 1);
  terminal.Type("Name").Press(keys::kEsc);
  ASSERT_TRUE(Add());
  EXPECT_EQ(store.FundCount(), 1);
  EXPECT_EQ(Reload().FundCount(), 1);
  // Position 0 shows that the rejected name left no fund in slot 2.
  EXPECT_EQ(Reload().FundName(2).position, 0);
}

TEST_F(AddFundTest, TheNewSlotIsClearedOfAnEarlierFundsData) {
  AddFunds(store, 2);
  // Slot 3 still holds a copy of a fund that was erased.
  store.FundName(3) = {NameText::From(kVacantFundName), 0};
  for (int d = 1; d <= 121; ++d) store.Price(d, 3) = 5.0f;
  for (int k = 1; k <= 51; ++k) store.Dividend(k, 3) = {0.01f, 3.0f, DateText::From("03/31/80")};
  // A price of the neighbouring fund, to show that clearing slot 3 leaves slot 2 alone.
  store.Price(1, 2) = 8.0f;
  // Puts the old figures on disk first, so the checks after the reload show that they were cleared
  // there too.
  SaveAll();
  terminal.Type("New").Press(keys::kEnter);
  ASSERT_TRUE(Add());
  Store disk = Reload();
  EXPECT_EQ(disk.FundCount(), 3);
  for (int d = 1; d <= 121; ++d) EXPECT_EQ(disk.Price(d, 3), 0.0f);
  for (int k = 1; k <= 51; ++k) EXPECT_EQ(disk.Dividend(k, 3).date_text, kEmptyDateMarker);
  EXPECT_EQ(disk.Price(1, 2), 8.0f);
}

TEST_F(AddFundTest, SixteenNamesInUse) {
  AddFunds(store, 16);
  // With every slot taken no name is asked for; this one key answers the message.
  terminal.Press(keys::Char('x'));
  ASSERT_TRUE(Add());
  EXPECT_EQ(Text(21, 23, 33), "All 16 possible names are in use.");
  EXPECT_EQ(Text(23, 26, 27), "Press any key to proceed...");
  EXPECT_EQ(Text(18, 32, 7), "Fund 16");
  EXPECT_EQ(store.FundCount(), 16);
}

TEST_F(AddFundTest, OtherModesOfTheNameField) {
  NameEntryResult result;
  std::string with_control = "Old\x01name";
  // Editing starts on the first cell, so three Rights pass "Old" and the hyphen overtypes the
  // control code in the fourth.
  terminal.Press({keys::kRight, keys::kRight, keys::kRight, keys::Char('-'), keys::kEnter});
  ASSERT_TRUE(
      Run([&](App& a) { result = NameEntryField(a, with_control, NameMode::kEdit, 10, 44); }));
  EXPECT_EQ(result.mode, NameMode::kEdit);
  EXPECT_EQ(result.text, NameField("Old-name"));
  terminal.Type("S&P 500").Press(keys::kEnter);
  ASSERT_TRUE(Run([&](App& a) { result = NameEntryField(a, "", NameMode::kPlain, 10, 44); }));
  EXPECT_EQ(result.mode, NameMode::kPlain);
  EXPECT_EQ(result.text, NameField("S&P 500"));
  EXPECT_EQ(store.FundCount(), 0);  // only mode 0 adds a fund
  // Esc drops the typed letters and gives back the text the field was opened with.
  terminal.Type("xyz").Press(keys::kEsc);
  ASSERT_TRUE(Run([&](App& a) { result = NameEntryField(a, "Keep", NameMode::kEdit, 10, 44); }));
  EXPECT_EQ(result.mode, NameMode::kEscaped);
  EXPECT_EQ(result.text, NameField("Keep"));
}

}  // namespace
}  // namespace torvex

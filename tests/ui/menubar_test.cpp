#include "ui/menubar.h"

#include <gtest/gtest.h>

#include "ui/tablelabel.h"
#include "help/menuhelp.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::ScreenTest;

class MainMenuTest : public ScreenTest {
 protected:
  MainMenuTest() {
    menu.SetHelp(ShowMenuHelp);
    menu.SetTableLabels(store);
  }
  bool RunMenu() {
    return Run([&](App& a) { menu.Run(a); });
  }
  // Whether the item of the open menu at that row is the hi-lited one.
  bool HiLited(int row, int col, const std::string& text) {
    return Text(row, col, static_cast<int>(text.size())) == text &&
           IsRole(row, col, static_cast<int>(text.size()), Role::kHiLite);
  }
};

TEST_F(MainMenuTest, DrawsHeadingTitleMenuBarAndHints) {
  menu.SetTitle("Smith family funds, 1990");  // 24 characters
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Text(1, 26, 31), "Fund Performance - TORVEX, V1.1");
  EXPECT_EQ(Text(2, 29, 24), "Smith family funds, 1990");
  EXPECT_EQ(Text(3, 2, 78), std::string(78, '\xC4'));
  EXPECT_EQ(Text(4, 4, 12), " Add/Update ");
  EXPECT_TRUE(IsRole(4, 4, 12, Role::kHiLite));
  EXPECT_EQ(Text(4, 18, 17), " View/Edit Files ");
  EXPECT_TRUE(IsRole(4, 18, 17, Role::kNormal));
  EXPECT_EQ(Text(4, 37, 20), " Performance Tables ");
  EXPECT_EQ(Text(4, 59, 11), " Configure ");
  EXPECT_EQ(Text(4, 72, 6), " Quit ");
  // The open box of menu 1 overwrites the line of row 5.
  EXPECT_EQ(Text(5, 1, 3), " \xC9\xCD");
  EXPECT_EQ(Text(5, 30, 3), "\xBB\xC4\xC4");
  EXPECT_EQ(Text(6, 2, 29), "\xBA  Update share prices      \xBA");
  EXPECT_TRUE(HiLited(6, 4, " Update share prices     "));
  EXPECT_EQ(Text(8, 4, 25), " Add a new fund to list  ");
  EXPECT_EQ(Text(9, 2, 29), "\xC8" + std::string(27, '\xCD') + "\xBC");
  EXPECT_EQ(Text(24, 1, 11), " <F1>=Help ");
  EXPECT_TRUE(IsRole(24, 1, 11, Role::kHelp));
  EXPECT_EQ(Text(24, 14, 24), "\x18\x19 moves hi-lite bar || ");
  EXPECT_EQ(Text(24, 38, 19), "\x1B\x1A changes menu || ");
  EXPECT_EQ(Text(24, 57, 23), "<Enter/Return> = select");
  EXPECT_TRUE(IsRole(24, 14, 66, Role::kNormal));
}

TEST(TitleColumnTest, CentredWithTheHalfToTheEvenColumn) {
  EXPECT_EQ(TitleColumn(31), 26);
  EXPECT_EQ(TitleColumn(33), 24);
  EXPECT_EQ(TitleColumn(0), 41);
  EXPECT_EQ(TitleColumn(72), 5);
  EXPECT_EQ(TitleColumn(24), 29);
}

TEST(TableMenuLabelTest, PeriodsRightJustifiedAndJoined) {
  EXPECT_EQ(TableMenuLabel(2, {3, 6, 12, 0}), " Table #2 - Mos. =   3,  6, 12,  0 ");
  EXPECT_EQ(TableMenuLabel(1, {1, 3, 12, 120}), " Table #1 - Mos. =   1,  3, 12,120 ");
  EXPECT_EQ(TableMenuLabel(5, {0, 0, 0, 0}).size(), 35u);
}

TEST_F(MainMenuTest, WrapsAroundItemsAndMenus) {
  terminal.Press(keys::kUp);
  terminal.Then([&] { EXPECT_TRUE(HiLited(8, 4, " Add a new fund to list  ")); });
  terminal.Press(keys::kDown);
  terminal.Then([&] { EXPECT_TRUE(HiLited(6, 4, " Update share prices     ")); });
  terminal.Press(keys::kLeft);  // from menu 1 to Quit
  terminal.Then([&] {
    EXPECT_TRUE(IsRole(4, 72, 6, Role::kHiLite));
    EXPECT_TRUE(IsRole(4, 4, 12, Role::kNormal));
    EXPECT_EQ(Text(5, 2, 29), std::string(29, '\xC4'));  // the line under the old box is back
    EXPECT_TRUE(HiLited(6, 59, " Do not quit       "));
  });
  terminal.Press(keys::kDown);
  terminal.Press(keys::kRight);  // from Quit to menu 1, first item
  EXPECT_FALSE(RunMenu());
  EXPECT_TRUE(HiLited(6, 4, " Update share prices     "));
  EXPECT_EQ(Text(6, 57, 23), std::string(23, ' '));
}

TEST_F(MainMenuTest, UpOnTheFirstQuitItemThenEnterEndsTheProgram) {
  terminal.Press({keys::kLeft, keys::kUp});
  terminal.Then([&] { EXPECT_TRUE(HiLited(7, 59, " Quit this program ")); });
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(RunMenu());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
}

TEST_F(MainMenuTest, DoNotQuitGoesBackToTheFirstItem) {
  terminal.Press({keys::kRight, keys::kDown, keys::kLeft, keys::kLeft, keys::kEnter});
  EXPECT_FALSE(RunMenu());
  EXPECT_TRUE(IsRole(4, 4, 12, Role::kHiLite));
  EXPECT_TRUE(HiLited(6, 4, " Update share prices     "));
}

TEST_F(MainMenuTest, AfterAnItemItsMenuIsDrawnAgainOnThatItem) {
  int ran = 0;
  menu.SetAction(1, 2, [&](App& a) {
    ++ran;
    a.screen.Write(1, 1, "inside");
    a.screen.ReadKey();  // the screen is left with Esc
  });
  terminal.Press({keys::kDown, keys::kEnter, keys::kEsc});
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(Text(1, 1, 6), "      ");
  EXPECT_EQ(Text(1, 26, 31), "Fund Performance - TORVEX, V1.1");
  EXPECT_TRUE(HiLited(7, 4, " Update dividend records "));
  EXPECT_TRUE(IsRole(6, 4, 25, Role::kNormal));
}

TEST_F(MainMenuTest, AnItemWithoutAScreenOnlyRedrawsTheMenu) {
  terminal.Press({keys::kRight, keys::kDown, keys::kEnter});
  EXPECT_FALSE(RunMenu());
  EXPECT_TRUE(HiLited(7, 13, " Dates of share prices      "));
}

TEST_F(MainMenuTest, ColourItemStartsNothingOnAMonochromeDisplay) {
  int ran = 0;
  menu.SetAction(4, 2, [&](App&) { ++ran; });
  screen.SetColourAllowed(false);
  terminal.Press({keys::kLeft, keys::kLeft, keys::kDown, keys::kEnter});
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(ran, 0);
  screen.SetColourAllowed(true);
  terminal.Press({keys::kLeft, keys::kLeft, keys::kDown, keys::kEnter});
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(ran, 1);
}

TEST_F(MainMenuTest, F1ThenDownLeavesTheHelpAndMovesTheBarInOnePress) {
  terminal.Press(keys::kF1);
  terminal.Then([&] {
    EXPECT_EQ(Text(10, 1, 20), "  Enter the end-of-m");
    EXPECT_TRUE(IsRole(10, 1, 78, Role::kHelp));
    EXPECT_EQ(screen.WindowTop(), 1);  // the whole screen is the text window again
  });
  terminal.Press(keys::kDown);
  int keys_before = 0;
  terminal.Then([&] { keys_before = terminal.keys_read; });
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(keys_before, 2);
  EXPECT_EQ(Row(10), std::string(80, ' '));
  EXPECT_TRUE(IsRole(10, 1, 80, Role::kNormal));
  EXPECT_TRUE(HiLited(7, 4, " Update dividend records "));
}

TEST_F(MainMenuTest, EscClearsTheHelpAreaAndKeepsTheMenuOpen) {
  terminal.Press({keys::kF1, keys::kEsc, keys::kEsc});
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Row(10), std::string(80, ' '));
  EXPECT_TRUE(HiLited(6, 4, " Update share prices     "));
}

TEST_F(MainMenuTest, TableItemsShowTheirPeriodsAndCanBeReplaced) {
  store.Tables(2).periods = {3, 6, 12, 0};
  menu.SetTableLabels(store);
  terminal.Press({keys::kRight, keys::kRight});
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Text(7, 29, 35), " Table #2 - Mos. =   3,  6, 12,  0 ");
  menu.SetTableLabel(2, {1, 2, 3, 6});
  EXPECT_EQ(menu.ItemText(3, 2), " Table #2 - Mos. =   1,  2,  3,  6 ");
}

TEST(DisplayModeTest, MonochromeTakesTheMonochromeSet) {
  testing::ScriptedTerminal terminal;
  Screen screen(terminal);
  Store store;
  store.Tables(1).foreground = 7;
  store.Tables(1).background = 1;
  store.Tables(2).foreground = 0;
  store.Tables(2).background = 3;
  store.Tables(3).foreground = 14;
  store.Tables(3).background = 4;
  ApplyDisplayMode(screen, DisplayKind::kMonochrome, store);
  EXPECT_EQ(screen.Scheme(), kMonochromeScheme);
  EXPECT_FALSE(screen.ColourAllowed());
  ApplyDisplayMode(screen, DisplayKind::kColour, store);
  EXPECT_EQ(screen.Scheme(), (ColourScheme{{7, 1}, {0, 3}, {14, 4}}));
  EXPECT_TRUE(screen.ColourAllowed());
}

TEST_F(MainMenuTest, TooSmallDisplayShowsTheRefusalAndTakesOneKey) {
  terminal.Press(keys::Char('q'));
  ShowTooSmallRefusal(screen);
  EXPECT_EQ(Text(1, 1, 37), "This program will operate in color if");
  EXPECT_EQ(Text(2, 1, 32), "set for 80 or more columns or in");
  EXPECT_EQ(Text(3, 1, 33), "mono modes if set for 80 columns.");
  EXPECT_EQ(Text(4, 1, 28), "Press any key to continue...");
  EXPECT_TRUE(terminal.Finished());
}

}  // namespace
}  // namespace torvex

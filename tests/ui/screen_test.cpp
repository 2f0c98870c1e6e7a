#include "ui/screen.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace torvex {
namespace {

using testing::ScreenTest;

class ScreenWidgetsTest : public ScreenTest {};

TEST_F(ScreenWidgetsTest, WritesAtRowAndColumnInTheCurrentColours) {
  screen.Write(7, 50, "  /  /  ", Role::kHiLite);
  EXPECT_EQ(Text(7, 50, 8), "  /  /  ");
  EXPECT_TRUE(IsRole(7, 50, 8, Role::kHiLite));
  EXPECT_EQ(RoleAt(7, 49), Role::kNormal);
  screen.Write(25, 80, "x");
  EXPECT_EQ(screen.CharAt(25, 80), 'x');
  // What runs past column 80 is cut at the edge; a start off the screen is a bug.
  screen.Write(24, 78, "abcdef", Role::kHiLite);
  EXPECT_EQ(Text(24, 78, 3), "abc");
  EXPECT_TRUE(IsRole(24, 78, 3, Role::kHiLite));
  EXPECT_EQ(Text(25, 1, 3), "   ");  // nothing wraps onto the next row
  screen.WriteRepeat(23, 75, '-', 100);
  EXPECT_EQ(Text(23, 75, 6), "------");
  screen.WriteRepeat(23, 1, '-', -5);
  EXPECT_EQ(screen.CharAt(23, 1), ' ');
  EXPECT_THROW(screen.Write(26, 1, "a"), std::out_of_range);
  EXPECT_THROW(screen.Write(1, 81, "a"), std::out_of_range);
  EXPECT_THROW(screen.Write(1, 0, "a"), std::out_of_range);
}

TEST_F(ScreenWidgetsTest, BandClearingLeavesOtherRows) {
  for (int r = 1; r <= 25; ++r) screen.Write(r, 1, "row", Role::kNormal);
  screen.ClearBand(10, 12, Role::kHelp);
  EXPECT_EQ(Text(9, 1, 3), "row");
  EXPECT_EQ(Text(10, 1, 80), std::string(80, ' '));
  EXPECT_TRUE(IsRole(12, 1, 80, Role::kHelp));
  EXPECT_EQ(Text(13, 1, 3), "row");
}

TEST_F(ScreenWidgetsTest, TextWindowScrollsOnlyItsBand) {
  screen.Write(1, 1, "above");
  screen.Write(5, 1, "below");
  screen.SetTextWindow(2, 4);
  for (const char* line : {"one", "two", "three", "four"}) screen.WindowWrite(1, line, true);
  EXPECT_EQ(Text(1, 1, 5), "above");
  EXPECT_EQ(Text(2, 1, 5), "three");
  EXPECT_EQ(Text(3, 1, 4), "four");
  EXPECT_EQ(Text(4, 1, 4), "    ");
  EXPECT_EQ(Text(5, 1, 5), "below");
  // Without a line feed the last row stays put.
  screen.WindowWrite(1, "last", false);
  EXPECT_EQ(Text(4, 1, 4), "last");
  EXPECT_EQ(Text(2, 1, 5), "three");
}

TEST_F(ScreenWidgetsTest, MessageAndChoiceBoxes) {
  DrawMessageBox(screen, 2, 3, 4, {"ab", ""});
  EXPECT_EQ(Text(2, 3, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Text(3, 3, 6),
            "\xB3"
            "ab  \xB3");
  EXPECT_EQ(Text(4, 3, 6), "\xB3    \xB3");
  EXPECT_EQ(Text(5, 3, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  DrawChoiceBox(screen, 10, 1, 2, {"ok"});
  EXPECT_EQ(Text(10, 1, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(Text(11, 1, 4), "\xBAok\xBA");
  EXPECT_EQ(Text(12, 1, 4), "\xC8\xCD\xCD\xBC");
}

TEST_F(ScreenWidgetsTest, HiLiteBarWrapsAndFoldsKeys) {
  std::vector<BarLine> lines = {{3, 5, "one"}, {4, 5, "two"}, {5, 5, "three"}};
  terminal.Press(keys::kUp);  // from the first line to the last
  terminal.Then([&] {
    EXPECT_TRUE(IsRole(5, 5, 5, Role::kHiLite));
    EXPECT_TRUE(IsRole(3, 5, 3, Role::kNormal));
  });
  terminal.Press(keys::kDown);      // and back round to the first
  terminal.Press(keys::Char('P'));  // "P" is code 80, Down in the folded code space
  terminal.Press(keys::kEnter);
  EXPECT_EQ(HiLiteBarList(screen, lines, {}), 1);
  terminal.Press(keys::kEsc);
  EXPECT_EQ(HiLiteBarList(screen, lines, {}), -1);
  terminal.Press({keys::kEsc, keys::kRight, keys::kEnter});
  EXPECT_EQ(
      HiLiteBarList(screen, lines, {.start = 0, .esc_abandons = false, .left_right_move = true}),
      1);
}

TEST_F(ScreenWidgetsTest, DiscardsOnlyKeysAlreadyWaiting) {
  terminal.Press(keys::Char('a'), true).Press(keys::Char('b'), true).Press(keys::Char('c'));
  screen.DiscardWaitingKeys();
  EXPECT_EQ(screen.ReadKey(), keys::Char('c'));
}

TEST_F(ScreenWidgetsTest, ReadKeyPresentsTheGridAndCursor) {
  screen.Write(1, 1, "hello");
  screen.ShowCursor(7, 50);
  terminal.Press(keys::kEnter);
  screen.ReadKey();
  EXPECT_EQ(terminal.last_frame.At(1, 1).ch, 'h');
  EXPECT_TRUE(terminal.last_frame.cursor_visible);
  EXPECT_EQ(terminal.last_frame.cursor_row, 7);
  EXPECT_EQ(terminal.last_frame.cursor_col, 50);
}

// What waits for the first frame runs once, after that frame and before the first key; what
// it throws leaves the key unread.
TEST_F(ScreenWidgetsTest, WorkAfterTheNextFrameRunsOnceBetweenTheFrameAndTheKey) {
  int ran = 0, presents_then = -1, keys_then = -1;
  screen.Write(1, 1, "menu");
  screen.AfterNextFrame([&] {
    ++ran;
    presents_then = terminal.presents;
    keys_then = terminal.keys_read;
    EXPECT_EQ(terminal.last_frame.At(1, 1).ch, 'm');
  });
  terminal.Press(keys::Char('a')).Press(keys::Char('b'));
  EXPECT_EQ(screen.ReadKey(), keys::Char('a'));
  EXPECT_EQ(screen.ReadKey(), keys::Char('b'));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(presents_then, 1);
  EXPECT_EQ(keys_then, 0);

  screen.AfterNextFrame([] { throw std::runtime_error("a file is damaged"); });
  terminal.Press(keys::Char('c'));
  EXPECT_THROW(screen.ReadKey(), std::runtime_error);
  EXPECT_EQ(terminal.keys_read, 2);
  EXPECT_EQ(screen.ReadKey(), keys::Char('c'));  // and it is gone once it has run
}

}  // namespace
}  // namespace torvex

#include "settings/colours.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_app.h"
#include "wiring/menuwiring.h"

namespace torvex {
namespace {

using testing::kTestScheme;
using testing::ScreenTest;

// The demo set: White on Blue, Black on Cyan, Blue on White (rows 12, 9 and 6 of the list).
constexpr ColourPair kWhiteOnBlue{7, 1}, kBlackOnCyan{0, 3}, kBlueOnWhite{1, 7};
constexpr ColourPair kWhiteOnBlack{7, 0}, kBlackOnGreen{0, 2}, kCyanOnBlack{3, 0};

class ColoursTest : public ScreenTest {
 protected:
  ColoursTest() { UseScheme(kTestScheme); }

  // The scheme in effect and stored, as the program starts with it.
  void UseScheme(const ColourScheme& scheme) {
    screen.SetScheme(scheme);
    const ColourPair pairs[] = {scheme.normal, scheme.hilite, scheme.help};
    for (int r = 1; r <= 3; ++r) {
      store.Tables(r).foreground = static_cast<int16_t>(pairs[r - 1].fg);
      store.Tables(r).background = static_cast<int16_t>(pairs[r - 1].bg);
    }
    store.Tables(1).index_annual_return = 0.04f;
    store.Tables(4).periods = {1, 3, 12, 120};
    SaveAll();
    before = store;
  }
  bool Colours() { return Run(SelectNewColours); }

  uint8_t Attr(int row, int col) const { return screen.At(row, col).attr; }
  // Every cell of the span has the pair's colours.
  bool InPair(int row, int col, int length, ColourPair pair) const {
    for (int i = 0; i < length; ++i) {
      if (Attr(row, col + i) != pair.Attr()) return false;
    }
    return true;
  }
  // The item at a list row is the bar (in the hi-lite colours in effect).
  bool BarAt(int row) const { return InPair(row, 29, 18, screen.Scheme().hilite); }
  std::string ItemText(int row) const { return Text(row, 29, 18); }

  // The files on disk hold exactly `expected`, byte for byte.
  void ExpectOnDisk(const Store& expected) {
    const Store disk = Reload();
    for (const DataFileSpec& f : kDataFiles) {
      EXPECT_EQ(EncodeTable(disk, f.file), EncodeTable(expected, f.file)) << f.name;
    }
  }
  // `before` with new colour pairs in records 1 to 3.
  Store WithPairs(const ColourScheme& s) const {
    Store expected = before;
    const ColourPair pairs[] = {s.normal, s.hilite, s.help};
    for (int r = 1; r <= 3; ++r) {
      expected.Tables(r).foreground = static_cast<int16_t>(pairs[r - 1].fg);
      expected.Tables(r).background = static_cast<int16_t>(pairs[r - 1].bg);
    }
    return expected;
  }

  Store before;
};

TEST_F(ColoursTest, FirstStepShowsTheListHeadingsAndPreview) {
  terminal.Then([&] {
    EXPECT_EQ(Text(1, 27, 26), "SELECT A NEW SET OF COLORS");
    EXPECT_EQ(Text(2, 3, 73),
              "Three selections must be made: normal text, Hi-Lite bars, and help boxes.");
    EXPECT_EQ(Text(3, 9, 61), "The appearance can be seen in the lower section of the screen");
    const char* help[] = {"Move the hi-lite", " bar using the  ", "  cursor keys.  ",
                          "                ", "     Press      ", " <Return/Enter> ",
                          "   to select    ", "  a color set.  "};
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(Text(6 + i, 4, 16), help[i]);
      EXPECT_TRUE(IsRole(6 + i, 4, 16, Role::kHelp));
    }
    EXPECT_EQ(Text(5, 27, 22), "\xDA" + std::string(20, '\xC4') + "\xBF");
    EXPECT_EQ(Text(6, 27, 22), "\xB3  Blue on White     \xB3");
    EXPECT_EQ(Text(17, 27, 22), "\xB3  Cyan on Black     \xB3");
    EXPECT_EQ(Text(18, 27, 22), "\xC0" + std::string(20, '\xC4') + "\xD9");
    EXPECT_EQ(Row(19), std::string(80, '\xCD'));
    for (int row = 6; row <= 17; ++row) {
      EXPECT_EQ(ItemText(row), kColourItems[row - 6].text);
      EXPECT_EQ(BarAt(row), row == 12) << row;  // White on Blue, the normal pair in use
    }
    EXPECT_EQ(Text(7, 52, 15), "FIRST SELECTION");
    EXPECT_EQ(Text(8, 56, 6), "IS FOR");
    EXPECT_EQ(Text(9, 54, 11), "NORMAL TEXT");
    EXPECT_TRUE(IsRole(7, 52, 15, Role::kNormal));
    // The lower section in the new normal pair, which is still the one in effect.
    EXPECT_EQ(Text(21, 15, 50), "This is how normal text will appear in new colors.");
    for (int row = 20; row <= 24; ++row) EXPECT_TRUE(InPair(row, 1, 80, kWhiteOnBlue)) << row;
  });
  EXPECT_FALSE(Colours());
}

TEST_F(ColoursTest, EachRoleStartsOnTheItemOfItsCurrentPair) {
  struct Case {
    ColourPair normal;
    int row;
  };
  const Case cases[] = {
      {{1, 3}, 7},   // Blue on Cyan
      {{3, 0}, 17},  // Cyan on Black
      {{1, 7}, 6},   // Blue on White
      {{14, 5}, 6},  // yellow on magenta is not on the list: the first item
  };
  for (const Case& c : cases) {
    UseScheme({c.normal, {7, 4}, {4, 7}});
    EXPECT_FALSE(Colours());
    for (int row = 6; row <= 17; ++row) EXPECT_EQ(BarAt(row), row == c.row) << row;
    // The preview shows the pair of the item under the bar.
    EXPECT_TRUE(InPair(21, 15, 50, kColourItems[c.row - 6].pair)) << c.row;
  }
}

TEST_F(ColoursTest, TheBarWrapsAndThePreviewFollowsIt) {
  struct Case {
    ColourPair normal;
    Key key;
    int row;
  };
  const Case cases[] = {
      {{3, 0}, keys::kDown, 6},  // from Cyan on Black to Blue on White
      {{1, 7}, keys::kUp, 17},
      {{7, 1}, keys::kDown, 13},
      {{7, 1}, keys::kUp, 11},
  };
  for (const Case& c : cases) {
    UseScheme({c.normal, {7, 4}, {4, 7}});
    const int from = ColourItemRow(c.normal);
    terminal.Press(c.key);
    EXPECT_FALSE(Colours());
    EXPECT_TRUE(BarAt(c.row)) << c.row;
    EXPECT_TRUE(InPair(from, 29, 18, c.normal)) << "the item left is normal again";
    const ColourPair shown = kColourItems[c.row - 6].pair;
    EXPECT_TRUE(InPair(21, 15, 50, shown));
    EXPECT_TRUE(InPair(24, 1, 80, shown));
  }
}

TEST_F(ColoursTest, LaterStepsOverwriteTheHeadingAndKeepEarlierPreviews) {
  terminal.Press({keys::kDown, keys::kEnter});  // White on Black for normal text
  terminal.Then([&] {
    EXPECT_EQ(Text(7, 52, 16), "SECOND SELECTION");
    EXPECT_EQ(Text(8, 56, 6), "IS FOR");
    EXPECT_EQ(Text(9, 54, 12), "HI-LITE BARS");
    EXPECT_TRUE(BarAt(9));  // Black on Cyan, the hi-lite pair in use
    EXPECT_TRUE(InPair(13, 29, 18, kWhiteOnBlue));
    EXPECT_EQ(Text(22, 15, 36), "This is a Hi-Lite bar in new colors.");
    EXPECT_TRUE(InPair(22, 15, 36, kBlackOnCyan));
    EXPECT_TRUE(InPair(21, 15, 50, kWhiteOnBlack));
    EXPECT_TRUE(InPair(22, 51, 30, kWhiteOnBlack));
  });
  terminal.Press({keys::kDown, keys::kEnter});  // Black on Green for hi-lite bars
  terminal.Then([&] {
    EXPECT_EQ(Text(7, 52, 16), "THIRD SELECTION ");
    EXPECT_EQ(Text(8, 56, 6), "IS FOR");
    EXPECT_EQ(Text(9, 54, 12), " HELP BOXES ");
    EXPECT_TRUE(BarAt(6));
    EXPECT_EQ(Text(23, 15, 50), "This is how `Help' text will appear in new colors.");
    EXPECT_TRUE(InPair(23, 15, 50, kBlueOnWhite));
    EXPECT_TRUE(InPair(22, 15, 36, kBlackOnGreen));
    EXPECT_TRUE(InPair(21, 15, 50, kWhiteOnBlack));
  });
  EXPECT_FALSE(Colours());
}

TEST_F(ColoursTest, ASetTakenByAnEarlierRoleIsRefused) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int step;  // where the keys leave the screen; 4 is the final question
  };
  const Case cases[] = {
      // Normal text moved to Black on Cyan, the hi-lite set in use: step 2 starts on it.
      {"hi-lite = normal", {keys::kUp, keys::kUp, keys::kUp, keys::kEnter, keys::kEnter}, 2},
      {"moved away, then accepted",
       {keys::kUp, keys::kUp, keys::kUp, keys::kEnter, keys::kEnter, keys::kDown, keys::kEnter},
       3},
      {"help = normal",
       {keys::kEnter, keys::kEnter, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp,
        keys::kUp, keys::kEnter},
       3},
      {"help = hi-lite",
       {keys::kEnter, keys::kEnter, keys::kDown, keys::kDown, keys::kDown, keys::kEnter},
       3},
      {"help moved past the hi-lite set",
       {keys::kEnter, keys::kEnter, keys::kDown, keys::kDown, keys::kDown, keys::kDown,
        keys::kEnter},
       4},
  };
  const std::string headings[] = {"", "", "SECOND SELECTION", "THIRD SELECTION "};
  for (const Case& c : cases) {
    for (Key k : c.keys) terminal.Press(k);
    EXPECT_FALSE(Colours()) << c.what;
    if (c.step < 4) {
      EXPECT_EQ(Text(7, 52, 16), headings[c.step]) << c.what;
    } else {
      EXPECT_EQ(Text(13, 12, 11), "Press <Esc>") << c.what;
    }
  }
  ExpectOnDisk(before);
}

TEST_F(ColoursTest, EnterThreeTimesKeepsThePairsAndRewritesTheFile) {
  terminal.Press({keys::kEnter, keys::kEnter, keys::kEnter});
  terminal.Then([&] {
    // Row 5 and row 11 become double lines; the old colours above, the question below.
    EXPECT_EQ(Row(5), std::string(80, '\xCD'));
    EXPECT_EQ(Row(11), std::string(80, '\xCD'));
    EXPECT_EQ(Row(6), std::string(80, ' '));
    EXPECT_EQ(Text(7, 15, 48), "This is how normal text appears with old colors.");
    EXPECT_TRUE(IsRole(7, 1, 80, Role::kNormal));
    EXPECT_EQ(Text(8, 15, 36), "This is a Hi-Lite bar in old colors.");
    EXPECT_TRUE(IsRole(8, 15, 36, Role::kHiLite));
    EXPECT_EQ(Text(9, 15, 35), "This is a `help' box in old colors.");
    EXPECT_TRUE(IsRole(9, 15, 35, Role::kHelp));
    EXPECT_EQ(Text(13, 12, 56), "Press <Esc> to discard the new and retain the old colors");
    EXPECT_EQ(Text(14, 33, 13), "(shown above)");
    EXPECT_EQ(Text(16, 15, 49), "Press <Return/Enter> to change to the new colors)");
    EXPECT_EQ(Text(17, 33, 13), "(shown below)");
    for (int row = 12; row <= 18; ++row) EXPECT_TRUE(IsRole(row, 1, 80, Role::kHelp)) << row;
    EXPECT_EQ(Row(19), std::string(80, '\xCD'));
    EXPECT_EQ(Text(22, 15, 36), "This is a Hi-Lite bar in new colors.");
    EXPECT_TRUE(InPair(23, 15, 50, kTestScheme.help));
    // The file is written again, not left alone.
    std::filesystem::remove(dir.path() / "tables.dta");
  });
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Colours());
  EXPECT_EQ(screen.Scheme(), kTestScheme);
  ExpectOnDisk(before);
}

TEST_F(ColoursTest, TheNewSetIsInEffectAtOnceAndStored) {
  terminal.Press({keys::kDown, keys::kEnter, keys::kDown, keys::kEnter, keys::kUp, keys::kEnter});
  // The question takes only Esc or Enter.
  terminal.Press({keys::Char('y'), keys::kDown, keys::kF1, keys::Char(' ')});
  terminal.Then([&] { EXPECT_EQ(Text(16, 15, 20), "Press <Return/Enter>"); });
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Colours());
  const ColourScheme chosen{kWhiteOnBlack, kBlackOnGreen, kCyanOnBlack};
  EXPECT_EQ(screen.Scheme(), chosen);
  EXPECT_EQ(screen.Current(), kWhiteOnBlack);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 25);
  ExpectOnDisk(WithPairs(chosen));
}

TEST_F(ColoursTest, EscChangesNothing) {
  struct Case {
    const char* when;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"step 1", {keys::kDown, keys::kEsc}},
      {"step 2", {keys::kDown, keys::kEnter, keys::kDown, keys::kEsc}},
      {"step 3", {keys::kDown, keys::kEnter, keys::kDown, keys::kEnter, keys::kUp, keys::kEsc}},
      {"the question",
       {keys::kDown, keys::kEnter, keys::kDown, keys::kEnter, keys::kUp, keys::kEnter, keys::kEsc}},
  };
  for (const Case& c : cases) {
    for (Key k : c.keys) terminal.Press(k);
    ASSERT_TRUE(Colours()) << c.when;
    EXPECT_EQ(screen.Scheme(), kTestScheme) << c.when;
    EXPECT_EQ(screen.Current(), kTestScheme.normal) << c.when;
    ExpectOnDisk(before);
  }
}

// A pair from a file written elsewhere: the role starts on the first item with that item's pair.
TEST_F(ColoursTest, APairNotOnTheListIsReplacedByTheFirstItem) {
  UseScheme({{14, 5}, kBlackOnCyan, kWhiteOnBlue});
  terminal.Press({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter});
  ASSERT_TRUE(Colours());
  const ColourScheme chosen{kBlueOnWhite, kBlackOnCyan, kWhiteOnBlue};
  EXPECT_EQ(screen.Scheme(), chosen);
  ExpectOnDisk(WithPairs(chosen));
}

class ColourMenuTest : public ColoursTest {
 protected:
  ColourMenuTest() {
    WireMenu(menu);
    menu.SetTableLabels(store);
  }
  bool Session() {
    return Run([&](App& a) { menu.Run(a); });
  }
};

TEST_F(ColourMenuTest, TheMenuIsDrawnInTheNewColours) {
  // Configure, its second item, then a new set.
  terminal.Press({keys::kLeft, keys::kLeft, keys::kDown, keys::kEnter});
  terminal.Press({keys::kDown, keys::kEnter, keys::kDown, keys::kEnter, keys::kUp, keys::kEnter});
  terminal.Press(keys::kEnter);
  EXPECT_FALSE(Session());
  EXPECT_EQ(Text(7, 41, 35), " Select new colors for the display ");
  EXPECT_TRUE(InPair(7, 41, 35, kBlackOnGreen));
  EXPECT_TRUE(InPair(4, 59, 11, kBlackOnGreen));
  EXPECT_TRUE(InPair(1, 1, 80, kWhiteOnBlack));
  EXPECT_TRUE(InPair(24, 1, 11, kCyanOnBlack));
}

TEST_F(ColourMenuTest, OnAMonochromeDisplayTheItemOnlyRedrawsTheMenu) {
  ApplyDisplayMode(screen, DisplayKind::kMonochrome, store);
  terminal.Press({keys::kLeft, keys::kLeft, keys::kDown, keys::kEnter});
  EXPECT_FALSE(Session());
  EXPECT_EQ(Text(7, 41, 35), " Select new colors for the display ");
  EXPECT_TRUE(InPair(7, 41, 35, kMonochromeScheme.hilite));
  EXPECT_EQ(Text(4, 59, 11), " Configure ");
  ExpectOnDisk(before);
}

}  // namespace
}  // namespace torvex

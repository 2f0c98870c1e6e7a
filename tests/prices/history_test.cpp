#include "prices/history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::MonthEndDates;
using testing::NameField;
using testing::ScreenTest;

std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kSingleTop = "\xDA" + std::string(23, '\xC4') + "\xBF";
const std::string kSingleBottom = "\xC0" + std::string(23, '\xC4') + "\xD9";

class HistoryTest : public ScreenTest {
 protected:
  // Three funds and `dates` month ends up to 11/30/26. Fund s is worth 1000 s + d + 0.25 on
  // date d, the index 100 d + 0.5, so every cell tells its series and its date.
  void History(int dates = kPriceDates) {
    Store fresh;
    fresh.dir = dir.path();
    fresh.FundName(kIndexSeries).name = NameText::From("Market Index");
    store = fresh;
    AddFunds(store, 3);
    MonthEndDates(store, dates, 2026, 11);
    for (int d = 1; d <= dates; ++d) {
      for (int s = 1; s <= 3; ++s) store.Price(d, s) = 1000.0f * s + d + 0.25f;
      store.Price(d, kIndexSeries) = 100.0f * d + 0.5f;
    }
    SaveAll();
    original = store;
    files_before.clear();
    for (const DataFileSpec& f : kDataFiles) files_before.push_back(FileBytes(dir.path() / f.name));
  }
  bool Index() {
    return Run([](App& a) { PriceHistory(a, HistoryMode::kMarketIndex); });
  }
  bool Fund() {
    return Run([](App& a) { PriceHistory(a, HistoryMode::kFund); });
  }
  // A page line as it should read: the date text, two blanks and the value in ten columns.
  std::string Line(int d, float value) const {
    char number[32];
    std::snprintf(number, sizeof number, "%10.2f", static_cast<double>(value));
    return store.PriceDate(d).date_text.Str() + "  " + number;
  }
  // From the first page to the line selection of page `page`.
  void ToLineSelection(int page) {
    for (int p = 1; p < page; ++p) terminal.Press(keys::kEnter);
    terminal.Press({keys::kDown, keys::kEnter});
  }
  // The number of hi-lited cells on the page rows.
  int HiLitedCellsOnPage() const {
    int n = 0;
    for (int r = 3; r <= 16; ++r) {
      for (int c = 1; c <= 80; ++c) n += RoleAt(r, c) == Role::kHiLite;
    }
    return n;
  }
  // After an accepted edit: the one value changed on disk, the other four files as they were.
  void ExpectOnlyChanged(int d, int series, float value) {
    Store disk = Reload();
    for (int row = 1; row <= kPriceDates; ++row) {
      for (int s = 1; s <= kSeries; ++s) {
        float want = row == d && s == series ? value : original.Price(row, s);
        EXPECT_EQ(disk.Price(row, s), want) << "date " << row << " series " << s;
      }
    }
    for (size_t f = 0; f < kDataFiles.size(); ++f) {
      if (kDataFiles[f].file == DataFile::kSharePrices) continue;
      EXPECT_EQ(FileBytes(dir.path() / kDataFiles[f].name), files_before[f]) << kDataFiles[f].name;
    }
  }
  Store original;  // the fixture as saved
  std::vector<std::vector<uint8_t>> files_before;
};

TEST_F(HistoryTest, PagesAndTheirDates) {
  struct Case {
    int presses;  // of "Next page"
    int row, col;
    int date;  // 0: nothing is drawn there
  };
  const Case cases[] = {
      // page 1: three columns of 14
      {0, 3, 5, 1},
      {0, 16, 5, 14},
      {0, 3, 30, 15},
      {0, 16, 30, 28},
      {0, 3, 55, 29},
      {0, 16, 55, 42},
      // page 2: three columns of 13
      {1, 3, 5, 43},
      {1, 15, 5, 55},
      {1, 3, 30, 56},
      {1, 15, 30, 68},
      {1, 3, 55, 69},
      {1, 15, 55, 81},
      {1, 16, 5, 0},
      {1, 16, 30, 0},
      {1, 16, 55, 0},
      // page 3: 13, 13 and 14, the oldest date last
      {2, 3, 5, 82},
      {2, 15, 5, 94},
      {2, 3, 30, 95},
      {2, 15, 30, 107},
      {2, 3, 55, 108},
      {2, 15, 55, 120},
      {2, 16, 55, 121},
      {2, 16, 5, 0},
      {2, 16, 30, 0},
      // "Next page" on page 3 goes back to page 1
      {3, 3, 5, 1},
      {3, 16, 55, 42},
  };
  for (const Case& c : cases) {
    History();
    for (int p = 0; p < c.presses; ++p) terminal.Press(keys::kEnter);
    ASSERT_FALSE(Index());
    SCOPED_TRACE(::testing::Message() << "after " << c.presses << " at " << c.row << "," << c.col);
    if (c.date == 0) {
      EXPECT_EQ(Text(c.row, c.col, 20), std::string(20, ' '));
    } else {
      EXPECT_EQ(Text(c.row, c.col, 20), Line(c.date, 100.0f * c.date + 0.5f));
      EXPECT_TRUE(IsRole(c.row, c.col, 20, Role::kNormal));
    }
  }
  // What every page shows around the lines; the bar is back on the first choice.
  EXPECT_EQ(Text(3, 5, 20), "11/30/26      100.50");
  EXPECT_EQ(Row(17), std::string(80, '-'));
  EXPECT_EQ(Text(19, 20, 39), "\xC9" + std::string(37, '\xCD') + "\xBB");
  EXPECT_EQ(Text(20, 20, 39), "\xBA  Next page of dates & values        \xBA");
  EXPECT_EQ(Text(21, 20, 39), "\xBA  Alter (edit) a value on this page  \xBA");
  EXPECT_EQ(Text(22, 20, 39), "\xC8" + std::string(37, '\xCD') + "\xBC");
  EXPECT_TRUE(IsRole(20, 22, 35, Role::kHiLite));
  EXPECT_TRUE(IsRole(21, 22, 35, Role::kNormal));
  EXPECT_EQ(Text(24, 25, 30), "Press <Esc> to go back to menu");
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(HistoryTest, TextsOfEachMode) {
  struct Case {
    HistoryMode mode;
    std::string title;
    std::string next, alter, heading;
    int series;
  };
  const Case cases[] = {
      {HistoryMode::kMarketIndex, "Market values for " + NameField("Market Index"),
       " Next page of dates & values       ", " Alter (edit) a value on this page ",
       "Select the market value to alter", kIndexSeries},
      {HistoryMode::kFund, " Share prices for " + NameField("Fund 2"),
       " Next page of dates & prices       ", " Alter (edit) a price on this page ",
       " Select the share price to alter", 2},
  };
  for (const Case& c : cases) {
    History();
    if (c.mode == HistoryMode::kFund) {
      terminal.Then(
          [&] { EXPECT_EQ(Text(1, 17, 45), "Select the fund for the share price view/edit"); });
      terminal.Press({keys::kDown, keys::kEnter});
    }
    terminal.Then([&] {
      EXPECT_EQ(Text(1, 22, 35), c.title);
      EXPECT_EQ(Text(20, 22, 35), c.next);
      EXPECT_EQ(Text(21, 22, 35), c.alter);
      EXPECT_EQ(Text(3, 5, 20), Line(1, original.Price(1, c.series)));
    });
    ToLineSelection(1);
    ASSERT_FALSE(Run([&](App& a) { PriceHistory(a, c.mode); })) << c.title;
    EXPECT_EQ(Text(18, 23, 32), c.heading);
    EXPECT_EQ(Text(20, 11, 58), "Use <Up/Down> cursors to move Hi-Lite bar within a column.");
    EXPECT_EQ(Text(21, 17, 45), "Change columns by using <Left/Right> cursors.");
    EXPECT_EQ(Text(22, 15, 49), "Press <Enter/Return> to select the Hi-Lited line.");
    EXPECT_EQ(Text(23, 14, 52), "Press <Esc> to quit and return to option selections.");
    EXPECT_EQ(Row(19), std::string(80, ' '));
    EXPECT_TRUE(IsRole(3, 5, 20, Role::kHiLite));
  }
}

TEST_F(HistoryTest, LineSelectionMoves) {
  struct Case {
    int page;
    std::vector<Key> keys;
    int row, col, date;  // where the bar ends
  };
  const Case cases[] = {
      {1, {keys::kUp}, 16, 5, 14},
      {1, {keys::kUp, keys::kDown}, 3, 5, 1},
      {1, {keys::kLeft}, 3, 55, 29},
      {1, {keys::kDown, keys::kRight}, 4, 30, 16},
      {1, {keys::kRight, keys::kRight, keys::kRight}, 3, 5, 1},
      {1, {keys::kUp, keys::kRight, keys::kRight}, 16, 55, 42},
      {2, {keys::kUp}, 15, 5, 55},
      {2, {keys::kUp, keys::kDown}, 3, 5, 43},
      {3, {keys::kUp}, 15, 5, 94},
      {3, {keys::kLeft, keys::kUp}, 16, 55, 121},
      {3, {keys::kLeft, keys::kUp, keys::kDown}, 3, 55, 108},
      {3, {keys::kLeft, keys::kUp, keys::kRight}, 15, 5, 94},
      {3, {keys::kLeft, keys::kUp, keys::kLeft}, 15, 30, 107},
      {3, {keys::kUp, keys::kLeft}, 15, 55, 120},
      {3, {keys::kLeft, keys::kUp, keys::kUp}, 15, 55, 120},
      // other keys leave the bar where it is; K is Left in the folded code space
      {1, {keys::Char('a'), keys::Char('K')}, 3, 55, 29},
  };
  for (const Case& c : cases) {
    History();
    ToLineSelection(c.page);
    for (Key k : c.keys) terminal.Press(k);
    ASSERT_FALSE(Index());
    SCOPED_TRACE(::testing::Message() << "page " << c.page << ", bar on date " << c.date);
    EXPECT_EQ(Text(c.row, c.col, 20), Line(c.date, 100.0f * c.date + 0.5f));
    EXPECT_TRUE(IsRole(c.row, c.col, 20, Role::kHiLite));
    EXPECT_EQ(HiLitedCellsOnPage(), 20);  // the line left is back in normal colours
  }
}

TEST_F(HistoryTest, AcceptedValues) {
  struct Case {
    std::vector<Key> keys;
    std::string cells;  // the ten cells before Enter
    float value;
  };
  auto typed = [](std::string_view text) {
    std::vector<Key> k;
    for (char ch : text) k.push_back(keys::Char(ch));
    return k;
  };
  std::vector<Key> del = typed("123");
  del.insert(del.end(), {keys::kLeft, keys::kLeft, keys::kDel});
  const Case cases[] = {
      {{}, std::string(10, ' '), 0.0f},
      {typed("12.5"), "12.5      ", 12.5f},
      // the eleventh character overwrites the tenth cell
      {typed("12.34567895"), "12.3456785", 12.3456785f},
      {del, "13        ", 13.0f},
      // Space and Right do not pass the first empty cell; other keys are ignored
      {{keys::Char(' '), keys::kRight, keys::Char('7'), keys::Char('a'), keys::kBackspace},
       "7         ",
       7.0f},
  };
  for (const Case& c : cases) {
    History();
    ToLineSelection(2);
    terminal.Press({keys::kRight, keys::kDown, keys::kDown, keys::kEnter});  // date 58
    for (Key k : c.keys) terminal.Press(k);
    terminal.Then([&] { EXPECT_EQ(Text(21, 26, 10), c.cells); });
    terminal.Press(keys::kEnter);
    ASSERT_FALSE(Index());
    SCOPED_TRACE(c.cells);
    EXPECT_EQ(store.Price(58, kIndexSeries), c.value);
    ExpectOnlyChanged(58, kIndexSeries, c.value);
    // back on the same page, the new value shown, the bar on the first choice
    EXPECT_EQ(Text(5, 30, 20), Line(58, c.value));
    EXPECT_TRUE(IsRole(5, 30, 20, Role::kNormal));
    EXPECT_EQ(Text(3, 5, 20), Line(43, 4300.5f));
    EXPECT_TRUE(IsRole(20, 22, 35, Role::kHiLite));
    EXPECT_FALSE(screen.CursorVisible());
  }
}

TEST_F(HistoryTest, EachModeChangesOnlyItsOwnSeries) {
  struct Case {
    HistoryMode mode;
    std::vector<Key> picker;
    int series;
  };
  const Case cases[] = {
      {HistoryMode::kMarketIndex, {}, kIndexSeries},
      {HistoryMode::kFund, {keys::kEnter}, 1},
      {HistoryMode::kFund, {keys::kUp, keys::kEnter}, 3},
  };
  for (const Case& c : cases) {
    History();
    for (Key k : c.picker) terminal.Press(k);
    ToLineSelection(3);
    terminal.Press({keys::kLeft, keys::kUp, keys::kEnter});  // date 121
    terminal.Type("55.5").Press(keys::kEnter);
    ASSERT_FALSE(Run([&](App& a) { PriceHistory(a, c.mode); })) << c.series;
    ExpectOnlyChanged(121, c.series, 55.5f);
    EXPECT_EQ(Text(16, 55, 20), Line(121, 55.5f));
  }
}

TEST_F(HistoryTest, ValueEditScreen) {
  History();
  ToLineSelection(1);
  terminal.Press({keys::kDown, keys::kEnter});  // date 2, 10/31/26
  terminal.Then([&] {
    EXPECT_EQ(Text(18, 4, 39), "Enter a new value for " + NameField("Market Index"));
    EXPECT_EQ(Text(19, 18, 11), "on 10/31/26");
    EXPECT_EQ(Text(19, 50, 25), "Press <Enter/Return> when");
    EXPECT_EQ(Text(20, 54, 17), "entry is correct.");
    EXPECT_EQ(Text(22, 50, 24), "Press <Esc> to abort the");
    EXPECT_EQ(Text(23, 50, 24), "edit & select new option");
    for (int r = 19; r <= 24; ++r) EXPECT_EQ(Text(r, 47, 1), "|") << r;
    EXPECT_EQ(Text(25, 53, 11), "<F1> = Help");
    EXPECT_TRUE(IsRole(25, 53, 11, Role::kHelp));
    EXPECT_EQ(Text(21, 9, 17), "The new value is ");
    EXPECT_TRUE(IsRole(21, 9, 17, Role::kNormal));
    EXPECT_EQ(Text(21, 26, 10), std::string(10, ' '));
    EXPECT_TRUE(IsRole(21, 26, 10, Role::kHiLite));
    EXPECT_TRUE(IsRole(21, 36, 1, Role::kNormal));
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_EQ(screen.CursorRow(), 21);
    EXPECT_EQ(screen.CursorCol(), 26);
    EXPECT_TRUE(IsRole(4, 5, 20, Role::kHiLite));  // the selected line stays hi-lited
  });
  terminal.Type("9");
  terminal.Then([&] { EXPECT_EQ(screen.CursorCol(), 27); });
  terminal.Press(keys::kEsc);  // back to the page without a change
  ASSERT_FALSE(Index());
  EXPECT_EQ(store.Price(2, kIndexSeries), 200.5f);
  EXPECT_EQ(Text(4, 5, 20), Line(2, 200.5f));
  EXPECT_TRUE(IsRole(4, 5, 20, Role::kNormal));
  EXPECT_TRUE(IsRole(20, 22, 35, Role::kHiLite));
  EXPECT_FALSE(screen.CursorVisible());
  for (size_t f = 0; f < kDataFiles.size(); ++f) {
    EXPECT_EQ(FileBytes(dir.path() / kDataFiles[f].name), files_before[f]) << kDataFiles[f].name;
  }
}

TEST_F(HistoryTest, HelpBoxComesAndGoesRestoringTheCells) {
  History();
  ToLineSelection(1);
  terminal.Press(keys::kRight);
  for (int i = 0; i < 8; ++i) terminal.Press(keys::kDown);
  terminal.Press(keys::kEnter);  // date 23 at row 11, column 30, under the box
  terminal.Type("4");
  std::vector<std::string> under;
  terminal.Then([&] {
    for (int r = 11; r <= 17; ++r) under.push_back(Text(r, 27, 25));
  });
  terminal.Press(keys::kF1);
  terminal.Then([&] {
    EXPECT_EQ(Text(11, 27, 25), kSingleTop);
    EXPECT_EQ(Text(12, 27, 25), "\xB3 Type new number, then \xB3");
    EXPECT_EQ(Text(13, 27, 25), "\xB3 edit using Left/Right \xB3");
    EXPECT_EQ(Text(14, 27, 25), "\xB3 cursors and <Del> or  \xB3");
    EXPECT_EQ(Text(15, 27, 25), "\xB3 overtype.             \xB3");
    EXPECT_EQ(Text(16, 27, 25), "\xB3 <F1> removes this box \xB3");
    EXPECT_EQ(Text(17, 27, 25), kSingleBottom);
    for (int r = 11; r <= 17; ++r) EXPECT_TRUE(IsRole(r, 27, 25, Role::kHelp)) << r;
    EXPECT_TRUE(IsRole(11, 26, 1, Role::kNormal));
    EXPECT_TRUE(IsRole(11, 52, 1, Role::kNormal));
    EXPECT_EQ(screen.CursorCol(), 27);
  });
  terminal.Press(keys::kF1);
  terminal.Then([&] {
    for (int r = 11; r <= 17; ++r) EXPECT_EQ(Text(r, 27, 25), under[r - 11]) << r;
    EXPECT_EQ(Text(11, 30, 20), Line(23, 2300.5f));
    EXPECT_TRUE(IsRole(11, 30, 20, Role::kHiLite));
    EXPECT_TRUE(IsRole(11, 27, 3, Role::kNormal));
    EXPECT_TRUE(IsRole(12, 27, 25, Role::kNormal));
    EXPECT_EQ(Text(17, 27, 25), std::string(25, '-'));
    EXPECT_EQ(Text(21, 26, 10), "4         ");
    EXPECT_EQ(screen.CursorCol(), 27);
  });
  terminal.Press(keys::kF1);  // and once more: shown again
  terminal.Then([&] { EXPECT_EQ(Text(11, 27, 25), kSingleTop); });
  terminal.Type("2").Press(keys::kEnter);
  ASSERT_FALSE(Index());
  ExpectOnlyChanged(23, kIndexSeries, 42.0f);
  EXPECT_EQ(Text(11, 30, 20), Line(23, 42.0f));  // the page drawn anew, box gone
  EXPECT_EQ(Text(12, 27, 3), "   ");
}

TEST_F(HistoryTest, UnusedDateIsRefused) {
  History(100);
  ToLineSelection(3);
  terminal.Then([&] {
    EXPECT_EQ(Text(8, 30, 20), Line(100, 10000.5f));
    EXPECT_EQ(Text(9, 30, 20), "x" + std::string(15, ' ') + "0.00");
  });
  terminal.Press(keys::kRight);
  for (int i = 0; i < 6; ++i) terminal.Press(keys::kDown);
  terminal.Press(keys::kEnter);  // date 101, not on file
  terminal.Then([&] {
    EXPECT_EQ(Row(18), std::string(80, ' '));
    EXPECT_EQ(Text(19, 11, 58), "No prior entry for the selected line. It cannot be edited.");
    EXPECT_EQ(Text(21, 26, 27), "Press any key to proceed...");
    EXPECT_EQ(Row(22), std::string(80, ' '));
    EXPECT_FALSE(screen.CursorVisible());
  });
  terminal.Press(keys::Char('x'));
  terminal.Then([&] {
    // the same page again, the choice bar on "Next page"
    EXPECT_EQ(Text(3, 5, 20), Line(82, 8200.5f));
    EXPECT_TRUE(IsRole(9, 30, 20, Role::kNormal));
    EXPECT_TRUE(IsRole(20, 22, 35, Role::kHiLite));
    EXPECT_EQ(Text(24, 25, 30), "Press <Esc> to go back to menu");
  });
  // the date before it can be edited
  terminal.Press({keys::kDown, keys::kEnter, keys::kRight});
  for (int i = 0; i < 5; ++i) terminal.Press(keys::kDown);
  terminal.Press(keys::kEnter).Type("1").Press(keys::kEnter);
  ASSERT_FALSE(Index());
  ExpectOnlyChanged(100, kIndexSeries, 1.0f);
  for (int d = 101; d <= kPriceDates; ++d) EXPECT_EQ(Reload().Price(d, kIndexSeries), 0.0f);
}

TEST_F(HistoryTest, EscLeavesEachStep) {
  History();
  // Esc in the line selection goes back to the page, Esc at the choice ends the screen.
  ToLineSelection(2);
  terminal.Press(keys::kDown);
  terminal.Press(keys::kEsc);
  terminal.Then([&] {
    EXPECT_EQ(Text(3, 5, 20), Line(43, 4300.5f));  // still page 2
    EXPECT_EQ(HiLitedCellsOnPage(), 0);
    EXPECT_TRUE(IsRole(20, 22, 35, Role::kHiLite));
  });
  terminal.Press({keys::kUp, keys::kEsc});
  EXPECT_TRUE(Index());
  EXPECT_TRUE(terminal.Finished());
}

TEST_F(HistoryTest, AWideValueStopsAtTheScreenEdge) {
  History();
  store.Price(42, kIndexSeries) = 1e20f;  // no template holds it
  terminal.Press({keys::kDown, keys::kEnter, keys::kLeft, keys::kUp});
  ASSERT_FALSE(Index());
  EXPECT_EQ(Text(16, 55, 26), "06/30/23%10000000200408773");
  EXPECT_TRUE(IsRole(16, 55, 26, Role::kHiLite));
}

// In the first two columns a value too wide for them stops one blank before the next column,
// hi-lited or not, so the next column's line is never overwritten. 10^10 still fits whole.
TEST_F(HistoryTest, AWideValueLeavesTheNextColumnAlone) {
  History();
  store.Price(1, kIndexSeries) = 1e10f;         // page 1, column 1, line 1: 23 columns, it fits
  store.Price(15, kIndexSeries) = 1e14f;        // column 2, line 1: 27 columns, cut to 24
  terminal.Press({keys::kDown, keys::kEnter});  // the line selection, the bar on date 1
  terminal.Then([&] {
    EXPECT_EQ(Text(3, 5, 25), store.PriceDate(1).date_text.Str() + "%10000000000.00" + "  ");
    EXPECT_TRUE(IsRole(3, 5, 23, Role::kHiLite));
  });
  terminal.Press(keys::kRight);  // the bar on date 15
  ASSERT_FALSE(Index());
  EXPECT_EQ(Text(3, 30, 25), store.PriceDate(15).date_text.Str() + "%100000000376832" + " ");
  EXPECT_TRUE(IsRole(3, 30, 24, Role::kHiLite));
  EXPECT_EQ(RoleAt(3, 54), Role::kNormal);
  EXPECT_EQ(Text(3, 55, 20), Line(29, 100.0f * 29 + 0.5f));  // the third column as it was
  EXPECT_EQ(Text(3, 5, 23), store.PriceDate(1).date_text.Str() + "%10000000000.00");
  EXPECT_TRUE(IsRole(3, 5, 23, Role::kNormal));
}

TEST_F(HistoryTest, NoFundChosen) {
  struct Case {
    int funds;
    Key key;
  };
  const Case cases[] = {{3, keys::kEsc}, {0, keys::Char('q')}};
  for (const Case& c : cases) {
    History();
    store.FundName(1).position = c.funds > 0 ? 1 : 0;
    store.BuildDisplayOrder();
    terminal.Then([&] {
      if (c.funds == 0) {
        EXPECT_EQ(Text(4, 29, 17), "No names on list.");
      }
    });
    terminal.Press(c.key);
    EXPECT_TRUE(Fund()) << c.funds;
    EXPECT_TRUE(terminal.Finished());
  }
}

}  // namespace
}  // namespace torvex

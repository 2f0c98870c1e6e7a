/*
 * Runs the price date list as a user would, with scripted key presses, and compares the text and
 * colour roles on the screen, and in several tests the saved files, with known values. A test
 * fills the shared store through Setup, queues its keys on the terminal and then calls Open, which
 * plays them. Checks passed to terminal.Then take their place between the keys and look at the
 * screen at that moment, while checks written after Open see the last screen. Keys and checks for
 * the middle of a run must therefore be queued before Open.
 */
#include "prices/datelist.h"

#include <gtest/gtest.h>

#include "core/numfmt.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::MonthEndDates;
using testing::NameField;
using testing::ScreenTest;

// The tests compare this with eight screen cells, so the marker has to fill the full width of a
// date.
const std::string kMarker(kEmptyDateMarker);

// The prices are chosen so that a number on the screen tells its row and series: 13.00 can only be
// fund 1 on date 3, and 303.00 the index on date 3. Rows and columns count from 1 in the screen
// checks.
class DateListTest : public ScreenTest {
 protected:
  // Two funds and `dates` month-end dates, the newest 03/31/95; the price of row d of fund 1
  // is 10 + d, of fund 2 20 + d, of the index 300 + d. Saved to disk; returns the store.
  Store Setup(int dates, int funds = 2) {
    // Tests call Setup once per case on the same fixture, so the store starts empty each time;
    // otherwise edits from the case before would remain. The reset also clears the directory,
    // which is why it is set again right after.
    store = Store{};
    store.dir = dir.path();
    store.FundName(kIndexSeries).name = NameText::From("Market Index");
    AddFunds(store, funds);
    MonthEndDates(store, dates, 1995, 3);
    for (int d = 1; d <= dates; ++d) {
      // With no funds only the index gets prices, which the test of an empty fund list relies on.
      if (funds >= 1) store.Price(d, 1) = 10.0f + d;
      if (funds >= 2) store.Price(d, 2) = 20.0f + d;
      store.Price(d, kIndexSeries) = 300.0f + d;
    }
    // The files must match the store before the option runs, because ExpectOnDisk compares whole
    // files. The store is returned by value, so the caller holds a snapshot that later edits in
    // the option do not touch.
    SaveAll();
    return store;
  }
  // The result tells how the run ended: true when the option was left for the main menu, as after
  // Esc in the action menu, and false when the queued keys leave it showing one of its own
  // screens.
  bool Open() { return Run(PriceDateList); }

  // Chooses action 0..3 in the action menu and moves the date bar onto date `date`.
  void Choose(int action, int date) {
    // Each entry to the list starts with the bar on action 0, so the number of Down presses equals
    // the action. Enter is pressed here for the action but not for the date: the caller adds that
    // key.
    for (int i = 0; i < action; ++i) terminal.Press(keys::kDown);
    terminal.Press(keys::kEnter);
    int column = date <= 16 ? 1 : (date + 13) / 15;
    int line = column == 1 ? date : date - 15 * column + 14;
    for (int c = 1; c < column; ++c) terminal.Press(keys::kRight);
    for (int h = 1; h < line; ++h) terminal.Press(keys::kDown);
  }

  void ExpectOnDisk(const Store& expected, const std::string& what) {
    // Both sides are encoded to file form and compared table by table, so an unwanted change in a
    // file the test does not mention fails too, and the message names that file.
    Store disk = Reload();
    for (const DataFileSpec& spec : kDataFiles) {
      EXPECT_EQ(EncodeTable(disk, spec.file), EncodeTable(expected, spec.file))
          << spec.name << " after " << what;
    }
  }

  // The list screen as drawn when the option comes back to it.
  void ExpectList() {
    EXPECT_EQ(Text(1, 25, 30), "List of Dates for Share Prices");
    EXPECT_EQ(Text(20, 42, 37), "Use <Up/Down>; <Enter/Return> selects");
    EXPECT_TRUE(IsRole(21, 17, 22, Role::kHiLite));  // the bar on action 1
  }
};

TEST_F(DateListTest, EveryDateAtItsFixedPlace) {
  struct Case {
    int date;
    int row, col;
  };
  // The cases sit on the edges of the columns. Rows start at 3 and columns are 10 cells apart from
  // column 2; 16 + 7 * 15 gives the 121 places.
  const Case places[] = {{1, 3, 2},   {15, 17, 2},   {16, 18, 2},  {17, 3, 12},  {31, 17, 12},
                         {32, 3, 22}, {46, 17, 22},  {47, 3, 32},  {62, 3, 42},  {77, 3, 52},
                         {92, 3, 62}, {106, 17, 62}, {107, 3, 72}, {121, 17, 72}};
  for (const Case& c : places) {
    DateListPlace p = PlaceOfDate(c.date);
    EXPECT_EQ(p.row, c.row) << c.date;
    EXPECT_EQ(p.col, c.col) << c.date;
  }
  Setup(121);
  EXPECT_FALSE(Open());
  for (int d = 1; d <= kPriceDates; ++d) {
    DateListPlace p = PlaceOfDate(d);
    EXPECT_EQ(Text(p.row, p.col, 8), store.PriceDate(d).date_text.Str()) << d;
  }
  // The first line of each column, dates 1, 17, 32, 47, 62, 77, 92 and 107: eight dates of 8 cells
  // with seven gaps of 2 make the 78 cells.
  EXPECT_EQ(Text(3, 2, 78),
            "03/31/95  11/30/93  08/31/92  05/31/91  02/28/90  11/30/88  08/31/87  05/31/86");
  EXPECT_EQ(Text(18, 2, 8), "12/31/93");  // date 16 alone on its row
  EXPECT_EQ(Text(18, 12, 69), std::string(69, ' '));
}

TEST_F(DateListTest, ListScreenWithFiveDates) {
  Setup(5);
  EXPECT_FALSE(Open());
  ExpectList();
  EXPECT_EQ(Text(7, 2, 8), "11/30/94");
  // Places without a date show the marker rather than blanks, right up to the last place.
  EXPECT_EQ(Text(8, 2, 8), kMarker);    // date 6
  EXPECT_EQ(Text(3, 12, 8), kMarker);   // date 17
  EXPECT_EQ(Text(17, 72, 8), kMarker);  // date 121
  EXPECT_EQ(Row(19), std::string(80, '-'));
  EXPECT_EQ(Text(22, 2, 12), "<Esc> = quit");
  EXPECT_EQ(Text(24, 1, 13), " <F1> = Help ");
  EXPECT_TRUE(IsRole(24, 1, 13, Role::kHelp));
  // The box is drawn with code page 437 line characters, given as hex escapes. An escape swallows
  // every hex digit that follows it, so the blank between \xBA and words such as Edit also keeps
  // their first letter out of the escape.
  EXPECT_EQ(Text(20, 15, 26), "\xC9" + std::string(24, '\xCD') + "\xBB");
  EXPECT_EQ(Text(21, 15, 26), "\xBA View prices for a date \xBA");
  EXPECT_EQ(Text(22, 15, 26), "\xBA Edit (alter) a date    \xBA");
  EXPECT_EQ(Text(23, 15, 26), "\xBA Erase a date           \xBA");
  EXPECT_EQ(Text(24, 15, 26), "\xBA Insert a date          \xBA");
  EXPECT_EQ(Text(25, 15, 26), "\xC8" + std::string(24, '\xCD') + "\xBC");
  EXPECT_TRUE(IsRole(22, 17, 22, Role::kNormal));
}

TEST_F(DateListTest, ActionMenuWrapsAndShowsHelpUntilTheBarMoves) {
  struct Case {
    std::vector<Key> moves;
    int action;  // 0..3, where the bar ends
    std::string help_row21;
    std::string help_row25;
  };
  // Up from the first action wraps to the last, and four Downs come back to the first. Only the
  // top and bottom rows of the five-row help text are compared, which is enough to tell the
  // actions apart.
  const Case cases[] = {
      {{},
       0,
       " The share price for every fund & the   ",
       " but the date cannot be changed.        "},
      {{keys::kUp},
       3,
       " A new date can be inserted between any ",
       " last (121st) date will be discarded.   "},
      {{keys::kDown},
       1,
       " Any date in the above list can be alt- ",
       " make a major date change.              "},
      {{keys::kDown, keys::kDown},
       2,
       " Any date in the above list can be      ",
       " also be erased.                        "},
      {{keys::kDown, keys::kDown, keys::kDown, keys::kDown},
       0,
       " The share price for every fund & the   ",
       " but the date cannot be changed.        "},
  };
  for (const Case& c : cases) {
    Setup(5);
    for (Key k : c.moves) terminal.Press(k);
    terminal.Press(keys::kF1);
    // The lambda captures the case by reference and runs inside Open, so Open has to be called
    // before this pass of the loop ends.
    terminal.Then([&] {
      EXPECT_TRUE(IsRole(21 + c.action, 17, 22, Role::kHiLite)) << c.action;
      EXPECT_EQ(Text(21, 41, 40), c.help_row21);
      EXPECT_EQ(Text(25, 41, 40), c.help_row25);
      for (int row = 21; row <= 25; ++row) EXPECT_TRUE(IsRole(row, 41, 40, Role::kHelp)) << row;
    });
    terminal.Press(keys::Char('x'));  // ignored: the help stays
    terminal.Then([&] { EXPECT_EQ(Text(21, 41, 40), c.help_row21); });
    terminal.Press(keys::kUp);
    EXPECT_FALSE(Open());
    for (int row = 21; row <= 25; ++row) {
      EXPECT_EQ(Text(row, 41, 40), std::string(40, ' ')) << row;
      EXPECT_TRUE(IsRole(row, 41, 40, Role::kNormal)) << row;
    }
    // The Up that closes the help also moves the bar: adding 3 modulo 4 is one step back with
    // wrapping, so action 0 goes to 3, on row 24.
    EXPECT_TRUE(IsRole(21 + (c.action + 3) % 4, 17, 22, Role::kHiLite));
  }
}

TEST_F(DateListTest, EscInTheActionMenuLeavesTheOption) {
  Setup(5);
  terminal.Press(keys::kEsc);
  EXPECT_TRUE(Open());
}

TEST_F(DateListTest, DateSelectionPromptsAndBarMoves) {
  struct Case {
    int action;
    std::vector<Key> keys;
    int date;  // under the bar at the end
  };
  const Case cases[] = {
      {0, {}, 1},
      {1, {keys::kUp}, 16},
      {2, {keys::kUp, keys::kDown}, 1},     // Down from line 16 of column 1 wraps to line 1
      {3, {keys::kUp, keys::kRight}, 31},   // line 16 of column 1 lands on line 15 of column 2
      {0, {keys::kLeft}, 107},              // Left from column 1 to column 8
      {0, {keys::kLeft, keys::kRight}, 1},  // Right from column 8 to column 1
      {0, {keys::kRight, keys::kUp}, 31},   // Up from line 1 to line 15 in column 2
      {0, {keys::kRight, keys::kUp, keys::kDown}, 17},
      {0, {keys::kUp, keys::kRight, keys::kLeft}, 15},  // the line stays 15 on the way back
      {0, {keys::Char('M'), keys::Char('P')}, 18},      // plain M and P act as Right and Down
  };
  // Indexed by action; the first string is the screen column where the prompt starts, turned into
  // a number below.
  const std::string prompts[4][2] = {
      {"16", "Select the date for which prices will be shown."},
      {"25", "Select the date to be altered."},
      {"17", "Select the date to be considered for erasure."},
      {"14", "Select the date which the inserted date will follow."}};
  for (const Case& c : cases) {
    Setup(121);
    for (int i = 0; i < c.action; ++i) terminal.Press(keys::kDown);
    terminal.Press(keys::kEnter);
    for (Key k : c.keys) terminal.Press(k);
    EXPECT_FALSE(Open());
    const std::string& prompt = prompts[c.action][1];
    EXPECT_EQ(Text(20, std::stoi(prompts[c.action][0]), static_cast<int>(prompt.size())), prompt);
    EXPECT_EQ(Text(22, 11, 58), "Use <Up/Down> cursors to move Hi-Lite bar within a column.");
    EXPECT_EQ(Text(23, 17, 45), "Change columns by using <Left/Right> cursors.");
    EXPECT_EQ(Text(24, 15, 49), "Press <Enter/Return> to select the Hi-Lited date.");
    EXPECT_EQ(Text(25, 18, 44), "Press <Esc> to quit and return to date view.");
    EXPECT_EQ(Text(21, 1, 80), std::string(80, ' '));  // the action menu is gone
    // Every place is checked, not just the expected one, so a bar left behind on a date it has
    // moved away from is caught.
    for (int d = 1; d <= kPriceDates; ++d) {
      DateListPlace p = PlaceOfDate(d);
      EXPECT_TRUE(IsRole(p.row, p.col, 8, d == c.date ? Role::kHiLite : Role::kNormal))
          << "date " << d << ", expected the bar on " << c.date;
    }
  }
}

TEST_F(DateListTest, EscInTheDateSelectionGoesBackToTheList) {
  Setup(5);
  // Chooses the erase action, moves the date bar once and leaves. Coming back resets the action
  // bar instead of remembering the erase action.
  terminal.Press({keys::kDown, keys::kDown, keys::kEnter, keys::kDown, keys::kEsc});
  EXPECT_FALSE(Open());
  ExpectList();
  EXPECT_TRUE(IsRole(23, 17, 22, Role::kNormal));  // the bar is back on action 1
}

TEST_F(DateListTest, ViewShowsTheDateBesideItsNeighbours) {
  struct Case {
    int dates;
    int date;
    std::string header;
    std::string fund1;  // the three prices of line 1
  };
  // The chosen date stands in the middle, with the newer one on its left and the older one on its
  // right. Past either end of the table the heading is "No date" and the price 0.00, while an
  // unassigned place inside it shows the marker. Date 6 of 5 can be viewed because date 5 above it
  // is assigned.
  const Case cases[] = {
      {5, 3, "02/28/95  01/31/95  12/31/94", "    12.00     13.00     14.00 "},
      {5, 1, " No date  03/31/95  02/28/95", "     0.00     11.00     12.00 "},
      {5, 6, "11/30/94  x         x       ", "    15.00      0.00      0.00 "},
      {121, 121, "04/30/85  03/31/85   No date", "   130.00    131.00      0.00 "},
  };
  for (const Case& c : cases) {
    Setup(c.dates);
    Choose(0, c.date);
    terminal.Press(keys::kEnter);
    EXPECT_FALSE(Open());
    EXPECT_EQ(Text(1, 23, 26), "Share prices for all funds");
    EXPECT_EQ(Text(3, 32, 28), c.header) << c.date;
    EXPECT_EQ(Text(4, 32, 28), "--------  --------  --------");
    // The 48 cells are a name of 17, one blank and 30 cells of prices. The funds start on row 5,
    // so with two funds the index comes on row 7.
    EXPECT_EQ(Text(5, 13, 48), NameField("Fund 1") + " " + c.fund1) << c.date;
    EXPECT_EQ(Text(6, 13, 17), NameField("Fund 2"));
    EXPECT_EQ(Text(7, 13, 17), NameField("Market Index"));  // the index line last
    EXPECT_EQ(Row(22).substr(0, 29), std::string(29, '-'));
    EXPECT_EQ(Text(22, 30, 32), "\xC9" + std::string(30, '\xCD') + "\xBB");
    EXPECT_EQ(Text(23, 30, 32), "\xBA Return to list of dates      \xBA");
    EXPECT_EQ(Text(24, 30, 32),
              "\xBA Edit the prices for " + store.PriceDate(c.date).date_text.Str() + " \xBA");
    EXPECT_EQ(Text(25, 30, 32), "\xC8" + std::string(30, '\xCD') + "\xBC");
    EXPECT_EQ(Text(24, 4, 23), "<Esc> = Go to date list");
    EXPECT_TRUE(IsRole(23, 32, 28, Role::kHiLite));
  }
}

TEST_F(DateListTest, ViewAndEditRefusals) {
  struct Case {
    int date;
    bool edit;  // go on to "Edit the prices for"
    std::string message;
    int col;
    int before, after;
  };
  // With 5 dates, date 7 is refused at once because place 6 above it is empty. Date 6 passes that
  // test and opens the view, and is refused only when its prices are to be edited. The paddings
  // centre the 27-character prompt in the message width: 13 + 27 + 14 = 54 and 15 + 27 + 15 = 57.
  const Case cases[] = {
      {7, false, "  A date must be on the line above the one selected.  ", 10, 13, 14},
      {121, false, "  A date must be on the line above the one selected.  ", 10, 13, 14},
      {6, true, "  A date must be assigned before prices can be entered.  ", 10, 15, 15},
  };
  for (const Case& c : cases) {
    Store before = Setup(5);
    Choose(0, c.date);
    terminal.Press(keys::kEnter);
    if (c.edit) terminal.Press({keys::kDown, keys::kEnter});
    terminal.Then([&] {
      const int w = static_cast<int>(c.message.size());
      EXPECT_EQ(Text(8, c.col, w + 2), "\xDA" + std::string(w, '\xC4') + "\xBF");
      EXPECT_EQ(Text(9, c.col, w + 2), "\xB3" + std::string(w, ' ') + "\xB3");
      EXPECT_EQ(Text(10, c.col, w + 2), "\xB3" + c.message + "\xB3") << c.date;
      EXPECT_EQ(Text(12, c.col, w + 2), "\xB3" + std::string(c.before, ' ') +
                                            "press any key to proceed..." +
                                            std::string(c.after, ' ') + "\xB3");
      EXPECT_EQ(Text(13, c.col, w + 2), "\xB3" + std::string(w, ' ') + "\xB3");
      EXPECT_EQ(Text(14, c.col, w + 2), "\xC0" + std::string(w, '\xC4') + "\xD9");
    });
    terminal.Press(keys::Char('x'));
    EXPECT_FALSE(Open());
    ExpectList();
    // A refusal must leave every data file as it was.
    ExpectOnDisk(before, "a refusal");
  }
}

TEST_F(DateListTest, EditThePricesOfADate) {
  // An unscoped enum, so that std::to_string accepts it below; a failure message shows the ending
  // as its position here, 0 to 3.
  enum Ending { kAccept, kReject, kEsc, kEscOnReject };
  struct Case {
    Ending ending;
    bool stored;
  };
  // Only Enter on the accept line stores the prices. Esc drops them wherever the bar stands.
  const Case cases[] = {{kAccept, true}, {kReject, false}, {kEsc, false}, {kEscOnReject, false}};
  for (const Case& c : cases) {
    Store expected = Setup(5);
    Choose(0, 3);
    terminal.Press({keys::kEnter, keys::kDown, keys::kEnter});  // view date 3, edit its prices
    terminal.Then([&] {
      EXPECT_EQ(Text(1, 14, 30), "Edit share prices for 01/31/95");
      EXPECT_EQ(Text(3, 14, 31), "Fund Name          Update Price");
      EXPECT_EQ(Text(4, 14, 31), "-----------------  ------------");
      EXPECT_EQ(Text(5, 14, 31), NameField("Fund 1") + "  " + "       13.00");
      EXPECT_TRUE(IsRole(5, 14, 17, Role::kHiLite));
      EXPECT_EQ(Text(7, 14, 31), NameField("Market Index") + "  " + "      303.00");
      EXPECT_EQ(Row(23), std::string(80, '-'));
      EXPECT_EQ(Text(24, 1, 78),
                "Up/Down cursor to move to price for edit.  Press <Enter/Return> to start edit.");
      EXPECT_EQ(Text(25, 3, 13), " <F1> = Help ");
      EXPECT_TRUE(IsRole(25, 3, 13, Role::kHelp));
      EXPECT_EQ(Text(25, 22, 55), "<Enter/Return> = accept new line    <Esc> = End editing");
    });
    // Fund 2 becomes 7.25, the index 1234.5, then help, then the end of editing.
    terminal.Press({keys::kDown, keys::kEnter, keys::Char('7'), keys::Char('.'), keys::Char('2'),
                    keys::Char('5'), keys::kDel, keys::kEnter, keys::kDown, keys::kEnter});
    // A single Esc while the help is showing both removes the help and ends the editing, which
    // brings up the choice box.
    terminal.Type("1234.5").Press({keys::kEnter, keys::kF1, keys::kEsc});
    terminal.Then([&] {
      EXPECT_EQ(Text(6, 14, 31), NameField("Fund 2") + "  " + "        7.25");
      for (int row = 5; row <= 20; ++row) {  // the help box is gone, the choice box is drawn
        // On rows 7 to 10 the choice box, columns 47 to 77, covers part of the area where the help
        // was, so those rows cannot be blank.
        if (row < 7 || row > 10) {
          EXPECT_EQ(Text(row, 52, 29), std::string(29, ' ')) << row;
        }
      }
      EXPECT_EQ(Row(24), std::string(80, ' '));
      EXPECT_EQ(Row(25), std::string(80, ' '));
      EXPECT_EQ(Text(7, 47, 31), "\xC9" + std::string(29, '\xCD') + "\xBB");
      EXPECT_EQ(Text(8, 47, 31), "\xBA Accept the prices as shown  \xBA");
      EXPECT_EQ(Text(9, 47, 31), "\xBA Reject changes, go to dates \xBA");
      EXPECT_EQ(Text(10, 47, 31), "\xC8" + std::string(29, '\xCD') + "\xBC");
      EXPECT_TRUE(IsRole(8, 49, 27, Role::kHiLite));
    });
    switch (c.ending) {
      case kAccept: terminal.Press(keys::kEnter); break;
      case kReject: terminal.Press({keys::kDown, keys::kEnter}); break;
      case kEsc: terminal.Press(keys::kEsc); break;
      // With two lines in the box, Up from the accept line wraps to the reject line.
      case kEscOnReject: terminal.Press({keys::kUp, keys::kEsc}); break;
    }
    EXPECT_FALSE(Open());
    ExpectList();
    if (c.stored) {
      // Both new prices are exact in a float, so the files can be compared for equality without a
      // tolerance.
      expected.Price(3, 2) = 7.25f;
      expected.Price(3, kIndexSeries) = 1234.5f;
    }
    ExpectOnDisk(expected, "ending " + std::to_string(c.ending));
    // The store in memory must agree as well: after a rejected edit it holds the old price again,
    // not just the file.
    EXPECT_EQ(store.Price(3, 2), expected.Price(3, 2));
  }
}

// A stored price of 10^10 is wider than its 12 columns ("%10000000000.00", 15): the edit
// field and a narrower price typed over it leave none of its cells behind.
TEST_F(DateListTest, EditingAPriceWiderThanItsColumnsClearsItsWholeWidth) {
  Setup(5);
  // 10^10 is 9765625 * 1024 and fits a float exactly, so its text is a clean 1 with ten zeros and
  // the equality check at the end is valid.
  store.Price(3, 1) = 1e10f;
  SaveAll();
  const std::string wide = "%10000000000.00";
  ASSERT_EQ(FormatUsing("#########.##", 1e10f), wide);  // the width the test is about
  Choose(0, 3);
  terminal.Press({keys::kEnter, keys::kDown, keys::kEnter});  // view date 3, edit its prices
  terminal.Then([&] { EXPECT_EQ(Text(5, 33, 15), wide); });
  terminal.Press(keys::kEnter);
  terminal.Then([&] {
    // The field: a blank, then the value's short text in the ten cells; the three cells past
    // the field are blank and in the normal colours.
    EXPECT_EQ(Text(5, 33, 12), " 10000000000");
    EXPECT_TRUE(IsRole(5, 33, 12, Role::kHiLite));
    EXPECT_EQ(Text(5, 45, 3), "   ");
    EXPECT_TRUE(IsRole(5, 45, 3, Role::kNormal));
  });
  // One Del for each of the eleven digits empties the field before the new price is typed.
  for (int i = 0; i < 11; ++i) terminal.Press(keys::kDel);
  terminal.Type("12.5").Press(keys::kEnter);
  terminal.Then(
      [&] { EXPECT_EQ(Text(5, 14, 34), NameField("Fund 1") + "  " + "       12.50" + "   "); });
  // Back to the wide value and off it: its line shows it whole again.
  terminal.Press(keys::kEnter);
  for (int i = 0; i < 11; ++i) terminal.Press(keys::kDel);
  terminal.Type("10000000000").Press({keys::kEnter, keys::kDown});
  // The 34 cells are the name of 17, two blanks and all 15 characters of the wide price, three
  // more than its column has.
  terminal.Then([&] { EXPECT_EQ(Text(5, 14, 34), NameField("Fund 1") + "  " + wide); });
  terminal.Press(keys::kEsc).Press(keys::kEnter);  // accept
  EXPECT_FALSE(Open());
  EXPECT_EQ(Reload().Price(3, 1), 1e10f);
}

TEST_F(DateListTest, WithNoFundsTheIndexIsTheOnlyLine) {
  Store expected = Setup(3, 0);
  Choose(0, 2);
  terminal.Press(keys::kEnter);
  terminal.Then([&] {
    EXPECT_EQ(Text(5, 13, 48), NameField("Market Index") + "    301.00    302.00    303.00 ");
    EXPECT_EQ(Row(6), std::string(80, ' '));
  });
  // The first Down and Enter pick the edit line of the view; the second Down has only the index
  // line to go to and stays on it.
  terminal.Press({keys::kDown, keys::kEnter, keys::kDown, keys::kEnter});     // Down wraps to it
  // Typing replaces characters from the first digit on, so one 9 turns 302 into 902. Esc then ends
  // the editing and the last Enter accepts.
  terminal.Press({keys::Char('9'), keys::kEnter, keys::kEsc, keys::kEnter});  // 302 -> 902
  EXPECT_FALSE(Open());
  expected.Price(2, kIndexSeries) = 902.0f;
  ExpectOnDisk(expected, "editing the index");
}

// The actions of the date changes run from the list: an alteration ends the option, an
// erasure and an insertion come back to the list, which shows the changed dates.
TEST_F(DateListTest, DateActionsFromTheList) {
  Setup(3);
  Choose(1, 2);
  terminal.Press(keys::kEnter);
  terminal.Type("030195").Press(keys::kEnter);
  // Typed digits are month, day and year without separators: 030195 becomes 03/01/95, which still
  // lies between its neighbours 03/31/95 and 01/31/95.
  EXPECT_TRUE(Open());  // back to the main menu
  EXPECT_EQ(Reload().PriceDate(2).date_text, "03/01/95");

  Setup(3);
  Choose(2, 1);
  terminal.Press({keys::kEnter, keys::Char('y')});
  EXPECT_FALSE(Open());
  ExpectList();
  // Erasing date 1 moves the later dates up one place and frees the third.
  EXPECT_EQ(Text(3, 2, 8), "02/28/95");
  EXPECT_EQ(Text(4, 2, 8), "01/31/95");
  EXPECT_EQ(Text(5, 2, 8), kMarker);

  Setup(3);
  Choose(3, 1);
  terminal.Press(keys::kEnter);
  terminal.Type("031595").Press({keys::kEnter, keys::Char('Y'), keys::Char('x')});
  EXPECT_FALSE(Open());
  ExpectList();
  // The new date follows the chosen one and takes place 2, on row 4. The dates below it move down,
  // so 01/31/95 goes from place 3 to place 4, on row 6.
  EXPECT_EQ(Text(4, 2, 8), "03/15/95");
  EXPECT_EQ(Text(6, 2, 8), "01/31/95");
  EXPECT_EQ(Reload().PriceDate(2).date_text, "03/15/95");
}

}  // namespace
}  // namespace torvex

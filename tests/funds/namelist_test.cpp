/*
 * Drives the fund list screens with scripted keys: making a choice, erasing a fund and renaming
 * one. Funds fills the store with values that encode their slot and saves it; a test then queues
 * keys and checks, runs a screen, and compares the store and a reloaded copy with the earlier
 * state. Slots hold the data while positions set the order shown, so erasing has to renumber both.
 * Where a file must stay unwritten, tests compare stamps taken after Backdate.
 */
#include "funds/namelist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::MonthEndDates;
using testing::NameField;
using testing::ScreenTest;

// Every fund's prices and dividends carry its original slot, so moved data can be traced.
float PriceTag(int slot, int row) { return static_cast<float>(slot * 1000 + row); }
// Entry 51 of slot 3 gives 3.51, still short of slot 4, so the slot can be read off the value.
// Prices work the same way: row 121 of slot 3 gives 3121.
float DividendTag(int slot, int entry) { return static_cast<float>(slot) + entry / 100.0f; }

// Binary mode keeps line-end translation out, so two results are equal just when the files hold
// the same bytes.
std::vector<char> Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class NameListTest : public ScreenTest {
 protected:
  // `count` funds with the given display positions (slot order when empty), traceable data,
  // three price dates with index values, saved to disk.
  void Funds(int count, std::vector<int16_t> positions = {}) {
    AddFunds(store, count);
    for (int s = 1; s <= count; ++s) {
      // Slots count from 1 and the vector from 0. A vector that is not empty needs a position for
      // each slot.
      if (!positions.empty()) store.FundName(s).position = positions[s - 1];
      for (int d = 1; d <= kPriceDates; ++d) store.Price(d, s) = PriceTag(s, d);
      for (int k = 1; k <= kDividendEntries; ++k) {
        // Monthly on the 15th, newest first from 01/15/95, so that the files load.
        int months = 1995 * 12 + 1 - k;
        // Counting in months makes the year roll over: k = 1 gives 23940, January 1995; k = 2
        // gives 23939, December 1994; k = 51 gives 23890, November 1990. The remainder runs from 0
        // to 11, hence the + 1 for the month.
        PriceDateRecord day = testing::DateRecord(months / 12, months % 12 + 1, 15);
        store.Dividend(k, s) = {DividendTag(s, k), day.date_value, day.date_text};
      }
    }
    // This has to follow the change of positions, since it rebuilds the map from position to slot:
    // positions 2, 3, 1 show slot 3 first, then slot 1, then slot 2.
    store.BuildDisplayOrder();
    MonthEndDates(store, 3, 1995, 3);
    for (int d = 1; d <= 3; ++d) store.Price(d, kIndexSeries) = 400.0f + d;
    SaveAll();
  }
  // Sets every data file's time back, so that a rewrite shows even within one clock tick.
  void Backdate() {
    // Call this after Funds, whose save would renew the times, and before taking a stamp. The
    // files must exist, as last_write_time throws otherwise.
    for (const DataFileSpec& spec : kDataFiles) {
      std::filesystem::last_write_time(
          dir.path() / spec.name,
          std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    }
  }
  // Contents and write time of one file. Comparing both tells a file left alone from one rewritten
  // with the same bytes.
  struct Stamp {
    std::vector<char> bytes;
    std::filesystem::file_time_type time;
    bool operator==(const Stamp&) const = default;
  };
  Stamp StampOf(const char* name) const {
    return {Bytes(dir.path() / name), std::filesystem::last_write_time(dir.path() / name)};
  }
  std::vector<Stamp> AllStamps() const {
    std::vector<Stamp> all;
    for (const DataFileSpec& spec : kDataFiles) all.push_back(StampOf(spec.name));
    return all;
  }
  // Names in display order as the store gives them.
  static std::vector<std::string> Shown(const Store& s) {
    std::vector<std::string> names;
    for (int p = 1; p <= s.FundCount(); ++p)
      names.push_back(s.FundName(s.DisplayOrder(p)).name.Str());
    return names;
  }
  bool Change() {
    return Run([](App& a) { NameListScreen(a, NameListMode::kChange); });
  }
  bool Erase() {
    return Run([](App& a) { NameListScreen(a, NameListMode::kErase); });
  }
  // Empties the name field that starts with a name of up to 17 characters.
  void ClearField() {
    for (int i = 0; i < kNameLength; ++i) terminal.Press(keys::kDel);
  }
};

TEST_F(NameListTest, FirstScreenAndItsChoices) {
  Funds(3, {2, 3, 1});
  terminal.Then([&] {
    EXPECT_EQ(Text(2, 15, 18), "List of Fund Names");
    EXPECT_EQ(Text(3, 15, 18), "------------------");
    EXPECT_EQ(Text(4, 16, 17), NameField("Fund 3"));
    EXPECT_EQ(Text(5, 16, 17), NameField("Fund 1"));
    EXPECT_EQ(Text(6, 16, 17), NameField("Fund 2"));
    EXPECT_EQ(Text(4, 42, 16), "Select next step");
    EXPECT_EQ(Text(5, 39, 22), "\xC9" + std::string(20, '\xCD') + "\xBB");
    // The blank after \xBA also ends the hex escape; a C right behind it would be read as a
    // further digit.
    EXPECT_EQ(Text(6, 39, 22), "\xBA Return to menu     \xBA");
    EXPECT_EQ(Text(7, 39, 22), "\xBA Change a fund name \xBA");
    EXPECT_EQ(Text(8, 39, 22), "\xBA Erase a fund       \xBA");
    EXPECT_EQ(Text(9, 39, 22), "\xC8" + std::string(20, '\xCD') + "\xBC");
    EXPECT_EQ(Text(10, 39, 22), "Use Up/Down cursors to");
    EXPECT_EQ(Text(11, 40, 20), "move Hi-Lite....Then");
    EXPECT_EQ(Text(12, 40, 20), "press <Enter/Return>");
    EXPECT_EQ(Text(13, 41, 17), "to select action.");
    EXPECT_TRUE(IsRole(6, 41, 18, Role::kHiLite));
    EXPECT_TRUE(IsRole(7, 41, 18, Role::kNormal));
  });
  // Up wraps to "Erase a fund", Down back to "Return to menu", Enter leaves.
  terminal.Press(keys::kUp).Then([&] { EXPECT_TRUE(IsRole(8, 41, 18, Role::kHiLite)); });
  terminal.Press(keys::kDown).Press(keys::kEnter);
  EXPECT_TRUE(Run(FundNamesList));
  EXPECT_TRUE(terminal.Finished());
  terminal.Press(keys::kEsc);
  EXPECT_TRUE(Run(FundNamesList));
}

TEST_F(NameListTest, NoNamesOnList) {
  SaveAll();
  terminal.Press(keys::Char('x'));
  EXPECT_TRUE(Run(FundNamesList));
  EXPECT_EQ(Text(4, 15, 17), "No names on list.");
  EXPECT_EQ(Row(5), std::string(80, ' '));
  EXPECT_EQ(Text(6, 18, 27), "Press any key to proceed...");
}

TEST_F(NameListTest, NameListScreenOfEachMode) {
  struct Case {
    NameListMode mode;
    int title_col;
    std::string title;
    std::string line1, line6;
  };
  const Case cases[] = {
      {NameListMode::kChange, 42, "Change a fund name", " This option will not erase  ",
       " nothing changed.            "},
      {NameListMode::kErase, 43, "Erase a fund", " This option will erase all  ",
       " choosing a name.            "},
  };
  Funds(2, {2, 1});
  for (const Case& c : cases) {
    // No key is queued, so the screen cannot end and Run gives false; what it drew stays up for
    // the checks. Nothing is changed either, so both cases share one set of funds.
    EXPECT_FALSE(Run([&](App& a) { NameListScreen(a, c.mode); }));
    EXPECT_EQ(Text(1, 12, 18), "List of Fund Names");
    EXPECT_EQ(Text(2, 12, 18), "------------------");
    EXPECT_EQ(Text(3, 13, 17), NameField("Fund 2"));
    EXPECT_EQ(Text(4, 13, 17), NameField("Fund 1"));
    EXPECT_TRUE(IsRole(3, 13, 17, Role::kHiLite));
    EXPECT_EQ(Text(2, c.title_col, static_cast<int>(c.title.size())), c.title);
    EXPECT_EQ(Text(3, 36, 31), "\xDA" + std::string(29, '\xC4') + "\xBF");
    EXPECT_EQ(Text(4, 36, 31), "\xB3" + c.line1 + "\xB3");
    EXPECT_EQ(Text(9, 37, 29), c.line6);
    EXPECT_EQ(Text(10, 37, 29), std::string(29, '-'));
    EXPECT_EQ(Text(14, 37, 29), "   to select name to edit,   ");
    EXPECT_EQ(Text(15, 36, 31), "\xB3 <Esc> stops this option.    \xB3");
    EXPECT_EQ(Text(16, 36, 31), "\xC0" + std::string(29, '\xC4') + "\xD9");
  }
}

TEST_F(NameListTest, ErasingAFundClosesTheGap) {
  // Erasing renumbers twice: slots above the erased one move down by one, and so do positions
  // after it. With positions 2, 3, 1, erasing position 2 removes slot 1. Slot 2 becomes slot 1 and
  // goes from position 3 to 2; slot 3 becomes slot 2 and stays at position 1.
  struct Case {
    const char* what;
    std::vector<int16_t> positions;  // of slots 1..n
    int erase_position;
    char confirm;
    // After the erasure, for each slot left: its original slot and its position.
    std::vector<std::pair<int, int16_t>> left;
  };
  const Case cases[] = {
      // The fund shown second of three is slot 1; slots 2 and 3 are at positions 3 and 1.
      {"second of three", {2, 3, 1}, 2, 'Y', {{2, 2}, {3, 1}}},
      {"last slot, shown first", {2, 3, 1}, 1, 'y', {{1, 1}, {2, 2}}},
      {"first of sixteen",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       1,
       'Y',
       {{2, 1},
        {3, 2},
        {4, 3},
        {5, 4},
        {6, 5},
        {7, 6},
        {8, 7},
        {9, 8},
        {10, 9},
        {11, 10},
        {12, 11},
        {13, 12},
        {14, 13},
        {15, 14},
        {16, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The new store drops what the last case left behind, and dir with it, so dir is set again
    // before Funds saves.
    store = Store();
    store.dir = dir.path();
    const int n = static_cast<int>(c.positions.size());
    Funds(n, c.positions);
    const Store before = store;
    // The bar starts on the first name, so position 2 takes one Down and position 1 none.
    for (int i = 1; i < c.erase_position; ++i) terminal.Press(keys::kDown);
    // The stored name is padded to 17 characters, which with the five of "for: " makes the 22
    // compared below.
    const std::string erased = before.FundName(before.DisplayOrder(c.erase_position)).name.Str();
    terminal.Press(keys::kEnter).Then([&] {
      EXPECT_EQ(Row(19), std::string(80, '-'));
      EXPECT_EQ(Text(20, 10, 60), "Completing this erasure will cause all data to be eliminated");
      EXPECT_EQ(Text(21, 29, 22), "for: " + erased);
      EXPECT_EQ(Text(23, 15, 40), "Do you want to complete this erasure?...");
      EXPECT_EQ(Text(24, 15, 39), "Press <Y> for Yes, anything else for No");
    });
    terminal.Press(keys::Char(c.confirm)).Then([&] {
      // Back on the name list in the same mode, showing the change.
      EXPECT_EQ(Text(2, 43, 12), "Erase a fund");
      EXPECT_EQ(Row(19), std::string(80, ' '));
      EXPECT_EQ(Text(3, 13, 17), store.FundName(store.DisplayOrder(1)).name.Str());
      // The list had filled rows 3 to n + 2, so the last of these must now be blank; with three
      // funds that is row 5.
      EXPECT_EQ(Text(n + 2, 13, 17), std::string(17, ' '));
    });
    terminal.Press(keys::kEsc);
    ASSERT_TRUE(Erase());
    const Store disk = Reload();
    for (const Store* s : {static_cast<const Store*>(&store), &disk}) {
      ASSERT_EQ(s->FundCount(), n - 1);
      for (int m = 1; m <= n - 1; ++m) {
        auto [from, position] = c.left[m - 1];
        EXPECT_EQ(s->FundName(m).name, before.FundName(from).name) << m;
        EXPECT_EQ(s->FundName(m).position, position) << m;
        EXPECT_EQ(s->DisplayOrder(position), m);
        // Checking the last price row and the last dividend entry catches a move that stops short.
        // After the first case slot 1 holds 2121 and 2.51, the values of the old slot 2.
        EXPECT_EQ(s->Price(121, m), PriceTag(from, 121)) << m;
        EXPECT_EQ(s->Dividend(51, m).fraction, DividendTag(from, 51)) << m;
      }
      EXPECT_EQ(s->FundName(n).name, kVacantFundName);
      EXPECT_EQ(s->FundName(n).position, 0);
      // The freed slot keeps a copy of the last fund's data until a fund is added there.
      EXPECT_EQ(s->Price(1, n), PriceTag(n, 1));
      EXPECT_EQ(s->FundName(kIndexSeries).name, before.FundName(kIndexSeries).name);
      // Dates and index values are shared by the funds, so they stay as long as one fund is left.
      for (int d = 1; d <= kPriceDates; ++d) {
        EXPECT_EQ(s->PriceDate(d).date_text, before.PriceDate(d).date_text);
        EXPECT_EQ(s->Price(d, kIndexSeries), before.Price(d, kIndexSeries));
      }
    }
  }
}

TEST_F(NameListTest, ErasingTheOnlyFund) {
  Funds(1);
  const Store before = store;
  // From the first screen: "Erase a fund", the fund, Y; the name list ends at once and the
  // first screen says the list is empty.
  terminal.Press({keys::kUp, keys::kEnter, keys::kEnter, keys::Char('y')}).Then([&] {
    EXPECT_EQ(Text(4, 15, 17), "No names on list.");
    EXPECT_EQ(Text(6, 18, 27), "Press any key to proceed...");
  });
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Run(FundNamesList));
  EXPECT_TRUE(terminal.Finished());
  const Store disk = Reload();
  for (const Store* s : {static_cast<const Store*>(&store), &disk}) {
    EXPECT_EQ(s->FundCount(), 0);
    EXPECT_EQ(s->FundName(1).name, kVacantFundName);
    EXPECT_EQ(s->FundName(1).position, 0);
    // With no fund left, the shared dates and index values are emptied, but the fund's own prices
    // and dividends stay in its slot.
    for (int d = 1; d <= kPriceDates; ++d) {
      EXPECT_EQ(s->PriceDate(d).date_text, kEmptyDateMarker) << d;
      EXPECT_EQ(s->PriceDate(d).date_value, 0.0f) << d;
      EXPECT_EQ(s->Price(d, kIndexSeries), 0.0f) << d;
      EXPECT_EQ(s->Price(d, 1), PriceTag(1, d)) << d;
    }
    for (int k = 1; k <= kDividendEntries; ++k) {
      EXPECT_EQ(s->Dividend(k, 1).fraction, DividendTag(1, k)) << k;
    }
    EXPECT_EQ(s->FundName(kIndexSeries).name, before.FundName(kIndexSeries).name);
  }
}

TEST_F(NameListTest, AnyAnswerButYesErasesNothing) {
  Funds(3, {2, 3, 1});
  Backdate();
  const std::vector<Stamp> before = AllStamps();
  // Esc here answers the question and does not end the list, which is why one more Esc follows
  // each answer. In the last key the character part is 0 and Y sits in the second part, so it does
  // not count as the letter.
  for (Key answer : {keys::Char('N'), keys::Char('n'), keys::kEsc, keys::kEnter, keys::kDown,
                     keys::Char('1'), Key{0, 'Y'}}) {
    terminal.Press(keys::kEnter).Press(answer).Then([&] {
      EXPECT_EQ(Text(2, 43, 12), "Erase a fund");  // the list is drawn again
      EXPECT_EQ(Text(3, 13, 17), NameField("Fund 3"));
    });
    terminal.Press(keys::kEsc);
    ASSERT_TRUE(Erase());
    EXPECT_EQ(store.FundCount(), 3);
  }
  // Equal times as well as equal bytes mean that none of the runs saved, not just that the same
  // data was saved again.
  EXPECT_EQ(AllStamps(), before);
}

TEST_F(NameListTest, RenamingAFund) {
  struct Case {
    const char* what;
    std::vector<Key> keys;  // typed into the field, which starts with "Fund 2"
    std::string name;       // stored afterwards; empty: refused
  };
  // The field opens with the cursor on its first column and Del pulls the rest left, so one Del
  // per column empties it. Without clearing, typed characters replace what is there: X turns "Fund
  // 2" into "Xund 2", and six blanks wipe out all six characters.
  auto typed = [](std::string_view text, bool clear = true) {
    std::vector<Key> k;
    if (clear) k.assign(kNameLength, keys::kDel);
    for (char ch : text) k.push_back(keys::Char(ch));
    return k;
  };
  const Case cases[] = {
      {"replaced", typed("Bond Index"), "Bond Index"},
      {"leading blanks kept", typed("   Bonds"), "   Bonds"},
      {"edited in place", typed("X", false), "Xund 2"},
      {"only blanks", typed(""), ""},
      {"blanks typed over it", typed("      ", false), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store = Store();
    store.dir = dir.path();
    Funds(2, {2, 1});
    Backdate();
    const Stamp names_before = StampOf("fundnam.dta");
    // "Fund 2" is shown first.
    terminal.Press(keys::kEnter).Then([&] {
      EXPECT_EQ(Row(19), std::string(80, '-'));
      EXPECT_EQ(Text(20, 5, 69),
                "Edit fund name below - press <Enter/Return> to save the changed name.");
      EXPECT_EQ(Text(21, 23, 33), "Press <Esc> to reject the change.");
      EXPECT_EQ(Text(23, 13, 38), "The name to edit is: " + NameField("Fund 2"));
      EXPECT_EQ(Text(24, 10, 24), "Type the new fund name: ");
      EXPECT_EQ(Text(24, 34, 17), NameField("Fund 2"));
      EXPECT_TRUE(IsRole(24, 34, 17, Role::kHiLite));
      EXPECT_TRUE(screen.CursorVisible());
      EXPECT_EQ(screen.CursorCol(), 34);
    });
    for (Key k : c.keys) terminal.Press(k);
    terminal.Press(keys::kEnter);
    // A refused name shows a message and one key then ends the screen, while an accepted one goes
    // back to the list, which takes an Esc to leave. The two scripts differ so that no key is
    // missing or left over.
    if (c.name.empty()) {
      terminal.Then([&] {
        EXPECT_EQ(Row(19), std::string(80, ' '));
        EXPECT_EQ(Text(21, 22, 35), "A blank for a name is not accepted.");
        EXPECT_EQ(Text(23, 26, 27), "Press any key to proceed...");
        EXPECT_FALSE(screen.CursorVisible());
      });
      terminal.Press(keys::Char(' '));  // the name list screen ends after it
    } else {
      terminal.Then([&] {
        // The positions are 2 and 1, so the renamed slot 2 is on the first line.
        EXPECT_EQ(Text(3, 13, 17), NameField(c.name));  // the same mode goes on
        EXPECT_EQ(Text(2, 42, 18), "Change a fund name");
      });
      terminal.Press(keys::kEsc);
    }
    ASSERT_TRUE(Change());
    EXPECT_TRUE(terminal.Finished());
    const Store disk = Reload();
    const std::string expected = c.name.empty() ? NameField("Fund 2") : NameField(c.name);
    EXPECT_EQ(store.FundName(2).name, expected);
    EXPECT_EQ(disk.FundName(2).name, expected);
    EXPECT_EQ(disk.FundName(2).position, 1);
    EXPECT_EQ(disk.FundName(1).name, NameField("Fund 1"));
    // Both sides are truth values: the names file has to be untouched if the name was refused, and
    // written otherwise.
    EXPECT_EQ(StampOf("fundnam.dta") == names_before, c.name.empty());
  }
}

TEST_F(NameListTest, SeveralRenamesInARowUntilEsc) {
  Funds(3);
  Backdate();
  const Stamp prices_before = StampOf("shrprc.dta");
  const Stamp dividends_before = StampOf("div.dta");
  // First screen: "Change a fund name"; then rename the first and the third fund; Esc in the
  // field for the second ends the series and leaves it as it was; Esc on the first screen.
  terminal.Press({keys::kDown, keys::kEnter});
  terminal.Press(keys::kEnter);
  for (int i = 0; i < kNameLength; ++i) terminal.Press(keys::kDel);
  terminal.Type("Alpha").Press(keys::kEnter);
  // After a save the bar is back on the first name: Up wraps from there to the third fund, and the
  // later Down reaches the second. Had the bar stayed on the third, that Down would wrap to the
  // first.
  terminal.Press({keys::kUp, keys::kEnter});
  for (int i = 0; i < kNameLength; ++i) terminal.Press(keys::kDel);
  terminal.Type("Gamma").Press(keys::kEnter);
  terminal.Press({keys::kDown, keys::kEnter}).Type("Zzz").Press(keys::kEsc).Then([&] {
    EXPECT_EQ(Text(2, 15, 18), "List of Fund Names");  // back on the first screen
    EXPECT_EQ(Text(4, 16, 17), NameField("Alpha"));
    EXPECT_EQ(Text(5, 16, 17), NameField("Fund 2"));
    EXPECT_EQ(Text(6, 16, 17), NameField("Gamma"));
    // The first screen starts anew on its first choice, though the second one was picked before.
    EXPECT_TRUE(IsRole(6, 41, 18, Role::kHiLite));
  });
  terminal.Press(keys::kEsc);
  ASSERT_TRUE(Run(FundNamesList));
  EXPECT_TRUE(terminal.Finished());
  const Store disk = Reload();
  EXPECT_EQ(Shown(disk), (std::vector<std::string>{NameField("Alpha"), NameField("Fund 2"),
                                                   NameField("Gamma")}));
  // A rename writes the fund names only.
  EXPECT_EQ(StampOf("shrprc.dta"), prices_before);
  EXPECT_EQ(StampOf("div.dta"), dividends_before);
}

}  // namespace
}  // namespace torvex

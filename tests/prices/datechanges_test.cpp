#include "prices/datechanges.h"

#include <gtest/gtest.h>

#include <map>

#include "core/datevalue.h"
#include "store/archive.h"
#include "store/backups/folder.h"
#include "store/backups/writer.h"
#include "store/ownfiles.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::DateRecord;
using testing::MonthEndDates;
using testing::ScreenTest;

constexpr int kStaleSlot = 5;  // a slot above the funds in use: no shift may move its prices

// "MMDDYY" as typed -> "MM/DD/YYYY".
std::string LongText(const char* typed) {
  std::string t(typed);
  return t.substr(0, 2) + "/" + t.substr(2, 2) + "/" +
         std::to_string(FourDigitYear(std::stoi(t.substr(4, 2))));
}

class DateChangesTest : public ScreenTest {
 protected:
  // Two funds and `dates` month-end dates, the newest 03/31/95 (03/31/95, 02/28/95, 01/31/95,
  // ...), every price telling its row and series, saved to disk. Returns the store as saved.
  Store Setup(int dates) {
    store = Store{};
    store.dir = dir.path();
    store.FundName(kIndexSeries).name = NameText::From("Market Index");
    AddFunds(store, 2);
    MonthEndDates(store, dates, 1995, 3);
    for (int d = 1; d <= dates; ++d) {
      store.Price(d, 1) = 10.0f + d;
      store.Price(d, 2) = 20.0f + d;
      store.Price(d, kIndexSeries) = 300.0f + d;
    }
    for (int d = 1; d <= kPriceDates; ++d) store.Price(d, kStaleSlot) = 0.5f * d;
    SaveAll();
    return store;
  }

  template <typename F>
  DateActionEnd Act(F action, int date) {
    DateActionEnd end = DateActionEnd::kBackToList;
    bool returned = Run([&](App& a) { end = action(a, date); });
    EXPECT_TRUE(returned) << "the action waits for more keys";
    EXPECT_TRUE(terminal.Finished()) << "the action returned before reading every key";
    return end;
  }
  void TypeDate(const char* mmddyy) { terminal.Type(mmddyy).Press(keys::kEnter); }

  // Every table on disk byte for byte as in `expected`.
  void ExpectOnDisk(const Store& expected, const std::string& what) {
    Store disk = Reload();
    for (const DataFileSpec& spec : kDataFiles) {
      EXPECT_EQ(EncodeTable(disk, spec.file), EncodeTable(expected, spec.file))
          << spec.name << " after " << what;
    }
  }

  // The prices of the series a shift moves (the funds in use and the index) of one row.
  static void CopyRow(Store& s, int to, int from) {
    for (int series : {1, 2, kIndexSeries}) s.Price(to, series) = s.Price(from, series);
  }
  static void ZeroRow(Store& s, int row) {
    for (int series : {1, 2, kIndexSeries}) s.Price(row, series) = 0.0f;
  }
};

// --- Alter ---

TEST_F(DateChangesTest, AlterScreenShowsTheNeighbours) {
  struct Case {
    int dates;
    int date;
    std::string sequence;
  };
  const Case cases[] = {
      {3, 2, "01/31/95, 02/28/95, 03/31/95"},
      {3, 1, "02/28/95, 03/31/95, No entry"},
      {3, 4, "x       , x       , 01/31/95"},  // the stored marker of an unused older date
      {121, 121, "No entry, 03/31/85, 04/30/85"},
  };
  for (const Case& c : cases) {
    Setup(c.dates);
    terminal.Then([&] {
      EXPECT_EQ(Text(1, 25, 29), "Alter a date for share prices");
      EXPECT_EQ(Text(3, 8, 63), "The new date must be a date between neighboring dates or at the");
      EXPECT_EQ(Text(4, 25, 29), "beginning or end of the list.");
      EXPECT_EQ(Text(6, 6, 62), "The current sequence of dates is: " + c.sequence) << c.date;
      EXPECT_EQ(Text(7, 24, 26), "The new, altered date is: ");
      EXPECT_EQ(Text(7, 50, 8), "  /  /  ");
      EXPECT_TRUE(IsRole(7, 50, 8, Role::kHiLite));
      EXPECT_EQ(Text(25, 4, 13), " <F1> = Help ");
      EXPECT_TRUE(IsRole(25, 4, 13, Role::kHelp));
      EXPECT_EQ(Text(25, 20, 43), "<Esc> = reject change, go back to date list");
      EXPECT_TRUE(IsRole(25, 20, 43, Role::kNormal));
    });
    terminal.Press(keys::kEsc);
    Store before = store;
    EXPECT_EQ(Act(AlterPriceDate, c.date), DateActionEnd::kBackToList);
    ExpectOnDisk(before, "Esc in the date field");
  }
}

TEST_F(DateChangesTest, AlterTestsTheNewDateAgainstItsNeighbours) {
  enum Outcome { kStored, kAsks, kRefused };
  struct Case {
    int dates;
    int date;
    const char* typed;
    Outcome outcome;
    int row = 0, col = 0;  // where the refusal is written
    const char* refusal = nullptr;
  };
  const char* kBetween = "The date entered must be between the two neighboring dates above.";
  const char* kLater = "The date entered must be later than the one on the left above.";
  const char* kEarlier = "The date entered must be earlier than the one on the right above.";
  const Case cases[] = {
      {3, 2, "030195", kStored},  // up 0.968, down 1.032
      {3, 2, "032095", kAsks},    // up 0.355
      {3, 2, "021095", kAsks},    // down 0.357
      {3, 2, "033195", kRefused, 9, 7, kBetween},
      {3, 2, "013195", kRefused, 9, 7, kBetween},
      {3, 2, "040195", kRefused, 9, 7, kBetween},
      {1, 1, "010180", kStored},  // the only date: anything goes
      {1, 1, "123179", kStored},
      {3, 1, "040595", kStored},  // 1.167 months after date 2
      {3, 1, "033195", kStored},
      {3, 1, "031095", kAsks},
      {3, 1, "063095", kAsks},
      {3, 1, "022895", kRefused, 9, 9, kLater},
      {3, 1, "011595", kRefused, 9, 9, kLater},
      {3, 4, "123194", kStored},  // the first unused date: appended one month older
      {3, 4, "121094", kAsks},
      {3, 4, "013195", kRefused, 9, 7, kBetween},
      {121, 121, "040185", kStored},  // 0.967 months before date 120
      {121, 121, "020185", kAsks},
      {121, 121, "043085", kRefused, 9, 8, kEarlier},
  };
  for (const Case& c : cases) {
    Store before = Setup(c.dates);
    TypeDate(c.typed);
    if (c.outcome == kRefused) terminal.Press(keys::Char('x'));
    if (c.outcome == kAsks) {
      terminal.Then([&] {
        EXPECT_EQ(Text(9, 16, 19), "The date selected (") << c.typed;
        EXPECT_EQ(Text(13, 17, 45), "Do you want to continue with this date?...Y/N");
      });
      terminal.Press(keys::Char('n'));
    }
    DateActionEnd end = Act(AlterPriceDate, c.date);
    if (c.outcome == kStored) {
      EXPECT_EQ(end, DateActionEnd::kLeaveOption) << c.typed;
      auto date = ParseDateText(std::string(c.typed, 2) + "/" + std::string(c.typed + 2, 2) + "/" +
                                std::string(c.typed + 4, 2));
      ASSERT_TRUE(date.has_value());
      before.PriceDate(c.date) =
          DateRecord(FourDigitYear(date->two_digit_year), date->month, date->day);
      ExpectOnDisk(before, c.typed);  // only the one date record, not its prices
    } else {
      EXPECT_EQ(end, DateActionEnd::kBackToList) << c.typed;
      if (c.outcome == kRefused) {
        EXPECT_EQ(Text(c.row, c.col, static_cast<int>(std::string(c.refusal).size())), c.refusal)
            << c.typed;
        EXPECT_EQ(Text(11, 26, 28), "Press any key to continue...") << c.typed;
      }
      ExpectOnDisk(before, c.typed);
    }
    EXPECT_EQ(store.PriceDate(c.date).date_text, Reload().PriceDate(c.date).date_text);
  }
}

TEST_F(DateChangesTest, AlterConfirmationTakesYAfterHelp) {
  Store before = Setup(3);
  TypeDate("032095");
  terminal.Press({keys::Char('a'), keys::kEnter, keys::kF1});
  terminal.Then([&] {
    EXPECT_EQ(Text(15, 2, 75),
              "Share prices should be based on the price at the close of trade on the last");
    EXPECT_TRUE(IsRole(21, 1, 80, Role::kHelp));
  });
  terminal.Press(keys::Char('Y'));
  EXPECT_EQ(Act(AlterPriceDate, 2), DateActionEnd::kLeaveOption);
  before.PriceDate(2) = DateRecord(1995, 3, 20);
  ExpectOnDisk(before, "Y");
}

TEST_F(DateChangesTest, AlterWritesTheDatesAlone) {
  Setup(3);
  // A price that is only in memory would reach the disk if the prices were written.
  store.Price(1, 1) = 99.0f;
  TypeDate("030195");
  EXPECT_EQ(Act(AlterPriceDate, 2), DateActionEnd::kLeaveOption);
  Store disk = Reload();
  EXPECT_EQ(disk.PriceDate(2).date_text, "03/01/95");
  EXPECT_EQ(disk.Price(1, 1), 11.0f);
}

TEST_F(DateChangesTest, AlterNeedsATrueDateAbove) {
  struct Case {
    int dates;
    int date;
    int row, col;
    std::vector<std::string> lines;
    int prompt_row;
  };
  const Case cases[] = {
      {0,
       1,
       7,
       15,
       {"Use the `Update share prices' option to enter date", "and prices for the first entry."},
       10},
      {3, 5, 7, 17, {"The date to be edited must follow a true date."}, 9},
      {3, 121, 7, 17, {"The date to be edited must follow a true date."}, 9},
  };
  for (const Case& c : cases) {
    Store before = Setup(c.dates);
    terminal.Press(keys::kEnter);
    EXPECT_EQ(Act(AlterPriceDate, c.date), DateActionEnd::kBackToList);
    EXPECT_EQ(Text(c.row, c.col, static_cast<int>(c.lines[0].size())), c.lines[0]);
    if (c.lines.size() > 1) {
      EXPECT_EQ(Text(8, 24, static_cast<int>(c.lines[1].size())), c.lines[1]);
    }
    EXPECT_EQ(Text(c.prompt_row, 26, 28), "Press any key to continue...");
    EXPECT_EQ(Row(1), std::string(80, ' '));  // no alteration screen
    ExpectOnDisk(before, "refusal");
  }
}

// --- Erase ---

TEST_F(DateChangesTest, EraseMovesTheOlderDatesUp) {
  struct Case {
    int dates;
    int date;
  };
  const Case cases[] = {{3, 1}, {3, 2}, {3, 3}, {121, 60}, {121, 121}, {1, 1}};
  for (const Case& c : cases) {
    Store expected = Setup(c.dates);
    terminal.Then([&] {
      EXPECT_EQ(Text(20, 9, 61), "Please confirm that you want to erase the date and all prices");
      EXPECT_EQ(Text(21, 34, 12), "for " + store.PriceDate(c.date).date_text.Str());
      EXPECT_EQ(Text(23, 3, 74),
                "Data is not recoverable -- make sure you have a copy of any data you need.");
      EXPECT_EQ(Text(24, 10, 59), "To complete this erasure, press <Y>...any other key aborts.");
      EXPECT_EQ(Row(25), std::string(80, ' '));
    });
    terminal.Press(keys::Char('y'));
    EXPECT_EQ(Act(ErasePriceDate, c.date), DateActionEnd::kBackToList);
    EXPECT_EQ(Text(9, 19, 41), "  Please wait while files are adjusted.  ");
    for (int d = c.date; d < kPriceDates; ++d) {
      CopyRow(expected, d, d + 1);
      expected.PriceDate(d) = expected.PriceDate(d + 1);
    }
    ZeroRow(expected, kPriceDates);
    expected.PriceDate(kPriceDates) = {0.0f, DateText::From(kEmptyDateMarker)};
    ExpectOnDisk(expected,
                 "erasing date " + std::to_string(c.date) + " of " + std::to_string(c.dates));
  }
  // The worked example: erasing date 1 of three leaves 02/28/95 and 01/31/95.
  Setup(3);
  terminal.Press(keys::Char('Y'));
  Act(ErasePriceDate, 1);
  Store disk = Reload();
  EXPECT_EQ(disk.PriceDate(1).date_text, "02/28/95");
  EXPECT_EQ(disk.PriceDate(2).date_text, "01/31/95");
  EXPECT_EQ(disk.PriceDate(3).date_text, kEmptyDateMarker);
  EXPECT_EQ(disk.PriceDate(3).date_value, 0.0f);
  EXPECT_EQ(disk.Price(1, 1), 12.0f);
  EXPECT_EQ(disk.Price(3, kIndexSeries), 0.0f);
  EXPECT_EQ(disk.Price(3, kStaleSlot), 1.5f);
}

// The backup before each change keeps the change in words, for backups, undo and redo.
TEST_F(DateChangesTest, EraseAndInsertSayWhatTheyChangedInTheirBackup) {
  Setup(3);
  BackupRun run(dir.path(), 10);
  terminal.Press(keys::Char('Y'));
  Act(ErasePriceDate, 1);
  ASSERT_FALSE(run.Taken().empty());
  EXPECT_EQ(ReadBackupChange(dir.path(), run.Taken()).words, "erased price date 03/31/95");
  const std::string erased = run.Taken();
  TypeDate("021595");
  terminal.Press({keys::Char('y'), keys::kEnter});
  Act(InsertPriceDate, 1);
  ASSERT_NE(run.Taken(), erased);
  EXPECT_EQ(ReadBackupChange(dir.path(), run.Taken()).words, "inserted price date 02/15/95");
  // The backup holds the record from before the insertion: the erasure done, nothing inserted.
  EXPECT_EQ(LoadBackup(dir.path(), run.Taken()).PriceDate(2).date_text, "01/31/95");
}

TEST_F(DateChangesTest, EraseAcceptsOnlyYAndy) {
  const Key refusing[] = {
      keys::Char('n'), keys::Char('N'), keys::kEnter,
      keys::kEsc,      Key{0, 'Y'},  // an extended key whose scan code is that of Y
      Key{0, 'y'},     keys::kF1};
  for (Key key : refusing) {
    Store before = Setup(3);
    terminal.Press(key);
    EXPECT_EQ(Act(ErasePriceDate, 2), DateActionEnd::kBackToList);
    ExpectOnDisk(before, "key " + std::to_string(key.code) + "/" + std::to_string(key.scan));
    EXPECT_EQ(store.PriceDate(2).date_text, "02/28/95");
  }
}

// --- The archive beside a full record ---

class ArchivedDateChangesTest : public DateChangesTest {
 protected:
  // A full record (03/31/95 back to 03/31/85) whose archive holds the two month ends before it,
  // saved; the files as they are then.
  void SetUp() override {
    Setup(kPriceDates);
    Archive& archive = store.archive.Edit();
    archive.funds = {"Fund 1", "Fund 2"};
    archive.index_name = "Market Index";
    archive.dates = {{DateRecord(1985, 2, 28), {7.25f, 0.0f}, 280.5f},
                     {DateRecord(1985, 1, 31), {7.0f, 17.5f}, 279.25f}};
    SaveAll();
    SaveFiles(store, {DataFile::kArchive});
    before_ = Files();
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const char* name :
         {"fundnam.dta", "div.dta", "shrprc.dta", "shrdts.dta", "tables.dta", kArchiveFile}) {
      files[name] = testing::ReadFile(dir.path() / name);
    }
    return files;
  }
  // The names of the files that are not as they were.
  std::string Changed() const {
    std::string names;
    for (const auto& [name, bytes] : Files()) {
      if (bytes != before_.at(name)) names += name + " ";
    }
    return names;
  }
  std::map<std::string, std::string> before_;
};

// Nothing drops off: the date an insertion pushes out goes to the archive with all its prices,
// and erasing the inserted date brings it back, the files byte for byte as before.
TEST_F(ArchivedDateChangesTest, AnInsertionArchivesTheOldestDateAndItsErasureTakesItBack) {
  const Store full = store;
  TypeDate("031595");
  terminal.Press({keys::Char('y'), keys::kEnter});
  Act(InsertPriceDate, 1);
  Store disk = Reload();
  EXPECT_EQ(disk.PriceDate(2).date_text, "03/15/95");
  EXPECT_EQ(disk.PriceDate(kPriceDates), full.PriceDate(kPriceDates - 1));
  const PriceHistory history(disk);
  ASSERT_EQ(history.Length(), kPriceDates + 3);
  EXPECT_EQ(history.Date(kPriceDates + 1), full.PriceDate(kPriceDates));  // 03/31/85
  for (int s : {1, 2, kIndexSeries}) {
    EXPECT_EQ(history.Price(kPriceDates + 1, s), full.Price(kPriceDates, s)) << s;
  }
  EXPECT_EQ(history.Date(kPriceDates + 2).date_text, "02/28/85");

  terminal.Press(keys::Char('y'));
  Act(ErasePriceDate, 2);
  EXPECT_EQ(Changed(), "");
  EXPECT_EQ(store.PriceDate(kPriceDates).date_text, "03/31/85");
  EXPECT_EQ(store.Price(kPriceDates, kStaleSlot), full.Price(kPriceDates, kStaleSlot));
  // Erasing once more takes the next archived date back as date 121, with its prices.
  terminal.Press(keys::Char('y'));
  Act(ErasePriceDate, 60);
  disk = Reload();
  EXPECT_EQ(disk.PriceDate(kPriceDates).date_text, "02/28/85");
  EXPECT_EQ(disk.Price(kPriceDates, 1), 7.25f);
  EXPECT_EQ(disk.Price(kPriceDates, 2), 0.0f);
  EXPECT_EQ(disk.Price(kPriceDates, kIndexSeries), 280.5f);
  EXPECT_EQ(disk.archive.View().dates.size(), 1u);
}

// The record and the archive never overlap: the oldest date may not go on or before the
// newest archived one, by an alteration or by an insertion after it; nothing is written.
TEST_F(ArchivedDateChangesTest, ACorrectionOntoTheArchivedDatesIsRefused) {
  struct Case {
    int date;
    const char* typed;
    bool refused;
  };
  const Case cases[] = {
      {kPriceDates, "022885", true}, {kPriceDates, "011585", true}, {kPriceDates, "030185", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeDate(c.typed);
    if (c.refused) {
      terminal.Then([&] {
        EXPECT_EQ(Text(9, 5, 71),
                  "The date entered must be later than 02/28/85, the newest archived date.");
        EXPECT_EQ(Text(11, 26, 28), "Press any key to continue...");
      });
      terminal.Press(keys::kEnter);
    } else {
      terminal.Press(keys::Char('y'));  // two months from 04/30/85: it asks
    }
    const DateActionEnd end = Act(AlterPriceDate, c.date);
    EXPECT_EQ(end, c.refused ? DateActionEnd::kBackToList : DateActionEnd::kLeaveOption);
    EXPECT_EQ(Changed().empty(), c.refused);
  }
  // Inserted after the last date of a record that is not full (an older TORVEX erased one
  // without taking an archived date back): the same bound.
  store.PriceDate(kPriceDates) = {0.0f, DateText::From(kEmptyDateMarker)};
  SaveAll();
  before_ = Files();
  TypeDate("022085");
  terminal.Then([&] {
    EXPECT_EQ(Text(9, 6, 69),
              "The date chosen is rejected.  The archive holds dates up to 02/28/85.");
    EXPECT_EQ(Text(11, 26, 27), "Press any key to proceed...");
  });
  terminal.Press(keys::kEnter);
  Act(InsertPriceDate, kPriceDates - 1);
  EXPECT_EQ(Changed(), "");
}

// --- Insert ---

TEST_F(DateChangesTest, InsertPutsTheNewDateAfterTheChosenOne) {
  struct Case {
    int dates;
    int date;
    const char* typed;
    PriceDateRecord inserted;
    const char* older_text;  // as the screen names the older neighbour
  };
  const Case cases[] = {
      {3, 1, "031595", DateRecord(1995, 3, 15), "02/28/95"},
      {3, 2, "020195", DateRecord(1995, 2, 1), "01/31/95"},
      {3, 3, "010195", DateRecord(1995, 1, 1), "No entry"},  // appended: no lower bound
      {3, 3, "063090", DateRecord(1990, 6, 30), "No entry"},
      {121, 1, "031595", DateRecord(1995, 3, 15), "02/28/95"},  // full: the oldest drops off
      {121, 120, "041585", DateRecord(1985, 4, 15), "03/31/85"},
  };
  for (const Case& c : cases) {
    Store expected = Setup(c.dates);
    const bool full = c.dates == kPriceDates;
    terminal.Then([&] {
      EXPECT_EQ(Text(1, 23, 34), "Insert a new date for share prices");
      EXPECT_EQ(Text(3, 8, 63), "The new date must be a date between neighboring dates or at the");
      EXPECT_EQ(Text(4, 32, 16), "end of the list.");
      EXPECT_EQ(Text(6, 11, 54), "The new date must be before " +
                                     store.PriceDate(c.date).date_text.Str() + " & after  " +
                                     c.older_text);
      EXPECT_EQ(Text(7, 23, 27), "The new, inserted date is: ");
      EXPECT_TRUE(IsRole(7, 50, 8, Role::kHiLite));
      EXPECT_EQ(Text(25, 4, 13), " <F1> = Help ");
      EXPECT_TRUE(IsRole(25, 4, 13, Role::kHelp));
      EXPECT_EQ(Text(25, 20, 46), "<Esc> = reject insertion, go back to date list");
    });
    TypeDate(c.typed);
    terminal.Then([&] {
      EXPECT_EQ(Text(9, 16, 47), "Please confirm the date insertion of " + LongText(c.typed));
      const char* prompt =
          "Press <Y> to complete the insertion... any other key rejects insertion.";
      if (full) {
        EXPECT_EQ(Text(10, 12, 56), "Completion will erase the data now for the oldest entry.");
        EXPECT_EQ(Text(12, 4, 71), prompt);
        EXPECT_EQ(Row(11), std::string(80, ' '));
      } else {
        EXPECT_EQ(Text(11, 4, 71), prompt) << c.typed;
        EXPECT_EQ(Row(10), std::string(80, ' '));
      }
    });
    terminal.Press(keys::Char('Y'));
    terminal.Then([&] {
      EXPECT_EQ(Text(15, 14, 51), "There are no share prices on file for the new date.");
      EXPECT_EQ(Text(16, 14, 56), "Use the `View prices for a date' option to enter prices.");
      EXPECT_EQ(Text(18, 26, 27), "Press any key to proceed...");
      EXPECT_EQ(Row(9), std::string(80, ' '));
      EXPECT_EQ(Row(12), std::string(80, ' '));
    });
    terminal.Press(keys::Char('x'));
    EXPECT_EQ(Act(InsertPriceDate, c.date), DateActionEnd::kBackToList);
    for (int d = kPriceDates; d >= c.date + 2; --d) {
      CopyRow(expected, d, d - 1);
      expected.PriceDate(d) = expected.PriceDate(d - 1);
    }
    ZeroRow(expected, c.date + 1);
    expected.PriceDate(c.date + 1) = c.inserted;
    ExpectOnDisk(expected, c.typed);
  }
  // The worked example on disk: 03/15/95 in place 2, the former dates 2 and 3 in 3 and 4.
  Setup(3);
  TypeDate("031595");
  terminal.Press({keys::Char('y'), keys::kEnter});
  Act(InsertPriceDate, 1);
  Store disk = Reload();
  EXPECT_EQ(disk.PriceDate(2).date_text, "03/15/95");
  EXPECT_FLOAT_EQ(disk.PriceDate(2).date_value, 182.0f + 15.0f / 31.0f);
  EXPECT_EQ(disk.PriceDate(3).date_text, "02/28/95");
  EXPECT_EQ(disk.PriceDate(4).date_text, "01/31/95");
  EXPECT_EQ(disk.Price(2, 1), 0.0f);
  EXPECT_EQ(disk.Price(3, 1), 12.0f);
  EXPECT_EQ(disk.Price(4, kIndexSeries), 303.0f);
}

TEST_F(DateChangesTest, InsertRefusesADateOutsideItsNeighbours) {
  struct Case {
    int dates;
    int date;
    const char* typed;
    int col;
    const char* refusal;
  };
  const Case cases[] = {
      {3, 1, "033195", 9, "The date chosen is rejected.  It is not earlier than 03/31/95"},
      {3, 1, "043095", 9, "The date chosen is rejected.  It is not earlier than 03/31/95"},
      {3, 1, "022895", 10, "The date chosen is rejected.  It is not later than 02/28/95"},
      {3, 1, "011595", 10, "The date chosen is rejected.  It is not later than 02/28/95"},
      {3, 3, "013195", 9, "The date chosen is rejected.  It is not earlier than 01/31/95"},
  };
  for (const Case& c : cases) {
    Store before = Setup(c.dates);
    TypeDate(c.typed);
    terminal.Press(keys::kEnter);
    EXPECT_EQ(Act(InsertPriceDate, c.date), DateActionEnd::kBackToList);
    EXPECT_EQ(Text(9, c.col, static_cast<int>(std::string(c.refusal).size())), c.refusal)
        << c.typed;
    EXPECT_EQ(Text(11, 26, 27), "Press any key to proceed...");
    ExpectOnDisk(before, c.typed);
  }
}

TEST_F(DateChangesTest, InsertConfirmationAcceptsOnlyYAndy) {
  for (Key key : {keys::Char('n'), keys::kEnter, Key{0, 'Y'}}) {
    Store before = Setup(3);
    TypeDate("031595");
    terminal.Press(key);
    EXPECT_EQ(Act(InsertPriceDate, 1), DateActionEnd::kBackToList);
    ExpectOnDisk(before, "a refusing key");
    EXPECT_EQ(store.PriceDate(2).date_text, "02/28/95");
  }
}

// Erase and insert on a line that holds no date, and insertion after line 121.
TEST_F(DateChangesTest, UnusedLinesAndTheLastLineAreRefused) {
  using Action = DateActionEnd (*)(App&, int);
  struct Case {
    Action action;
    int dates;
    int date;
    int col;
    std::string message;
  };
  const std::string kNoDate = "  No date or prices are on the line selected.  ";
  const std::string kLast = "  The last line cannot be selected for date insertion.  ";
  const Case cases[] = {
      {ErasePriceDate, 3, 4, 16, kNoDate},    {ErasePriceDate, 3, 121, 16, kNoDate},
      {ErasePriceDate, 0, 1, 16, kNoDate},    {InsertPriceDate, 3, 4, 16, kNoDate},
      {InsertPriceDate, 3, 121, 16, kNoDate}, {InsertPriceDate, 121, 121, 12, kLast},
  };
  for (const Case& c : cases) {
    Store before = Setup(c.dates);
    terminal.Press(keys::kEnter);
    EXPECT_EQ(Act(c.action, c.date), DateActionEnd::kBackToList);
    EXPECT_EQ(Text(10, c.col + 1, static_cast<int>(c.message.size())), c.message) << c.date;
    ExpectOnDisk(before, "a refusal");
  }
}

}  // namespace
}  // namespace torvex

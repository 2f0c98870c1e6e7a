#include "dividends/datechanges.h"

#include <gtest/gtest.h>

#include <map>

#include "dividends/record_fixture.h"
#include "store/archive.h"
#include "store/backups/folder.h"
#include "store/backups/writer.h"
#include "store/changewords.h"
#include "store/ownfiles.h"
#include "support/run_binary.h"

namespace torvex {
namespace {

using testing::DividendRecordTest;
using testing::Quarterly;
using testing::Record;

const Record kOne = {{"03/15/95", 0.02f}};
const Record kThree = {{"06/15/95", 0.0125f}, {"03/15/95", 0.0250f}, {"12/15/94", 0.0375f}};
const Record kFull = Quarterly(51, 2005, 12, 0.01f);  // 12/15/05 back to 06/15/93

// The day before a "MM/15/YY" date of a record.
std::string DayBefore(const std::string& date) { return date.substr(0, 3) + "14" + date.substr(5); }
std::string Typed(const std::string& date) {  // "MM/DD/YY" as six digits
  return date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2);
}

class DividendDateChangesTest : public DividendRecordTest {};

TEST_F(DividendDateChangesTest, AlterScreenShowsTheNeighbours) {
  struct Case {
    Record record;
    int entry;
    std::string sequence;
  };
  const Case cases[] = {
      {kThree, 1, "03/15/95, 06/15/95, No entry"},
      {kThree, 2, "12/15/94, 03/15/95, 06/15/95"},
      {kThree, 3, "x       , 12/15/94, 03/15/95"},  // an empty older entry shows its marker
      {kThree, 4, "x       , x       , 12/15/94"},
      {kFull, 51, "No entry, " + kFull[50].first + ", " + kFull[49].first},
  };
  for (const Case& c : cases) {
    Give(c.record);
    PickFund2();
    Choose(2, c.entry);
    terminal.Then([&] {
      EXPECT_EQ(Text(1, 26, 27), "Alter a date for a dividend");
      EXPECT_EQ(Text(3, 8, 63), "The new date must be a date between neighboring dates or at the");
      EXPECT_EQ(Text(4, 25, 29), "beginning or end of the list.");
      EXPECT_EQ(Text(6, 6, 62), "The current sequence of dates is: " + c.sequence) << c.entry;
      EXPECT_EQ(Text(7, 24, 26), "The new, altered date is: ");
      EXPECT_EQ(Text(7, 50, 8), "  /  /  ");
      EXPECT_TRUE(IsRole(7, 50, 8, Role::kHiLite));
      EXPECT_EQ(Text(25, 4, 13), " <F1> = Help ");
      EXPECT_TRUE(IsRole(25, 4, 13, Role::kHelp));
      EXPECT_EQ(Text(25, 20, 38), "<Esc> = reject change, go back to list");
      EXPECT_TRUE(IsRole(25, 20, 38, Role::kNormal));
      EXPECT_EQ(screen.CursorCol(), 50);
    });
    terminal.Press(keys::kEsc);  // Esc in the field: back to the list, nothing changed
    ASSERT_TRUE(RunToMenu());
    ExpectUnchanged();
  }
}

TEST_F(DividendDateChangesTest, AlterTestsTheNewDateAgainstItsNeighbours) {
  enum Outcome { kStored, kA, kB, kC };
  struct Case {
    Record record;
    int entry;
    std::string date;
    Outcome outcome;
  };
  const Case cases[] = {
      {kOne, 1, "01/01/80", kStored},  // a one-entry record takes any date
      {kOne, 1, "12/31/79", kStored},
      {kThree, 1, "03/15/95", kA},  // equal to the older neighbour
      {kThree, 1, "03/16/95", kStored},
      {kThree, 1, "12/31/79", kStored},  // no upper limit
      {kThree, 2, "06/15/95", kC},
      {kThree, 2, "12/15/94", kC},
      {kThree, 2, "06/14/95", kStored},
      {kThree, 2, "12/16/94", kStored},
      {kThree, 3, "03/15/95", kB},  // the oldest dated entry
      {kThree, 3, "01/01/80", kStored},
      {kThree, 4, "12/15/94", kB},       // the first empty line
      {kThree, 4, "12/14/94", kStored},  // appended there with fraction 0, and the notice
      {kFull, 1, kFull[1].first, kA},
      {kFull, 51, kFull[49].first, kB},
      {kFull, 51, DayBefore(kFull[49].first), kStored},
      {kFull, 30, kFull[30].first, kC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.entry) + " to " + c.date);
    Give(c.record);
    PickFund2();
    Choose(2, c.entry);
    terminal.Type(Typed(c.date)).Press(keys::kEnter);
    const bool appended = c.entry > static_cast<int>(c.record.size());
    terminal.Then([&] {
      switch (c.outcome) {
        case kStored:
          if (appended) {
            EXPECT_EQ(Text(15, 17, 46), "There is no dividend on file for the new date.");
            EXPECT_EQ(Text(16, 8, 64),
                      "Use the `Edit a dividend fraction' option to enter the dividend.");
            EXPECT_EQ(Text(18, 26, 27), "Press any key to proceed...");
          } else {
            EXPECT_TRUE(IsRole(21, 17, 26, Role::kHiLite)) << "straight back to the list";
          }
          break;
        case kA:
          EXPECT_EQ(Text(9, 9, 62),
                    "The date entered must be later than the one on the left above.");
          EXPECT_EQ(Text(11, 26, 28), "Press any key to continue...");
          break;
        case kB:
          EXPECT_EQ(Text(9, 7, 65),
                    "The date entered must be earlier than the one on the right above.");
          EXPECT_EQ(Text(11, 26, 28), "Press any key to continue...");
          break;
        case kC:
          EXPECT_EQ(Text(9, 7, 64),
                    "The date entered must be between the two neighboring dates above");
          EXPECT_EQ(Text(10, 18, 44), "unless at the beginning or end of the dates.");
          EXPECT_EQ(Text(12, 26, 28), "Press any key to continue...");
          break;
      }
    });
    if (c.outcome != kStored || appended) terminal.Press(keys::Char(' '));
    ASSERT_TRUE(RunToMenu());
    Record want = c.record;
    if (c.outcome == kStored) {
      if (appended) {
        want.emplace_back(c.date, 0.0f);
      } else {
        want[static_cast<size_t>(c.entry - 1)].first = c.date;  // the fraction stays
      }
    }
    ExpectOnDisk(want);
  }
}

TEST_F(DividendDateChangesTest, AlterBelowALineWithoutADateIsRefused) {
  PickFund2();
  Choose(2, 5);  // two lines after the last dated entry
  terminal.Then([&] {
    EXPECT_EQ(Text(7, 17, 46), "The date to be edited must follow a true date.");
    EXPECT_EQ(Text(9, 26, 28), "Press any key to continue...");
  });
  terminal.Press(keys::Char(' '));
  ASSERT_TRUE(RunToMenu());
  ExpectUnchanged();
}

TEST_F(DividendDateChangesTest, EraseTakesOnlyYOry) {
  Record full_minus_1(kFull.begin() + 1, kFull.end());
  Record full_minus_51(kFull.begin(), kFull.end() - 1);
  Record full_minus_20 = kFull;
  full_minus_20.erase(full_minus_20.begin() + 19);
  struct Case {
    Record record;
    int entry;
    Key key;
    Record after;
  };
  const Key alt_2{0, 121};  // an extended key whose scan code is the code of "y"
  const Case cases[] = {
      {kOne, 1, keys::Char('y'), {}},
      {kFull, 1, keys::Char('Y'), full_minus_1},
      {kFull, 51, keys::Char('y'), full_minus_51},
      {kFull, 20, keys::Char('y'), full_minus_20},
      {kThree, 2, keys::kEnter, kThree},
      {kThree, 2, keys::Char('n'), kThree},
      {kThree, 2, alt_2, kThree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.entry));
    Give(c.record);
    PickFund2();
    Choose(3, c.entry);
    terminal.Then([&] {
      EXPECT_EQ(Text(21, 9, 61), "Please confirm that you want to erase the date and all prices");
      EXPECT_EQ(Text(22, 34, 12), "for " + c.record[static_cast<size_t>(c.entry - 1)].first);
      EXPECT_EQ(Text(23, 3, 74),
                "Data is not recoverable -- make sure you have a copy of any data you need.");
      EXPECT_EQ(Text(24, 10, 59), "To complete this erasure, press <Y>...any other key aborts.");
      EXPECT_EQ(Row(25), std::string(80, ' '));
      EXPECT_EQ(Text(20, 17, 45), "Select the date to be considered for erasure.");
      EXPECT_TRUE(IsRole(DividendListRow(c.entry), DividendListCol(c.entry), 22, Role::kHiLite))
          << "the list stays, the chosen line hi-lited";
    });
    terminal.Press(c.key);
    terminal.Then([&] { EXPECT_TRUE(IsRole(21, 17, 26, Role::kHiLite)) << "back at the list"; });
    ASSERT_TRUE(RunToMenu());
    ExpectOnDisk(c.after);
    if (c.after.empty() || c.after.size() == 50) {
      EXPECT_EQ(ListText(51), "x           0.000000  ") << "the list shows the emptied entry";
    }
  }
}

TEST_F(DividendDateChangesTest, EraseAndInsertRefuseALineWithoutADate) {
  for (int action : {3, 4}) {
    PickFund2();
    Choose(action, 4);
    terminal.Then([&] {
      EXPECT_EQ(Text(8, 16, 49), "\xDA" + std::string(47, '\xC4') + "\xBF");
      EXPECT_EQ(Text(10, 16, 49), "\xB3  No date or prices are on the line selected.  \xB3");
      EXPECT_EQ(Text(14, 16, 49), "\xC0" + std::string(47, '\xC4') + "\xD9");
    });
    terminal.Press(keys::Char('y'));
    ASSERT_TRUE(RunToMenu());
    ExpectUnchanged();
  }
}

TEST_F(DividendDateChangesTest, InsertScreenAndTheLastLineBox) {
  struct Case {
    int entry;
    std::string bounds;
  };
  const Case cases[] = {{1, "after 03/15/95 & before 06/15/95"},
                        {3, "after No entry & before 12/15/94"}};
  for (const Case& c : cases) {
    PickFund2();
    Choose(4, c.entry);
    terminal.Then([&] {
      EXPECT_EQ(Text(1, 24, 32), "Insert a new date for a dividend");
      EXPECT_EQ(Text(3, 8, 63), "The new date must be a date between neighboring dates or at the");
      EXPECT_EQ(Text(4, 32, 16), "end of the list.");
      EXPECT_EQ(Text(6, 14, 53), "The new date must be " + c.bounds);
      EXPECT_EQ(Text(7, 23, 27), "The new, inserted date is: ");
      EXPECT_TRUE(IsRole(7, 50, 8, Role::kHiLite));
      EXPECT_TRUE(IsRole(25, 4, 13, Role::kHelp));
      EXPECT_EQ(Text(25, 20, 41), "<Esc> = reject insertion, go back to list");
    });
    terminal.Press(keys::kEsc);
    ASSERT_TRUE(RunToMenu());
    ExpectUnchanged();
  }

  Give(kFull);
  PickFund2();
  Choose(4, 51);
  terminal.Then([&] {
    EXPECT_EQ(Text(8, 12, 58), "\xDA" + std::string(56, '\xC4') + "\xBF");
    EXPECT_EQ(Text(9, 12, 58), "\xB3" + std::string(56, ' ') + "\xB3");
    EXPECT_EQ(Text(10, 12, 58), "\xB3  The last line cannot be selected for date insertion.  \xB3");
    EXPECT_EQ(Text(12, 12, 58), "\xB3" + std::string(14, ' ') + "press any key to proceed..." +
                                    std::string(15, ' ') + "\xB3");
    EXPECT_EQ(Text(14, 12, 58), "\xC0" + std::string(56, '\xC4') + "\xD9");
  });
  terminal.Press(keys::Char('y'));
  ASSERT_TRUE(RunToMenu());
  ExpectUnchanged();
}

TEST_F(DividendDateChangesTest, InsertKeepsTheOrderAndFitsIn51Entries) {
  enum Outcome { kStored, kNotEarlier, kNotLater };
  struct Case {
    Record record;
    int entry;
    std::string date;
    Outcome outcome;
  };
  const std::string between_50_51 = DayBefore(kFull[49].first);
  const Case cases[] = {
      {kThree, 3, "12/14/94", kStored},  // after the last dated entry: appended
      {kThree, 3, "12/15/94", kNotEarlier},
      {kThree, 1, "06/15/95", kNotEarlier},
      {kThree, 1, "07/01/95", kNotEarlier},
      {kThree, 1, "03/15/95", kNotLater},
      {kThree, 1, "01/01/80", kNotLater},
      {kThree, 1, "03/16/95", kStored},
      {kThree, 1, "06/14/95", kStored},
      {kOne, 1, "01/01/80", kStored},
      {kFull, 50, between_50_51, kStored},  // replaces the oldest
      {kFull, 10, DayBefore(kFull[9].first), kStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("after entry " + std::to_string(c.entry) + ": " + c.date);
    Give(c.record);
    PickFund2();
    Choose(4, c.entry);
    terminal.Type(Typed(c.date)).Press(keys::kEnter);
    const bool full = c.record.size() == kDividendEntries;
    const std::string newer = c.record[static_cast<size_t>(c.entry - 1)].first;
    terminal.Then([&] {
      if (c.outcome == kNotEarlier) {
        EXPECT_EQ(Text(9, 9, 61), "The date chosen is rejected.  It is not earlier than " + newer);
      } else if (c.outcome == kNotLater) {
        EXPECT_EQ(Text(9, 10, 59), "The date chosen is rejected.  It is not later than " +
                                       c.record[static_cast<size_t>(c.entry)].first);
      } else {
        std::string long_date =
            c.date.substr(0, 6) + (c.date.substr(6) < "80" ? "20" : "19") + c.date.substr(6);
        EXPECT_EQ(Text(9, 16, 47), "Please confirm the date insertion of " + long_date);
        int prompt = full ? 12 : 11;
        if (full) {
          EXPECT_EQ(Text(10, 14, 52), "Completion will erase the data for the oldest entry.");
        } else {
          EXPECT_EQ(Row(10), std::string(80, ' '));
        }
        EXPECT_EQ(Row(prompt - 1).substr(0, 20), std::string(20, ' '));
        EXPECT_EQ(Text(prompt, 4, 71),
                  "Press <Y> to complete the insertion... any other key rejects insertion.");
        return;
      }
      EXPECT_EQ(Text(11, 26, 27), "Press any key to proceed...");
    });
    if (c.outcome == kStored) {
      terminal.Press(keys::Char('y'));
      terminal.Then([&] {
        EXPECT_EQ(Text(15, 17, 46), "There is no dividend on file for the new date.");
        EXPECT_EQ(Text(16, 8, 64),
                  "Use the `Edit a dividend fraction' option to enter the dividend.");
        EXPECT_EQ(Text(18, 26, 27), "Press any key to proceed...");
        EXPECT_EQ(Text(9, 16, 37), "Please confirm the date insertion of ")
            << "the confirmation stays";
      });
    }
    terminal.Press(keys::Char(' '));
    ASSERT_TRUE(RunToMenu());
    Record want = c.record;
    if (c.outcome == kStored) {
      want.insert(want.begin() + c.entry, {c.date, 0.0f});
      if (want.size() > kDividendEntries) want.pop_back();  // the oldest goes to the archive
    }
    ExpectOnDisk(want);
  }
}

// --- The archive beside a full record ---

class ArchivedDividendDateChangesTest : public DividendDateChangesTest {
 protected:
  // Fund 2's record full (12/15/05 back to 06/15/93), the archive holding two older ones.
  void Archived(const Record& record, const Record& archived) {
    Give(record);
    store.archive.Edit().index_name = "Market Index";
    std::vector<DividendEntry>& list = store.archive.Edit().dividends["Fund 2"];
    list.clear();
    for (const auto& [text, fraction] : archived) {
      list.push_back({fraction, *DateValueOfText(text), DateText::From(text)});
    }
    SaveFiles(store, {DataFile::kArchive});
    six_ = Files();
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
      if (bytes != six_.at(name)) names += name + " ";
    }
    return names;
  }
  std::map<std::string, std::string> six_;
};

// Nothing drops off: the dividend an insertion pushes out of a full record goes to the
// archive, and erasing the inserted one brings it back, the files byte for byte as before.
TEST_F(ArchivedDividendDateChangesTest, AnInsertionArchivesTheOldestAndItsErasureTakesItBack) {
  Archived(kFull, {{"03/15/93", 0.02f}, {"12/15/92", 0.03f}});
  PickFund2();
  Choose(4, 10);
  terminal.Type(Typed(DayBefore(kFull[9].first))).Press(keys::kEnter);
  terminal.Press({keys::Char('y'), keys::Char(' ')});
  ASSERT_TRUE(RunToMenu());
  Store disk = Reload();
  EXPECT_EQ(disk.Dividend(11, kSlot).date_text, DayBefore(kFull[9].first));
  const std::vector<DividendEntry>& archived = ArchivedDividendsOf(disk, kSlot);
  ASSERT_EQ(archived.size(), 3u);
  EXPECT_EQ(archived[0].date_text, kFull[50].first);  // the former entry 51, whole
  EXPECT_EQ(archived[0].fraction, kFull[50].second);
  EXPECT_EQ(archived[1].date_text, "03/15/93");

  PickFund2();
  Choose(3, 11);
  terminal.Press(keys::Char('y'));
  ASSERT_TRUE(RunToMenu());
  EXPECT_EQ(Changed(), "");
  // Erasing once more takes the next archived dividend back as entry 51.
  PickFund2();
  Choose(3, 1);
  terminal.Press(keys::Char('y'));
  ASSERT_TRUE(RunToMenu());
  disk = Reload();
  EXPECT_EQ(disk.Dividend(kDividendEntries, kSlot).date_text, "03/15/93");
  EXPECT_EQ(disk.Dividend(kDividendEntries, kSlot).fraction, 0.02f);
  EXPECT_EQ(ArchivedDividendsOf(disk, kSlot).size(), 1u);
}

// The fund's oldest dividend may not go on or before its newest archived one; nothing is
// written.
TEST_F(ArchivedDividendDateChangesTest, ACorrectionOntoTheArchivedDividendsIsRefused) {
  Archived(kFull, {{"03/15/93", 0.02f}});
  for (const char* date : {"03/15/93", "01/01/93"}) {
    SCOPED_TRACE(date);
    PickFund2();
    Choose(2, kDividendEntries);
    terminal.Type(Typed(date)).Press(keys::kEnter);
    terminal.Then([&] {
      EXPECT_EQ(Text(9, 3, 75),
                "The date entered must be later than 03/15/93, the newest archived dividend.");
      EXPECT_EQ(Text(11, 26, 28), "Press any key to continue...");
    });
    terminal.Press(keys::Char(' '));
    ASSERT_TRUE(RunToMenu());
    EXPECT_EQ(Changed(), "");
  }
  PickFund2();
  Choose(2, kDividendEntries);
  terminal.Type(Typed("03/16/93")).Press(keys::kEnter);
  ASSERT_TRUE(RunToMenu());
  EXPECT_EQ(Reload().Dividend(kDividendEntries, kSlot).date_text, "03/16/93");
  // Inserted after the last dividend of a record that is not full: the same bound.
  Archived(kThree, {{"09/15/94", 0.02f}});
  PickFund2();
  Choose(4, 3);
  terminal.Type(Typed("09/14/94")).Press(keys::kEnter);
  terminal.Then([&] {
    EXPECT_EQ(Text(9, 4, 73),
              "The date chosen is rejected.  The archive holds dividends up to 09/15/94.");
  });
  terminal.Press(keys::Char(' '));
  ASSERT_TRUE(RunToMenu());
  EXPECT_EQ(Changed(), "");
}

TEST_F(DividendDateChangesTest, EnterCancelsAnInsertion) {
  PickFund2();
  Choose(4, 1);
  terminal.Type("041595").Press({keys::kEnter, keys::kEnter});
  ASSERT_TRUE(RunToMenu());
  ExpectUnchanged();
}

// The backup before each change keeps the change in words, for backups, undo and redo.
TEST_F(DividendDateChangesTest, AlterAndInsertSayWhatTheyChangedInTheirBackup) {
  BackupRun run(dir.path(), 10);
  PickFund2();
  Choose(2, 2);
  terminal.Type("040195").Press(keys::kEnter);
  Choose(4, 1);
  terminal.Type("051595").Press({keys::kEnter, keys::Char('Y'), keys::Char(' ')});
  ASSERT_TRUE(RunToMenu());
  std::vector<std::string> words;
  for (const std::string& name : ListBackups(dir.path())) {
    words.push_back(ReadBackupChange(dir.path(), name).words);
  }
  const std::string fund = FundInWords(store, 2);
  EXPECT_EQ(words,
            (std::vector<std::string>{"inserted dividend date 05/15/95 for " + fund,
                                      "dividend date of " + fund + ": 03/15/95 -> 04/01/95"}));
}

TEST_F(DividendDateChangesTest, AnInsertedDividendTakesItsFractionFromTheFractionEdit) {
  PickFund2();
  Choose(4, 1);
  terminal.Type("041595").Press({keys::kEnter, keys::Char('Y'), keys::Char(' ')});
  Choose(1, 2);
  terminal.Type(".015").Press({keys::kEnter, keys::kEnter});
  ASSERT_TRUE(RunToMenu());
  ExpectOnDisk(
      {{"06/15/95", 0.0125f}, {"04/15/95", 0.015f}, {"03/15/95", 0.025f}, {"12/15/94", 0.0375f}});
  EXPECT_EQ(ListText(2), "04/15/95    0.015000  ");
}

}  // namespace
}  // namespace torvex

// Every save of the program, failed or stopped dead at each of its file-system calls: the
// folder afterwards (and after the next start's recovery) holds the old record or the new one,
// byte for byte, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "core/datevalue.h"
#include "demodata.h"
#include "store/historyedits.h"
#include "store/recovery.h"
#include "store/store.h"
#include "store/trades.h"
#include "support/fault_files.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::FaultFiles;
using testing::SimulatedCrash;
using testing::TempDir;
using Mode = FaultFiles::Mode;
using Folder = std::map<std::string, std::string>;

Folder Snapshot(const std::filesystem::path& dir) {
  Folder files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

void Restore(const std::filesystem::path& dir, const Folder& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::remove(entry.path());
  }
  for (const auto& [name, bytes] : folder) std::ofstream(dir / name, std::ios::binary) << bytes;
}

// What each change kind does to the tables of the files it writes.
void Change(Store& store, DataFile file) {
  switch (file) {
    case DataFile::kFundNames: store.FundName(9) = {NameText::From("A new fund"), 9}; break;
    case DataFile::kDividends:
      store.Dividend(1, 9) = {0.0125f, 563.0f, DateText::From("11/30/26")};
      break;
    case DataFile::kSharePrices:
      for (int s = 1; s <= kSeries; ++s) store.Price(1, s) += 1.5f;
      break;
    case DataFile::kDates:
      store.PriceDate(1).date_text = DateText::From("11/29/26");
      store.PriceDate(1).date_value -= 1.0f / 30.0f;
      break;
    case DataFile::kTables: store.Tables(1).index_annual_return = 0.05f; break;
    case DataFile::kArchive:
      // The oldest date and a fund's oldest dividend drop off into it, as a full record's do.
      store.archive.Edit().funds = {"Demo Growth Fund", "Demo Income Fund"};
      store.archive.Edit().index_name = "Demo Stock Index";
      for (ArchivedDate& d : store.archive.Edit().dates) d.prices.resize(2, 0.0f);
      store.archive.Edit().dates.insert(
          store.archive.Edit().dates.begin(),
          ArchivedDate{{1.0f, DateText::From("01/31/80")}, {1.25f, 0.1f}, 107.94f});
      store.archive.Edit().dividends["Demo Income Fund"].push_back(
          {0.0071f, 2.5f, DateText::From("02/15/80")});
      break;
    case DataFile::kTrades: {
      Trade t;
      t.date = {DateValue(2026, 12, 15), DateText::From("12/15/26")};
      t.fund = "Demo Growth Fund";
      t.units = 10;
      t.price = 51.5;
      t.fee = 1;
      AddTrade(store.trades, t);
      break;
    }
  }
}

struct SaveRow {
  const char* change;
  std::vector<DataFile> files;
  bool archive_before = false;  // the folder holds an archive and trades before the save
  // The change itself where it is one of the program's own (else each file's Change).
  void (*edit)(Store&) = nullptr;
};

// The corrections that move rows between the record and the archive, on the demo record (121
// dates to 11/30/26, 40 dividends of its first fund) whose archive holds an older date and
// dividend.
DividendEntry On(const char* text) {
  return {0.001f, *DateValueOfText(text), DateText::From(text)};
}
void InsertIntoFullRecord(Store& s) {
  const DividendEntry day = On("11/15/26");
  ASSERT_TRUE(InsertPriceDateAfter(s, 1, {day.date_value, day.date_text}));
}
void EraseTakingADateBack(Store& s) { ASSERT_TRUE(ErasePriceDateAt(s, 5)); }
void InsertIntoFullDividends(Store& s) {
  for (int k = 41; k <= kDividendEntries; ++k) {
    const std::string text = (k > 42 ? "0" : "1") + std::to_string((52 - k) % 10) + "/15/90";
    s.Dividend(k, 1) = On(text.c_str());
  }
  const std::string after = s.Dividend(11, 1).date_text.Str().substr(0, 3) + "20" +
                            s.Dividend(11, 1).date_text.Str().substr(5);
  ASSERT_TRUE(InsertDividendAfter(s, 1, 10, *DateValueOfText(after), DateText::From(after)));
}
void EraseTakingADividendBack(Store& s) { ASSERT_TRUE(EraseDividendAt(s, 1, 3)); }

const std::vector<SaveRow>& Rows() {
  using F = DataFile;
  static const std::vector<SaveRow> rows = {
      {"add a fund", {F::kFundNames, F::kDividends, F::kSharePrices}},
      {"erase a fund", {F::kFundNames, F::kDividends, F::kSharePrices, F::kDates}},
      {"monthly update, erase or insert a date", {F::kSharePrices, F::kDates}},
      {"fund name, re-order, index name", {F::kFundNames}},
      {"dividend update and record edits", {F::kDividends}},
      {"prices of a date, a history", {F::kSharePrices}},
      {"alter a date", {F::kDates}},
      {"periods, colours, index annual return", {F::kTables}},
      {"monthly update that starts the archive", {F::kSharePrices, F::kDates, F::kArchive}},
      {"monthly update that archives", {F::kSharePrices, F::kDates, F::kArchive}, true},
      {"dividend update that archives", {F::kDividends, F::kArchive}, true},
      {"erase or rename a fund with archived rows",
       {F::kFundNames, F::kDividends, F::kSharePrices, F::kDates, F::kArchive},
       true},
      {"insert a price date into a full record",
       {F::kSharePrices, F::kDates, F::kArchive},
       true,
       InsertIntoFullRecord},
      {"erase a price date, one taken back",
       {F::kSharePrices, F::kDates, F::kArchive},
       true,
       EraseTakingADateBack},
      {"insert a dividend into a full record",
       {F::kDividends, F::kArchive},
       true,
       InsertIntoFullDividends},
      {"erase a dividend, one taken back",
       {F::kDividends, F::kArchive},
       true,
       EraseTakingADividendBack},
      {"buy or sell, the first trade", {F::kTrades}},
      {"buy or sell", {F::kTrades}, true},
      {"erase or rename a fund with archived rows and trades",
       {F::kFundNames, F::kDividends, F::kSharePrices, F::kDates, F::kArchive, F::kTrades},
       true},
  };
  return rows;
}

class SaveCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillDemo(old_store);
    old_store.dir = dir.path();
    SaveFiles(old_store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                          DataFile::kDates, DataFile::kTables});
    old_folder = plain_folder = Snapshot(dir.path());
    archived_store = old_store;
    archived_store.archive.Edit().funds = {"Demo Growth Fund"};
    archived_store.archive.Edit().dates.push_back(
        {{1.0f / 31, DateText::From("01/01/80")}, {1.0f}, 0.0f});
    archived_store.archive.Edit().dividends["Demo Growth Fund"].push_back(
        {0.002f, 0.5f, DateText::From("01/16/80")});
    Change(archived_store, DataFile::kTrades);
    SaveFiles(archived_store, {DataFile::kArchive, DataFile::kTrades});
    archived_folder = Snapshot(dir.path());
    Restore(dir.path(), old_folder);
  }

  // The new record for a row, and the calls its save makes. The row's folder from before the
  // save becomes old_folder.
  Folder NewFolder(const SaveRow& row, Store& changed, int& calls) {
    old_folder = row.archive_before ? archived_folder : plain_folder;
    changed = row.archive_before ? archived_store : old_store;
    if (row.edit != nullptr) {
      row.edit(changed);
    } else {
      for (DataFile f : row.files) Change(changed, f);
    }
    Restore(dir.path(), old_folder);
    FaultFiles counter;
    {
      ScopedFileSystem use(counter);
      SaveFileList(changed, row.files);
    }
    calls = counter.calls;
    return Snapshot(dir.path());
  }

  // Recovery as the next start runs it.
  std::string Recover() {
    FaultFiles files;
    ScopedFileSystem use(files);
    return RecoverFolder(dir.path());
  }

  TempDir dir;
  Store old_store, archived_store;
  Folder old_folder, plain_folder, archived_folder;
};

TEST_F(SaveCrashTest, AFailureAtAnyCallLeavesTheOldRecordOrOneTheNextStartCompletes) {
  for (const SaveRow& row : Rows()) {
    Store changed;
    int calls = 0;
    Folder new_folder = NewFolder(row, changed, calls);
    ASSERT_NE(new_folder, old_folder) << row.change;
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(row.change) + ", call " + std::to_string(n));
      Restore(dir.path(), old_folder);
      FaultFiles files(Mode::kFail, n, ENOSPC);
      SaveError::Outcome outcome{};
      std::string message;
      {
        ScopedFileSystem use(files);
        try {
          SaveFileList(changed, row.files);
          ADD_FAILURE() << "no failure reported";
        } catch (const SaveError& e) {
          outcome = e.outcome();
          message = e.what();
        }
      }
      SCOPED_TRACE(files.log[static_cast<size_t>(n) - 1] + ": " + message);
      EXPECT_NE(message.find("No space left on device"), std::string::npos);
      const bool named =
          std::any_of(kDataFiles.begin(), kDataFiles.end(),
                      [&](const auto& s) { return message.rfind(s.name, 0) == 0; }) ||
          message.rfind(kArchiveSpec.name, 0) == 0 || message.rfind(kTradesSpec.name, 0) == 0;
      EXPECT_TRUE(named || message.rfind(kCommitRecordName, 0) == 0);
      switch (outcome) {
        case SaveError::Outcome::kNotMade:
          EXPECT_NE(message.find("the record on disk is the one from before the change"),
                    std::string::npos);
          EXPECT_EQ(Snapshot(dir.path()), old_folder);
          EXPECT_EQ(Recover(), "");
          EXPECT_EQ(Snapshot(dir.path()), old_folder);
          break;
        case SaveError::Outcome::kAtNextStart:
          EXPECT_GT(row.files.size(), 1u);
          EXPECT_NE(message.find("completed at the next start"), std::string::npos);
          Recover();
          EXPECT_EQ(Snapshot(dir.path()), new_folder);
          break;
        case SaveError::Outcome::kUnsynced:
          // One file renamed into place, or a commit whose record is gone already.
          if (row.files.size() > 1) {
            EXPECT_NE(message.find("The change is complete and on disk"), std::string::npos);
          }
          EXPECT_EQ(Snapshot(dir.path()), new_folder);
          EXPECT_EQ(Recover(), "");
          break;
      }
    }
  }
}

TEST_F(SaveCrashTest, ACrashAfterAnyCallGivesTheOldRecordOrTheNewAfterTheNextStart) {
  for (const SaveRow& row : Rows()) {
    Store changed;
    int calls = 0;
    Folder new_folder = NewFolder(row, changed, calls);
    int first_new = 0;  // the first crash point after which the change stands
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(row.change) + ", crash after call " + std::to_string(n));
      Restore(dir.path(), old_folder);
      FaultFiles files(Mode::kCrash, n);
      {
        ScopedFileSystem use(files);
        EXPECT_THROW(SaveFileList(changed, row.files), SimulatedCrash);
      }
      SCOPED_TRACE(files.log.back());
      Recover();
      Folder after = Snapshot(dir.path());
      ASSERT_TRUE(after == old_folder || after == new_folder) << "a mixed or untidy folder";
      if (after == new_folder && first_new == 0) first_new = n;
      // Once the change stands, no later crash point may lose it.
      if (first_new != 0) {
        EXPECT_EQ(after, new_folder);
      }
    }
    // The renames, at least, come after the change is decided.
    EXPECT_GT(first_new, 1) << row.change;
    std::printf("[          ] %s: %d calls, each failed and crashed after\n", row.change, calls);
  }
}

// The recovery itself may be stopped dead at any call: the next one still gives old or new.
TEST_F(SaveCrashTest, ACrashDuringRecoveryIsRecoveredByTheNextStart) {
  for (const SaveRow& row : Rows()) {
    if (row.files.size() < 2) continue;
    Store changed;
    int calls = 0;
    Folder new_folder = NewFolder(row, changed, calls);
    std::set<Folder> seen;
    for (int n = 1; n <= calls; ++n) {
      // The folder as the crash after call n leaves it, and what a full recovery makes of it.
      Restore(dir.path(), old_folder);
      {
        FaultFiles files(Mode::kCrash, n);
        ScopedFileSystem use(files);
        EXPECT_THROW(SaveFileList(changed, row.files), SimulatedCrash);
      }
      Folder crashed = Snapshot(dir.path());
      // Without a record, recovery only removes temporaries; the test above covers that.
      // Crash points that leave the same folder need one run.
      if (crashed.count(kCommitRecordName) == 0 || !seen.insert(crashed).second) continue;
      Recover();
      Folder expected = Snapshot(dir.path());
      for (int m = 1;; ++m) {
        SCOPED_TRACE(std::string(row.change) + ", save crash " + std::to_string(n) +
                     ", recovery crash " + std::to_string(m));
        Restore(dir.path(), crashed);
        FaultFiles files(Mode::kCrash, m);
        bool finished = false;
        {
          ScopedFileSystem use(files);
          try {
            RecoverFolder(dir.path());
            finished = true;
          } catch (const SimulatedCrash&) {
          }
        }
        Recover();
        EXPECT_EQ(Snapshot(dir.path()), expected);
        if (finished) break;
      }
    }
  }
}

// After a save that failed past its commit point, nothing more is written until a start has
// finished it: a later save could otherwise overwrite one of its temporaries.
TEST_F(SaveCrashTest, NoSaveGoesAheadOfAnUnfinishedCommit) {
  const SaveRow& row = Rows()[2];
  Store changed;
  int calls = 0;
  Folder new_folder = NewFolder(row, changed, calls);
  Restore(dir.path(), old_folder);
  {
    FaultFiles counter;
    ScopedFileSystem use(counter);
    int rename = 0;
    SaveFileList(changed, row.files);
    while (counter.log[rename].rfind("rename", 0) != 0) ++rename;
    Restore(dir.path(), old_folder);
    FaultFiles fail(Mode::kFail, rename + 2);  // the second rename
    ScopedFileSystem use_fail(fail);
    EXPECT_THROW(SaveFileList(changed, row.files), SaveError);
  }
  Folder pending = Snapshot(dir.path());
  Store later = changed;
  later.Tables(1).index_annual_return = 0.07f;
  for (const std::vector<DataFile>& files : {std::vector<DataFile>{DataFile::kDates},
                                             std::vector<DataFile>{DataFile::kTables}, row.files}) {
    try {
      SaveFileList(later, files);
      ADD_FAILURE() << "a save went ahead";
    } catch (const SaveError& e) {
      EXPECT_EQ(e.outcome(), SaveError::Outcome::kNotMade);
      EXPECT_NE(std::string(e.what()).find("an earlier save is not finished"), std::string::npos);
    }
    EXPECT_EQ(Snapshot(dir.path()), pending);
  }
  Recover();
  EXPECT_EQ(Snapshot(dir.path()), new_folder);
}

TEST_F(SaveCrashTest, TheCommitRecordListsTheFilesAndADamagedOneIsUndone) {
  const SaveRow& row = Rows()[1];
  Store changed;
  int calls = 0;
  Folder new_folder = NewFolder(row, changed, calls);
  // Stop right after the record is written, then damage it in several ways.
  Restore(dir.path(), old_folder);
  int record_write = 0;
  {
    FaultFiles counter;
    ScopedFileSystem use(counter);
    SaveFileList(changed, row.files);
    for (size_t i = 0; i < counter.log.size(); ++i) {
      if (counter.log[i] == std::string("open ") + kCommitRecordName) {
        record_write = static_cast<int>(i) + 2;
      }
    }
  }
  ASSERT_GT(record_write, 0);
  Restore(dir.path(), old_folder);
  {
    FaultFiles files(Mode::kCrash, record_write);
    ScopedFileSystem use(files);
    EXPECT_THROW(SaveFileList(changed, row.files), SimulatedCrash);
  }
  Folder crashed = Snapshot(dir.path());
  const std::string record = crashed.at(kCommitRecordName);
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);  // CRC-32
  EXPECT_EQ(record.rfind("TORVEX commit 2\nfundnam.dta 330 ", 0), 0u) << record;
  auto entries = ParseCommitRecord(record);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[3].file, DataFile::kDates);
  EXPECT_EQ((*entries)[3].size, 1459u);
  // Each file it replaces is kept, byte for byte, and listed with its size and checksum.
  for (const CommitEntry& e : *entries) {
    const std::string& old_bytes = old_folder.at(SpecOf(e.file).name);
    EXPECT_EQ(crashed.at(KeptNameFor(e.file)), old_bytes);
    EXPECT_EQ(e.old, CommitEntry::Old::kKept);
    EXPECT_EQ(e.old_size, old_bytes.size());
    EXPECT_EQ(e.old_crc,
              Crc32(reinterpret_cast<const uint8_t*>(old_bytes.data()), old_bytes.size()));
  }

  struct Damage {
    const char* name;
    std::string record;
  };
  std::string flipped = record;
  flipped[20] ^= 1;
  const Damage damages[] = {
      {"cut short", record.substr(0, record.size() - 5)},
      {"without its end line", record.substr(0, record.rfind("end "))},
      {"one byte changed", flipped},
      {"empty", ""},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    EXPECT_FALSE(ParseCommitRecord(d.record).has_value());
    Folder state = crashed;
    state[kCommitRecordName] = d.record;
    Restore(dir.path(), state);
    // What the notice says is what was checked: each file against the copy kept of it.
    EXPECT_EQ(Recover(),
              "A save that was interrupted before it was complete has been undone: fundnam.dta, "
              "div.dta, shrprc.dta and shrdts.dta are the same as the copy kept from before it, "
              "and the new versions that were never put in place (.fundnam.dta.new, "
              ".div.dta.new, .shrprc.dta.new and .shrdts.dta.new) have been removed.");
    EXPECT_EQ(Snapshot(dir.path()), old_folder);
  }
  // A temporary that does not hold what the record lists: the save is undone whole.
  Folder state = crashed;
  state[".shrdts.dta.new"][10] ^= 1;
  Restore(dir.path(), state);
  EXPECT_EQ(Recover(),
            "A save that was interrupted could not be finished (.shrdts.dta.new is damaged) and "
            "has been undone: fundnam.dta, div.dta, shrprc.dta and shrdts.dta are the ones from "
            "before it.");
  EXPECT_EQ(Snapshot(dir.path()), old_folder);
  // The complete record is rolled forward, and says so.
  Restore(dir.path(), crashed);
  EXPECT_EQ(Recover(),
            "A save that was interrupted has been completed: fundnam.dta, div.dta, shrprc.dta "
            "and shrdts.dta are the new version.");
  EXPECT_EQ(Snapshot(dir.path()), new_folder);
  // Temporaries without a record are removed.
  state = old_folder;
  state[".div.dta.new"] = "partial";
  Restore(dir.path(), state);
  EXPECT_EQ(Recover(),
            "Removed a temporary file that an interrupted save left behind (.div.dta.new); the "
            "data files are unchanged.");
  EXPECT_EQ(Snapshot(dir.path()), old_folder);
}

// The folder that a crash right after call n of a save leaves, on a file system with or
// without hard links.
Folder CrashedAt(const std::filesystem::path& dir, const Folder& old_folder, const Store& changed,
                 const std::vector<DataFile>& files, int n, bool no_links = false) {
  Restore(dir, old_folder);
  FaultFiles crash(Mode::kCrash, n);
  crash.no_links = no_links;
  ScopedFileSystem use(crash);
  EXPECT_THROW(SaveFileList(changed, files), SimulatedCrash);
  return Snapshot(dir);
}

bool EndsWith(const std::string& name, const std::string& end) {
  return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// What may befall a folder after a crash: each temporary lost or damaged, and each of them
// together with a kept old file (lost or damaged).
struct Harm {
  std::string what;
  Folder state;
  bool kept_too;
};
std::vector<Harm> Harms(const Folder& crashed) {
  std::vector<Harm> harms;
  for (const auto& [temp, bytes] : crashed) {
    if (!EndsWith(temp, ".new")) continue;
    Folder lost = crashed, damaged = crashed;
    lost.erase(temp);
    damaged[temp][bytes.size() / 2] ^= 0x40;
    harms.push_back({temp + " lost", lost, false});
    harms.push_back({temp + " damaged", damaged, false});
    for (const auto& [kept, kept_bytes] : crashed) {
      if (!EndsWith(kept, ".old")) continue;
      Folder both_lost = lost, both_damaged = damaged;
      both_lost[kept][kept_bytes.size() / 2] ^= 0x40;
      both_damaged.erase(kept);
      harms.push_back({temp + " lost, " + kept + " damaged", both_lost, true});
      harms.push_back({temp + " damaged, " + kept + " lost", both_damaged, true});
    }
  }
  return harms;
}

struct Outcome {
  std::string notice;
  std::string refusal;  // the message when recovery refused
};

TEST_F(SaveCrashTest, ALostOrDamagedFileAfterACrashGivesOldOrNewOrARefusalThatChangesNothing) {
  int renames_undone = 0, refusals = 0, completed = 0;
  for (bool no_links : {false, true}) {
    for (const SaveRow& row : Rows()) {
      if (row.files.size() < 2) continue;
      Store changed;
      int calls = 0;
      Folder new_folder = NewFolder(row, changed, calls);
      std::set<Folder> seen;
      for (int n = 1; n <= calls; ++n) {
        Folder crashed = CrashedAt(dir.path(), old_folder, changed, row.files, n, no_links);
        if (!seen.insert(crashed).second) continue;
        for (const Harm& harm : Harms(crashed)) {
          SCOPED_TRACE(std::string(row.change) + (no_links ? ", copies" : ", links") +
                       ", crash after call " + std::to_string(n) + ", " + harm.what);
          Restore(dir.path(), harm.state);
          Outcome outcome;
          try {
            outcome.notice = Recover();
          } catch (const LoadError& e) {
            outcome.refusal = e.what();
          }
          Folder after = Snapshot(dir.path());
          if (!outcome.refusal.empty()) {
            ++refusals;
            EXPECT_TRUE(harm.kept_too) << "refused with the old files at hand: " << outcome.refusal;
            EXPECT_EQ(after, harm.state) << "a refusal changed the folder";
            // No complete record while a kept file differs from the file itself: the record
            // may have been damaged or lost after the renames began. Both files are named.
            if (outcome.refusal.find(" from the copy kept from before a save: ") !=
                std::string::npos) {
              EXPECT_EQ(outcome.refusal.rfind(".torvex-commit: ", 0), 0u) << outcome.refusal;
              EXPECT_NE(outcome.refusal.find(".old (the copy a save keeps of the file it "
                                             "replaces) "),
                        std::string::npos)
                  << outcome.refusal;
              continue;
            }
            EXPECT_EQ(outcome.refusal.rfind(".torvex-commit: a save was interrupted and can be "
                                            "neither completed nor undone: ",
                                            0),
                      0u);
            for (DataFile f : row.files) {
              EXPECT_NE(outcome.refusal.find(SpecOf(f).name), std::string::npos) << outcome.refusal;
            }
            continue;
          }
          ASSERT_TRUE(after == old_folder || after == new_folder) << outcome.notice;
          const bool says_new = outcome.notice.find("has been completed") != std::string::npos;
          const bool says_old = outcome.notice.find("has been undone") != std::string::npos ||
                                outcome.notice.rfind("Removed ", 0) == 0;
          EXPECT_EQ(says_new, after == new_folder && !outcome.notice.empty()) << outcome.notice;
          EXPECT_EQ(says_old, after == old_folder && !outcome.notice.empty()) << outcome.notice;
          completed += says_new ? 1 : 0;
          // A data file that was new already and is the old one again: a rename undone.
          bool was_new = false;
          for (DataFile f : row.files) {
            const char* name = SpecOf(f).name;
            was_new |= harm.state.count(name) != 0 && harm.state.at(name) != old_folder.at(name);
          }
          if (was_new && after == old_folder) ++renames_undone;
        }
      }
    }
  }
  std::printf("[          ] %d renames undone, %d completed, %d refusals\n", renames_undone,
              completed, refusals);
  EXPECT_GT(renames_undone, 0);
  EXPECT_GT(refusals, 0);
  // A temporary lost or damaged is never one the save had renamed already.
  EXPECT_EQ(completed, 0);
}

TEST_F(SaveCrashTest, AfterTheFirstRenameALostTemporaryIsUndoneAndAlsoALostOldFileIsRefused) {
  const SaveRow& row = Rows()[0];  // add a fund: fundnam.dta, div.dta and shrprc.dta
  Store changed;
  int calls = 0;
  Folder new_folder = NewFolder(row, changed, calls);
  int first_rename = 0;
  {
    FaultFiles counter;
    Restore(dir.path(), old_folder);
    ScopedFileSystem use(counter);
    SaveFileList(changed, row.files);
    while (counter.log[first_rename].rfind("rename", 0) != 0) ++first_rename;
  }
  Folder crashed = CrashedAt(dir.path(), old_folder, changed, row.files, first_rename + 1);
  ASSERT_EQ(crashed.at("fundnam.dta"), new_folder.at("fundnam.dta"));
  ASSERT_EQ(crashed.count(".fundnam.dta.new"), 0u);

  Folder state = crashed;
  state.erase(".shrprc.dta.new");
  Restore(dir.path(), state);
  EXPECT_EQ(Recover(),
            "A save that was interrupted could not be finished (.shrprc.dta.new is missing) and "
            "has been undone: fundnam.dta, div.dta and shrprc.dta are the ones from before it.");
  EXPECT_EQ(Snapshot(dir.path()), old_folder);

  state[".fundnam.dta.old"][100] ^= 1;
  Restore(dir.path(), state);
  try {
    Recover();
    ADD_FAILURE() << "recovery should refuse";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()),
              ".torvex-commit: a save was interrupted and can be neither completed nor undone: "
              "fundnam.dta is the new version, the one from before (.fundnam.dta.old) is "
              "damaged; div.dta is the one from before; shrprc.dta is the one from before, its "
              "new version (.shrprc.dta.new) is missing. Nothing was changed. Put the files back "
              "by hand or from a backup, then remove .torvex-commit (the next start then "
              "removes the .new and .old files)");
  }
  EXPECT_EQ(Snapshot(dir.path()), state);
  // Rolled forward, the kept files go with the record.
  Restore(dir.path(), crashed);
  EXPECT_EQ(Recover(),
            "A save that was interrupted has been completed: fundnam.dta, div.dta and shrprc.dta "
            "are the new version.");
  EXPECT_EQ(Snapshot(dir.path()), new_folder);
}

// A save that creates its files (a fresh folder) has nothing to keep: undone, it removes
// what it had renamed into place.
TEST(SaveCrashCreateTest, ASaveThatCreatedItsFilesIsUndoneByRemovingThem) {
  TempDir dir;
  Store store;
  FillDemo(store);
  store.dir = dir.path();
  const std::vector<DataFile> all = {DataFile::kFundNames, DataFile::kDividends,
                                     DataFile::kSharePrices, DataFile::kDates, DataFile::kTables};
  int second_rename = 0;
  {
    TempDir scratch;
    Store copy = store;
    copy.dir = scratch.path();
    FaultFiles counter;
    ScopedFileSystem use(counter);
    SaveFileList(copy, all);
    for (int renames = 0; renames < 2; ++second_rename) {
      renames += counter.log[second_rename].rfind("rename", 0) == 0 ? 1 : 0;
    }
  }
  {
    FaultFiles crash(Mode::kCrash, second_rename);
    ScopedFileSystem use(crash);
    EXPECT_THROW(SaveFileList(store, all), SimulatedCrash);
  }
  Folder crashed = Snapshot(dir.path());
  ASSERT_EQ(crashed.count("div.dta"), 1u);
  ASSERT_EQ(crashed.count("shrprc.dta"), 0u);
  EXPECT_NE(crashed.at(kCommitRecordName).find("\nfundnam.dta 330 "), std::string::npos);
  EXPECT_NE(crashed.at(kCommitRecordName).find(" none\n"), std::string::npos);
  std::filesystem::remove(dir.path() / ".tables.dta.new");
  EXPECT_EQ(RecoverFolder(dir.path()),
            "A save that was interrupted could not be finished (.tables.dta.new is missing) and "
            "has been undone: fundnam.dta and div.dta, which it was creating, have been "
            "removed.");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A record of the first form, as an earlier version wrote it: it kept nothing of the old
// files. It is completed when it can be, undone only while no file was replaced, and refused
// when it can be neither.
TEST_F(SaveCrashTest, ARecordOfTheFirstFormIsCompletedOrUndoneOnlyWhenThatIsTrue) {
  const SaveRow& row = Rows()[0];
  Store changed;
  int calls = 0;
  Folder new_folder = NewFolder(row, changed, calls);
  std::string first = "TORVEX commit 1\n";
  for (DataFile f : row.files) {
    const std::string& bytes = new_folder.at(SpecOf(f).name);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x",
                  Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    first += std::string(SpecOf(f).name) + " " + std::to_string(bytes.size()) + " " + crc + "\n";
  }
  char end[16];
  std::snprintf(end, sizeof end, "%08x",
                Crc32(reinterpret_cast<const uint8_t*>(first.data()), first.size()));
  first += std::string("end ") + end + "\n";
  ASSERT_TRUE(ParseCommitRecord(first).has_value());
  EXPECT_EQ((*ParseCommitRecord(first))[0].old, CommitEntry::Old::kUnknown);
  EXPECT_EQ(EncodeCommitRecord(*ParseCommitRecord(first)), first);

  // Every temporary written, none renamed yet; then the first one renamed.
  Folder before = old_folder;
  for (DataFile f : row.files) before[TempNameFor(f)] = new_folder.at(SpecOf(f).name);
  before[kCommitRecordName] = first;
  Folder after_one = before;
  after_one["fundnam.dta"] = after_one.at(".fundnam.dta.new");
  after_one.erase(".fundnam.dta.new");

  for (const Folder* state : {&before, &after_one}) {
    Restore(dir.path(), *state);
    Recover();
    EXPECT_EQ(Snapshot(dir.path()), new_folder);
  }
  Folder damaged = before;
  damaged[".div.dta.new"][5] ^= 1;
  Restore(dir.path(), damaged);
  EXPECT_EQ(Recover(),
            "A save that was interrupted could not be finished (.div.dta.new is damaged) and has "
            "been undone: fundnam.dta, div.dta and shrprc.dta are the ones from before it.");
  EXPECT_EQ(Snapshot(dir.path()), old_folder);
  // The old code "undid" this one, leaving the new fundnam.dta beside the old others.
  Folder mixed = after_one;
  mixed.erase(".shrprc.dta.new");
  Restore(dir.path(), mixed);
  try {
    Recover();
    ADD_FAILURE() << "recovery should refuse";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()),
              ".torvex-commit: a save was interrupted and can be neither completed nor undone: "
              "fundnam.dta is the new version, the one from before was not kept; div.dta holds "
              "neither version; shrprc.dta holds neither version, its new version "
              "(.shrprc.dta.new) is missing. Nothing was changed. Put the files back by hand or "
              "from a backup, then remove .torvex-commit (the next start then removes the .new "
              "and .old files)");
  }
  EXPECT_EQ(Snapshot(dir.path()), mixed);
}

// A damaged record whose save had replaced a file already (kept, its temporary gone) cannot
// be undone by removing the temporaries.
TEST_F(SaveCrashTest, ADamagedRecordAfterARenameIsRefused) {
  const SaveRow& row = Rows()[2];
  Store changed;
  int calls = 0;
  NewFolder(row, changed, calls);
  for (int n = 1; n <= calls; ++n) {
    Folder crashed = CrashedAt(dir.path(), old_folder, changed, row.files, n);
    if (crashed.count(kCommitRecordName) == 0 || crashed.count(".shrprc.dta.new") != 0 ||
        crashed.count(".shrprc.dta.old") == 0) {
      continue;
    }
    Folder state = crashed;
    state[kCommitRecordName][4] ^= 1;
    Restore(dir.path(), state);
    try {
      Recover();
      ADD_FAILURE() << "recovery should refuse";
    } catch (const LoadError& e) {
      // Both files named, each with what it holds and when it was written.
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(".torvex-commit: the record of an interrupted save is incomplete or "
                           "damaged, and 1 data file differs from the copy kept from before a "
                           "save: shrprc.dta holds a whole data file (8235 bytes, written ",
                           0),
                0u)
          << what;
      EXPECT_NE(what.find("), .shrprc.dta.old (the copy a save keeps of the file it replaces) "
                          "holds a whole data file (8235 bytes, written "),
                std::string::npos)
          << what;
      EXPECT_NE(what.find("). Nothing was changed: the record may be half old and half new."),
                std::string::npos)
          << what;
    }
    EXPECT_EQ(Snapshot(dir.path()), state);
    return;
  }
  ADD_FAILURE() << "no crash point after the first rename";
}

// Recovery reads the folder's names in one pass; a folder it cannot list has each of its own
// names looked at instead, and what an interrupted save left is found and removed all the same.
TEST_F(SaveCrashTest, AFolderThatCannotBeListedIsRecoveredNameByName) {
  for (const char* left : {".div.dta.new", ".tables.dta.old"}) {
    SCOPED_TRACE(left);
    Folder state = old_folder;
    // A temporary cut short, or a kept copy that never got done (the start of its data file).
    state[left] =
        std::string(left) == ".tables.dta.old" ? old_folder["tables.dta"].substr(0, 7) : "partial";
    Restore(dir.path(), state);
    {
      FaultFiles files(Mode::kFail, 1, EACCES);  // the listing
      ScopedFileSystem use(files);
      EXPECT_TRUE(RecoveryNeeded(dir.path()));
      ASSERT_FALSE(files.log.empty());
      EXPECT_EQ(files.log[0].rfind("list", 0), 0u) << files.log[0];
    }
    {
      FaultFiles files(Mode::kFail, 1, EACCES);
      ScopedFileSystem use(files);
      EXPECT_EQ(RecoverFolder(dir.path()),
                std::string("Removed a temporary file that an interrupted save left behind (") +
                    left + "); the data files are unchanged.");
    }
    EXPECT_EQ(Snapshot(dir.path()), old_folder);
    EXPECT_FALSE(RecoveryNeeded(dir.path()));
  }
}

}  // namespace
}  // namespace torvex

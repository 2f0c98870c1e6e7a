// Backups through the file-system seam: taken once per run before the first change, whole or
// absent when any of their calls fails or the process dies after it, pruned to the newest,
// with the modes of the originals; and the few words that compare a backup with the record.
#include "store/backup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "store/store.h"
#include "store/recovery.h"
#include "demodata.h"
#include "funds/nameentry.h"
#include "funds/namelist.h"
#include "support/fault_files.h"
#include "support/folder_tree.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::FaultFiles;
using testing::SimulatedCrash;
using testing::TempDir;
using Mode = FaultFiles::Mode;
using Tree = testing::FolderTree;

constexpr std::time_t kChristmasEve = 1798071312;  // 2026-12-24 00:15:12 UTC
constexpr std::time_t kLongAgo = 1000000000;       // 2001

Tree Snapshot(const std::filesystem::path& dir) { return testing::ReadTree(dir); }

// The five data files of a tree, or of one of its backups.
Tree DataFiles(const Tree& tree, const std::string& prefix = "") {
  Tree files;
  for (const DataFileSpec& spec : kDataFiles) {
    auto it = tree.find(prefix + spec.name);
    if (it != tree.end()) files[spec.name] = it->second;
  }
  return files;
}

// The entries of backups/ that are not inside a listed backup.
std::vector<std::string> Untidy(const Tree& tree, const std::vector<std::string>& listed) {
  std::vector<std::string> strays;
  for (const auto& [name, bytes] : tree) {
    if (name.rfind("backups/", 0) != 0 || name == "backups/") continue;
    std::string top = name.substr(8, name.find('/', 8) - 8);
    if (std::find(listed.begin(), listed.end(), top) == listed.end()) strays.push_back(name);
  }
  return strays;
}

void PutTree(const std::filesystem::path& dir, const Tree& tree) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::remove_all(entry.path());
  }
  for (const auto& [name, bytes] : tree) {
    if (name.back() == '/') {
      std::filesystem::create_directories(dir / name);
    } else {
      std::ofstream(dir / name, std::ios::binary) << bytes;
    }
  }
}

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillDemo(old_store);
    old_store.dir = dir.path();
    SaveFiles(old_store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                          DataFile::kDates, DataFile::kTables});
    old_files = DataFiles(Snapshot(dir.path()));
  }

  std::string Recover() {
    FaultFiles files;
    ScopedFileSystem use(files);
    return RecoverFolder(dir.path());
  }

  TempDir dir;
  Store old_store;
  Tree old_files;
};

TEST_F(BackupTest, NamesFollowTheLocalTimeWithASuffixInTheSameSecond) {
  const char* old_tz = std::getenv("TZ");
  std::string saved = old_tz != nullptr ? old_tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(BackupStamp(kChristmasEve), "2026-12-24_001512");
  setenv("TZ", "EST5", 1);  // five hours behind, no summer time
  tzset();
  EXPECT_EQ(BackupStamp(kChristmasEve), "2026-12-23_191512");
  // Eleven in one second, then one a second later: newest first, the suffixes by number.
  std::vector<std::string> expected = {"2026-12-23_191513"};
  for (int n = 11; n >= 2; --n) expected.push_back("2026-12-23_191512-" + std::to_string(n));
  expected.push_back("2026-12-23_191512");
  for (int i = 0; i < 11; ++i) TakeBackup(dir.path(), 20, kChristmasEve);
  EXPECT_EQ(TakeBackup(dir.path(), 20, kChristmasEve + 1), "2026-12-23_191513");
  if (old_tz != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(ListBackups(dir.path()), expected);
  for (const std::string& name : expected) {
    EXPECT_TRUE(IsBackupName(name)) << name;
    EXPECT_EQ(DataFiles(Snapshot(dir.path() / "backups" / name)), old_files) << name;
  }
  for (const char* word :
       {"2026-12-23_191512-1", "2026-12-23_191512-02", "2026-12-23_19151", "../2026-12-23_191512",
        "2026-12-23-191512", ".2026-12-23_191512.new", "2026-12-23_191512-2x", "latest"}) {
    EXPECT_FALSE(IsBackupName(word)) << word;
  }
}

TEST_F(BackupTest, ARunTakesOneBackupBeforeItsFirstChangeAndNoneWithoutChanges) {
  Store changed = old_store;
  {
    BackupRun run(dir.path(), 20);
    // Saving what is on disk already changes nothing.
    SaveFiles(old_store, {DataFile::kTables});
    SaveFiles(old_store, {DataFile::kSharePrices, DataFile::kDates});
    EXPECT_EQ(run.Taken(), "");
    EXPECT_EQ(ListBackups(dir.path()), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "backups"));
    changed.Tables(1).index_annual_return = 0.06f;
    SaveFiles(changed, {DataFile::kTables});
    ASSERT_NE(run.Taken(), "");
    EraseFund(changed, 3);
    SaveFiles(changed, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                        DataFile::kDates});
    changed.Price(1, 1) += 1.0f;
    SaveFiles(changed, {DataFile::kSharePrices});
    std::vector<std::string> listed = ListBackups(dir.path());
    ASSERT_EQ(listed, std::vector<std::string>{run.Taken()});
    // The record as it was when the run began.
    EXPECT_EQ(DataFiles(Snapshot(dir.path() / "backups" / run.Taken())), old_files);
  }
  const Tree after_first = DataFiles(Snapshot(dir.path()));
  ASSERT_NE(after_first, old_files);
  {
    BackupRun second(dir.path(), 20);
    changed.Price(2, 2) += 1.0f;
    SaveFiles(changed, {DataFile::kSharePrices});
    ASSERT_EQ(ListBackups(dir.path()).size(), 2u);
    EXPECT_EQ(ListBackups(dir.path()).front(), second.Taken());
    EXPECT_EQ(DataFiles(Snapshot(dir.path() / "backups" / second.Taken())), after_first);
  }
  // Without a run, and with backups turned off, a save takes none.
  changed.Price(3, 3) += 1.0f;
  SaveFiles(changed, {DataFile::kSharePrices});
  {
    BackupRun off(dir.path(), 0);
    changed.Price(4, 4) += 1.0f;
    SaveFiles(changed, {DataFile::kSharePrices});
  }
  EXPECT_EQ(ListBackups(dir.path()).size(), 2u);
}

TEST_F(BackupTest, PruningKeepsExactlyTheNewestAndNeverTheNewOneFirst) {
  std::vector<std::string> made;
  for (int i = 0; i < 6; ++i) made.push_back(TakeBackup(dir.path(), 3, kChristmasEve + 60 * i));
  EXPECT_EQ(ListBackups(dir.path()), (std::vector<std::string>{made[5], made[4], made[3]}));
  // A clock put back (the hour that repeats in autumn) never names a backup older than the
  // newest: it takes the newest one's time with a suffix, and so sorts as the newest.
  std::string back = TakeBackup(dir.path(), 3, kChristmasEve - 3600);
  EXPECT_EQ(back, made[5] + "-2");
  EXPECT_EQ(ListBackups(dir.path()), (std::vector<std::string>{back, made[5], made[4]}));
  // Within one second, a name that pruning freed is never taken again: it would sort older.
  const std::time_t later = kChristmasEve + 3000;
  std::vector<std::string> same;
  for (int i = 0; i < 4; ++i) same.push_back(TakeBackup(dir.path(), 2, later));
  EXPECT_EQ(same[3], same[0] + "-4");
  EXPECT_EQ(ListBackups(dir.path()), (std::vector<std::string>{same[3], same[2]}));
  // Fewer kept from now on: the next backup removes the surplus, after it is complete.
  std::string last = TakeBackup(dir.path(), 1, kChristmasEve + 600);
  EXPECT_EQ(ListBackups(dir.path()), std::vector<std::string>{last});
  EXPECT_EQ(Untidy(Snapshot(dir.path()), {last}), std::vector<std::string>{});
}

TEST_F(BackupTest, FilesKeepTheModeOwnerAndGroupOfTheOriginals) {
  const std::map<std::string, mode_t> modes = {{"fundnam.dta", 0600},
                                               {"div.dta", 0640},
                                               {"shrprc.dta", 0644},
                                               {"shrdts.dta", 0400},
                                               {"tables.dta", 0660}};
  for (const auto& [name, mode] : modes) ::chmod((dir.path() / name).c_str(), mode);
  const std::string name = TakeBackup(dir.path(), 20, kChristmasEve);
  for (const auto& [file, mode] : modes) {
    struct stat original {
    }, copy{};
    ASSERT_EQ(::stat((dir.path() / file).c_str(), &original), 0);
    ASSERT_EQ(::stat((dir.path() / "backups" / name / file).c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, mode) << file;
    EXPECT_EQ(copy.st_uid, original.st_uid) << file;
    EXPECT_EQ(copy.st_gid, original.st_gid) << file;
  }
}

// One row per kind of save: the files it writes, and the change.
struct SaveCase {
  const char* name;
  std::vector<DataFile> files;
  void (*change)(Store&);
};

const std::vector<SaveCase>& SaveCases() {
  static const std::vector<SaveCase> cases = {
      {"erase a fund",
       {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices, DataFile::kDates},
       [](Store& s) { EraseFund(s, 2); }},
      {"a price", {DataFile::kSharePrices}, [](Store& s) { s.Price(1, 1) += 2.0f; }},
  };
  return cases;
}

// With two backups there already and three kept, so that the new one prunes the oldest.
class BackupFaultTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    // Long before any run of the test, so that the new backup is the newest.
    for (std::time_t when : {kLongAgo, kLongAgo + 60, kLongAgo + 120}) {
      earlier.push_back(TakeBackup(dir.path(), 3, when));
    }
    start = Snapshot(dir.path());
  }

  // The calls of the save of c with its backup, and the data files it leaves.
  int CountCalls(const SaveCase& c, Store& changed, Tree& new_files) {
    changed = old_store;
    c.change(changed);
    PutTree(dir.path(), start);
    FaultFiles counter;
    {
      ScopedFileSystem use(counter);
      BackupRun run(dir.path(), 3);
      SaveFileList(changed, c.files);
    }
    new_files = DataFiles(Snapshot(dir.path()));
    return counter.calls;
  }

  // After the next start: the record old or new, the new one only with a whole backup
  // beside it, the earlier backups all there until the new one is complete, nothing else.
  void CheckAfterRecovery(const Tree& new_files) {
    Recover();
    Tree after = Snapshot(dir.path());
    Tree data = DataFiles(after);
    ASSERT_TRUE(data == old_files || data == new_files) << "a mixed record";
    std::vector<std::string> listed = ListBackups(dir.path());
    EXPECT_EQ(Untidy(after, listed), std::vector<std::string>{});
    for (const std::string& name : listed) {
      EXPECT_EQ(DataFiles(after, "backups/" + name + "/"), old_files) << name;
    }
    const bool made =
        listed.size() > 0 && std::find(earlier.begin(), earlier.end(), listed[0]) == earlier.end();
    if (data == new_files) {
      EXPECT_TRUE(made) << "a change saved without its backup";
    }
    if (!made) {
      EXPECT_EQ(listed, (std::vector<std::string>{earlier[2], earlier[1], earlier[0]}));
    }
    EXPECT_LE(listed.size(), 4u);
  }

  std::vector<std::string> earlier;  // oldest first
  Tree start;
};

TEST_F(BackupFaultTest, AFailureAtAnyCallLeavesNoChangeWithoutAWholeBackup) {
  for (const SaveCase& c : SaveCases()) {
    Store changed;
    Tree new_files;
    const int calls = CountCalls(c, changed, new_files);
    int backup_failures = 0;
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(c.name) + ", call " + std::to_string(n));
      PutTree(dir.path(), start);
      FaultFiles files(Mode::kFail, n, ENOSPC);
      std::string message;
      {
        ScopedFileSystem use(files);
        BackupRun run(dir.path(), 3);
        try {
          SaveFileList(changed, c.files);
        } catch (const SaveError& e) {
          message = e.what();
          if (run.Taken().empty()) {
            EXPECT_EQ(e.outcome(), SaveError::Outcome::kNotMade);
            EXPECT_EQ(DataFiles(Snapshot(dir.path())), old_files);
          }
        }
        // The backup failed: its own message, and no partial backup is listed. (The first
        // call looks for an unfinished commit, before any backup.)
        if (run.Taken().empty() && n > 1) {
          ++backup_failures;
          EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
          EXPECT_NE(message.find("No backup of the record could be made before the change, so "
                                 "the change was not saved"),
                    std::string::npos)
              << message;
          EXPECT_NE(message.find("set backups = 0 in torvex.ini"), std::string::npos);
        }
      }
      SCOPED_TRACE(files.log[static_cast<size_t>(n) - 1] + ": " + message);
      std::vector<std::string> listed = ListBackups(dir.path());
      for (const std::string& name : listed) {
        EXPECT_EQ(DataFiles(Snapshot(dir.path() / "backups" / name)), old_files) << name;
      }
      CheckAfterRecovery(new_files);
    }
    EXPECT_GT(backup_failures, 20) << "the failures never reached the backup";
  }
}

TEST_F(BackupFaultTest, ACrashAfterAnyCallLeavesNoBackupOrAWholeOne) {
  for (const SaveCase& c : SaveCases()) {
    Store changed;
    Tree new_files;
    const int calls = CountCalls(c, changed, new_files);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(c.name) + ", crash after call " + std::to_string(n));
      PutTree(dir.path(), start);
      FaultFiles files(Mode::kCrash, n);
      {
        ScopedFileSystem use(files);
        BackupRun run(dir.path(), 3);
        EXPECT_THROW(SaveFileList(changed, c.files), SimulatedCrash);
      }
      SCOPED_TRACE(files.log.back());
      CheckAfterRecovery(new_files);
    }
    std::printf("[          ] %s with its backup: %d calls, each failed and crashed after\n",
                c.name, calls);
  }
}

TEST_F(BackupTest, WhatAnInterruptedBackupLeftIsRemovedAndNeverListed) {
  const std::string whole = TakeBackup(dir.path(), 20, kChristmasEve);
  const std::filesystem::path backups = dir.path() / "backups";
  Tree leftovers = Snapshot(dir.path());
  for (const char* name : {".2026-12-24_001513.new/", ".2026-12-24_001500.old/"}) {
    leftovers[std::string("backups/") + name] = "";
    leftovers[std::string("backups/") + name + "div.dta"] = "partial";
  }
  // The user's own things in backups/ are left alone.
  leftovers["backups/mine/"] = "";
  leftovers["backups/mine/fundnam.dta"] = "kept";
  leftovers["backups/2026-12-25_000000"] = "a file, not a backup";
  leftovers["backups/.2026-12-24_001514.new/"] = "";
  leftovers["backups/.2026-12-24_001514.new/notes.txt"] = "not ours";
  PutTree(dir.path(), leftovers);
  EXPECT_EQ(ListBackups(dir.path()), std::vector<std::string>{whole});
  EXPECT_EQ(Recover(), "");
  Tree after = Snapshot(dir.path());
  Tree expected = leftovers;
  for (const char* gone :
       {"backups/.2026-12-24_001513.new/", "backups/.2026-12-24_001513.new/div.dta",
        "backups/.2026-12-24_001500.old/", "backups/.2026-12-24_001500.old/div.dta"}) {
    expected.erase(gone);
  }
  EXPECT_EQ(after, expected);
  EXPECT_EQ(ListBackups(dir.path()), std::vector<std::string>{whole});
}

TEST_F(BackupTest, ABackupThatWillNotLoadIsRefusedNamingItsFile) {
  const std::string name = TakeBackup(dir.path(), 20, kChristmasEve);
  Store loaded = LoadBackup(dir.path(), name);
  EXPECT_EQ(loaded.dir, dir.path());
  for (const DataFileSpec& spec : kDataFiles) {
    EXPECT_EQ(EncodeFile(loaded, spec.file), EncodeFile(old_store, spec.file)) << spec.name;
  }
  const std::filesystem::path div = dir.path() / "backups" / name / "div.dta";
  std::filesystem::resize_file(div, 100);
  try {
    LoadBackup(dir.path(), name);
    ADD_FAILURE() << "a damaged backup loaded";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.file(), "backups/" + name + "/div.dta");
    EXPECT_EQ(std::string(e.what()), "backups/" + name + "/div.dta: the file has 100 bytes, " +
                                         std::to_string(7 + 51 * 16 * 16) + " expected");
  }
}

// A real process killed with SIGKILL while it takes backups and saves, over and over: after
// the next start, every listed backup is one whole record and nothing else is left.
TEST_F(BackupTest, AKilledBackupLeavesItWholeOrGone) {
  Store other = old_store;
  EraseFund(other, 4);
  const std::vector<DataFile> files = {DataFile::kFundNames, DataFile::kDividends,
                                       DataFile::kSharePrices, DataFile::kDates};
  SaveFileList(other, files);
  const Tree other_files = DataFiles(Snapshot(dir.path()));
  SaveFileList(old_store, files);
  std::mt19937 random(22);
  int mid_backup = 0;
  for (int round = 0; round < 60; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // One run after another, each a backup and a save of the other record.
      try {
        for (int i = 0;; ++i) {
          BackupRun run(dir.path(), 3);
          SaveFileList(i % 2 == 0 ? other : old_store, files);
        }
      } catch (...) {
      }
      _exit(1);
    }
    usleep(std::uniform_int_distribution<useconds_t>(200, 20000)(random));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the process ended by itself";
    const std::vector<std::string> before = ListBackups(dir.path());
    Tree killed = Snapshot(dir.path());
    mid_backup += Untidy(killed, before).empty() ? 0 : 1;
    RecoverFolder(dir.path());
    Tree after = Snapshot(dir.path());
    std::vector<std::string> listed = ListBackups(dir.path());
    ASSERT_EQ(Untidy(after, listed), std::vector<std::string>{}) << "round " << round;
    Tree data = DataFiles(after);
    ASSERT_TRUE(data == old_files || data == other_files) << "round " << round;
    for (const std::string& name : listed) {
      Tree held = DataFiles(after, "backups/" + name + "/");
      ASSERT_TRUE(held == old_files || held == other_files) << "round " << round << ", " << name;
    }
  }
  std::printf("[          ] 60 kills, %d of them while a backup was written or pruned\n",
              mid_backup);
  EXPECT_GT(mid_backup, 5) << "the kills must land inside backups, or the test proves nothing";
}

TEST(BackupDifferenceTest, ACaseTableOfDifferences) {
  TempDir dir;  // adding a fund saves
  Store demo;
  FillDemo(demo);
  demo.dir = dir.path();
  struct Case {
    const char* name;
    void (*backup)(Store&);
    void (*current)(Store&);
    const char* expected;
  };
  auto drop_two_dates = [](Store& s) {
    for (int d = kPriceDates - 1; d <= kPriceDates; ++d) {
      s.PriceDate(d) = {0.0f, DateText::From(kEmptyDateMarker)};
      for (int series = 1; series <= kSeries; ++series) s.Price(d, series) = 0.0f;
    }
  };
  const Case cases[] = {
      {"same", [](Store&) {}, [](Store&) {}, "same"},
      {"a fund added since", [](Store&) {}, [](Store& s) { AddFund(s, "Demo New Fund"); },
       "1 fund fewer: Demo New Fund"},
      {"a fund erased since", [](Store&) {}, [](Store& s) { EraseFund(s, 7); },
       "1 fund more: Demo Tech Fund"},
      {"dates added since", drop_two_dates, [](Store&) {}, "2 price dates fewer"},
      {"dates dropped since", [](Store&) {}, drop_two_dates, "2 price dates more"},
      {"prices changed since", [](Store&) {},
       [](Store& s) {
         // The eight funds and the index on the newest date, and the eight funds on the next.
         for (int series = 1; series <= 8; ++series) s.Price(1, series) *= 1.01f;
         s.Price(1, kIndexSeries) += 1.0f;
         for (int series = 1; series <= 8; ++series) s.Price(2, series) += 0.5f;
       },
       "17 prices differ"},
      {"dividends changed since", [](Store&) {},
       [](Store& s) {
         s.Dividend(1, 1).fraction += 0.001f;
         s.Dividend(2, 1).fraction += 0.001f;
         s.Dividend(1, 3).fraction += 0.001f;
         s.Dividend(1, 4).date_text = DateText::From("01/01/20");
       },
       "4 dividends differ"},
      {"erased, and dates dropped", [](Store&) {},
       [](Store& s) {
         EraseFund(s, 7);
         for (int d = kPriceDates - 1; d <= kPriceDates; ++d) {
           s.PriceDate(d) = {0.0f, DateText::From(kEmptyDateMarker)};
         }
         s.Price(5, 1) += 1.0f;
       },
       "1 fund more: Demo Tech Fund, 2 price dates more, 1 price differs"},
      {"the index named anew and a period changed", [](Store&) {},
       [](Store& s) {
         s.FundName(kIndexSeries).name = NameText::From("Other Index");
         s.Tables(2).periods[0] = 6;
       },
       "index name differs, table settings differ"},
  };
  for (const Case& c : cases) {
    Store backup = demo, current = demo;
    c.backup(backup);
    c.current(current);
    backup.BuildDisplayOrder();
    current.BuildDisplayOrder();
    EXPECT_EQ(DescribeDifference(backup, current), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace torvex

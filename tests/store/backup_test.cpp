// Backups through the file-system seam: taken before every save that changes the record, with
// its words, in the order taken whatever the clock; whole or absent when any of their calls
// fails or the process dies after it, pruned to the newest whole ones only once the change is
// saved, with the modes of the originals and of the data folder; and the few words that
// compare a backup with the record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "demodata.h"
#include "funds/nameentry.h"
#include "funds/namelist.h"
#include "store/backups/folder.h"
#include "store/backups/names.h"
#include "store/backups/words.h"
#include "store/backups/writer.h"
#include "store/recovery.h"
#include "store/store.h"
#include "support/fault_files.h"
#include "support/folder_tree.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::FaultFiles;
using testing::SimulatedCrash;
using testing::TempDir;
using Mode = FaultFiles::Mode;
using Tree = testing::FolderTree;
using testing::PutTree;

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

// Sets TZ for its lifetime.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedZone() {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

TEST_F(BackupTest, NamesKeepTheOrderTakenWhateverTheClockSays) {
  std::vector<std::string> made;
  {
    ScopedZone utc("UTC");
    EXPECT_EQ(BackupStamp(kChristmasEve), "2026-12-24_001512");
    ScopedZone est("EST5");  // five hours behind, no summer time
    EXPECT_EQ(BackupStamp(kChristmasEve), "2026-12-23_191512");
    // Eleven in one second, one with the clock a year ahead, then two with it put right again:
    // each is named after its own time, and they list in the order they were taken.
    for (int i = 0; i < 11; ++i) made.push_back(TakeBackup(dir.path(), 100, kChristmasEve));
    made.push_back(TakeBackup(dir.path(), 100, kChristmasEve + 365 * 86400));
    made.push_back(TakeBackup(dir.path(), 100, kChristmasEve + 1));
    made.push_back(TakeBackup(dir.path(), 100, kChristmasEve - 3600));
  }
  EXPECT_EQ(made[0], "0001_2026-12-23_191512");
  EXPECT_EQ(made[10], "0011_2026-12-23_191512");
  EXPECT_EQ(made[11], "0012_2027-12-23_191512");
  EXPECT_EQ(made[12], "0013_2026-12-23_191513");
  EXPECT_EQ(made[13], "0014_2026-12-23_181512");
  EXPECT_EQ(ListBackups(dir.path()), std::vector<std::string>(made.rbegin(), made.rend()));
  for (const std::string& name : made) {
    EXPECT_TRUE(IsBackupName(name)) << name;
    EXPECT_EQ(DataFiles(Snapshot(dir.path() / "backups" / name)), old_files) << name;
  }
  // Backups of the earlier form, named after the time alone, are older than every numbered
  // one, in the order of their times and suffixes.
  for (const char* old : {"2030-01-01_000000", "2026-12-23_191512-2", "2026-12-23_191512"}) {
    std::filesystem::copy(dir.path() / "backups" / made[0], dir.path() / "backups" / old);
  }
  std::vector<std::string> listed = ListBackups(dir.path());
  ASSERT_EQ(listed.size(), made.size() + 3);
  EXPECT_EQ(
      std::vector<std::string>(listed.end() - 3, listed.end()),
      (std::vector<std::string>{"2030-01-01_000000", "2026-12-23_191512-2", "2026-12-23_191512"}));
  EXPECT_EQ(TakeBackup(dir.path(), 100, kChristmasEve).substr(0, 5), "0015_");
  for (const char* word :
       {"2026-12-23_191512-1", "2026-12-23_191512-02", "2026-12-23_19151", "../2026-12-23_191512",
        "2026-12-23-191512", ".2026-12-23_191512.new", "2026-12-23_191512-2x", "latest",
        "001_2026-12-23_191512", "0000_2026-12-23_191512", "00042_2026-12-23_191512",
        "0042-2026-12-23_191512", "0042_2026-12-23_191512-2", ".0042_2026-12-23_191512.old"}) {
    EXPECT_FALSE(IsBackupName(word)) << word;
  }
  EXPECT_TRUE(IsBackupName("12345_2026-12-23_191512"));
}

// Each save of a run that changes the record: one backup before it, holding the record as it
// was just before that change, and the change's words.
TEST_F(BackupTest, EverySaveThatChangesTheRecordTakesABackupWithItsWords) {
  Store changed = old_store;
  std::vector<Tree> befores;
  std::vector<std::string> words;
  {
    BackupRun run(dir.path(), 100);
    // Saving what is on disk already changes nothing.
    SaveFiles(old_store, {DataFile::kTables}, {.words = "nothing"});
    SaveFiles(old_store, {DataFile::kSharePrices, DataFile::kDates});
    EXPECT_EQ(run.Taken(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "backups"));
    auto save = [&](const std::vector<DataFile>& files, const std::string& what) {
      befores.push_back(DataFiles(Snapshot(dir.path())));
      words.push_back(what);
      SaveFileList(changed, files, {.words = what});
    };
    changed.Tables(1).index_annual_return = 0.06f;
    save({DataFile::kTables}, "index annual return: 0.07 -> 0.06");
    EraseFund(changed, 3);
    save({DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices, DataFile::kDates},
         "erased fund Demo Income Fund");
    changed.Price(1, 1) += 1.0f;
    save({DataFile::kSharePrices}, "a line\nthat breaks");
  }
  // Without a run, and with backups turned off, a save takes none.
  changed.Price(3, 3) += 1.0f;
  SaveFiles(changed, {DataFile::kSharePrices});
  {
    BackupRun off(dir.path(), 0);
    changed.Price(4, 4) += 1.0f;
    SaveFiles(changed, {DataFile::kSharePrices});
  }
  std::vector<std::string> listed = ListBackups(dir.path());
  ASSERT_EQ(listed.size(), 3u);
  std::reverse(listed.begin(), listed.end());
  for (size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(listed[i]);
    EXPECT_EQ(DataFiles(Snapshot(dir.path() / "backups" / listed[i])), befores[i]);
    const BackupChange change = ReadBackupChange(dir.path(), listed[i]);
    EXPECT_EQ(change.sequence, static_cast<int>(i) + 1);
    // A line break would end the line of words: it becomes a blank.
    EXPECT_EQ(change.words, i == 2 ? "a line that breaks" : words[i]);
    EXPECT_EQ(change.kind, SaveNote::Kind::kChange);
  }
  EXPECT_NE(befores[0], befores[1]);
}

TEST_F(BackupTest, PruningKeepsTheNewestWholeOnesAndNeverOneThatIsNotWhole) {
  std::vector<std::string> made;
  for (int i = 0; i < 6; ++i) made.push_back(TakeBackup(dir.path(), 3, kChristmasEve + 60 * i));
  EXPECT_EQ(ListBackups(dir.path()), (std::vector<std::string>{made[5], made[4], made[3]}));
  // A damaged backup neither counts among the three kept nor is removed.
  std::filesystem::resize_file(dir.path() / "backups" / made[4] / "div.dta", 10);
  std::filesystem::remove(dir.path() / "backups" / made[3] / "tables.dta");
  for (int i = 0; i < 3; ++i) made.push_back(TakeBackup(dir.path(), 3, kChristmasEve + 600));
  EXPECT_EQ(ListBackups(dir.path()),
            (std::vector<std::string>{made[8], made[7], made[6], made[4], made[3]}));
  // Fewer kept from now on: the next backup removes the surplus, after it is complete.
  std::string last = TakeBackup(dir.path(), 1, kChristmasEve + 900);
  EXPECT_EQ(ListBackups(dir.path()), (std::vector<std::string>{last, made[4], made[3]}));
  EXPECT_EQ(Untidy(Snapshot(dir.path()), {last, made[4], made[3]}), std::vector<std::string>{});
}

TEST_F(BackupTest, FilesKeepTheModeOwnerAndGroupOfTheOriginals) {
  const std::map<std::string, mode_t> modes = {{"fundnam.dta", 0600},
                                               {"div.dta", 0640},
                                               {"shrprc.dta", 0644},
                                               {"shrdts.dta", 0400},
                                               {"tables.dta", 0660}};
  for (const auto& [name, mode] : modes) ::chmod((dir.path() / name).c_str(), mode);
  ::chmod(dir.path().c_str(), 0775);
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

// Whatever the umask, the backups folder and each backup take the data folder's group and
// mode, never writable by others; the files never more than the folder allows.
TEST_F(BackupTest, FoldersTakeTheDataFoldersModeWhateverTheUmask) {
  struct Case {
    mode_t folder;
    mode_t umask;
    mode_t backups;  // what the folders get
    mode_t file;     // what a 0666 data file's copy gets
  };
  const Case cases[] = {
      {0755, 0000, 0755, 0644}, {0755, 0077, 0755, 0644}, {02775, 0022, 02775, 0664},
      {0700, 0000, 0700, 0600}, {0777, 0000, 0775, 0664}, {0770, 0027, 0770, 0660},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("folder " + std::to_string(c.folder) + ", umask " + std::to_string(c.umask));
    std::filesystem::remove_all(dir.path() / "backups");
    for (const DataFileSpec& spec : kDataFiles) ::chmod((dir.path() / spec.name).c_str(), 0666);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folder), 0);
    const mode_t old_mask = ::umask(c.umask);
    const std::string name = TakeBackup(dir.path(), 20, kChristmasEve);
    ::umask(old_mask);
    ::chmod(dir.path().c_str(), 0700);
    for (const std::filesystem::path& folder :
         {dir.path() / "backups", dir.path() / "backups" / name}) {
      struct stat st {};
      ASSERT_EQ(::stat(folder.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.backups) << folder;
    }
    for (const char* file : {"div.dta", "change.txt"}) {
      struct stat st {};
      ASSERT_EQ(::stat((dir.path() / "backups" / name / file).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.file) << file;
    }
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

// A save that fails leaves no new backup and prunes nothing; one that went through has its
// backup, and only then goes the oldest.
TEST_F(BackupFaultTest, AFailureAtAnyCallLeavesNoChangeWithoutAWholeBackup) {
  for (const SaveCase& c : SaveCases()) {
    Store changed;
    Tree new_files;
    const int calls = CountCalls(c, changed, new_files);
    int backup_failures = 0, save_failures = 0;
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(c.name) + ", call " + std::to_string(n));
      PutTree(dir.path(), start);
      FaultFiles files(Mode::kFail, n, ENOSPC);
      std::optional<SaveError::Outcome> outcome;
      std::string message;
      {
        ScopedFileSystem use(files);
        BackupRun run(dir.path(), 3);
        try {
          SaveFileList(changed, c.files, {.words = c.name});
        } catch (const SaveError& e) {
          outcome = e.outcome();
          message = e.what();
        }
      }
      SCOPED_TRACE(files.log[static_cast<size_t>(n) - 1] + ": " + message);
      const std::vector<std::string> listed = ListBackups(dir.path());
      const std::vector<std::string> earlier_newest_first(earlier.rbegin(), earlier.rend());
      const Tree data = DataFiles(Snapshot(dir.path()));
      if (outcome == SaveError::Outcome::kNotMade) {
        // Nothing changed: the record, and the backups exactly as they were.
        EXPECT_EQ(data, old_files);
        EXPECT_EQ(listed, earlier_newest_first);
        if (message.find("No backup of the record could be made") != std::string::npos) {
          ++backup_failures;
          EXPECT_NE(message.find("No space left on device"), std::string::npos);
          // Turning backups off would not make room: the advice is room.
          EXPECT_EQ(message.find("backups = 0"), std::string::npos);
          EXPECT_NE(message.find("Free some space on the disk"), std::string::npos);
        } else {
          ++save_failures;
        }
      } else if (outcome) {
        // Left to the next start: the backup stays, and nothing is pruned yet.
        EXPECT_EQ(listed.size(), 4u);
      } else {
        EXPECT_EQ(data, new_files);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(std::find(earlier.begin(), earlier.end(), listed[0]), earlier.end());
        EXPECT_EQ(ReadBackupChange(dir.path(), listed[0]).words, c.name);
      }
      CheckAfterRecovery(new_files);
    }
    EXPECT_GT(backup_failures, 20) << "the failures never reached the backup";
    EXPECT_GT(save_failures, 3) << "the failures never reached the save after the backup";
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
        try {
          SaveFileList(changed, c.files);
        } catch (const SimulatedCrash&) {
        }
      }
      // The last calls are the run's own at its end: the pruned backup's files go.
      EXPECT_TRUE(files.crashed);
      SCOPED_TRACE(files.log.back());
      CheckAfterRecovery(new_files);
    }
    std::printf("[          ] %s with its backup: %d calls, each failed and crashed after\n",
                c.name, calls);
  }
}

// The backup folder a run's last save pruned, renamed out of the list and kept for the next
// backup to write over ("" when there is none).
std::string Spare(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir / "backups")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".old")) return name;
  }
  return "";
}

// A run that saves again and again writes each new backup over the files of the one its last
// save pruned: byte for byte the record before each change, whatever the pruned one held, with
// the modes of now, never through a file of it that has another name, and nothing of it left
// once the run is over. A spare that cannot be written over gives way to a new folder.
TEST_F(BackupTest, ARunWritesEachNewBackupOverTheOneItPrunedLast) {
  Store changed = old_store;
  std::map<std::string, Tree> before;  // by the change's words: the record its backup holds
  auto save = [&](const std::vector<DataFile>& files, const std::string& what) {
    before[what] = DataFiles(Snapshot(dir.path()));
    SaveFileList(changed, files, {.words = what});
  };
  {
    BackupRun run(dir.path(), 2);
    changed.Price(1, 1) += 1.0f;
    save({DataFile::kSharePrices}, "first");
    EraseFund(changed, 3);
    save({DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices, DataFile::kDates},
         "erased fund Demo Income Fund");
  }
  const std::filesystem::path victim = dir.path() / "victim";
  testing::WriteFile(victim, "not a backup");
  {
    BackupRun run(dir.path(), 2);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("save " + std::to_string(i));
      changed.Price(2, 1 + i) += 1.0f;
      save({DataFile::kSharePrices}, "price " + std::to_string(i));
      const std::string spare = Spare(dir.path());
      ASSERT_NE(spare, "") << "the pruned backup was removed, not kept for the next";
      const std::filesystem::path folder = dir.path() / "backups" / spare;
      if (i == 0) {
        // Another name for a file of the spare, a file the backup will not have, a folder
        // whose mode has changed since.
        std::filesystem::remove(folder / "div.dta");
        std::filesystem::create_hard_link(victim, folder / "div.dta");
        testing::WriteFile(folder / "archive.csv", "date\n");
        ASSERT_EQ(::chmod(dir.path().c_str(), 0750), 0);
      } else if (i == 1) {
        std::filesystem::remove(folder / "tables.dta");
        std::filesystem::create_directories(folder / "tables.dta" / "inside");
      }
    }
  }
  EXPECT_EQ(testing::ReadFile(victim), "not a backup");
  const Tree after = Snapshot(dir.path());
  const std::vector<std::string> listed = ListBackups(dir.path());
  ASSERT_EQ(listed.size(), 2u);
  // What is left: only the folder that could not be emptied, under the name it was given.
  std::vector<std::string> strays = Untidy(after, listed);
  ASSERT_EQ(strays.size(), 3u) << "the spare outlived its run";
  EXPECT_TRUE(strays[0].ends_with(".new/") && strays[1].ends_with(".new/tables.dta/"))
      << strays[0] << " " << strays[1];
  for (const std::string& name : listed) {
    SCOPED_TRACE(name);
    const BackupChange change = ReadBackupChange(dir.path(), name);
    EXPECT_EQ(DataFiles(after, "backups/" + name + "/"), before.at(change.words));
    EXPECT_EQ(after.count("backups/" + name + "/archive.csv"), 0u);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "backups" / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    for (const DataFileSpec& spec : kDataFiles) {
      ASSERT_EQ(::stat((dir.path() / "backups" / name / spec.name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u) << spec.name;
    }
  }
  EXPECT_EQ(ReadBackupChange(dir.path(), listed[0]).words, "price 3");
  EXPECT_EQ(ReadBackupChange(dir.path(), listed[1]).words, "price 2");
}

// The save after a prune, which writes its backup over the pruned one: whatever call of it
// fails, or whichever the process dies after, the record is the one before or after it, a
// new backup is there whole with the record before it when the change is, the earlier ones
// hold what they held, and after the next start nothing else is left in backups/.
TEST_F(BackupTest, ABackupWrittenOverAPrunedOneIsWholeOrAbsentWhateverCallFails) {
  Store changed = old_store;
  std::map<std::string, Tree> holds;  // by the change's words: the record its backup holds
  int number = 0;
  auto save = [&](const std::vector<DataFile>& files) {
    const std::string words = "change " + std::to_string(++number);
    holds[words] = DataFiles(Snapshot(dir.path()));
    SaveFileList(changed, files, {.words = words});
  };
  {
    BackupRun run(dir.path(), 2);
    changed.Price(1, 1) += 1.0f;
    save({DataFile::kSharePrices});
    changed.Price(1, 2) += 1.0f;
    save({DataFile::kSharePrices});
  }
  const Tree start = Snapshot(dir.path());
  const Store before_run = changed;
  // The run: one save that prunes the oldest, then the one under test, an erase.
  Tree middle, last;
  int first_save_calls = 0;
  auto run_with = [&](FaultFiles& files) {
    changed = before_run;
    number = 2;
    ScopedFileSystem use(files);
    BackupRun run(dir.path(), 2);
    changed.Price(1, 3) += 1.0f;
    save({DataFile::kSharePrices});
    middle = DataFiles(Snapshot(dir.path()));
    first_save_calls = files.calls;
    EraseFund(changed, 2);
    save({DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices, DataFile::kDates});
  };
  PutTree(dir.path(), start);
  FaultFiles counter;
  run_with(counter);
  last = DataFiles(Snapshot(dir.path()));
  const int first = first_save_calls + 1, total = counter.calls;
  ASSERT_NE(middle, last);
  int made = 0, not_made = 0;
  for (Mode mode : {Mode::kFail, Mode::kCrash}) {
    for (int n = first; n <= total; ++n) {
      SCOPED_TRACE(std::string(mode == Mode::kFail ? "fail" : "crash after") + " call " +
                   std::to_string(n));
      PutTree(dir.path(), start);
      FaultFiles files(mode, n, ENOSPC);
      try {
        run_with(files);
      } catch (const SaveError&) {
      } catch (const SimulatedCrash&) {
      }
      SCOPED_TRACE(static_cast<size_t>(n) <= files.log.size() ? files.log[n - 1] : "");
      Recover();
      const Tree after = Snapshot(dir.path());
      const Tree data = DataFiles(after);
      ASSERT_TRUE(data == middle || data == last) << "a mixed record";
      const std::vector<std::string> listed = ListBackups(dir.path());
      EXPECT_EQ(Untidy(after, listed), std::vector<std::string>{});
      bool newest_there = false;
      for (const std::string& name : listed) {
        const std::string words = ReadBackupChange(dir.path(), name).words;
        ASSERT_EQ(holds.count(words), 1u) << name << ": " << words;
        EXPECT_EQ(DataFiles(after, "backups/" + name + "/"), holds.at(words)) << name;
        newest_there = newest_there || words == "change 4";
      }
      if (data == last) {
        EXPECT_TRUE(newest_there) << "the change saved without its backup";
        ++made;
      } else {
        ++not_made;
      }
    }
  }
  EXPECT_GT(made, 0);
  EXPECT_GT(not_made, 0);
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
    // The child says when its first save begins, so that the kill's moment is counted from
    // there: on a loaded machine a fork alone can take longer than the longest wait.
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // One run after another, each a backup and a save of the other record.
      close(started[0]);
      try {
        for (int i = 0;; ++i) {
          BackupRun run(dir.path(), 3);
          if (i == 0 && (write(started[1], "s", 1) != 1 || close(started[1]) != 0)) _exit(2);
          SaveFileList(i % 2 == 0 ? other : old_store, files);
        }
      } catch (...) {
      }
      _exit(1);
    }
    close(started[1]);
    char byte = 0;
    ASSERT_EQ(read(started[0], &byte, 1), 1) << "the child never began its saves";
    close(started[0]);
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

// The safety net never removes what it is there to keep: a save that fails keeps every backup,
// a restore keeps its source, byte for byte; the folders of backups stay open to the group of
// a shared folder and closed to others; and a kept file that a lost commit record leaves is
// never removed while it differs from its data file.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <set>

#include "core/shellword.h"
#include "demodata.h"
#include "funds/namelist.h"
#include "store/archive.h"
#include "store/backups/folder.h"
#include "store/backups/words.h"
#include "store/backups/writer.h"
#include "store/ownfiles.h"
#include "store/recovery.h"
#include "store/store.h"
#include "support/fault_files.h"
#include "support/folder_tree.h"
#include "support/run_as.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::FaultFiles;
using testing::FolderTree;
using testing::ReadTree;
using testing::SimulatedCrash;
using testing::TempDir;

constexpr std::time_t kLongAgo = 1000000000;

const std::vector<DataFile> kFourFiles = {DataFile::kFundNames, DataFile::kDividends,
                                          DataFile::kSharePrices, DataFile::kDates};

FolderTree DataFiles(const std::filesystem::path& dir) {
  FolderTree files;
  for (const DataFileSpec& spec : kDataFiles) {
    if (std::filesystem::exists(dir / spec.name)) {
      files[spec.name] = testing::ReadFile(dir / spec.name);
    }
  }
  return files;
}

class SafetyNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillDemo(store);
    store.dir = dir.path();
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
    old_files = DataFiles(dir.path());
  }
  TempDir dir;
  Store store;
  FolderTree old_files;
};

// Saves that fail after their backup was taken (here a folder stands where the temporary of
// the file goes) leave the backups exactly as they were: none new, none pruned.
TEST_F(SafetyNetTest, SavesThatFailKeepEveryBackup) {
  std::vector<std::string> kept;
  for (int i = 0; i < 3; ++i) kept.push_back(TakeBackup(dir.path(), 3, kLongAgo + i));
  const std::vector<std::string> listed = ListBackups(dir.path());
  std::filesystem::create_directory(TempPathFor(dir.path(), DataFile::kSharePrices));
  for (int i = 0; i < 3; ++i) {
    BackupRun run(dir.path(), 3);
    store.Price(1, 1) += 1.0f;
    EXPECT_THROW(SaveFiles(store, {DataFile::kSharePrices}, {.words = "a price"}), SaveError);
    EXPECT_THROW(SaveFileList(store, kFourFiles, {.words = "four files"}), SaveError);
    EXPECT_EQ(ListBackups(dir.path()), listed);
    EXPECT_EQ(DataFiles(dir.path()), old_files);
  }
  // Once the save can go through, its backup is kept and the oldest goes.
  std::filesystem::remove(TempPathFor(dir.path(), DataFile::kSharePrices));
  BackupRun run(dir.path(), 3);
  SaveFiles(store, {DataFile::kSharePrices}, {.words = "a price"});
  EXPECT_EQ(ListBackups(dir.path()), (std::vector<std::string>{run.Taken(), kept[2], kept[1]}));
}

// A restore of the oldest backup when as many are kept as there may be: the backup it puts
// back is never pruned, neither when the write fails nor after it went through.
TEST_F(SafetyNetTest, ARestoreNeverPrunesItsSource) {
  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    store.Price(2, 2) += 1.0f;
    made.push_back(TakeBackup(dir.path(), 3, kLongAgo + i));
    SaveFiles(store, {DataFile::kSharePrices});
  }
  const std::string oldest = made[0];
  const RecordImage image = LoadBackupImage(dir.path(), oldest);
  SaveNote note{.words = "restore " + oldest, .source = oldest};
  for (int n : {1, 5, 20, 40, 60}) {
    SCOPED_TRACE("the write fails at call " + std::to_string(n));
    FaultFiles files(FaultFiles::Mode::kFail, n, ENOSPC);
    {
      ScopedFileSystem use(files);
      BackupRun run(dir.path(), 3);
      try {
        SaveImages(dir.path(), image.data, note);
      } catch (const SaveError&) {
      }
    }
    RecoverFolder(dir.path());
    const std::vector<std::string> listed = ListBackups(dir.path());
    EXPECT_NE(std::find(listed.begin(), listed.end(), oldest), listed.end());
    EXPECT_EQ(LoadBackupImage(dir.path(), oldest), image);
  }
  // The record changed again, then the restore goes through and prunes, but never its source.
  store.Price(3, 3) += 1.0f;
  SaveFiles(store, {DataFile::kSharePrices});
  BackupRun run(dir.path(), 3);
  SaveImages(dir.path(), image.data, note);
  ASSERT_NE(run.Taken(), "");
  EXPECT_EQ(ReadRecordImage(dir.path()), image);
  const std::vector<std::string> listed = ListBackups(dir.path());
  EXPECT_NE(std::find(listed.begin(), listed.end(), oldest), listed.end());
  EXPECT_LE(listed.size(), 4u) << ::testing::PrintToString(listed);
}

// The bytes of a backup go back as they are, header fields no screen shows included, and only
// the same bytes are "same".
TEST_F(SafetyNetTest, RestoreAndSameAreByteForByte) {
  const std::string name = TakeBackup(dir.path(), 20, kLongAgo);
  const std::filesystem::path copy = dir.path() / "backups" / name / "tables.dta";
  std::string bytes = testing::ReadFile(copy);
  bytes[3] = '\x12';  // the header's offset field: read, never used
  testing::WriteFile(copy, bytes);
  const Store backup = LoadBackup(dir.path(), name);
  const RecordImage image = LoadBackupImage(dir.path(), name);
  EXPECT_EQ(DescribeDifference(backup, store), "same") << "the tables hold the same values";
  EXPECT_EQ(DescribeDifference(backup, image, store, ReadRecordImage(dir.path())),
            "the files differ in fields that no screen shows");
  BackupRun run(dir.path(), 20);
  SaveImages(dir.path(), image.data, {.words = "restore", .source = name});
  EXPECT_EQ(testing::ReadFile(dir.path() / "tables.dta"), bytes);
  EXPECT_EQ(DescribeDifference(backup, image, store, ReadRecordImage(dir.path())), "same");
}

// A folder with an archive: each backup holds it byte for byte, and the comparison counts it.
TEST_F(SafetyNetTest, ABackupHoldsTheArchiveAsItIs) {
  const std::string archive =
      "date,Demo Growth Fund,Demo Stock Index\r\n2016-10-31,9.5,1000\r\n\r\n"
      "fund,date,fraction\r\nDemo Growth Fund,2016-10-14,0.01\r\n";
  testing::WriteFile(dir.path() / kArchiveFile, archive);
  const std::string name = TakeBackup(dir.path(), 20, kLongAgo);
  EXPECT_EQ(testing::ReadFile(dir.path() / "backups" / name / kArchiveFile), archive);
  const Store backup = LoadBackup(dir.path(), name);
  const RecordImage image = LoadBackupImage(dir.path(), name);
  ASSERT_TRUE(image.archive.has_value());
  EXPECT_EQ(DescribeDifference(backup, image, store, ReadRecordImage(dir.path())), "same");
  testing::WriteFile(dir.path() / kArchiveFile, archive + "Demo Growth Fund,2016-09-14,0.02\r\n");
  EXPECT_EQ(DescribeDifference(backup, image, store, ReadRecordImage(dir.path())),
            "the archive differs");
  std::filesystem::remove(dir.path() / kArchiveFile);
  EXPECT_EQ(DescribeDifference(backup, image, store, ReadRecordImage(dir.path())),
            "an archive more");
  // Pruned, it goes with the rest of the backup.
  TakeBackup(dir.path(), 1, kLongAgo + 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "backups" / name));
}

// A put-back writes the archive the backup holds, in the same commit as the five files; where
// the backup had none, the folder's archive goes once the commit is done, and the record then
// is the backup's, file for file.
TEST_F(SafetyNetTest, APutBackCarriesTheArchive) {
  const std::string held =
      "date,Demo Growth Fund,Demo Stock Index\r\n2016-10-31,9.5,1000\r\n\r\n"
      "fund,date,fraction\r\nDemo Growth Fund,2016-10-14,0.01\r\n";
  const std::string later = held + "Demo Growth Fund,2016-09-14,0.02\r\n";
  const std::string none = TakeBackup(dir.path(), 20, kLongAgo);
  testing::WriteFile(dir.path() / kArchiveFile, held);
  const std::string with = TakeBackup(dir.path(), 20, kLongAgo + 1);
  testing::WriteFile(dir.path() / kArchiveFile, later);

  SaveImages(dir.path(), FilesToPutBack(dir.path(), LoadBackupImage(dir.path(), with)));
  EXPECT_EQ(testing::ReadFile(dir.path() / kArchiveFile), held);
  EXPECT_EQ(DataFiles(dir.path()), old_files);

  // A record that had none: the archive goes, once the files are written.
  const RecordImage before = LoadBackupImage(dir.path(), none);
  bool drop = false;
  const std::vector<FileImage> files = FilesToPutBack(dir.path(), before, &drop);
  EXPECT_TRUE(drop);
  SaveImages(dir.path(), files, {.drop_archive = drop});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kArchiveFile));
  EXPECT_EQ(ReadRecordImage(dir.path()), before);
  Store loaded;
  loaded.dir = dir.path();
  LoadAllFiles(loaded);
  EXPECT_TRUE(loaded.archive.View().dates.empty());
  EXPECT_TRUE(loaded.archive.View().dividends.empty());
}

// Commands in messages are written so that a shell reads them back as they are.
TEST(ShellWordTest, AFolderWithBlanksOrQuotesIsQuoted) {
  const std::pair<const char*, const char*> cases[] = {
      {"funds", "funds"},       {"/home/ann/my funds", "'/home/ann/my funds'"},
      {"it's", "'it'\\''s'"},   {"$HOME", "'$HOME'"},
      {"a;b", "'a;b'"},         {"", "''"},
      {"~/funds", "'~/funds'"},
  };
  for (const auto& [word, quoted] : cases) EXPECT_EQ(ShellWord(word), quoted) << word;
  EXPECT_EQ(CommandLine("undo", "my funds"), "torvex-data undo 'my funds'");
  EXPECT_EQ(CommandLine("undo", ""), "torvex-data undo");
}

// A restore is what a folder with a missing or damaged data file needs: its backup of the
// record keeps what can be kept, and says what it could not.
TEST_F(SafetyNetTest, ARestoreWorksWhenADataFileIsMissingOrDamaged) {
  const std::string name = TakeBackup(dir.path(), 20, kLongAgo);
  const RecordImage image = LoadBackupImage(dir.path(), name);
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> harm;
    bool restores;
    std::string not_kept;  // what change.txt says of div.dta
  };
  const std::vector<Case> cases = {
      {"missing", [](const auto& p) { std::filesystem::remove(p); }, true, "div.dta is missing"},
      {"too long",
       [](const auto& p) { testing::WriteFile(p, testing::ReadFile(p) + std::string(50, 'x')); },
       true, ""},
      {"a link",
       [](const auto& p) {
         std::filesystem::rename(p, p.string() + ".elsewhere");
         std::filesystem::create_symlink(p.filename().string() + ".elsewhere", p);
       },
       true, "div.dta is a symbolic link"},
      {"a folder",
       [](const auto& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       },
       false, "div.dta is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path() / "div.dta");
    std::filesystem::remove(dir.path() / "div.dta.elsewhere");
    for (const auto& [file, bytes] : old_files) testing::WriteFile(dir.path() / file, bytes);
    c.harm(dir.path() / "div.dta");
    const FolderTree harmed = ReadTree(dir.path());
    const size_t before = ListBackups(dir.path()).size();
    BackupRun run(dir.path(), 20);
    try {
      SaveImages(dir.path(), image.data, {.words = "restore " + name, .source = name});
      EXPECT_TRUE(c.restores);
    } catch (const SaveError& e) {
      EXPECT_FALSE(c.restores) << e.what();
      EXPECT_EQ(std::string(e.what()),
                "div.dta: is a folder now, which TORVEX does not replace. The change was not "
                "made: the record on disk is the one from before the change.");
      EXPECT_EQ(ReadTree(dir.path()), harmed);
      continue;
    }
    EXPECT_EQ(DataFiles(dir.path()), old_files);
    const std::vector<std::string> listed = ListBackups(dir.path());
    ASSERT_EQ(listed.size(), before + 1);
    const BackupChange change = ReadBackupChange(dir.path(), listed[0]);
    if (c.not_kept.empty()) {
      EXPECT_EQ(change.not_kept, std::vector<std::string>{});
      EXPECT_EQ(testing::ReadFile(dir.path() / "backups" / listed[0] / "div.dta"),
                harmed.at("div.dta"));
    } else {
      EXPECT_EQ(change.not_kept, std::vector<std::string>{c.not_kept});
    }
  }
}

// Two members of a group take turns in a shared folder, one with umask 022, one with 000:
// each can save (its backup included) and prune the other's backups, and nothing the backups
// make is writable by others or outside the group.
TEST_F(SafetyNetTest, TwoMembersOfAGroupEachSaveWithBackupsWhateverTheirUmask) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  for (std::filesystem::path p = dir.path().parent_path(); p != p.parent_path();
       p = p.parent_path()) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
      GTEST_SKIP() << p << " cannot be passed through by another user";
    }
  }
  constexpr uid_t kOwner = 4321, kFirst = 4322, kSecond = 4323;
  constexpr gid_t kShared = 8765;
  for (mode_t folder_mode : {02770, 0770}) {
    SCOPED_TRACE("data folder " + std::to_string(folder_mode));
    std::filesystem::remove_all(dir.path() / "backups");
    ASSERT_EQ(chown(dir.path().c_str(), kOwner, kShared), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), folder_mode), 0);
    for (const DataFileSpec& spec : kDataFiles) {
      ASSERT_EQ(chown((dir.path() / spec.name).c_str(), kOwner, kShared), 0);
      ASSERT_EQ(chmod((dir.path() / spec.name).c_str(), 0660), 0);
    }
    int round = 0;
    for (auto [user, mask] : {std::pair{kFirst, 022}, {kSecond, 000}, {kFirst, 022}}) {
      SCOPED_TRACE("user " + std::to_string(user) + ", umask " + std::to_string(mask));
      store.Price(1, 1) += 1.0f;
      EXPECT_EQ(testing::RunAs(
                    user, user, {kShared},
                    [&] {
                      BackupRun run(dir.path(), 1);
                      SaveFiles(store, {DataFile::kSharePrices},
                                {.words = "round " + std::to_string(round)});
                    },
                    static_cast<mode_t>(mask)),
                "");
      ++round;
      const std::vector<std::string> listed = ListBackups(dir.path());
      ASSERT_EQ(listed.size(), 1u) << "a member could not prune the other's backup";
      EXPECT_EQ(ReadBackupChange(dir.path(), listed[0]).words,
                "round " + std::to_string(round - 1));
      for (const auto& entry :
           std::filesystem::recursive_directory_iterator(dir.path() / "backups")) {
        struct stat st;
        ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, kShared) << entry.path();
        EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << entry.path();
        if (S_ISDIR(st.st_mode)) {
          EXPECT_EQ(st.st_mode & 07777, folder_mode) << entry.path();
        }
      }
      struct stat st;
      ASSERT_EQ(lstat((dir.path() / "backups").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, folder_mode);
    }
  }
  ASSERT_EQ(chown(dir.path().c_str(), 0, 0), 0);
}

// The start tells when backups are on but none can be made, as it tells an unwritable folder.
TEST_F(SafetyNetTest, TheStartSaysWhenNoBackupCanBeMade) {
  EXPECT_EQ(BackupsUnavailableNotice(dir.path(), 100), "");  // made at the first change
  std::filesystem::create_directory(dir.path() / "backups");
  EXPECT_EQ(BackupsUnavailableNotice(dir.path(), 100), "");
  struct NoWriting : FaultFiles {
    int Access(const char* path, int how) override {
      if (std::string(path).ends_with("backups") && (how & W_OK) != 0) {
        errno = EACCES;
        return -1;
      }
      return FaultFiles::Access(path, how);
    }
  } read_only;
  {
    ScopedFileSystem use(read_only);
    EXPECT_EQ(BackupsUnavailableNotice(dir.path(), 100),
              "No backup can be made (the folder backups cannot be written: Permission denied), "
              "so no change can be saved (backups = 0 in torvex.ini saves without backups). You "
              "can look at everything.");
    EXPECT_EQ(BackupsUnavailableNotice(dir.path(), 0), "");
  }
  std::filesystem::remove(dir.path() / "backups");
  testing::WriteFile(dir.path() / "backups", "not a folder");
  EXPECT_EQ(BackupsUnavailableNotice(dir.path(), 100),
            "No backup can be made (backups is a plain file, not a folder), so no change can be "
            "saved (backups = 0 in torvex.ini saves without backups). You can look at "
            "everything.");
}

// A save of four files cut short after any call, whose commit record is then lost: the next
// start never removes a kept file that differs from its data file. It refuses, changing
// nothing, or the record it leaves is the old one or the new one, whole.
TEST_F(SafetyNetTest, ALostCommitRecordNeverLeavesAMixedRecord) {
  Store changed = store;
  EraseFund(changed, 3);
  changed.Price(1, 1) += 1.0f;
  const FolderTree start = ReadTree(dir.path());
  FaultFiles counter;
  {
    ScopedFileSystem use(counter);
    SaveFileList(changed, kFourFiles);
  }
  const FolderTree new_files = DataFiles(dir.path());
  int refusals = 0;
  for (int n = 1; n <= counter.calls; ++n) {
    SCOPED_TRACE("crash after call " + std::to_string(n));
    testing::PutTree(dir.path(), start);
    FaultFiles crash(FaultFiles::Mode::kCrash, n);
    {
      ScopedFileSystem use(crash);
      EXPECT_THROW(SaveFileList(changed, kFourFiles), SimulatedCrash);
    }
    std::filesystem::remove(dir.path() / kCommitRecordName);
    const FolderTree lost = ReadTree(dir.path());
    try {
      RecoverFolder(dir.path());
    } catch (const LoadError& e) {
      ++refusals;
      EXPECT_EQ(ReadTree(dir.path()), lost) << "a refusal changed the folder";
      const std::string what = e.what();
      EXPECT_NE(what.find("there is no record of a save in this folder"), std::string::npos);
      EXPECT_NE(what.find(".old (the copy a save keeps of the file it replaces) holds"),
                std::string::npos)
          << what;
      continue;
    }
    const FolderTree after = DataFiles(dir.path());
    EXPECT_TRUE(after == old_files || after == new_files) << "a mixed record";
  }
  EXPECT_GT(refusals, 0) << "no crash fell between the renames";
}

// The same, by kills of a real process, with the record lost after each.
TEST_F(SafetyNetTest, AKilledSaveWhoseRecordIsLostNeverLeavesAMixedRecord) {
  Store changed = store;
  EraseFund(changed, 3);
  changed.Price(1, 1) += 1.0f;
  SaveFileList(changed, kFourFiles);
  const FolderTree new_files = DataFiles(dir.path());
  SaveFileList(store, kFourFiles);
  std::mt19937 random(9);
  int refusals = 0;
  for (int round = 0; round < 60; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) SaveFileList(i % 2 == 0 ? changed : store, kFourFiles);
    }
    usleep(std::uniform_int_distribution<useconds_t>(200, 5000)(random));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    waitpid(child, nullptr, 0);
    std::filesystem::remove(dir.path() / kCommitRecordName);
    const FolderTree lost = ReadTree(dir.path());
    SCOPED_TRACE("round " + std::to_string(round));
    try {
      RecoverFolder(dir.path());
    } catch (const LoadError&) {
      ++refusals;
      EXPECT_EQ(ReadTree(dir.path()), lost) << "a refusal changed the folder";
      // The user puts one version back by hand. A save removes its kept copies one by one only
      // once every new file is in place: while all four are there the kept ones are the old
      // record; once some are gone the data files are the new one.
      int kept_there = 0;
      for (const DataFileSpec& spec : kDataFiles) {
        kept_there += std::filesystem::exists(KeptPathFor(dir.path(), spec.file)) ? 1 : 0;
      }
      for (const DataFileSpec& spec : kDataFiles) {
        const std::filesystem::path kept = KeptPathFor(dir.path(), spec.file);
        if (!std::filesystem::exists(kept)) continue;
        if (kept_there == static_cast<int>(kFourFiles.size())) {
          std::filesystem::rename(kept, dir.path() / spec.name);
        } else {
          std::filesystem::remove(kept);
        }
      }
      RecoverFolder(dir.path());
    }
    const FolderTree after = DataFiles(dir.path());
    ASSERT_TRUE(after == old_files || after == new_files) << "a mixed record";
  }
  std::printf("[          ] 60 kills, %d of them between the renames\n", refusals);
}

}  // namespace
}  // namespace torvex

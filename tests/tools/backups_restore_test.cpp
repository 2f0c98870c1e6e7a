// torvex-data backups and restore, and the backups that the writing commands take, as a user
// meets them: the real binary on a demo folder.
#include <gtest/gtest.h>

#include "demodata.h"
#include "funds/nameentry.h"
#include "funds/namelist.h"
#include "store/backups/folder.h"
#include "store/backups/writer.h"
#include "store/folderlock.h"
#include "store/store.h"
#include "support/folder_tree.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::Data;
using testing::FolderTree;
using testing::ReadTree;
using testing::Result;
using testing::TempDir;
using testing::WriteFile;

constexpr std::time_t kLongAgo = 1000000000;  // 2001: older than any backup a run takes

class BackupsCommandTest : public ::testing::Test {
 protected:
  BackupsCommandTest() {
    FillDemo(demo);
    demo.dir = dir.path();
    SaveAll(demo);
  }
  static void SaveAll(const Store& store) {
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
  }
  // The five data files of the folder, or of one of its backups.
  FolderTree DataFiles(const std::string& backup = "") const {
    FolderTree files;
    const std::filesystem::path from = backup.empty() ? dir.path() : BackupPath(backup);
    for (const DataFileSpec& spec : kDataFiles)
      files[spec.name] = testing::ReadFile(from / spec.name);
    return files;
  }
  std::filesystem::path BackupPath(const std::string& name) const {
    return dir.path() / "backups" / name;
  }

  TempDir dir;
  Store demo;
};

TEST_F(BackupsCommandTest, TheListSaysHowEachBackupDiffersFromTheRecord) {
  struct Case {
    const char* name;
    void (*change)(Store&);  // what happened to the record after the backup
    const char* difference;
  };
  const Case cases[] = {
      {"same", [](Store&) {}, "same"},
      {"a fund added", [](Store& s) { AddFund(s, "Demo New Fund"); },
       "1 fund fewer: Demo New Fund"},
      {"a fund erased", [](Store& s) { EraseFund(s, 7); }, "1 fund more: Demo Tech Fund"},
      {"two monthly updates",
       [](Store& s) {
         // Every row one older (the two oldest drop off), two new dates on top.
         for (int d = kPriceDates; d > 2; --d) {
           s.PriceDate(d) = s.PriceDate(d - 2);
           for (int series = 1; series <= kSeries; ++series)
             s.Price(d, series) = s.Price(d - 2, series);
         }
         s.PriceDate(1) = {s.PriceDate(3).date_value + 2.0f, DateText::From("01/31/27")};
         s.PriceDate(2) = {s.PriceDate(3).date_value + 1.0f, DateText::From("12/31/26")};
       },
       "2 price dates more, 2 price dates fewer"},
      {"prices changed",
       [](Store& s) {
         for (int d = 1; d <= 2; ++d) s.Price(d, 1) += 0.25f;
         s.Price(10, kIndexSeries) += 3.0f;
       },
       "3 prices differ"},
      {"dividends changed",
       [](Store& s) {
         for (int slot = 1; slot <= 4; ++slot) s.Dividend(1, slot).fraction += 0.0005f;
       },
       "4 dividends differ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path() / "backups");
    SaveAll(demo);
    const std::string name = TakeBackup(dir.path(), 20, kLongAgo);
    Store changed = demo;
    c.change(changed);
    changed.BuildDisplayOrder();
    SaveAll(changed);
    Result csv = Data(dir.path(), "backups --format csv");
    EXPECT_EQ(csv.status, 0) << csv.err;
    // A cell with a comma is quoted.
    const std::string diff = c.difference;
    const std::string cell = diff.find(',') == std::string::npos ? diff : '"' + diff + '"';
    EXPECT_EQ(csv.out, "name,funds,price_dates,newest,difference,change\r\n" + name +
                           ",8,121,2026-11-30," + cell + ",a change\r\n");
    Result text = Data(dir.path(), "backups");
    EXPECT_EQ(text.out, std::string("BACKUP") + std::string(16, ' ') +
                            " FUNDS  DATES  NEWEST    CHANGE THAT FOLLOWED  COMPARED WITH THE "
                            "CURRENT RECORD\n" +
                            name + std::string(5, ' ') + "8    121  11/30/26  a change" +
                            std::string(14, ' ') + diff + "\n");
  }
}

// Each backup's archive is checked against its own record, the one file read once: a damaged
// one between two sound ones of the same bytes is told as damaged, and the sound ones are not.
TEST_F(BackupsCommandTest, TheListTellsADamagedArchiveBetweenSoundOnes) {
  const std::string sound = "date,Stock Index\r\n\r\nfund,date,fraction\r\n";
  const std::string other = sound + "Demo Growth Fund,2001-03-15,0.01\r\n";
  WriteFile(dir.path() / kArchiveFile, sound);
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) names.push_back(TakeBackup(dir.path(), 20, kLongAgo + 60 * i));
  // Oldest first: the current one, a damaged one, the current one again, another sound one.
  WriteFile(BackupPath(names[1]) / kArchiveFile, "no archive\r\n");
  WriteFile(BackupPath(names[3]) / kArchiveFile, other);
  Result list = Data(dir.path(), "backups --format csv");
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find(names[0] + ",8,121,2026-11-30,same,"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(names[1] + ",,,,\"damaged, restore refuses it: backups/" + names[1] +
                          "/archive.csv: line 1: "),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find(names[2] + ",8,121,2026-11-30,same,"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(names[3] + ",8,121,2026-11-30,the archive differs,"), std::string::npos)
      << list.out;
  // A damaged archive of other bytes than one before it is still found.
  WriteFile(BackupPath(names[2]) / kArchiveFile, other + "x\r\n");
  list = Data(dir.path(), "backups --format csv");
  EXPECT_NE(list.out.find(names[2] + ",,,,\"damaged, restore refuses it:"), std::string::npos)
      << list.out;
}

TEST_F(BackupsCommandTest, RestorePutsTheBackupBackAndCanItselfBeUndone) {
  const FolderTree before = DataFiles();
  // A run of import: one backup before its change.
  WriteFile(dir.path() / "prices.csv", "date,Demo Growth Fund\n2026-11-30,99.5\n");
  Result imported = Data(dir.path(), "import --prices prices.csv");
  ASSERT_EQ(imported.status, 0) << imported.err;
  std::vector<std::string> listed = ListBackups(dir.path());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(DataFiles(listed[0]), before);
  const FolderTree imported_files = DataFiles();
  ASSERT_NE(imported_files, before);

  // A dry run says what it would do and writes nothing.
  const FolderTree tree = ReadTree(dir.path());
  Result dry = Data(dir.path(), "restore --latest --dry-run");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "Backup " + listed[0] +
                         " compared with the current record: 1 price differs\n"
                         "Dry run: nothing was written.\n");
  EXPECT_EQ(ReadTree(dir.path()), tree);

  Result restored = Data(dir.path(), "restore --latest");
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(DataFiles(), before);
  // The record it replaced is the newest backup now, and restoring that undoes the restore.
  std::vector<std::string> now = ListBackups(dir.path());
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[1], listed[0]);
  EXPECT_EQ(DataFiles(now[0]), imported_files);
  EXPECT_EQ(restored.out, "Backup " + listed[0] +
                              " compared with the current record: 1 price differs\n"
                              "Restored backup " +
                              listed[0] +
                              ": the data files are as they were then.\n"
                              "The record from before is backup " +
                              now[0] + ": torvex-data undo undoes this.\n");
  EXPECT_EQ(ReadBackupChange(dir.path(), listed[0]).words, "import --prices prices.csv: 1 value");
  EXPECT_EQ(ReadBackupChange(dir.path(), now[0]).words, "restore " + listed[0]);
  Result undo = Data(dir.path(), "restore " + now[0]);
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(DataFiles(), imported_files);
  // Restoring what the record already is writes nothing and takes no backup.
  const FolderTree settled = ReadTree(dir.path());
  Result again = Data(dir.path(), "restore " + now[0]);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out,
            "The record is already as backup " + now[0] + " holds it; nothing to restore.\n");
  EXPECT_EQ(ReadTree(dir.path()), settled);
}

TEST_F(BackupsCommandTest, RestoreRefusesAndWritesNothing) {
  WriteFile(dir.path() / "torvex.ini", "backups = 5\n");
  const std::string good = TakeBackup(dir.path(), 20, kLongAgo);
  const std::string damaged = TakeBackup(dir.path(), 20, kLongAgo + 60);
  std::filesystem::resize_file(BackupPath(damaged) / "div.dta", 1000);
  Store changed = demo;
  EraseFund(changed, 2);
  SaveAll(changed);
  struct Case {
    const char* name;
    std::string words;
    int status;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a damaged backup", "restore " + damaged, 1,
       "torvex-data: backups/" + damaged + "/div.dta: the file has 1000 bytes, 13063 expected; " +
           "the backup is damaged, nothing was restored\n"},
      {"a missing backup", "restore 2020-01-01_000000", 1,
       "torvex-data: there is no backup 2020-01-01_000000 in ./backups (torvex-data backups "
       "lists them); nothing was restored\n"},
      {"no backup named", "restore", 2,
       "torvex-data: restore needs a backup's name or --latest (torvex-data backups lists "
       "them)\n(torvex-data restore --help shows the usage)\n"},
      {"a folder and no name", "restore .", 2,
       "torvex-data: restore needs a backup's name or --latest (torvex-data backups lists "
       "them)\n(torvex-data restore --help shows the usage)\n"},
      {"a name and --latest", "restore --latest " + good, 2,
       "torvex-data: restore takes a backup's name or --latest, not both\n(torvex-data restore "
       "--help shows the usage)\n"},
      {"a word that is no name", "restore . latest", 2,
       "torvex-data: \"latest\" is no backup's name: they read like 0042_2026-12-24_001512 "
       "(torvex-data backups lists them)\n(torvex-data restore --help shows the usage)\n"},
  };
  // The list shows the damaged one as such.
  Result list = Data(dir.path(), "backups --format csv");
  EXPECT_NE(list.out.find(damaged + ",,,,\"damaged, restore refuses it: backups/" + damaged +
                          "/div.dta: the file has 1000 bytes, 13063 expected\",a change\r\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find(good + ",8,121,2026-11-30,1 fund more: Demo Income Fund,a change\r\n"),
            std::string::npos)
      << list.out;
  const FolderTree tree = ReadTree(dir.path());
  for (const Case& c : cases) {
    Result r = Data(dir.path(), c.words);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err, c.error) << c.name;
    EXPECT_EQ(ReadTree(dir.path()), tree) << c.name;
  }
  // While the program holds the folder.
  FolderLock lock;
  ASSERT_EQ(lock.Acquire(dir.path()), "");
  // (A dry run only reads, and may do so beside the program.)
  for (const std::string& words : {std::string("restore --latest"), "restore " + good}) {
    Result busy = Data(dir.path(), words);
    EXPECT_EQ(busy.status, 1) << words;
    EXPECT_NE(busy.err.find(kFolderInUse), std::string::npos) << busy.err;
    EXPECT_EQ(ReadTree(dir.path()), tree) << words;
  }
}

TEST_F(BackupsCommandTest, ACommandThatCannotTakeItsBackupChangesNothing) {
  WriteFile(dir.path() / "prices.csv", "date,Demo Growth Fund\n2026-11-30,99.5\n");
  WriteFile(dir.path() / "backups", "a file where the folder goes");
  const FolderTree tree = ReadTree(dir.path());
  Result r = Data(dir.path(), "import --prices prices.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("torvex-data: backups: is a plain file, where TORVEX keeps its backups in "
                       "a folder of that name. No backup of the record could be made before the "
                       "change, so the change was not saved: the record on disk is the one from "
                       "before the change. To save changes without backups, set backups = 0 in "
                       "torvex.ini."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadTree(dir.path()), tree);
  // Turned off, the change goes through without one; a dry run never takes one.
  std::filesystem::remove(dir.path() / "backups");
  EXPECT_EQ(Data(dir.path(), "import --prices prices.csv --dry-run").status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "backups"));
  WriteFile(dir.path() / "torvex.ini", "backups = 0\n");
  EXPECT_EQ(Data(dir.path(), "import --prices prices.csv").status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "backups"));
}

TEST_F(BackupsCommandTest, ARecoveryNoticeNamesTheNewestBackup) {
  const std::string name = TakeBackup(dir.path(), 20, kLongAgo);
  WriteFile(dir.path() / ".div.dta.new", "partial");
  Result r = Data(dir.path(), "export . --what funds");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "torvex-data: Removed a temporary file that an interrupted save left behind "
            "(.div.dta.new); the data files are unchanged.\n"
            "torvex-data: The newest backup of the record is backups/" +
                name + "; to go back to it: torvex-data restore " + name + "\n");
  // The program says the same before it refuses to start without a terminal.
  WriteFile(dir.path() / ".div.dta.new", "partial");
  Result program = testing::Torvex(dir.path());
  EXPECT_NE(program.err.find("torvex: The newest backup of the record is backups/" + name +
                             "; to go back to it: torvex-data restore " + name + "\n"),
            std::string::npos)
      << program.err;
  // No notice, no line.
  EXPECT_EQ(Data(dir.path(), "export --what funds").err, "");
}

// Restore is what a damaged record needs: it replaces the record even when it does not load,
// and keeps what it replaced as a backup.
TEST_F(BackupsCommandTest, RestoreReplacesARecordThatDoesNotLoad) {
  const std::string name = TakeBackup(dir.path(), 20, kLongAgo);
  const FolderTree good = DataFiles();
  std::filesystem::resize_file(dir.path() / "shrprc.dta", 100);
  const FolderTree damaged = DataFiles();
  Result r = Data(dir.path(), "restore " + name);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("The current record does not load (shrprc.dta: the file has 100 bytes, "
                        "8235 expected); backup " +
                            name + " replaces it.\n",
                        0),
            0u)
      << r.out;
  EXPECT_EQ(DataFiles(), good);
  std::vector<std::string> listed = ListBackups(dir.path());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(DataFiles(listed[0]), damaged);
  // A data file that is missing cannot be kept; the restore says so, and goes on.
  std::filesystem::remove(dir.path() / "div.dta");
  Result missing = Data(dir.path(), "restore " + name);
  ASSERT_EQ(missing.status, 0) << missing.err;
  EXPECT_NE(missing.out.find("The backup of the record it replaced does not hold div.dta: it is "
                             "missing.\n"),
            std::string::npos)
      << missing.out;
  EXPECT_EQ(DataFiles(), good);
}

}  // namespace
}  // namespace torvex

// The real binaries on a folder that an interrupted save left behind, and on data files that
// are not what they seem.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "commands/cli.h"
#include "commands/commands.h"
#include "store/store.h"
#include "store/filesystem.h"
#include "store/folderlock.h"
#include "store/recovery.h"
#include "support/fault_files.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::TempDir;

using testing::ReadFile;
using testing::Result;
using testing::RunIn;

// The demo folder with a monthly update stopped dead after its commit record was written.
class InterruptedSaveTest : public ::testing::Test {
 protected:
  InterruptedSaveTest() {
    EXPECT_EQ(RunIn(dir.path(), TORVEX_DATA_BIN, "init --demo .").status, 0);
    store.dir = dir.path();
    LoadAllFiles(store);
    store.Price(1, 1) += 1.0f;
    testing::FaultFiles count;
    {
      // The same calls as the save below: on a copy of the same files.
      TempDir scratch;
      for (const DataFileSpec& spec : kDataFiles) {
        std::filesystem::copy_file(dir.path() / spec.name, scratch.path() / spec.name);
      }
      Store copy = store;
      copy.dir = scratch.path();
      ScopedFileSystem use(count);
      SaveFiles(copy, {DataFile::kSharePrices, DataFile::kDates});
    }
    int first_rename = 0;
    while (count.log[first_rename].rfind("rename", 0) != 0) ++first_rename;
    testing::FaultFiles crash(testing::FaultFiles::Mode::kCrash, first_rename);
    ScopedFileSystem use(crash);
    EXPECT_THROW(SaveFiles(store, {DataFile::kSharePrices, DataFile::kDates}),
                 testing::SimulatedCrash);
  }
  std::string NewPrices() const {
    auto bytes = EncodeFile(store, DataFile::kSharePrices);
    return {bytes.begin(), bytes.end()};
  }
  TempDir dir;
  Store store;
};

TEST_F(InterruptedSaveTest, CheckFinishesTheSaveAndSaysSo) {
  ASSERT_TRUE(CommitRecordPresent(dir.path()));
  Result r = RunIn(dir.path(), TORVEX_DATA_BIN, "check");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "A save that was interrupted has been completed: shrprc.dta and shrdts.dta are the "
            "new version.");
  EXPECT_EQ(ReadFile(dir.path() / "shrprc.dta"), NewPrices());
  EXPECT_FALSE(CommitRecordPresent(dir.path()));
  // Once done, there is nothing more to say.
  r = RunIn(dir.path(), TORVEX_DATA_BIN, "check");
  EXPECT_EQ(r.out.find("interrupted"), std::string::npos) << r.out;
}

TEST_F(InterruptedSaveTest, InitFinishesTheSaveBeforeItLooksAtTheFiles) {
  Result r = RunIn(dir.path(), TORVEX_DATA_BIN, "init .");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "A save that was interrupted has been completed: shrprc.dta and shrdts.dta are the "
            "new version.\n");
  EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir.path() / "shrprc.dta"), NewPrices());
}

TEST_F(InterruptedSaveTest, AReadingCommandWaitsForASaveInProgress) {
  FolderLock running;  // the program, in the middle of its save
  ASSERT_EQ(running.Acquire(dir.path()), "");
  for (const char* args : {"check", "report --table 1 --date 11/30/26"}) {
    Result r = RunIn(dir.path(), TORVEX_DATA_BIN, args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.err,
              "torvex-data: a save is in progress in this folder (TORVEX is running on it); "
              "nothing was read, try again in a moment\n")
        << args;
    EXPECT_EQ(r.out, "") << args;
  }
  EXPECT_TRUE(CommitRecordPresent(dir.path()));
  // Without a save in progress, reading goes on beside the program.
  std::filesystem::remove(dir.path() / kCommitRecordName);
  EXPECT_EQ(RunIn(dir.path(), TORVEX_DATA_BIN, "check").status, 0);
}

TEST_F(InterruptedSaveTest, TheProgramFinishesTheSaveBeforeItLoads) {
  Result r = RunIn(dir.path(), TORVEX_BIN, "");
  // Without a terminal it ends after loading, and the save is finished by then.
  EXPECT_NE(r.err.find("must be a terminal"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir.path() / "shrprc.dta"), NewPrices());
  EXPECT_FALSE(CommitRecordPresent(dir.path()));
  // What the recovery did is told even though the program went no further.
  EXPECT_EQ(r.err.rfind("torvex: A save that was interrupted has been completed: shrprc.dta and "
                        "shrdts.dta are the new version.\n",
                        0),
            0u)
      << r.err;
}

TEST_F(InterruptedSaveTest, ARecoveryIsToldAlsoWhenTheStartIsRefusedAfterIt) {
  std::filesystem::resize_file(dir.path() / "tables.dta", 20);
  Result r = RunIn(dir.path(), TORVEX_BIN, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "torvex: A save that was interrupted has been completed: shrprc.dta and shrdts.dta "
            "are the new version.\n"
            "torvex: tables.dta: the file has 20 bytes, 87 expected\n");
  EXPECT_EQ(ReadFile(dir.path() / "shrprc.dta"), NewPrices());
}

// Reads as the real file system does, but the first time `trigger` is opened the running
// program saves a whole change first: the files read before it are old, the others new.
class SaveDuringRead : public FileSystem {
 public:
  SaveDuringRead(const Store& changed, const char* trigger, std::vector<DataFile> files)
      : changed_(changed), trigger_(trigger), files_(std::move(files)) {}
  int Open(const char* path, int flags, mode_t mode) override {
    if (!saved_ && std::filesystem::path(path).filename() == trigger_) {
      saved_ = true;
      FileSystem real;
      ScopedFileSystem use(real);
      SaveFileList(changed_, files_);
    }
    return FileSystem::Open(path, flags, mode);
  }

 private:
  const Store& changed_;
  const char* trigger_;
  std::vector<DataFile> files_;
  bool saved_ = false;
};

TEST(ReadBesideTheProgramTest, ASaveWithinTheReadIsNeverTakenForTheRecord) {
  TempDir dir;
  ASSERT_EQ(RunIn(dir.path(), TORVEX_DATA_BIN, "init --demo .").status, 0);
  Store changed;
  changed.dir = dir.path();
  LoadAllFiles(changed);
  changed.Price(1, 1) += 1.0f;
  const std::string in_progress =
      "a save is in progress in this folder (TORVEX is running on it); nothing was read, try "
      "again in a moment";
  FolderLock running;
  ASSERT_EQ(running.Acquire(dir.path()), "");
  {
    SaveDuringRead files(changed, "shrdts.dta", {DataFile::kSharePrices, DataFile::kDates});
    ScopedFileSystem use(files);
    Store read;
    std::string error;
    EXPECT_FALSE(cli::LoadForReading(dir.path(), read, nullptr, error));
    EXPECT_EQ(error, in_progress);
  }
  {
    SaveDuringRead files(changed, "shrdts.dta", {DataFile::kSharePrices, DataFile::kDates});
    ScopedFileSystem use(files);
    cli::Args args;
    args.positional.push_back(dir.path().string());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = cli::RunCheck(args);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "torvex-data: " + in_progress + "\n");
  }
  // Half seen, an erased fund's left-over dividends look like a damaged record of a fund still
  // in use: that is the save in progress too, not a damaged file.
  {
    Store erased = changed;
    erased.FundName(8) = {NameText::From(kVacantFundName), 0};
    erased.Dividend(2, 8) = erased.Dividend(1, 8);
    SaveDuringRead files(erased, "div.dta", {DataFile::kFundNames, DataFile::kDividends});
    ScopedFileSystem use(files);
    Store read;
    std::string error;
    EXPECT_FALSE(cli::LoadForReading(dir.path(), read, nullptr, error));
    EXPECT_EQ(error, in_progress);
  }
  // Read undisturbed, beside the program or alone, the files are the record.
  Store read;
  std::string error;
  EXPECT_TRUE(cli::LoadForReading(dir.path(), read, nullptr, error)) << error;
  EXPECT_EQ(read.Price(1, 1), changed.Price(1, 1));
  EXPECT_EQ(read.FundCount(), 7);
}

TEST(DataFileKindTest, TheProgramRefusesALinkedOrPipedDataFile) {
  TempDir dir;
  ASSERT_EQ(RunIn(dir.path(), TORVEX_DATA_BIN, "init --demo .").status, 0);
  std::filesystem::rename(dir.path() / "shrdts.dta", dir.path() / "elsewhere.dta");
  std::filesystem::create_symlink("elsewhere.dta", dir.path() / "shrdts.dta");
  Result r = RunIn(dir.path(), TORVEX_BIN, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "torvex: shrdts.dta: is a symbolic link; TORVEX keeps its data files as plain files "
            "in the data folder (put the file itself in place of the link)\n");
  std::filesystem::remove(dir.path() / "shrdts.dta");
  ASSERT_EQ(mkfifo((dir.path() / "shrdts.dta").c_str(), 0600), 0);
  r = RunIn(dir.path(), TORVEX_BIN, "");
  EXPECT_EQ(r.err, "torvex: shrdts.dta: is a named pipe, not a data file\n");
  r = RunIn(dir.path(), TORVEX_DATA_BIN, "check");
  EXPECT_NE(r.err.find("shrdts.dta: is a named pipe, not a data file"), std::string::npos);
}

}  // namespace
}  // namespace torvex

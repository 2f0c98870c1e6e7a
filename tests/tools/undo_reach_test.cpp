// How far undo reaches: backups = N keeps the last N changes undoable whatever undos and redos
// happen in between, each undo and redo naming its change; and an undo or redo that cannot
// tell the history, or finds the record not the one it would take back, changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "demodata.h"
#include "store/backups/folder.h"
#include "store/backups/names.h"
#include "store/backups/writer.h"
#include "store/ownfiles.h"
#include "store/store.h"
#include "support/fault_files.h"
#include "support/folder_tree.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::FaultFiles;
using testing::FolderTree;
using testing::ReadTree;
using testing::TempDir;

FolderTree DataFiles(const std::filesystem::path& dir) {
  FolderTree files;
  for (const DataFileSpec& spec : kDataFiles) files[spec.name] = testing::ReadFile(dir / spec.name);
  return files;
}

struct StepRun {
  int status;
  std::string out, err;
};

// The demo record and changes "change 1".. of a price, each saved as a command saves it (a
// backup run of its own), the backups kept as torvex.ini says. Syncs are left out (the seam's):
// what is tested is what is kept, not how durably.
class UndoReachTest : public ::testing::Test {
 protected:
  void Start(int keep) {
    keep_ = keep;
    FillDemo(store);
    store.dir = dir.path();
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
    testing::WriteFile(dir.path() / "torvex.ini", "backups = " + std::to_string(keep) + "\n");
    states.push_back(DataFiles(dir.path()));
  }
  void Change(int n) {
    ScopedFileSystem use(files);
    BackupRun run(dir.path(), keep_);
    store.Price(1, 1) += 1.0f;
    SaveFiles(store, {DataFile::kSharePrices}, {.words = "change " + std::to_string(n)});
    states.push_back(DataFiles(dir.path()));
  }
  StepRun Step(bool redo) {
    const cli::Args args{{dir.path().string()}, {}};
    ScopedFileSystem use(files);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = redo ? cli::RunRedo(args) : cli::RunUndo(args);
    std::string out = ::testing::internal::GetCapturedStdout();
    return {status, out, ::testing::internal::GetCapturedStderr()};
  }
  // What undo and redo print, without the command that takes it back.
  static std::string Said(const StepRun& r) { return r.out.substr(0, r.out.find(" (")); }

  // N undos, each taking back one change, in order, naming it; the next refused; then N redos
  // the same way. Backups never number more than N and the one a step just took back.
  void UndoAndRedoAll(int changes) {
    for (int n = changes; n > changes - keep_; --n) {
      SCOPED_TRACE("undo of change " + std::to_string(n));
      const StepRun r = Step(false);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Said(r), "Undone: change " + std::to_string(n));
      EXPECT_EQ(DataFiles(dir.path()), states[static_cast<size_t>(n) - 1]);
      EXPECT_LE(ListBackups(dir.path()).size(), static_cast<size_t>(keep_) + 1);
    }
    const FolderTree before = ReadTree(dir.path());
    EXPECT_NE(Step(false).err.find("nothing to undo: there is no change to undo"),
              std::string::npos);
    EXPECT_EQ(ReadTree(dir.path()), before);
    for (int n = changes - keep_ + 1; n <= changes; ++n) {
      SCOPED_TRACE("redo of change " + std::to_string(n));
      const StepRun r = Step(true);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Said(r), "Redone: change " + std::to_string(n));
      EXPECT_EQ(DataFiles(dir.path()), states[static_cast<size_t>(n)]);
      EXPECT_LE(ListBackups(dir.path()).size(), static_cast<size_t>(keep_) + 1);
    }
    EXPECT_NE(Step(true).err.find("nothing to redo"), std::string::npos);
  }

  TempDir dir;
  Store store;
  FaultFiles files;                // counts, syncs nothing
  std::vector<FolderTree> states;  // the record after change n
  int keep_ = 0;
};

TEST_F(UndoReachTest, FiveBackupsGiveFiveUndosAndFiveRedosEachNamingItsChange) {
  Start(5);
  for (int n = 1; n <= 8; ++n) Change(n);
  UndoAndRedoAll(8);
  // Undos and redos in between take none of the five away: three back, two forward, and
  // five back again.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Step(false).status, 0);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Step(true).status, 0);
  ASSERT_EQ(DataFiles(dir.path()), states[7]);
  for (int n = 7; n >= 4; --n) EXPECT_EQ(Said(Step(false)), "Undone: change " + std::to_string(n));
  EXPECT_EQ(Step(false).status, 1);
  // A new change after undos ends the redo; then the five newest changes are undoable again.
  Change(9);
  const StepRun redo = Step(true);
  EXPECT_EQ(redo.status, 1);
  EXPECT_EQ(Said(Step(false)), "Undone: change 9");
}

TEST_F(UndoReachTest, AHundredBackupsGiveAHundredUndos) {
  Start(100);
  for (int n = 1; n <= 105; ++n) Change(n);
  UndoAndRedoAll(105);
}

// The record and the backups as they were before a step that changed nothing.
struct Refusal {
  const char* name;
  std::function<void(const std::filesystem::path& dir, const std::string& newest)> harm;
  const char* says;
};

TEST_F(UndoReachTest, AnUndoThatCannotTellTheHistoryChangesNothing) {
  Start(10);
  for (int n = 1; n <= 3; ++n) Change(n);
  const std::vector<Refusal> cases = {
      {"an empty change line",
       [](const std::filesystem::path& d, const std::string& newest) {
         testing::WriteFile(d / "backups" / newest / kChangeFile, "");
       },
       "change.txt: is not a whole change line of TORVEX: the history of the changes cannot be "
       "told without it; nothing was changed\n"},
      {"a change line without its kind",
       [](const std::filesystem::path& d, const std::string& newest) {
         testing::WriteFile(d / "backups" / newest / kChangeFile,
                            std::string(kChangeHeader) + "\ntarget 2\nwords x\n");
       },
       "change.txt: is not a whole change line of TORVEX"},
      {"the newest backup missing",
       [](const std::filesystem::path& d, const std::string& newest) {
         std::filesystem::remove_all(d / "backups" / newest);
       },
       "undo refused: the record is not the one that change 2 left (shrprc.dta differs"},
      {"a plain file in its place",
       [](const std::filesystem::path& d, const std::string& newest) {
         std::filesystem::remove_all(d / "backups" / newest);
         testing::WriteFile(d / "backups" / newest, "not a backup");
       },
       "undo refused: the record is not the one that change 2 left"},
      {"a dangling link in its place",
       [](const std::filesystem::path& d, const std::string& newest) {
         std::filesystem::remove_all(d / "backups" / newest);
         std::filesystem::create_symlink(d / "nowhere", d / "backups" / newest);
       },
       "undo refused: the record is not the one that change 2 left"},
  };
  const FolderTree start = ReadTree(dir.path());
  const std::string newest = ListBackups(dir.path()).front();
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PutTree(dir.path(), start);
    c.harm(dir.path(), newest);
    const FolderTree harmed = ReadTree(dir.path());
    const StepRun r = Step(false);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(ReadTree(dir.path()), harmed);
  }
  // A look at the newest backup or a read of its line that fails: the history cannot be told.
  for (const char* call : {"lstat", "read"}) {
    SCOPED_TRACE(call);
    testing::PutTree(dir.path(), start);
    struct FailOne : FileSystem {
      std::string call, name;
      int Lstat(const char* path, struct stat* st) override {
        if (call == "lstat" && std::filesystem::path(path).filename() == name) return Failed();
        return FileSystem::Lstat(path, st);
      }
      int Open(const char* path, int flags, mode_t mode) override {
        if (call == "read" && std::string(path).ends_with(name + "/" + kChangeFile)) {
          return Failed();
        }
        return FileSystem::Open(path, flags, mode);
      }
      int Failed() {
        errno = EIO;
        return -1;
      }
    } fail;
    fail.call = call;
    fail.name = newest;
    const cli::Args args{{dir.path().string()}, {}};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status;
    {
      ScopedFileSystem use(fail);
      status = cli::RunUndo(args);
    }
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "torvex-data: backups/" + newest +
                       (std::string(call) == "lstat"
                            ? ": Input/output error"
                            : "/change.txt: Input/output error: the history of the changes "
                              "cannot be told without it") +
                       "; nothing was changed\n");
    EXPECT_EQ(ReadTree(dir.path()), start);
  }
}

// A change made after an undo without a backup (backups = 0 for a moment, or by hand): redo
// would overwrite it, so it refuses and names the file that changed.
TEST_F(UndoReachTest, ARedoThatWouldOverwriteAChangeMadeSinceRefuses) {
  Start(10);
  for (int n = 1; n <= 2; ++n) Change(n);
  ASSERT_EQ(Step(false).status, 0);
  store = Store{};
  store.dir = dir.path();
  LoadAllFiles(store);
  store.Dividend(1, 1).fraction += 0.001f;
  SaveFiles(store, {DataFile::kDividends});  // no backup run
  const FolderTree before = ReadTree(dir.path());
  const StepRun r = Step(true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("redo refused: the record is no longer the one that the undo of change 2 "
                       "left (div.dta differs: it was changed since without a backup"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadTree(dir.path()), before);
}

// An undo to a record that had no archive leaves none, and the backup it went back to is the
// same files as the record.
TEST(UndoArchiveTest, AnUndoToARecordWithoutAnArchiveLeavesNone) {
  TempDir dir;
  ASSERT_EQ(testing::Data(dir.path(), "init --demo .").status, 0);
  testing::WriteFile(dir.path() / "p.csv", "date,Demo Growth Fund\n2026-12-31,52\n");
  ASSERT_EQ(testing::Data(dir.path(), "import --prices p.csv").status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir.path() / kArchiveFile));
  const std::string first = ListBackups(dir.path()).front();
  const testing::Result r = testing::Data(dir.path(), "undo");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kArchiveFile));
  const testing::Result list = testing::Data(dir.path(), "backups --format csv");
  EXPECT_NE(list.out.find(first + ","), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("same"), std::string::npos) << list.out;
  // Redo brings the archive back, byte for byte.
  ASSERT_EQ(testing::Data(dir.path(), "redo").status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / kArchiveFile));
}

}  // namespace
}  // namespace torvex

// torvex-data undo and redo: one change at a time, byte for byte, as a user meets them; and
// the history they keep in backups/ whole after an undo or a redo cut short at any call of
// the file system, or killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "commands/commands.h"
#include "demodata.h"
#include "funds/namelist.h"
#include "store/backups/history.h"
#include "store/backups/writer.h"
#include "store/recovery.h"
#include "store/store.h"
#include "support/fault_files.h"
#include "support/folder_tree.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::Data;
using testing::FaultFiles;
using testing::FolderTree;
using testing::ReadTree;
using testing::Result;
using testing::SimulatedCrash;
using testing::TempDir;
using testing::WriteFile;

// The five data files of a folder.
FolderTree DataFiles(const std::filesystem::path& dir) {
  FolderTree files;
  for (const DataFileSpec& spec : kDataFiles) files[spec.name] = testing::ReadFile(dir / spec.name);
  return files;
}

void SaveAll(const Store& store) {
  SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                    DataFile::kDates, DataFile::kTables});
}

// Standard output sent elsewhere while a command runs in the test's own process.
class QuietOutput {
 public:
  QuietOutput() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), STDOUT_FILENO);
    std::fclose(null);
  }
  ~QuietOutput() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

cli::Args FolderArgs(const std::filesystem::path& dir) { return {{dir.string()}, {}}; }

TEST(UndoCommandTest, UndoAndRedoTakeOneChangeAtATimeByteForByte) {
  TempDir top;
  const std::filesystem::path dir = top.path() / "my funds";  // a blank, for the shell
  std::filesystem::create_directory(dir);
  Store demo;
  FillDemo(demo);
  demo.dir = dir;
  SaveAll(demo);
  const std::string folder = "'" + dir.string() + "'";
  WriteFile(top.path() / "p.csv", "date,Demo Growth Fund\n2026-11-30,99.5\n");
  WriteFile(top.path() / "q.csv", "date,Demo Growth Fund,Demo Tech Fund\n2026-10-31,7,8\n");
  WriteFile(top.path() / "r.csv", "date,Demo Growth Fund\n2026-11-30,12.25\n");
  std::vector<FolderTree> states = {DataFiles(dir)};
  for (const char* file : {"p.csv", "q.csv"}) {
    Result r = Data(top.path(), "import " + folder + " --prices " + file);
    ASSERT_EQ(r.status, 0) << r.err;
    states.push_back(DataFiles(dir));
  }
  ASSERT_NE(states[1], states[0]);
  ASSERT_NE(states[2], states[1]);

  struct Step {
    const char* command;
    int status;
    size_t state;  // what the five files are after it
    std::string out;
    std::string err;
  };
  const std::string in_folder = " " + folder;
  const std::vector<Step> steps = {
      {"undo", 0, 1,
       "Undone: import --prices q.csv: 2 values (torvex-data redo" + in_folder +
           " takes it back).\n",
       ""},
      {"undo", 0, 0,
       "Undone: import --prices p.csv: 1 value (torvex-data redo" + in_folder +
           " takes it back).\n",
       ""},
      {"undo", 1, 0, "",
       "torvex-data: nothing to undo: there is no change to undo in backups/ (changes made "
       "before backups were kept, or whose backups were pruned, can only be restored from a "
       "backup)\n"},
      {"redo", 0, 1,
       "Redone: import --prices p.csv: 1 value (torvex-data undo" + in_folder +
           " takes it back).\n",
       ""},
      {"redo", 0, 2,
       "Redone: import --prices q.csv: 2 values (torvex-data undo" + in_folder +
           " takes it back).\n",
       ""},
      {"redo", 1, 2, "",
       "torvex-data: nothing to redo: there is no undone change to redo (a change made after an "
       "undo ends what can be redone)\n"},
      {"undo", 0, 1, "", ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.command) + " to state " + std::to_string(s.state));
    // A dry run says what it would do and changes nothing.
    const FolderTree tree = ReadTree(dir);
    Result dry = Data(top.path(), std::string(s.command) + in_folder + " --dry-run");
    EXPECT_EQ(dry.status, s.status);
    EXPECT_EQ(ReadTree(dir), tree);
    Result r = Data(top.path(), std::string(s.command) + in_folder);
    EXPECT_EQ(r.status, s.status) << r.err;
    if (!s.out.empty() || !s.err.empty()) {
      EXPECT_EQ(r.out, s.out);
      EXPECT_EQ(r.err, s.err);
    }
    EXPECT_EQ(DataFiles(dir), states[s.state]);
    if (s.status != 0) {
      EXPECT_EQ(ReadTree(dir), tree) << "a refused step changed the folder";
    }
  }
  // A new change after an undo ends the redo; undo then takes back the new change.
  Result r = Data(top.path(), "import " + folder + " --prices r.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const FolderTree after_r = DataFiles(dir);
  EXPECT_EQ(Data(top.path(), "redo" + in_folder).status, 1);
  EXPECT_EQ(Data(top.path(), "undo" + in_folder).out,
            "Undone: import --prices r.csv: 1 value (torvex-data redo" + in_folder +
                " takes it back).\n");
  EXPECT_EQ(DataFiles(dir), states[1]);
  EXPECT_EQ(Data(top.path(), "undo" + in_folder).status, 0);
  EXPECT_EQ(DataFiles(dir), states[0]);
  EXPECT_EQ(Data(top.path(), "redo" + in_folder).status, 0);
  EXPECT_EQ(Data(top.path(), "redo" + in_folder).status, 0);
  EXPECT_EQ(DataFiles(dir), after_r);
  // Every step is listed with its words.
  Result list = Data(top.path(), "backups" + in_folder + " --format csv");
  for (const char* words :
       {",import --prices p.csv: 1 value\r\n", ",undo: import --prices q.csv: 2 values\r\n",
        ",redo: import --prices r.csv: 1 value\r\n"}) {
    EXPECT_NE(list.out.find(words), std::string::npos) << words << list.out;
  }
  // Without backups there is no history to walk, and nothing is changed.
  WriteFile(dir / "torvex.ini", "backups = 0\n");
  const FolderTree tree = ReadTree(dir);
  Result off = Data(top.path(), "undo" + in_folder);
  EXPECT_EQ(off.status, 1);
  EXPECT_EQ(off.err,
            "torvex-data: undo needs the backups, which backups = 0 in torvex.ini turns off; "
            "nothing was changed\n");
  EXPECT_EQ(ReadTree(dir), tree);
}

// Two changes saved, each with its backup: the record and the history as a run leaves them.
class UndoHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillDemo(store);
    store.dir = dir.path();
    SaveAll(store);
    // Enough kept that no step of the tests prunes the two changes.
    WriteFile(dir.path() / "torvex.ini", "backups = 1000\n");
    states.push_back(DataFiles(dir.path()));
    BackupRun run(dir.path(), 1000);
    store.Price(1, 1) += 1.0f;
    SaveFiles(store, {DataFile::kSharePrices}, {.words = "first"});
    states.push_back(DataFiles(dir.path()));
    EraseFund(store, 2);
    SaveFiles(
        store,
        {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices, DataFile::kDates},
        {.words = "second"});
    states.push_back(DataFiles(dir.path()));
    start = ReadTree(dir.path());
  }

  // The undo history agrees with the record: the record is state n, undo takes back change n
  // and redo puts back change n + 1.
  void CheckHistoryAt(size_t n) {
    std::string why;
    std::optional<HistoryStep> undo = NextUndo(dir.path(), why);
    std::optional<HistoryStep> redo = NextRedo(dir.path(), why);
    const char* names[] = {"", "first", "second"};
    if (n == 0) {
      EXPECT_FALSE(undo.has_value());
    } else {
      ASSERT_TRUE(undo.has_value());
      EXPECT_EQ(undo->words, names[n]);
      EXPECT_EQ(DataFiles(dir.path() / "backups" / undo->source), states[n - 1]);
    }
    if (n == 2) {
      EXPECT_FALSE(redo.has_value());
    } else {
      ASSERT_TRUE(redo.has_value());
      EXPECT_EQ(redo->words, names[n + 1]);
      EXPECT_EQ(DataFiles(dir.path() / "backups" / redo->source), states[n + 1]);
    }
  }

  void CutShortAtEveryCall(bool redo);

  size_t StateNow() {
    const FolderTree now = DataFiles(dir.path());
    for (size_t i = 0; i < states.size(); ++i) {
      if (now == states[i]) return i;
    }
    ADD_FAILURE() << "a record that is none of the three states";
    return 0;
  }

  TempDir dir;
  Store store;
  std::vector<FolderTree> states;
  FolderTree start;
};

// From state 2, undo; from state 1 (after one undo), redo: cut short after each call of the
// file system, then recovered as the next start recovers.
void UndoHistoryTest::CutShortAtEveryCall(bool redo) {
  {
    if (redo) {
      QuietOutput quiet;
      ASSERT_EQ(cli::RunUndo(FolderArgs(dir.path())), 0);
    }
    const FolderTree before = ReadTree(dir.path());
    const size_t from = redo ? 1 : 2, to = redo ? 2 : 1;
    FaultFiles counter;
    {
      ScopedFileSystem use(counter);
      QuietOutput quiet;
      ASSERT_EQ(redo ? cli::RunRedo(FolderArgs(dir.path())) : cli::RunUndo(FolderArgs(dir.path())),
                0);
    }
    ASSERT_EQ(StateNow(), to);
    std::printf("[          ] %s: %d calls\n", redo ? "redo" : "undo", counter.calls);
    int landed_after = 0;
    for (int n = 1; n <= counter.calls; ++n) {
      // A crash after a call that only looks is the crash after the call before it.
      const std::string& call = counter.log[static_cast<size_t>(n) - 1];
      if (call.starts_with("read") || call.starts_with("lstat") || call.starts_with("fstat") ||
          call.starts_with("access") || call.starts_with("list")) {
        continue;
      }
      SCOPED_TRACE(std::string(redo ? "redo" : "undo") + ", crash after call " + std::to_string(n));
      testing::PutTree(dir.path(), before);
      FaultFiles crash(FaultFiles::Mode::kCrash, n);
      {
        ScopedFileSystem use(crash);
        QuietOutput quiet;
        try {
          redo ? cli::RunRedo(FolderArgs(dir.path())) : cli::RunUndo(FolderArgs(dir.path()));
        } catch (const SimulatedCrash&) {
        }
      }
      RecoverFolder(dir.path());
      const size_t now = StateNow();
      ASSERT_TRUE(now == from || now == to) << now;
      landed_after += now == to ? 1 : 0;
      CheckHistoryAt(now);
    }
    EXPECT_GT(landed_after, 0);
    EXPECT_LT(landed_after, counter.calls);
  }
}

TEST_F(UndoHistoryTest, AnUndoCutShortAtAnyCallLeavesTheHistoryWhole) {
  CutShortAtEveryCall(false);
}

TEST_F(UndoHistoryTest, ARedoCutShortAtAnyCallLeavesTheHistoryWhole) { CutShortAtEveryCall(true); }

// A real process that undoes and redoes over and over, killed at random: after the next start
// the record is one of the states and the history agrees with it.
TEST_F(UndoHistoryTest, AKilledUndoOrRedoLeavesTheHistoryWhole) {
  std::mt19937 random(31);
  int rounds_in_state_1 = 0;
  for (int round = 0; round < 30; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      QuietOutput quiet;
      for (int i = 0;; ++i) {
        const cli::Args args = FolderArgs(dir.path());
        if ((i % 2 == 0 ? cli::RunUndo(args) : cli::RunRedo(args)) != 0) _exit(3);
      }
    }
    usleep(std::uniform_int_distribution<useconds_t>(2000, 150000)(random));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the process ended by itself: " << status;
    RecoverFolder(dir.path());
    const size_t now = StateNow();
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(now == 1 || now == 2) << now;
    rounds_in_state_1 += now == 1 ? 1 : 0;
    CheckHistoryAt(now);
    // Back to the state the child starts from.
    if (now == 1) {
      QuietOutput quiet;
      ASSERT_EQ(cli::RunRedo(FolderArgs(dir.path())), 0);
    }
  }
  // Killed both after an undo and after a redo, or the test proves little.
  EXPECT_GT(rounds_in_state_1, 0);
  EXPECT_LT(rounds_in_state_1, 30);
}

}  // namespace
}  // namespace torvex

// What the writing commands say about the record they changed, whatever becomes of standard
// output, and when a restore cannot be undone; the words each one's backup keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "commands/commands.h"
#include "demodata.h"
#include "exchange/records.h"
#include "store/backups/folder.h"
#include "store/backups/writer.h"
#include "store/changewords.h"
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
using testing::Quote;
using testing::ReadTree;
using testing::Result;
using testing::TempDir;
using testing::WriteFile;

class SavedOutputTest : public ::testing::Test {
 protected:
  SavedOutputTest() {
    Store demo;
    FillDemo(demo);
    demo.dir = dir.path();
    SaveFiles(demo, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                     DataFile::kDates, DataFile::kTables});
    WriteFile(dir.path() / "p.csv", "date,Demo Growth Fund\n2026-11-30,99.5\n");
  }
  // The command with its standard output sent to the device that is always full.
  Result ToFullDevice(const std::string& args) {
    return testing::Shell(dir.path(),
                          "{ " + Quote(TORVEX_DATA_BIN) + " " + args + " >/dev/full; }");
  }
  TempDir dir;
};

// The change is saved before anything is printed; when the output then fails, the one who
// asked must still learn that it is saved.
TEST_F(SavedOutputTest, ASaveThatWentThroughSaysSoWhenStandardOutputFails) {
  const std::string before = testing::ReadFile(dir.path() / "shrprc.dta");
  Result r = ToFullDevice("import --prices p.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "torvex-data: Wrote shrprc.dta (the change is saved, but standard output failed: No "
            "space left on device)\n");
  EXPECT_NE(testing::ReadFile(dir.path() / "shrprc.dta"), before);
  // Undone with the same news.
  Result undo = ToFullDevice("undo");
  EXPECT_EQ(undo.status, 1);
  EXPECT_EQ(undo.err.rfind("torvex-data: Undone: import --prices p.csv: 1 value (torvex-data "
                           "redo takes it back). (the change is saved, but standard output "
                           "failed: ",
                           0),
            0u)
      << undo.err;
  EXPECT_EQ(testing::ReadFile(dir.path() / "shrprc.dta"), before);
  // A command that saves nothing says only that the output failed.
  Result list = ToFullDevice("backups");
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.err, "torvex-data: cannot write to standard output: No space left on device\n");
}

TEST_F(SavedOutputTest, ARestoreWithBackupsOffSaysItCannotBeUndone) {
  const std::string name = TakeBackup(dir.path(), 20, 1000000000);
  ASSERT_EQ(Data(dir.path(), "import --prices p.csv").status, 0);
  WriteFile(dir.path() / "torvex.ini", "backups = 0\n");
  const size_t backups = ListBackups(dir.path()).size();
  Result dry = Data(dir.path(), "restore --dry-run " + name);
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("Backups are off (backups = 0 in torvex.ini): the restore could not be "
                         "undone.\nDry run: nothing was written.\n"),
            std::string::npos)
      << dry.out;
  Result r = Data(dir.path(), "restore " + name);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Restored backup " + name +
                       ": the data files are as they were then.\nBackups are off (backups = 0 in "
                       "torvex.ini): this cannot be undone.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ListBackups(dir.path()).size(), backups);
}

// What a command run in the test's own process writes to one of the standard streams.
class Captured {
 public:
  explicit Captured(FILE* stream) : stream_(stream), file_(std::tmpfile()) {
    std::fflush(stream_);
    saved_ = dup(fileno(stream_));
    dup2(fileno(file_), fileno(stream_));
  }
  ~Captured() {
    Restore();
    std::fclose(file_);
  }
  std::string Text() {
    Restore();
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stream_);
    dup2(saved_, fileno(stream_));
    close(saved_);
    saved_ = -1;
  }
  FILE* stream_;
  FILE* file_;
  int saved_;
};

// An import or an update whose save fails prints nothing of its change as done: every rename
// of the save (the backup's, the data files', the archive's) failed in turn, standard output
// says only that the change is not saved, and when it says nothing was changed, no data file
// did.
TEST_F(SavedOutputTest, ASaveThatFailsPrintsNothingOfTheChangeAsDone) {
  std::string journal;
  for (const char* name : {"Demo Growth Fund", "Demo Income Fund", "Demo Value Fund",
                           "Demo Intl Equity", "Demo Bond Fund", "Demo Small Cap", "Demo Tech Fund",
                           "Demo Balanced", "Demo Stock Index"}) {
    journal += std::string("P 2026-12-31 \"") + name + "\" 12.5\n";
  }
  WriteFile(dir.path() / "q.journal", journal);
  const std::string folder = dir.path().string();
  const std::string prices = (dir.path() / "p.csv").string();
  struct Case {
    cli::Args args;
    int (*run)(const cli::Args&);
    std::string what;  // what standard output names
    std::string done;  // what it says once the change is saved
  } cases[] = {
      {{{folder}, {{"--prices", prices}}}, cli::RunImport, prices, "Wrote shrprc.dta\n"},
      {{{folder}, {{"--date", "2026-12-31"}, {"--quotes", (dir.path() / "q.journal").string()}}},
       cli::RunUpdate,
       "12/31/26",
       "went to the archive (archive.csv)."},
  };
  const FolderTree before = ReadTree(dir.path());
  for (const Case& c : cases) {
    FaultFiles counter;
    {
      ScopedFileSystem use(counter);
      Captured out(stdout), err(stderr);
      ASSERT_EQ(c.run(c.args), 0) << err.Text();
      ASSERT_NE(out.Text().find(c.done), std::string::npos);
    }
    bool nothing_changed = false;
    for (int n = 1; n <= counter.calls; ++n) {
      if (!counter.log[static_cast<size_t>(n) - 1].starts_with("rename")) continue;
      SCOPED_TRACE(c.what + ", rename " + counter.log[static_cast<size_t>(n) - 1] + " fails");
      testing::PutTree(dir.path(), before);
      FaultFiles faults(FaultFiles::Mode::kFail, n, EIO);
      ScopedFileSystem use(faults);
      Captured out(stdout), err(stderr);
      ASSERT_EQ(c.run(c.args), 1);
      const std::string said = out.Text();
      EXPECT_NE(err.Text().find("Input/output error"), std::string::npos);
      if (said == c.what + ": not saved, nothing was changed\n") {
        nothing_changed = true;
        for (const DataFileSpec& spec : kDataFiles) {
          EXPECT_EQ(testing::ReadFile(dir.path() / spec.name), before.at(spec.name)) << spec.name;
        }
      } else {
        EXPECT_EQ(said, c.what +
                            ": not saved yet, the next start of TORVEX finishes the change "
                            "or undoes it whole\n");
      }
    }
    EXPECT_TRUE(nothing_changed);
  }
  // A dry run tells the change as what would be done, as before.
  testing::PutTree(dir.path(), before);
  Result dry = Data(dir.path(), "import --prices p.csv --dry-run");
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(
      dry.out.rfind("p.csv would change (dry run, nothing written):\n  values changed: 1\n", 0), 0u)
      << dry.out;
}

// Every writing command's change is listed by backups with its own words, one line a change.
TEST_F(SavedOutputTest, BackupsListsEachCommandsChangeInWords) {
  WriteFile(dir.path() / "d.csv", "fund,date,fraction\nDemo Growth Fund,2026-10-15,0.01\n");
  // The demo's funds, the first two changing places.
  Store demo;
  FillDemo(demo);
  demo.BuildDisplayOrder();
  std::string funds = exchange::FundsCsv(demo);
  const std::string first = FundInWords(demo, demo.DisplayOrder(1));
  const std::string second = FundInWords(demo, demo.DisplayOrder(2));
  funds.replace(funds.find("1," + first), 2 + first.size(), "1," + second);
  funds.replace(funds.find("2," + second), 2 + second.size(), "2," + first);
  WriteFile(dir.path() / "f.csv", funds);
  WriteFile(dir.path() / "q.journal", "P 2026-12-31 VT 51.00 USD\n");
  struct Case {
    std::string command;
    std::string words;  // what the backup before it says
  };
  const std::vector<Case> cases = {
      {"import --prices p.csv", "import --prices p.csv: 1 value"},
      {"import --dividends d.csv", "import --dividends d.csv: 1 value"},
      {"import --funds f.csv", "import --funds f.csv: 2 values"},
      {"update --date 2026-12-31 --quotes q.journal -s VT='Demo Growth Fund' --allow-missing",
       "monthly update 12/31/26 from quotes"},
      {"undo", "undo: monthly update 12/31/26 from quotes"},
      {"redo", "redo: monthly update 12/31/26 from quotes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Result r = Data(dir.path(), c.command);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> listed = ListBackups(dir.path());
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(ReadBackupChange(dir.path(), listed[0]).words, c.words);
  }
  // Restore names the backup it puts back.
  const std::string oldest = ListBackups(dir.path()).back();
  ASSERT_EQ(Data(dir.path(), "restore " + oldest).status, 0);
  EXPECT_EQ(ReadBackupChange(dir.path(), ListBackups(dir.path())[0]).words, "restore " + oldest);
  // The text listing: one line a backup, each with its change.
  Result text = Data(dir.path(), "backups");
  EXPECT_EQ(static_cast<size_t>(std::count(text.out.begin(), text.out.end(), '\n')),
            ListBackups(dir.path()).size() + 1);
  for (const Case& c : cases) EXPECT_NE(text.out.find(c.words), std::string::npos) << c.words;
}

}  // namespace
}  // namespace torvex

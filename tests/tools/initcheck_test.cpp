// torvex-data init when a step fails part way, check listing every fault, and report on
// results too wide or beyond the range of a float.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <limits>
#include <map>

#include "commands/commands.h"
#include "commands/init.h"
#include "core/datevalue.h"
#include "demodata.h"
#include "store/filesystem.h"
#include "store/settings.h"
#include "store/store.h"
#include "support/fault_files.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::TempDir;

using testing::ReadFile;

// Every file and folder below dir, with the contents of the files.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    all[std::filesystem::relative(e.path(), dir).string()] =
        e.is_directory() ? "(folder)" : ReadFile(e.path());
  }
  return all;
}

using testing::Result;

// torvex-data in a folder, as a user runs it.
Result Data(const std::filesystem::path& dir, const std::string& args) {
  TempDir capture;
  std::string out = (capture.path() / "out").string(), err = (capture.path() / "err").string();
  std::string command = "cd '" + dir.string() + "' && env -u TORVEX_DIR '" +
                        std::string(TORVEX_DATA_BIN) + "' " + args + " </dev/null >'" + out +
                        "' 2>'" + err + "'";
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

// RunInitWith in this process, its messages caught.
Result Init(const std::filesystem::path& dir, const cli::InitSteps& steps,
            std::vector<std::string> words = {}) {
  cli::Args args;
  std::string problem;
  words.push_back(dir.string());
  EXPECT_EQ(cli::ParseCommandLine(*cli::FindCommand("init"), words, args, problem),
            cli::Parsed::kRun)
      << problem;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int status = cli::RunInitWith(args, steps);
  std::string out = ::testing::internal::GetCapturedStdout();
  return {status, out, ::testing::internal::GetCapturedStderr()};
}

struct InitFailure {
  const char* name;
  std::function<void(cli::InitSteps&)> break_step;
  const char* message;
  const char* failing_call = nullptr;  // a data-file call made to fail, by the seam's log
  const char* after = nullptr;         // the first such call after the last of this one
};

// The number of the first file-system call of a demo init whose log entry is `call` (after
// the last whose entry is `after`, when given).
int CallNumberOf(const char* call, const char* after = nullptr) {
  TempDir scratch;
  testing::FaultFiles counting;
  {
    ScopedFileSystem use(counting);
    Init(scratch.path(), cli::RealInitSteps(), {"--demo"});
  }
  size_t from = 0;
  for (size_t i = 0; after != nullptr && i < counting.log.size(); ++i) {
    if (counting.log[i] == after) from = i + 1;
  }
  for (size_t i = from; i < counting.log.size(); ++i) {
    if (counting.log[i] == call) return static_cast<int>(i) + 1;
  }
  ADD_FAILURE() << "init made no call " << call;
  return 0;
}

TEST(InitTest, AFailurePartWayLeavesTheFolderAsItWas) {
  const InitFailure failures[] = {
      {"the rename of the third data file", [](cli::InitSteps&) {},
       "torvex-data: shrprc.dta: Input/output error; init created nothing\n",
       "rename .shrprc.dta.new"},
      // The last syncs: once the renames are done, and once the commit record is gone.
      {"the sync after the renames", [](cli::InitSteps&) {},
       "torvex-data: tables.dta: Input/output error (syncing the data folder); init created "
       "nothing\n",
       "fsync", "rename .tables.dta.new"},
      {"the last sync", [](cli::InitSteps&) {},
       "torvex-data: .torvex-commit: Input/output error (syncing the data folder); init created "
       "nothing\n",
       "fsync", "unlink .torvex-commit"},
      // A full disk while torvex.ini is written: the failure shows only when the data is
      // written out, so every write and the close are tested.
      {"torvex.ini on a full disk",
       [](cli::InitSteps& s) {
         s.create_ini = [](const std::filesystem::path&) {
           return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
         };
       },
       "torvex.ini: No space left on device; init created nothing"},
      {"torvex.ini cannot be created",
       [](cli::InitSteps& s) {
         s.create_ini = [](const std::filesystem::path&) {
           errno = EACCES;
           return -1;
         };
       },
       "torvex.ini: Permission denied; init created nothing"},
  };
  for (const InitFailure& f : failures) {
    // A folder with a file of the user's, and one that init makes, two levels down.
    TempDir dir;
    std::ofstream(dir.path() / "notes.txt") << "mine";
    for (const auto& target : {dir.path(), dir.path() / "new" / "funds"}) {
      auto before = Snapshot(dir.path());
      cli::InitSteps steps = cli::RealInitSteps();
      f.break_step(steps);
      int at = f.failing_call != nullptr ? CallNumberOf(f.failing_call, f.after) : 0;
      testing::FaultFiles faults(
          at > 0 ? testing::FaultFiles::Mode::kFail : testing::FaultFiles::Mode::kCount, at);
      Result r;
      {
        ScopedFileSystem use(faults);
        r = Init(target, steps, {"--demo"});
      }
      EXPECT_EQ(r.status, 1) << f.name;
      EXPECT_NE(r.err.find(f.message), std::string::npos) << f.name << ": " << r.err;
      EXPECT_EQ(r.out, "") << f.name;
      EXPECT_EQ(Snapshot(dir.path()), before) << f.name << " in " << target;
    }
    // Nothing is left in the way of the next init.
    Result again = Init(dir.path(), cli::RealInitSteps());
    EXPECT_EQ(again.status, 0) << f.name << ": " << again.err;
  }
}

TEST(InitTest, AnExistingTorvexIniAndOtherFilesAreNeverRemoved) {
  TempDir dir;
  std::ofstream(dir.path() / "torvex.ini") << "title = Mine\n";
  auto before = Snapshot(dir.path());
  int at = CallNumberOf("open .tables.dta.new");
  testing::FaultFiles faults(testing::FaultFiles::Mode::kFail, at, ENOSPC);
  {
    ScopedFileSystem use(faults);
    EXPECT_EQ(Init(dir.path(), cli::RealInitSteps()).status, 1);
  }
  EXPECT_EQ(Snapshot(dir.path()), before);
  // A data file that exists makes init refuse, and stays.
  std::ofstream(dir.path() / "div.dta") << "old";
  before = Snapshot(dir.path());
  Result r = Init(dir.path(), cli::RealInitSteps());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
  // So does the archive of another record: the new one would take its rows as its own.
  std::filesystem::remove(dir.path() / "div.dta");
  std::ofstream(dir.path() / "archive.csv") << "date,Index\r\n";
  before = Snapshot(dir.path());
  r = Init(dir.path(), cli::RealInitSteps());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("archive.csv already exists"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// What init makes is never writable by others, whatever the umask: the folders, the five files
// and torvex.ini. A data file that a later save adds (the first archive.csv) takes the mode of
// the record's other files, and a command's new output file is not writable by others either.
TEST(InitTest, NothingIsWritableByOthersWhateverTheUmask) {
  TempDir dir;
  ASSERT_EQ(testing::Shell(dir.path(), "umask 000 && " + testing::Quote(TORVEX_DATA_BIN) +
                                           " init --demo new/funds")
                .status,
            0);
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path() / "new")) {
    struct stat st {};
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    made.push_back(e.path().filename().string());
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << e.path();
  }
  EXPECT_EQ(made.size(), 7u);  // funds, the five files, torvex.ini
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0775u);
  const std::filesystem::path funds = dir.path() / "new" / "funds";
  for (const DataFileSpec& spec : kDataFiles) {
    ASSERT_EQ(::chmod((funds / spec.name).c_str(), 0640), 0);
  }
  // A date past the 121 of the demo record pushes the oldest into a new archive.
  testing::WriteFile(funds / "p.csv", "date,Demo Growth Fund\n2026-12-31,52\n");
  ASSERT_EQ(testing::Shell(
                funds, "umask 000 && " + testing::Quote(TORVEX_DATA_BIN) + " import --prices p.csv")
                .status,
            0);
  ASSERT_EQ(::stat((funds / kArchiveFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Nor is a new output file of a command.
  ASSERT_EQ(testing::Shell(
                funds, "umask 000 && " + testing::Quote(TORVEX_DATA_BIN) + " export -o prices.csv")
                .status,
            0);
  ASSERT_EQ(::stat((funds / "prices.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

// A folder that a stopped init left half made (some of the five files, or all of them but no
// torvex.ini, holding what an init writes) is made anew by the next init, with a word of it; a
// file that holds something else stops it, and nothing in the folder changes.
TEST(InitTest, WhatAStoppedInitLeftIsFinishedAndNothingTypedIsRemoved) {
  TempDir fresh;
  ASSERT_EQ(Init(fresh.path(), cli::RealInitSteps()).status, 0);
  const auto made = Snapshot(fresh.path());
  struct Case {
    const char* name;
    std::vector<std::string> left;  // of a fresh init's files
    const char* says;
  } cases[] = {
      {"two of the five",
       {"fundnam.dta", "div.dta"},
       "An init that was stopped had left fundnam.dta and div.dta in "},
      {"the five, no torvex.ini",
       {"fundnam.dta", "div.dta", "shrprc.dta", "shrdts.dta", "tables.dta"},
       "An init that was stopped had left the data files but no torvex.ini in "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& name : c.left) {
      std::filesystem::copy_file(fresh.path() / name, dir.path() / name);
    }
    Result r = Init(dir.path(), cli::RealInitSteps());
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << c.name << ": " << r.out;
    EXPECT_EQ(Snapshot(dir.path()), made) << c.name;
  }
  // A stopped init's file beside one that holds what the user typed: nothing is written.
  TempDir typed;
  std::filesystem::copy_file(fresh.path() / "fundnam.dta", typed.path() / "fundnam.dta");
  Store store;
  FillDemo(store);
  store.Price(1, 1) = 99.5f;  // typed
  const std::vector<uint8_t> prices = EncodeFile(store, DataFile::kSharePrices);
  testing::WriteFile(typed.path() / "shrprc.dta", std::string(prices.begin(), prices.end()));
  const auto before = Snapshot(typed.path());
  Result r = Init(typed.path(), cli::RealInitSteps());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("shrprc.dta already exists; init never overwrites data files (the folder "
                       "lacks div.dta, shrdts.dta and tables.dta"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Snapshot(typed.path()), before);
}

TEST(InitTest, ATitleIsOneLineThatFits) {
  TempDir dir;
  // A title that cannot be written is bad usage: the parser refuses the value, and init
  // itself when it is handed one past the parser.
  const std::pair<std::string, const char*> refused[] = {
      {"a\nprinter = |sh", "--title: the title must be one line of text"},
      {std::string(73, 'a'), "--title: the title has 73 characters; at most 72 fit"}};
  for (const auto& [title, says] : refused) {
    cli::Args args;
    std::string problem;
    EXPECT_EQ(cli::ParseCommandLine(*cli::FindCommand("init"), {"--title", title, dir.path()}, args,
                                    problem),
              cli::Parsed::kBadUsage);
    EXPECT_EQ(problem.rfind(says, 0), 0u) << problem;
    args = {{dir.path().string()}, {{"--title", title}}};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunInitWith(args, cli::RealInitSteps()), 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(says), std::string::npos) << err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // A "#" is part of the title.
  ASSERT_EQ(Init(dir.path(), cli::RealInitSteps(), {"--title", "Fund #1 & co"}).status, 0);
  EXPECT_EQ(LoadSettings(dir.path()).title, "Fund #1 & co");
}

TEST(CheckTest, ListsEveryFaultOfTheFilesAndOfTorvexIni) {
  TempDir dir;
  ASSERT_EQ(Data(dir.path(), "init --demo .").status, 0);
  Store store;
  store.dir = dir.path();
  LoadAllFiles(store);
  store.Price(7, 2) = std::numeric_limits<float>::quiet_NaN();
  store.PriceDate(4).date_text = DateText::From("02/30/26");
  store.Dividend(2, 1).date_text = DateText::From("ab/cd/ef");
  SaveFiles(store, {DataFile::kDividends, DataFile::kSharePrices, DataFile::kDates});
  std::ofstream(dir.path() / "torvex.ini") << "title = Mine\ncolours = 3\n# fine\nprinter\n";
  std::string tables = ReadFile(dir.path() / "tables.dta");
  std::ofstream(dir.path() / "tables.dta", std::ios::binary) << tables.substr(0, 20);
  Result r = Data(dir.path(), "check");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "torvex-data: tables.dta: the file has 20 bytes, 87 expected\n"
            "torvex-data: div.dta: fund slot 1, dividend 2 (\"ab/cd/ef\"): the date text is not "
            "a calendar date MM/DD/YY\n"
            "torvex-data: shrprc.dta: price row 7, fund slot 2: the price is not a finite number "
            "(NaN)\n"
            "torvex-data: shrdts.dta: price date 4 (\"02/30/26\"): the date text is not a "
            "calendar date MM/DD/YY\n"
            "torvex-data: torvex.ini: line 2: unknown setting \"colours\" (known: title, "
            "printer, backups, symbol, currency, fetch, fetch timeout, lock wait, cash dividends)\n"
            "torvex-data: torvex.ini: line 4: not of the form name = value\n");
  // The program refuses the same files, naming the first fault.
  std::filesystem::remove(dir.path() / "torvex.ini");
  std::ofstream(dir.path() / "tables.dta", std::ios::binary) << tables;
  EXPECT_EQ(Data(dir.path(), "report --table 1 --date 11/30/26").err,
            "torvex-data: div.dta: fund slot 1, dividend 2 (\"ab/cd/ef\"): the date text is not "
            "a calendar date MM/DD/YY (and 2 more faults; torvex-data check lists them all)\n");
}

// Check says what keeps a change from being saved in a sound record (a folder that cannot be
// written, a disk without room), and what anyone could change: warnings, status 0.
TEST(CheckTest, WarnsOfWhatKeepsAChangeFromBeingSaved) {
  TempDir dir;
  ASSERT_EQ(Data(dir.path(), "init --demo .").status, 0);
  struct Limited : FileSystem {
    int err = 0;
    uint64_t free = 1u << 30;
    int Access(const char* path, int how) override {
      if (err == 0) return FileSystem::Access(path, how);
      errno = err;
      return -1;
    }
    int FreeSpace(const char*, uint64_t& bytes, uint64_t& files) override {
      bytes = free;
      files = 1000;
      return 0;
    }
  } limited;
  const auto check = [&] {
    cli::Args args{{dir.path().string()}, {}};
    ScopedFileSystem use(limited);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = cli::RunCheck(args);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    return err;
  };
  EXPECT_EQ(check(), "");
  limited.err = EROFS;
  EXPECT_EQ(check(),
            "torvex-data: warning: This folder cannot be written (Read-only file system). You can "
            "look at everything, but no change can be saved.\n");
  limited.err = 0;
  limited.free = 20000;
  EXPECT_EQ(check(),
            "torvex-data: warning: The disk has 20 KB free, less than a change and its backup "
            "need (92 KB): no change can be saved until there is room. You can look at "
            "everything.\n");
  limited.free = 1u << 30;
  ASSERT_EQ(::chmod((dir.path() / "torvex.ini").c_str(), 0666), 0);
  EXPECT_EQ(check(),
            "torvex-data: warning: torvex.ini can be written by anyone (mode 0666): anyone could "
            "change these settings, and TORVEX runs no command it names (chmod o-w torvex.ini "
            "mends it).\n");
}

// A symbol line whose fund was renamed (or never was) leaves its quotes unused: a warning
// with its line, not a fault.
TEST(CheckTest, WarnsOfASymbolLineThatNamesNoFund) {
  TempDir dir;
  ASSERT_EQ(Data(dir.path(), "init --demo .").status, 0);
  std::ofstream(dir.path() / "torvex.ini")
      << "title = Mine\nsymbol VTSAX = demo growth fund \nsymbol OLD = Demo Grwoth Fund\n"
         "symbol ^GSPC = Demo Stock Index\n# a comment\nsymbol \"X Y\" = Gone\n";
  Result r = Data(dir.path(), "check");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ".: 8 funds, 121 price dates in use, newest 11/30/26\n");
  EXPECT_EQ(r.err,
            "torvex-data: warning: torvex.ini: line 3: symbol \"OLD\" names \"Demo Grwoth "
            "Fund\", which is no fund or index of the record; its quotes would be left out\n"
            "torvex-data: warning: torvex.ini: line 6: symbol \"X Y\" names \"Gone\", which is "
            "no fund or index of the record; its quotes would be left out\n");
}

// TORVEX_DIR names the data folder of every command given none; a folder given wins.
TEST(CheckTest, TorvexDirNamesTheFolderWhenNoneIsGiven) {
  TempDir dir, elsewhere;
  ASSERT_EQ(Data(dir.path(), "init --demo .").status, 0);
  const std::string bin = testing::Quote(TORVEX_DATA_BIN);
  const std::string env = "TORVEX_DIR=" + testing::Quote(dir.path().string()) + " ";
  Result check = testing::Shell(elsewhere.path(), env + bin + " check");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out,
            dir.path().string() + ": 8 funds, 121 price dates in use, newest 11/30/26\n");
  EXPECT_EQ(testing::Shell(elsewhere.path(), env + bin + " report").out,
            Data(dir.path(), "report").out);
  Result given = testing::Shell(elsewhere.path(), env + bin + " check .");
  EXPECT_EQ(given.status, 1);
  EXPECT_EQ(given.err.rfind("torvex-data: fundnam.dta: ", 0), 0u) << given.err;
  // Empty, it names none.
  EXPECT_EQ(testing::Shell(dir.path(), "TORVEX_DIR= " + bin + " check").status, 0);
  // restore finds the backups there too.
  Result restore = testing::Shell(elsewhere.path(), env + bin + " restore --latest --dry-run");
  EXPECT_EQ(restore.status, 1);
  EXPECT_EQ(restore.err, "torvex-data: there are no backups in " + dir.path().string() +
                             "/backups; nothing was restored\n");
}

TEST(CheckTest, TheSummaryCountsInTheSingular) {
  TempDir dir;
  ASSERT_EQ(Data(dir.path(), "init .").status, 0);
  Store store;
  store.dir = dir.path();
  LoadAllFiles(store);
  store.FundName(1) = {NameText::From("Only"), 1};
  store.PriceDate(1) = {*DateValueOfText("11/30/26"), DateText::From("11/30/26")};
  SaveFiles(store, {DataFile::kFundNames, DataFile::kDates});
  EXPECT_EQ(Data(dir.path(), "check").out, ".: 1 fund, 1 price date in use, newest 11/30/26\n");
}

TEST(ReportTest, AResultBeyondTheRangeOfAFloatReadsOverflow) {
  TempDir dir;
  ASSERT_EQ(Data(dir.path(), "init --demo .").status, 0);
  Store store;
  store.dir = dir.path();
  LoadAllFiles(store);
  store.Price(1, 1) = 1e30f;  // the newest price of the first fund
  SaveSharePrices(store);
  // One month annualized is the twelfth power: beyond a float.
  Result csv = Data(dir.path(), "report --table 1 --date 11/30/26 --kind annual --format csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::string fund1 = csv.out.substr(csv.out.find("\nDemo Growth Fund,") + 1);
  fund1 = fund1.substr(0, fund1.find('\n'));
  EXPECT_EQ(fund1.rfind("Demo Growth Fund,overflow,overflow,overflow,", 0), 0u) << fund1;
  // A figure too wide for the printed cell is written whole, without the "%".
  Result percent = Data(dir.path(), "report --table 1 --date 11/30/26 --format csv");
  std::string row = percent.out.substr(percent.out.find("\nDemo Growth Fund,") + 1);
  row = row.substr(0, row.find('\n'));
  EXPECT_EQ(row.find('%'), std::string::npos) << row;
  EXPECT_EQ(row.rfind("Demo Growth Fund,2014910316691149468679616331776.0,", 0), 0u) << row;

  Result text = Data(dir.path(), "report --table 1 --date 11/30/26 --kind annual");
  ASSERT_EQ(text.status, 0) << text.err;
  std::string line = text.out.substr(text.out.find("      Demo Growth Fund"));
  line = line.substr(0, line.find('\n'));
  EXPECT_EQ(line.substr(23, 13), "     overflow") << line;
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

// A print file that is the commit record by its full path: check names the line, the program
// refuses to start, and neither creates the record.
TEST(CheckTest, APrintFileThatIsAnOwnFileByItsFullPathIsAFault) {
  testing::TempDir dir;
  ASSERT_EQ(testing::Data(dir.path(), "init --demo .").status, 0);
  const std::filesystem::path record = dir.path() / ".torvex-commit";
  std::ofstream(dir.path() / "torvex.ini") << "title = Mine\nprinter = " << record.string() << "\n";
  const std::string fault =
      "torvex.ini: line 2: printer names .torvex-commit, one of TORVEX's own files; print-outs "
      "need a file of their own\n";
  testing::Result check = testing::Data(dir.path(), "check");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, "torvex-data: " + fault);
  testing::Result start = testing::Torvex(dir.path());
  EXPECT_EQ(start.status, 1);
  EXPECT_EQ(start.err, "torvex: " + fault);
  EXPECT_FALSE(std::filesystem::exists(record));
}

}  // namespace
}  // namespace torvex

// The user's own money as a user meets it: the hidden set of trades imported by import
// --trades and reported to the cent against the independent computation, from its CSV and
// from its journal alike; the page showing the report's cells; buy, sell and undo; check; and
// buy, sell and import --trades failed and cut short at every call of the file system, and
// killed, leaving the old record or the new one, trades file included.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <regex>

#include "../page/htmlread.h"
#include "commands/commands.h"
#include "core/csv.h"
#include "demodata.h"
#include "store/archive.h"
#include "store/recovery.h"
#include "support/fault_files.h"
#include "support/folder_tree.h"
#include "support/run_binary.h"
#include "support/test_app.h"
#include "support/trade_set.h"

namespace torvex {
namespace {

using testing::Data;
using testing::FaultFiles;
using testing::FolderTree;
using testing::Result;
using testing::TempDir;
using testing::WriteFile;

using Rows = std::vector<std::vector<std::string>>;

Rows CsvRows(const std::string& text) {
  Rows rows;
  for (const CsvRecord& record : ReadCsv(text).records) {
    std::vector<std::string> fields;
    for (const CsvField& f : record.fields) fields.push_back(f.text);
    rows.push_back(fields);
  }
  return rows;
}

void SaveRecord(const Store& store) {
  SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                    DataFile::kDates, DataFile::kTables, DataFile::kArchive});
}

// The hidden set's record in a folder of its own, without trades yet.
struct SetFolder {
  testing::TradeSet set = testing::MakeTradeSet(43);
  TempDir dir;
  SetFolder() {
    Store store;
    FillInitial(store);
    testing::FillSetStore(set, store);
    store.dir = dir.path();
    SaveRecord(store);
    WriteFile(dir.path() / "torvex.ini", "title = Hidden set\n");
    WriteFile(dir.path() / "in.csv", testing::SetTradesCsv(set));
    WriteFile(dir.path() / "in.journal", testing::SetJournal(set));
  }
  Rows Report(const std::string& args) const {
    const Result r = Data(dir.path(), "report . --format csv " + args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    return CsvRows(r.out);
  }
};

TEST(HoldingsCommandTest, TheHiddenSetImportedEqualsTheIndependentComputation) {
  SetFolder f;
  const Result imported = Data(f.dir.path(), "import . --trades in.csv");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find(std::to_string(f.set.trades.size()) + " trades added:"),
            std::string::npos)
      << imported.out;
  for (const testing::SetDate& end : {f.set.month_ends.back(), testing::SetDate{2021, 6, 30}}) {
    SCOPED_TRACE(end.Iso());
    const Rows rows = f.Report("--kind holdings --date " + end.Iso());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"fund", "units", "price", "value", "share",
                                                 "money in", "money out", "gain", "return",
                                                 "annual return", "first trade", "days"}));
    for (int fund = -1; fund < 2; ++fund) {
      const std::vector<std::string>& row = rows[static_cast<size_t>(fund < 0 ? 3 : fund + 1)];
      EXPECT_EQ(row[0], fund < 0 ? "all holdings" : f.set.names[static_cast<size_t>(fund)]);
      const testing::SetFigures want = testing::SetFiguresAt(f.set, fund, end);
      if (fund >= 0) {
        EXPECT_NEAR(std::stod(row[1]), want.units, 0.00005);
      }
      // To the cent: the cell is the exact figure rounded.
      EXPECT_NEAR(std::stod(row[3]), want.value, 0.005 + 1e-9);
      EXPECT_NEAR(std::stod(row[5]), want.money_in, 0.005 + 1e-9);
      EXPECT_NEAR(std::stod(row[6]), want.money_out, 0.005 + 1e-9);
      EXPECT_NEAR(std::stod(row[7]), want.gain, 0.005 + 1e-9);
      EXPECT_NEAR(std::stod(row[9]), want.rate * 100, 0.05);
    }
  }
  // Read again, the same file adds nothing.
  const Result again = Data(f.dir.path(), "import . --trades in.csv");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("No trade to add: the " + std::to_string(f.set.trades.size()) +
                           " read are recorded already"),
            std::string::npos)
      << again.out;
}

// The same trades from the hledger journal give the same holdings, and the journal that export
// writes, read by hledger, holds the units the report shows.
TEST(HoldingsCommandTest, TheJournalGivesTheSameHoldingsAndTheExportReadsBack) {
  SetFolder from_csv, from_journal;
  ASSERT_EQ(Data(from_csv.dir.path(), "import . --trades in.csv").status, 0);
  const Result r = Data(from_journal.dir.path(), "import . --trades in.journal");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("purchases with income left aside"), std::string::npos) << r.out;
  const Rows holdings = from_csv.Report("--kind holdings");
  EXPECT_EQ(from_journal.Report("--kind holdings"), holdings);
  EXPECT_EQ(from_journal.Report("--kind holdings --date 2019-12-31"),
            from_csv.Report("--kind holdings --date 2019-12-31"));
  if (!testing::HaveCommand("hledger")) GTEST_SKIP() << "hledger is not installed";
  const Result exported =
      Data(from_csv.dir.path(), "export . --what trades --format ledger -o out.journal");
  ASSERT_EQ(exported.status, 0) << exported.err;
  const Result bal = testing::Shell(from_csv.dir.path(),
                                    "hledger -f out.journal bal assets:investments --flat -N");
  ASSERT_EQ(bal.status, 0) << bal.err;
  for (size_t row = 1; row <= 2; ++row) {
    const std::string& name = holdings[row][0];
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        bal.out, m, std::regex(R"(([0-9]+\.[0-9]+) ")" + name + "\"  assets:investments:" + name)))
        << bal.out;
    const std::string units = m[1].str();
    const size_t decimals = units.size() - units.find('.') - 1;
    EXPECT_NEAR(std::stod(units), std::stod(holdings[row][1]),
                0.5 * std::pow(10.0, -static_cast<double>(std::min<size_t>(decimals, 4))) + 1e-9);
  }
}

// Every table of the page's holdings is the report's CSV, cell for cell.
TEST(HoldingsCommandTest, ThePageShowsTheReportsCells) {
  SetFolder f;
  ASSERT_EQ(Data(f.dir.path(), "import . --trades in.csv").status, 0);
  const Result page = Data(f.dir.path(), "page . -o page.html");
  ASSERT_EQ(page.status, 0) << page.err;
  const auto root = testing::HtmlReader::Parse(testing::ReadFile(f.dir.path() / "page.html"));
  const struct {
    const char* id;
    const char* args;
  } tables[] = {{"holdings", "--kind holdings"},
                {"holding-returns", "--kind returns --table 1"},
                {"holding-income", "--kind income --years 10"}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.id);
    const auto found = root->All("table", "id", t.id);
    ASSERT_EQ(found.size(), 1u);
    Rows cells;
    for (const testing::XmlElement* tr : found[0]->All("tr")) {
      std::vector<std::string> row;
      for (const auto& cell : tr->children) row.push_back(cell->text);
      cells.push_back(row);
    }
    const Rows csv = f.Report(t.args);
    ASSERT_GT(csv.size(), 2u);
    EXPECT_EQ(cells, csv);
  }
  // Paid out, the income fund's dividends leave its units as they are: the sales of the set,
  // made with the units the dividends bought, sell more than is held, and the page says so
  // where the holdings would be.
  WriteFile(f.dir.path() / "torvex.ini", "cash dividends = Demo Income Fund\n");
  ASSERT_EQ(Data(f.dir.path(), "page . -o page.html").status, 0);
  const std::string html = testing::ReadFile(f.dir.path() / "page.html");
  EXPECT_NE(html.find("<p>The trades cannot be valued:</p>"), std::string::npos);
  EXPECT_NE(html.find("units of Demo Income Fund on "), std::string::npos);
  EXPECT_EQ(Data(f.dir.path(), "report . --kind holdings").status, 1);
}

// A demo folder with one purchase recorded.
struct DemoFolder {
  TempDir dir;
  DemoFolder() {
    Store demo;
    FillDemo(demo);
    demo.dir = dir.path();
    SaveRecord(demo);
    WriteFile(dir.path() / "torvex.ini", "backups = 50\n");
    const Result r =
        Data(dir.path(), "buy . --fund 'Demo Growth Fund' --units 10 --price 30 --date 2024-01-15");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  std::string Holdings() const { return Data(dir.path(), "report . --kind holdings -f csv").out; }
};

TEST(TradeCommandTest, ASaleOfMoreThanIsHeldIsRefusedAndWritesNothing) {
  DemoFolder d;
  const FolderTree before = testing::ReadTree(d.dir.path());
  const Result r = Data(
      d.dir.path(), "sell . --fund 'Demo Growth Fund' --units 10.5 --price 40 --date 2024-01-20");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "torvex-data: cannot record \"sold 10.5 Demo Growth Fund at 40.00 on 2024-01-20\": "
            "sells 10.5 units of Demo Growth Fund on 2024-01-20, when 10 are held; nothing was "
            "written\n");
  EXPECT_EQ(testing::ReadTree(d.dir.path()), before);
  // A purchase dated after a sale cannot make room for it, nor can one before the record's
  // first leave a later sale without units.
  EXPECT_EQ(Data(d.dir.path(), "sell . --fund 'Demo Growth Fund' -u 10 -p 40 -d 2024-01-14").status,
            1);
  EXPECT_EQ(testing::ReadTree(d.dir.path()), before);
}

TEST(TradeCommandTest, BuyThenUndoLeavesTheHoldingsAsBefore) {
  DemoFolder d;
  const std::string before = d.Holdings();
  const std::string trades = testing::ReadFile(d.dir.path() / "trades.csv");
  const Result bought = Data(d.dir.path(),
                             "buy . --fund 'demo bond fund ' -u 3.5 -p 11.25 "
                             "-d 11/30/26 --fee 0.5");
  ASSERT_EQ(bought.status, 0) << bought.err;
  EXPECT_EQ(bought.out,
            "Recorded: bought 3.5 Demo Bond Fund at 11.25 on 2026-11-30, fee 0.50 (torvex-data "
            "undo takes it back).\n");
  EXPECT_NE(d.Holdings(), before);
  const Result undone = Data(d.dir.path(), "undo .");
  ASSERT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(undone.out,
            "Undone: bought 3.5 Demo Bond Fund at 11.25 on 2026-11-30, fee 0.50 (torvex-data "
            "redo takes it back).\n");
  EXPECT_EQ(d.Holdings(), before);
  EXPECT_EQ(testing::ReadFile(d.dir.path() / "trades.csv"), trades);
  // The first trade's own undo puts back a record without trades: trades.csv goes.
  ASSERT_EQ(Data(d.dir.path(), "undo .").status, 0);
  EXPECT_FALSE(std::filesystem::exists(d.dir.path() / "trades.csv"));
  const Result none = Data(d.dir.path(), "report . --kind holdings");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("the record holds no trades yet"), std::string::npos);
}

// A price date that dropped off into the archive is a date of the reports as a stored one is.
TEST(TradeCommandTest, TheReportsTakeAnArchivedDate) {
  DemoFolder d;
  ASSERT_EQ(Data(d.dir.path(), "buy . --fund 'Demo Bond Fund' -u 4 -p 9 -d 2016-11-30").status, 0);
  const std::string args = "report . --kind holdings -f csv --date 2016-11-30";
  const Result stored = Data(d.dir.path(), args);
  ASSERT_EQ(stored.status, 0) << stored.err;
  WriteFile(d.dir.path() / "new.csv", "date,Demo Growth Fund\n2026-12-31,52\n");
  ASSERT_EQ(Data(d.dir.path(), "import . --prices new.csv").status, 0);
  ASSERT_NE(testing::ReadFile(d.dir.path() / "archive.csv").find("2016-11-30"), std::string::npos);
  const Result archived = Data(d.dir.path(), args);
  EXPECT_EQ(archived.status, 0) << archived.err;
  EXPECT_EQ(archived.out, stored.out);
  EXPECT_NE(archived.out.find("Demo Bond Fund,4.0000,"), std::string::npos) << archived.out;
}

TEST(TradeCommandTest, CheckNamesEveryFaultOfTheTradesByItsLine) {
  DemoFolder d;
  const std::string heading = "date,fund,action,units,price,fee\r\n";
  struct Case {
    const char* what;
    std::string file;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"a damaged row", heading + "2024-01-15,Demo Growth Fund,buy,10,30\r\n", 1,
       "torvex-data: trades.csv: line 2: a trade has 6 fields (date,fund,action,units,price,fee), "
       "this one 5\n"},
      {"a sale of more than was held",
       heading + "2024-01-15,Demo Growth Fund,buy,10,30,0\r\n" +
           "2024-01-16,Demo Growth Fund,sell,11,30,0\r\n",
       1,
       "torvex-data: trades.csv: line 3: sells 11 units of Demo Growth Fund on 2024-01-16, when "
       "10 are held\n"},
      {"a fund the record does not hold", heading + "2024-01-15,Gone Fund,buy,10,30,0\r\n", 0,
       "torvex-data: warning: trades.csv: line 2: \"Gone Fund\" is no fund of the record; its "
       "trades count for nothing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(d.dir.path() / "trades.csv", c.file);
    const Result r = Data(d.dir.path(), "check .");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.says);
  }
  // The program refuses to start on a damaged trades file, naming its line.
  WriteFile(d.dir.path() / "trades.csv", cases[0].file);
  const Result start = testing::Torvex(d.dir.path());
  EXPECT_NE(start.err.find("trades.csv: line 2: a trade has 6 fields"), std::string::npos)
      << start.err;
}

// The first trade makes trades.csv: like every data file a save creates, it takes the mode and
// group of the record's other files and is never writable by others, whatever the umask.
TEST(TradeCommandTest, TheTradesFileIsNeverWritableByOthers) {
  for (const mode_t folder : {mode_t{0750}, mode_t{0777}}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    Store demo;
    FillDemo(demo);
    demo.dir = dir.path();
    SaveRecord(demo);
    ASSERT_EQ(chmod(dir.path().c_str(), folder), 0);
    const mode_t mask = umask(0);
    const Result r = Data(dir.path(), "buy . --fund 'Demo Growth Fund' -u 1 -p 2 -d 2026-01-05");
    umask(mask);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st, prices;
    ASSERT_EQ(stat((dir.path() / "trades.csv").c_str(), &st), 0);
    ASSERT_EQ(stat((dir.path() / "shrprc.dta").c_str(), &prices), 0);
    EXPECT_EQ(st.st_mode & 0777, prices.st_mode & 0777);
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
    EXPECT_EQ(st.st_gid, prices.st_gid);
  }
}

// --- Failed and cut short at every call, and killed ---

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

// The record's files: the five, the archive and the trades ("" for a file not there).
FolderTree RecordFiles(const std::filesystem::path& dir) {
  FolderTree files;
  for (const DataFileSpec& spec : kDataFiles) files[spec.name] = testing::ReadFile(dir / spec.name);
  for (const char* name : {"archive.csv", "trades.csv"}) {
    files[name] = std::filesystem::exists(dir / name) ? testing::ReadFile(dir / name) : "";
  }
  return files;
}

struct Step {
  const char* what;
  int (*run)(const cli::Args&);
  std::vector<std::pair<std::string, std::string>> options;
};

cli::Args ArgsOf(const std::filesystem::path& dir, const Step& step) {
  return {{dir.string()}, step.options};
}

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {"buy, the first trade",
       cli::RunBuy,
       {{"--fund", "Demo Growth Fund"},
        {"--units", "10"},
        {"--price", "30"},
        {"--date", "2024-01-15"},
        {"--fee", "1"}}},
      {"sell",
       cli::RunSell,
       {{"--fund", "Demo Growth Fund"},
        {"--units", "4"},
        {"--price", "35"},
        {"--date", "2025-02-10"}}},
      {"import --trades", cli::RunImport, {{"--trades", "more.csv"}}},
  };
  return steps;
}

// Each step from the record before it: none for the first, the first trade for the others.
class TradeFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Store demo;
    FillDemo(demo);
    demo.dir = dir.path();
    SaveRecord(demo);
    WriteFile(dir.path() / "torvex.ini", "backups = 100\n");
    WriteFile(dir.path() / "more.csv",
              "date,fund,action,units,price,fee\n2025-03-01,Demo Bond Fund,buy,100,10,2\n"
              "2025-04-01,Demo Growth Fund,sell,1,36,0\n");
    std::filesystem::current_path(dir.path());  // more.csv is named as a user names it
    empty = testing::ReadTree(dir.path());
    QuietOutput quiet;
    ASSERT_EQ(cli::RunBuy(ArgsOf(dir.path(), Steps()[0])), 0);
    traded = testing::ReadTree(dir.path());
  }
  void TearDown() override { std::filesystem::current_path(home); }

  // The step's calls, with the records before and after it.
  int Calls(const Step& step, FolderTree& before, FolderTree& after) {
    const bool first = &step == &Steps()[0];
    testing::PutTree(dir.path(), first ? empty : traded);
    before = RecordFiles(dir.path());
    FaultFiles counter;
    {
      ScopedFileSystem use(counter);
      QuietOutput quiet;
      EXPECT_EQ(step.run(ArgsOf(dir.path(), step)), 0) << step.what;
    }
    after = RecordFiles(dir.path());
    EXPECT_NE(before, after) << step.what;
    testing::PutTree(dir.path(), first ? empty : traded);
    return counter.calls;
  }

  std::filesystem::path home = std::filesystem::current_path();
  TempDir dir;
  FolderTree empty, traded;
};

TEST_F(TradeFaultTest, AFailureOrACrashAtAnyCallLeavesTheOldRecordOrTheNew) {
  for (const Step& step : Steps()) {
    FolderTree before, after;
    const int calls = Calls(step, before, after);
    const FolderTree start = testing::ReadTree(dir.path());
    int old_ones = 0, new_ones = 0;
    for (int n = 1; n <= calls; ++n) {
      for (const FaultFiles::Mode mode : {FaultFiles::Mode::kFail, FaultFiles::Mode::kCrash}) {
        SCOPED_TRACE(std::string(step.what) +
                     (mode == FaultFiles::Mode::kFail ? ", failed" : ", crashed") + " at call " +
                     std::to_string(n));
        testing::PutTree(dir.path(), start);
        FaultFiles faults(mode, n, ENOSPC);
        int status = -1;
        {
          ScopedFileSystem use(faults);
          QuietOutput quiet;
          try {
            status = step.run(ArgsOf(dir.path(), step));
          } catch (const testing::SimulatedCrash&) {
          }
        }
        RecoverFolder(dir.path());
        const FolderTree now = RecordFiles(dir.path());
        ASSERT_TRUE(now == before || now == after);
        (now == before ? old_ones : new_ones) += 1;
        // A failure that left the old record says so by its exit status.
        if (mode == FaultFiles::Mode::kFail && status == 0) {
          EXPECT_EQ(now, after);
        }
      }
    }
    EXPECT_GT(old_ones, 0) << step.what;
    EXPECT_GT(new_ones, 0) << step.what;
  }
}

// A real process that records each step and takes it back, over and over, killed at random:
// after the next start the record is the one before a step or the one after it.
TEST_F(TradeFaultTest, AKilledTradeLeavesAWholeRecord) {
  std::vector<FolderTree> states = {RecordFiles(dir.path())};
  for (const Step& step : Steps()) {
    if (&step == &Steps()[0]) continue;
    FolderTree before, after;
    Calls(step, before, after);
    states.push_back(after);
  }
  std::mt19937 random(43);
  for (int round = 0; round < 24; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      QuietOutput quiet;
      for (size_t i = 1;; ++i) {
        const Step& step = Steps()[1 + i % 2];
        if (step.run(ArgsOf(dir.path(), step)) != 0) _exit(3);
        if (cli::RunUndo({{dir.path().string()}, {}}) != 0) _exit(4);
      }
    }
    usleep(std::uniform_int_distribution<useconds_t>(2000, 120000)(random));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the process ended by itself: " << status;
    RecoverFolder(dir.path());
    const FolderTree now = RecordFiles(dir.path());
    ASSERT_TRUE(std::find(states.begin(), states.end(), now) != states.end()) << "round " << round;
    // Back to the record the child starts from.
    if (now != states[0]) {
      QuietOutput quiet;
      ASSERT_EQ(cli::RunUndo({{dir.path().string()}, {}}), 0);
    }
    ASSERT_EQ(RecordFiles(dir.path()), states[0]);
  }
}

}  // namespace
}  // namespace torvex

// torvex-data update --fetch and import --fetch with a price fetcher of the test's own: a script
// that prints what bean-price and pricehist print, and records the words it was given. Nothing
// reaches a network.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::Data;
using testing::ReadFile;
using testing::Result;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteFile;

// Prints, by the symbol in $1: bean-price's aligned beancount (DGF), pricehist's ledger with a
// time (DIF), pricehist's CSV (GC=F), and for the index the ledger form with digit groups. It
// fails, hangs or stays silent for the symbols named so. Every run appends its words to
// runs.log, one a line, between brackets.
constexpr const char* kFetcher = R"(#!/bin/sh
here=$(dirname "$0")
for word in "$@"; do printf '[%s]' "$word" >> "$here/runs.log"; done
echo >> "$here/runs.log"
case "$1" in
  DGF) echo "2026-12-31 price DGF                              52.25 USD" ;;
  DIF) echo "P 2026-12-30 00:00:00 DIF 16.5 USD" ;;
  GC=F) printf 'date,base,quote,amount,source,type\n2026-12-31,GC=F,USD,2051.5,yahoo,close\n' ;;
  ^IDX) echo "P 2026-12-31 00:00:00 ^IDX \$4,769.83" ;;
  FAIL) echo "ERROR: HTTP Error 404: Not Found" >&2; exit 3 ;;
  SLOW) sleep 30; echo "P 2026-12-31 SLOW 1" ;;
  QUIET) ;;
  OTHER) echo "P 2026-12-31 BETA 999 USD" ;;
  MIXED) printf 'P 2026-12-31 MIXED 10 USD\nP 2026-12-31 MIXED 9 EUR\nP 2026-12-31 BETA 7 USD\n' ;;
  HANG) sleep 300 & echo $$ $! > "$here/hang.tmp"; mv "$here/hang.tmp" "$here/hang.pids"; wait ;;
esac
)";

class FetchCommandTest : public ::testing::Test {
 protected:
  FetchCommandTest() {
    // The demo record's first three funds and its index, each with a ticker.
    EXPECT_EQ(Data(work.path(), "init --demo fetched").status, 0);
    EXPECT_EQ(Data(work.path(), "init --demo typed").status, 0);
    fetcher = work.path() / "fetcher";
    WriteFile(fetcher, kFetcher);
    ::chmod(fetcher.c_str(), 0755);
  }
  // torvex.ini of the folder: the fetch line, the symbol lines and more.
  void Settings(const std::string& folder, const std::string& symbols,
                const std::string& more = "") {
    WriteFile(work.path() / folder / "torvex.ini",
              "fetch = " + fetcher.string() + " {symbol} {date} {start} {end}\n" + more +
                  "symbol DGF = Demo Growth Fund\nsymbol DIF = Demo Income Fund\n" + symbols +
                  "symbol ^IDX = Demo Stock Index\n");
  }
  std::string Log() const { return ReadFile(work.path() / "runs.log"); }
  std::map<std::string, std::string> DataFiles(const std::string& folder) const {
    std::map<std::string, std::string> files;
    for (const DataFileSpec& spec : kDataFiles) {
      files[spec.name] = ReadFile(work.path() / folder / spec.name);
    }
    return files;
  }
  TempDir work;
  std::filesystem::path fetcher;
};

TEST_F(FetchCommandTest, TheSameFilesAsTheUpdateFromTheQuotesItPrints) {
  Settings("fetched", "symbol GC=F = Demo Value Fund\n");
  Result r = Data(work.path() / "fetched", "update -d 2026-12-31 --fetch --allow-missing");
  ASSERT_EQ(r.status, 0) << r.err;
  // Each mapped symbol once, its words whole: the days of the 7 before the date.
  EXPECT_EQ(Log(),
            "[DGF][2026-12-31][2026-12-24][2026-12-31]\n"
            "[DIF][2026-12-31][2026-12-24][2026-12-31]\n"
            "[GC=F][2026-12-31][2026-12-24][2026-12-31]\n"
            "[^IDX][2026-12-31][2026-12-24][2026-12-31]\n");
  EXPECT_NE(r.out.find("  Demo Income Fund   16.5           quote of 2026-12-30\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("note: Demo Intl Equity has no symbol line"), std::string::npos) << r.err;

  WriteFile(work.path() / "typed" / "quotes.journal",
            "P 2026-12-31 \"Demo Growth Fund\" 52.25\nP 2026-12-30 \"Demo Income Fund\" 16.5\n"
            "P 2026-12-31 \"Demo Value Fund\" 2051.5\nP 2026-12-31 \"Demo Stock Index\" 4769.83\n");
  Result typed =
      Data(work.path() / "typed", "update -d 2026-12-31 -q quotes.journal --allow-missing");
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(DataFiles("fetched"), DataFiles("typed"));
}

// A fetch line in a torvex.ini that someone else could have written is not run as the user:
// another user's file, or one its group may write. The user's own settings file names a
// fetcher that runs in any folder, and the folder's line cannot take its place.
TEST_F(FetchCommandTest, AFetchLineThatSomeoneElseCouldHaveWrittenIsNotRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  Settings("typed", "");
  const std::filesystem::path ini = work.path() / "typed" / "torvex.ini";
  const auto before = Snapshot(work.path() / "typed");
  const struct {
    uid_t owner;
    mode_t mode;
    const char* why;
  } cases[] = {
      {54321, 0644,
       "torvex.ini: line 1: the fetch command is not run: torvex.ini belongs to user id 54321, not "
       "to you, so it may be someone else's command"},
      {0, 0666,
       "torvex.ini: line 1: the fetch command is not run: torvex.ini can be written by anyone "
       "(mode 0666)"},
  };
  const std::string none = "env XDG_CONFIG_HOME=" + (work.path() / "config").string() + " ";
  for (const auto& c : cases) {
    ASSERT_EQ(::chown(ini.c_str(), c.owner, 0), 0);
    ASSERT_EQ(::chmod(ini.c_str(), c.mode), 0);
    Result r = testing::Shell(work.path() / "typed", none + testing::Quote(TORVEX_DATA_BIN) +
                                                         " update -d 2026-12-31 --fetch");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("torvex-data: " + std::string(c.why), 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" Nothing was fetched or written.\n"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(work.path() / "runs.log")) << c.why;
    EXPECT_EQ(Snapshot(work.path() / "typed"), before);
  }
  // The same fetcher, named in the user's own file: run, beside the other user's torvex.ini.
  std::filesystem::create_directories(work.path() / "config" / "torvex");
  WriteFile(work.path() / "config" / "torvex" / "torvex.ini",
            "fetch = " + fetcher.string() + " {symbol} {date} {start} {end}\n");
  ASSERT_EQ(::chown(ini.c_str(), 54321, 0), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
  Result r =
      testing::Shell(work.path() / "typed", none + testing::Quote(TORVEX_DATA_BIN) +
                                                " update -d 2026-12-31 --fetch --allow-missing");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(Log().find("[DGF][2026-12-31]"), std::string::npos);
}

TEST_F(FetchCommandTest, AFailingSlowOrSilentFetcherIsRefusedByNameWithNothingWritten) {
  struct Case {
    const char* symbol;
    const char* said;  // what the refusal says of it
  };
  const Case cases[] = {
      {"FAIL", "exited with status 3: ERROR: HTTP Error 404: Not Found"},
      {"SLOW", "did not end within 1 s and was stopped"},
      {"QUIET", "printed nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Settings("fetched", std::string("symbol ") + c.symbol + " = Demo Value Fund\n",
             "fetch timeout = 1\n");
    const auto before = Snapshot(work.path() / "fetched");
    Result r = Data(work.path() / "fetched", "update -d 2026-12-31 --fetch");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("the fetch of \"") + c.symbol + "\" (Demo Value Fund): "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("no file was written; --allow-missing goes on"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Snapshot(work.path() / "fetched"), before);
  }
  Settings("fetched", "symbol FAIL = Demo Value Fund\n");
  Result failed = Data(work.path() / "fetched", "update -d 2026-12-31 --fetch");
  EXPECT_NE(failed.err.find("exited with status 3: ERROR: HTTP Error 404: Not Found"),
            std::string::npos)
      << failed.err;
}

TEST_F(FetchCommandTest, AllowMissingGoesOnButNeverWithoutAnyQuote) {
  Settings("fetched", "symbol FAIL = Demo Value Fund\n");
  Result r = Data(work.path() / "fetched", "update -d 2026-12-31 --fetch --allow-missing");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  Demo Value Fund    no price\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("the fetch of \"FAIL\""), std::string::npos) << r.err;

  // Every fetch fails: nothing is written, --allow-missing or not.
  WriteFile(work.path() / "typed" / "torvex.ini", "fetch = " + fetcher.string() +
                                                      " {symbol}\nsymbol FAIL = Demo Growth Fund\n"
                                                      "symbol QUIET = Demo Stock Index\n");
  const auto before = Snapshot(work.path() / "typed");
  Result none = Data(work.path() / "typed", "update -d 2026-12-31 --fetch --allow-missing");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("nothing was fetched, no file was written"), std::string::npos)
      << none.err;
  EXPECT_EQ(Snapshot(work.path() / "typed"), before);
}

TEST_F(FetchCommandTest, WhatIsRefusedBeforeAnythingRuns) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "--fetch needs a fetch line in torvex.ini"},
      {"fetch = fetcher {ticker}\nsymbol A = Demo Growth Fund\n",
       "torvex.ini: line 1: fetch: \"{ticker}\" is none of {symbol}"},
      {"fetch = fetcher {symbol}\n", "no fund and no index has a symbol line"},
      {"fetch timeout = 0\n", "fetch timeout needs a whole number of seconds from 1 to 3600"},
  };
  for (const auto& [ini, message] : cases) {
    WriteFile(work.path() / "typed" / "torvex.ini", ini);
    const auto before = Snapshot(work.path() / "typed");
    Result r = Data(work.path() / "typed", "update -d 2026-12-31 --fetch");
    EXPECT_EQ(r.status, 1) << ini;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(work.path() / "typed"), before);
  }
  EXPECT_FALSE(std::filesystem::exists(work.path() / "runs.log"));
  Result usage = Data(work.path() / "typed", "import --prices p.csv --fetch");
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("--fetch fills the stored dates"), std::string::npos) << usage.err;
}

// A new record from one fetch of each symbol: pricehist's ledger lines of ten years of month
// ends, whatever days it was asked for.
TEST_F(FetchCommandTest, ImportFetchMakesTheMonthEnds) {
  ASSERT_EQ(Data(work.path(), "init fresh").status, 0);
  WriteFile(work.path() / "funds.csv", "position,name\n1,Alpha\nindex,Stocks\n");
  ASSERT_EQ(Data(work.path() / "fresh", "import --funds ../funds.csv").status, 0);
  std::string script = "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/runs.log\"\n";
  for (int m = 2016 * 12 + 11; m <= 2026 * 12 + 10; ++m) {
    char line[96];
    std::snprintf(line, sizeof line, "echo 'P %04d-%02d-28 00:00:00 '\"$1\"' %d.5 USD'\n", m / 12,
                  m % 12 + 1, m);
    script += line;
  }
  WriteFile(work.path() / "monthly", script);
  ::chmod((work.path() / "monthly").c_str(), 0755);
  WriteFile(work.path() / "fresh" / "torvex.ini",
            "fetch = " + (work.path() / "monthly").string() +
                " {symbol} -s {start} -e {end}\nsymbol ALF = Alpha\nsymbol SPX = Stocks\n");
  Result r = Data(work.path() / "fresh", "import --months 120 --fetch");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("dates added: 120 (11/30/26, 10/31/26"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("prices filled: 240"), std::string::npos) << r.out;
  const std::string log = Log();
  EXPECT_EQ(log.rfind("ALF -s ", 0), 0u) << log;
  EXPECT_NE(log.find("\nSPX -s "), std::string::npos) << log;
  Store s;
  s.dir = work.path() / "fresh";
  LoadAllFiles(s);
  EXPECT_EQ(s.Price(1, 1), static_cast<float>(2026 * 12 + 10) + 0.5f);
  EXPECT_EQ(s.Price(120, kIndexSeries), static_cast<float>(2016 * 12 + 11) + 0.5f);
}

// A run counts for its own symbol alone: another commodity's quote stores nothing, and with
// currency = USD the USD quote of a day is taken beside one in EUR, which a note names.
TEST_F(FetchCommandTest, ARunGivesTheQuotesOfItsOwnSymbolInTheCurrencyAsked) {
  Settings("fetched", "symbol OTHER = Demo Value Fund\n");
  const auto before = Snapshot(work.path() / "fetched");
  Result other = Data(work.path() / "fetched", "update -d 2026-12-31 --fetch");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("the fetch of \"OTHER\" (Demo Value Fund): \"" + fetcher.string() +
                           "\" printed no quote of \"OTHER\", only of \"BETA\""),
            std::string::npos)
      << other.err;
  EXPECT_EQ(Snapshot(work.path() / "fetched"), before);
  Result missing = Data(work.path() / "fetched", "update -d 2026-12-31 --fetch --allow-missing");
  ASSERT_EQ(missing.status, 0) << missing.err;
  EXPECT_NE(missing.out.find("  Demo Value Fund    no price\n"), std::string::npos) << missing.out;

  Settings("typed", "symbol MIXED = Demo Value Fund\n", "currency = USD\n");
  Result usd =
      Data(work.path() / "typed", "update -d 2026-12-31 --fetch --allow-missing --dry-run");
  ASSERT_EQ(usd.status, 0) << usd.err;
  EXPECT_NE(usd.out.find("  Demo Value Fund    10\n"), std::string::npos) << usd.out;
  EXPECT_NE(usd.err.find("note: \"MIXED\": 1 quote in another currency than USD left aside (EUR, "
                         "the fetch of \"MIXED\":2)"),
            std::string::npos)
      << usd.err;
  // Without a currency the two are refused, each named.
  Settings("typed", "symbol MIXED = Demo Value Fund\n");
  Result both =
      Data(work.path() / "typed", "update -d 2026-12-31 --fetch --allow-missing --dry-run");
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find("\"MIXED\" is quoted in USD (the fetch of \"MIXED\":1) and in EUR (the "
                          "fetch of \"MIXED\":2)"),
            std::string::npos)
      << both.err;
}

// A fetch line without {symbol} would give every fund the first one's prices; with --quotes
// beside --fetch, a day quoted twice at two prices is refused with both sources.
TEST_F(FetchCommandTest, OneSeriesOneDayOnePriceWhereverTheQuotesComeFrom) {
  WriteFile(work.path() / "fetched" / "torvex.ini",
            "fetch = " + fetcher.string() +
                " DGF {date}\nsymbol DGF = Demo Growth Fund\n"
                "symbol ^IDX = Demo Stock Index\n");
  Result blind = Data(work.path() / "fetched", "update -d 2026-12-31 --fetch");
  EXPECT_EQ(blind.status, 1);
  EXPECT_NE(blind.err.find("fetch: the line has no {symbol}, so each of the 2 symbols would get "
                           "the same prices"),
            std::string::npos)
      << blind.err;
  EXPECT_FALSE(std::filesystem::exists(work.path() / "runs.log"));

  Settings("fetched", "");
  WriteFile(work.path() / "fetched" / "q.journal", "P 2026-12-31 DGF 52\n");
  Result twice =
      Data(work.path() / "fetched", "update -d 2026-12-31 --fetch -q q.journal --allow-missing");
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.err.find("two prices of \"DGF\" for 2026-12-31: 52 (q.journal:1) and 52.25 (the "
                           "fetch of \"DGF\":1); leave one out"),
            std::string::npos)
      << twice.err;
}

// A fetch line's relative command is the data folder's, and runs there, wherever the user stands.
TEST_F(FetchCommandTest, ARelativeFetchCommandIsTheDataFoldersAndRunsThere) {
  const std::string script = "#!/bin/sh\npwd > ran-in\necho \"P $2 $1 %s USD\"\n";
  char own[128], other[128];
  std::snprintf(own, sizeof own, script.c_str(), "52.25");
  std::snprintf(other, sizeof other, script.c_str(), "99.99");
  std::filesystem::create_directory(work.path() / "elsewhere");
  WriteFile(work.path() / "fetched" / "f.sh", own);
  WriteFile(work.path() / "elsewhere" / "f.sh", other);
  ::chmod((work.path() / "fetched" / "f.sh").c_str(), 0755);
  ::chmod((work.path() / "elsewhere" / "f.sh").c_str(), 0755);
  WriteFile(work.path() / "fetched" / "torvex.ini",
            "fetch = ./f.sh {symbol} {date}\nsymbol DGF = Demo Growth Fund\n");
  Result r =
      Data(work.path() / "elsewhere", "update ../fetched -d 2026-12-31 --fetch --allow-missing");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  Demo Growth Fund   52.25\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(work.path() / "fetched" / "ran-in"),
            std::filesystem::canonical(work.path() / "fetched").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(work.path() / "elsewhere" / "ran-in"));
}

// The new date is checked before anything is fetched: a date the update refuses, or one later
// than today by the machine's clock, runs no fetcher. A later date takes --yes.
TEST_F(FetchCommandTest, TheDateIsCheckedBeforeTheFirstFetch) {
  Settings("fetched", "");
  const struct {
    std::string date, said;
  } cases[] = {
      {"2026-11-30", "11/30/26 is not later than the last update, 11/30/26"},
      {"2026-12-10", "more than two weeks off the preferred interval"},
      {"12/31/79", "--date \"12/31/79\" is later than today, "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const auto before = Snapshot(work.path() / "fetched");
    Result r = Data(work.path() / "fetched", "update -d " + c.date + " --fetch");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(work.path() / "fetched"), before);
    EXPECT_FALSE(std::filesystem::exists(work.path() / "runs.log"));
  }
  Result later = Data(work.path() / "fetched", "update -d 2079-12-31 --fetch --yes --dry-run");
  EXPECT_EQ(later.err.find("later than today"), std::string::npos) << later.err;
  EXPECT_TRUE(std::filesystem::exists(work.path() / "runs.log"));
}

// Whether a process is gone (or waits only to be reaped by whoever took it over).
bool Gone(pid_t pid) {
  for (int tries = 0; tries < 250; ++tries) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    if (close != std::string::npos && line.compare(close, 4, ") Z ") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// torvex-data started as a shell starts a command in the foreground: its signals at their
// defaults, its output into files of the folder. Its process id.
pid_t StartData(const std::filesystem::path& dir, const std::string& args) {
  std::vector<std::string> words = {TORVEX_DATA_BIN};
  for (size_t at = 0; at < args.size();) {
    const size_t end = std::min(args.find(' ', at), args.size());
    words.push_back(args.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TORVEX_DIR=", 11) != 0) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(::open("/dev/null", O_RDONLY), 0);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// A signal that ends torvex-data while a fetch hangs ends the fetcher and all it started first;
// Ctrl-C (SIGINT) says the user stopped the fetches. Nothing is written.
TEST_F(FetchCommandTest, ASignalThatEndsItEndsTheHangingFetchFirst) {
  Settings("fetched", "symbol HANG = Demo Value Fund\n");
  const std::filesystem::path pids = work.path() / "hang.pids";
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(pids);
    const auto before = Snapshot(work.path() / "fetched");
    const pid_t data = StartData(work.path() / "fetched", "update -d 2026-12-31 --fetch");
    ASSERT_GT(data, 0);
    for (int i = 0; i < 1000 && !std::filesystem::exists(pids); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(pids)) << "the fetcher never ran";
    ::kill(data, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(data, &status, 0), data);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    pid_t fetch_pid = 0, child = 0;
    std::ifstream(pids) >> fetch_pid >> child;
    EXPECT_TRUE(Gone(fetch_pid));
    EXPECT_TRUE(Gone(child)) << "what the fetcher started is stopped too";
    const std::string err = ReadFile(work.path() / "fetched" / "err.txt");
    EXPECT_NE(err.find(signal == SIGINT ? "the fetches were stopped by the user (Ctrl-C) during "
                                          "the fetch of \"HANG\" (Demo Value Fund); nothing was "
                                          "written"
                                        : "the fetches were stopped by SIG"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("did not end within"), std::string::npos) << err;
    auto after = Snapshot(work.path() / "fetched");
    after.erase("out.txt");
    after.erase("err.txt");
    for (const char* name : {"shrprc.dta", "shrdts.dta"}) EXPECT_EQ(after[name], before.at(name));
  }
}

}  // namespace
}  // namespace torvex

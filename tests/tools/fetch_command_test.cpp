// torvex-data update --fetch and import --fetch with a price fetcher of the test's own: a script
// that prints what bean-price and pricehist print, and records the words it was given. Nothing
// reaches a network.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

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

}  // namespace
}  // namespace torvex

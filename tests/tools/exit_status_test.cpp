// One rule for the exit status of every command: 0 done, 1 refused or failed, 2 bad usage,
// which includes every malformed value of an option.
#include <gtest/gtest.h>

#include <string>

#include "commands/commands.h"
#include "support/run_binary.h"

namespace torvex {
namespace {

using testing::Data;
using testing::Result;
using testing::TempDir;

class ExitStatusTest : public ::testing::Test {
 protected:
  ExitStatusTest() {
    Result r = Data(dir.path(), "init --demo .");
    EXPECT_EQ(r.status, 0) << r.err;
    testing::WriteFile(dir.path() / "prices.csv", "date,Demo Growth Fund\n2026-11-30,50.51\n");
  }
  TempDir dir;
};

TEST_F(ExitStatusTest, OneRuleOverEveryCommand) {
  const struct {
    const char* args;
    int status;
    const char* says;  // the start of standard error after "torvex-data: "; "" when done
  } cases[] = {
      {"check", 0, ""},
      {"check nowhere", 1, "nowhere: No such file or directory"},
      {"check --lsit", 2, "unknown option --lsit (did you mean --list?)"},
      {"init", 1, "./fundnam.dta already exists"},
      {"init elsewhere --title ''", 2, "--title needs a value, not an empty one"},
      {"report --date 2026-11-30", 0, ""},
      {"report --date 2026-11-29", 1, "no share prices are stored for 2026-11-29"},
      {"report --date 2026-11-31", 2, "--date: \"2026-11-31\" is not a date"},
      {"report --date ''", 2, "--date needs a value, not an empty one"},
      {"report --table 6", 2, "--table: \"6\" is not a table's number, 1 to 5"},
      {"report --kind anual", 2,
       "--kind: \"anual\" is not percent, annual, relative, calendar, risk, holdings, returns or "
       "income (did you mean "
       "annual?)"},
      {"report --kind risk --months 7", 2, "--months: \"7\" is not one of the table lengths"},
      {"report --kind risk --date 11/30/2080", 2, "--date: \"11/30/2080\" is outside the years"},
      {"report -o ''", 2, "--output needs a value, not an empty one"},
      {"report -o table.csv --format text", 2, "\"table.csv\" is named as csv, not as --format "},
      {"report --fromat csv", 2, "unknown option --fromat (did you mean --format?)"},
      {"chart --months 12", 0, ""},
      {"chart", 2, "chart needs --months N"},
      {"chart -m abc", 2, "--months: \"abc\" is not one of the table lengths"},
      {"chart -m 7", 2, "--months: \"7\" is not one of the table lengths"},
      {"chart -m 12 --date x", 2, "--date: \"x\" is not a date"},
      {"chart -m 12 --fund Nothing", 1, "no fund is named \"Nothing\""},
      {"export --format ledger", 0, ""},
      {"export --what colours", 2, "--what: \"colours\" is not prices, dividends, funds or trades"},
      {"export --currency usd --format ledger", 2, "--currency \"usd\""},
      {"export -o prices.xlsx", 2, "\"prices.xlsx\": export writes csv (.csv), ledger"},
      {"export -w funds -o funds.journal", 2, "\"funds.journal\" (ledger) writes prices or trades only"},
      {"import --prices prices.csv --dry-run", 0, ""},
      {"import --prices nowhere.csv", 1, "nowhere.csv: No such file or directory"},
      {"import --prices ''", 2, "--prices needs a value, not an empty one"},
      {"import --quotes q.journal --months 0", 2, "--months: \"0\" is not a number of month ends"},
      {"import --quotes q.journal --symbol X", 2, "--symbol takes SYMBOL=NAME"},
      {"update --date 2026-12-31", 2, "update needs --quotes FILE..."},
      {"update --date 12/32/26 -q q.journal", 2, "--date: \"12/32/26\" is not a date"},
      {"update --date 2026-12-31 -q nowhere.journal", 1, "nowhere.journal: No such file"},
      {"page --date 2026-11-30 -o page.html", 0, ""},
      {"page --date 30.11.2026", 2, "--date: \"30.11.2026\" is not a date"},
      {"page --date 2026-10-30", 1, "no share prices are stored for 2026-10-30"},
      {"backups", 0, ""},
      {"backups --format xml", 2, "--format: \"xml\" is not text or csv"},
      {"restore 2026-12-24_001512", 1, "there are no backups in ./backups"},
      {"restore latest", 2, "\"latest\" is no backup's name"},
      {"help report", 0, ""},
      {"help help", 0, ""},
      {"help reprot", 2, "unknown command \"reprot\" (did you mean report?)"},
      {"reprot", 2, "unknown command \"reprot\" (did you mean report?)"},
      {"--vers", 0, ""},
      {"--he", 0, ""},
      {"--versoin", 2, "unknown option --versoin (did you mean --version?)"},
      {"--help=yes", 2, "--help takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = Data(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.err.rfind(std::string("torvex-data: ") + c.says, 0), 0u) << r.err;
    // A usage error is its line and where the help is; nothing else.
    if (c.status == 2) {
      const size_t first_line = r.err.find('\n');
      EXPECT_EQ(r.err.substr(first_line + 1).rfind("(torvex-data ", 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n', first_line + 1), r.err.size() - 1) << r.err;
    }
  }
}

// Whatever the commands' table says an option takes, an empty value, a word that is none of
// its words and a value of the wrong shape are bad usage before anything is read.
TEST_F(ExitStatusTest, EveryMalformedValueOfTheTableIsBadUsage) {
  for (const cli::Command& command : cli::Commands()) {
    for (const cli::OptionSpec& o : command.options) {
      if (o.value == nullptr) continue;
      SCOPED_TRACE(std::string(command.name) + " " + o.name);
      Result empty = Data(dir.path(), std::string(command.name) + " " + o.name + "=");
      EXPECT_EQ(empty.status, 2) << empty.err;
      EXPECT_NE(empty.err.find(std::string(o.name) + " needs a value, not an empty one"),
                std::string::npos)
          << empty.err;
      const bool shaped = o.choices != nullptr || (o.check != nullptr && !o.check("zz").empty());
      if (!shaped) continue;
      Result wrong = Data(dir.path(), std::string(command.name) + " " + o.name + " zz");
      EXPECT_EQ(wrong.status, 2) << wrong.err;
      EXPECT_EQ(wrong.err.rfind(std::string("torvex-data: ") + o.name + ": \"zz\" ", 0), 0u)
          << wrong.err;
    }
  }
}

}  // namespace
}  // namespace torvex

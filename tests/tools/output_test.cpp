// What torvex-data writes and reads beyond the record: the standard output and --output files
// with their failures, "-" for the standard streams, and the dates typed on the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "commands/dates.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::Data;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::Shell;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteFile;

class OutputTest : public ::testing::Test {
 protected:
  OutputTest() {
    Result r = Data(dir.path(), "init --demo .");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  TempDir dir;
};

// Every command that writes fails loudly on a full disk, whether its text goes to the
// standard output or to a file; a reader that closes the pipe early gets silence.
TEST_F(OutputTest, AFullDiskIsAFailureWithItsReason) {
  const char* commands[] = {
      "check --list",
      "report",
      "report --format csv",
      "export",
      "export --what dividends",
      "export --format ledger",
      "chart --months 12",
      "chart --months 12 --format svg",
      "--help",
      "report --help",
      "import --prices - --dry-run",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    Result r = Shell(dir.path(), "{ echo 'date,Demo Growth Fund' | " + Quote(TORVEX_DATA_BIN) +
                                     " " + command + " >/dev/full; }");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torvex-data: cannot write to standard output: No space left on device\n");
  }
  for (const char* command : {"report -o /dev/full", "chart --months 12 -f svg -o /dev/full",
                              "export --output=/dev/full"}) {
    SCOPED_TRACE(command);
    Result r = Data(dir.path(), command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torvex-data: /dev/full: No space left on device\n");
  }
  Result pipe = Shell(dir.path(), "{ " + Quote(TORVEX_DATA_BIN) +
                                      " chart --months 120 --format svg | head -c 1 >/dev/null; }");
  EXPECT_EQ(pipe.err, "");
}

// An --output file is whole or untouched: written aside and renamed into place, keeping the
// permissions of the file it replaces; one of the folder's own files is refused by any path.
TEST_F(OutputTest, AnOutputFileIsWholeOrUntouched) {
  TempDir out;
  const auto csv = out.path() / "prices.csv";
  WriteFile(csv, "old");
  chmod(csv.c_str(), 0640);
  ASSERT_EQ(Data(dir.path(), "export -o " + Quote(csv.string())).status, 0);
  EXPECT_EQ(ReadFile(csv), Data(dir.path(), "export").out);
  struct stat st {};
  ASSERT_EQ(stat(csv.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A file that may not be written keeps what it had, and nothing is left beside it.
  chmod(out.path().c_str(), 0500);
  Result refused = Data(dir.path(), "export -o " + Quote(csv.string()));
  chmod(out.path().c_str(), 0700);
  if (geteuid() != 0) {
    // The folder is the cause, and it is the one named.
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "torvex-data: " + out.path().string() + ": Permission denied (" +
                               csv.string() +
                               " is written aside in its folder and renamed into place)\n");
  }
  Result nowhere = Data(dir.path(), "export -o missing/prices.csv");
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err.rfind("torvex-data: missing: No such file or directory (", 0), 0u)
      << nowhere.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);

  std::filesystem::create_symlink(dir.path() / "shrprc.dta", out.path() / "link.csv");
  auto before = Snapshot(dir.path());
  std::filesystem::create_directory(dir.path() / "backups");
  const std::string targets[] = {"shrprc.dta",
                                 "./torvex.ini",
                                 ".torvex-commit",
                                 ".div.dta.new",
                                 "backups/x",
                                 (dir.path() / "fundnam.dta").string(),
                                 (out.path() / "link.csv").string()};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    Result r = Data(dir.path(), "export --output " + Quote(target));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is one of the data folder's own files"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(std::filesystem::remove(dir.path() / "backups"));  // still empty
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// A file that is replaced keeps its group where the writer may give it that group: root
// always, anyone else when it is one of theirs.
TEST_F(OutputTest, AReplacedFileKeepsItsGroup) {
  TempDir out;
  const auto csv = out.path() / "prices.csv";
  WriteFile(csv, "old");
  gid_t other = 0;
  if (geteuid() == 0) {
    other = getegid() + 4242;
  } else {
    gid_t groups[64];
    const int count = getgroups(64, groups);
    for (int i = 0; i < count && other == 0; ++i) {
      if (groups[i] != getegid()) other = groups[i];
    }
    if (other == 0) GTEST_SKIP() << "no second group to give the file";
  }
  ASSERT_EQ(chown(csv.c_str(), static_cast<uid_t>(-1), other), 0);
  ASSERT_EQ(chmod(csv.c_str(), 0640), 0);
  ASSERT_EQ(Data(dir.path(), "export -o " + Quote(csv.string())).status, 0);
  struct stat st {};
  ASSERT_EQ(stat(csv.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, other);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(csv), Data(dir.path(), "export").out);
}

// report and export, as chart, write the format that the output file's name asks for, and
// refuse a name that asks for none of theirs or for another than --format.
TEST_F(OutputTest, ReportAndExportTakeTheFormatFromTheName) {
  const std::string report_csv = Data(dir.path(), "report --format csv").out;
  const std::string report_text = Data(dir.path(), "report").out;
  const std::string ledger = Data(dir.path(), "export --format ledger").out;
  const std::string beancount = Data(dir.path(), "export --format beancount --currency USD").out;
  const std::string prices = Data(dir.path(), "export").out;
  const struct {
    std::string args;
    const char* file;
    const std::string* written;  // nullptr: refused as bad usage, nothing written
  } cases[] = {
      {"report -o", "t.csv", &report_csv},
      {"report -o", "T.CSV", &report_csv},
      {"report -o", "t.txt", &report_text},
      {"report -o", "t", &report_text},
      {"report --format csv -o", "t", &report_csv},
      {"report -o", "t.html", nullptr},
      {"report --format csv -o", "t.html", &report_csv},
      {"report --format text -o", "t.csv", nullptr},
      {"report --kind calendar --format csv -o", "t.txt", nullptr},
      {"export -o", "p.csv", &prices},
      {"export -o", "p", &prices},
      {"export -o", "p.journal", &ledger},
      {"export -o", "p.ledger", &ledger},
      {"export --currency USD -o", "p.beancount", &beancount},
      {"export -o", "p.xlsx", nullptr},
      {"export --format csv -o", "p.journal", nullptr},
      {"export --format ledger -o", "p.beancount", nullptr},
      {"chart --months 12 --format text -o", "c.svg", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + " " + c.file);
    TempDir out;
    const auto path = out.path() / c.file;
    Result r = Data(dir.path(), c.args + " " + Quote(path.string()));
    if (c.written == nullptr) {
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(path), *c.written);
  }
}

TEST_F(OutputTest, ChartFormatFollowsTheFileName) {
  struct Case {
    const char* output;
    const char* format;  // nullptr: refused
  } cases[] = {{"c.svg", "<?xml"},
               {"c.txt", nullptr},
               {"c", nullptr},
               {"c.png", nullptr},
               {"c.pdf", nullptr}};
  TempDir out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const auto path = out.path() / c.output;
    Result r = Data(dir.path(), "chart --months 12 -o " + Quote(path.string()));
    const std::string ext = path.extension().string();
    if (ext == ".png" || ext == ".pdf") {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("chart writes svg (.svg) or text (.txt)"), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists(path));
    } else if (ext == ".svg") {
      EXPECT_EQ(ReadFile(path).rfind(c.format, 0), 0u);
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadFile(path), Data(dir.path(), "chart --months 12 --format text").out);
    }
  }
  // An explicit format wins over the name.
  EXPECT_EQ(Data(dir.path(),
                 "chart --months 12 --format svg -o " + Quote((out.path() / "c.png").string()))
                .status,
            0);
}

TEST_F(OutputTest, ADashIsTheStandardInput) {
  Result r = Shell(dir.path(), "{ printf 'date,Demo Growth Fund\\n2026-11-30,51.5\\n' | " +
                                   Quote(TORVEX_DATA_BIN) + " import --prices - --dry-run; }");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("standard input would change"), std::string::npos) << r.out;
  Result bad = Shell(dir.path(), "{ printf 'date,Demo Growth Fund\\nyesterday,1\\n' | " +
                                     Quote(TORVEX_DATA_BIN) + " import --prices -; }");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("standard input:2:1: "), std::string::npos) << bad.err;
}

// Every form of a date names the same stored date; the default is the newest.
TEST_F(OutputTest, EveryDateFormGivesTheSameReport) {
  const std::string expected = Data(dir.path(), "report --date 11/30/26 --kind annual").out;
  ASSERT_FALSE(expected.empty());
  for (const char* date : {"2026-11-30", "11/30/2026", "11/30/26", "2026/11/30"}) {
    SCOPED_TRACE(date);
    EXPECT_EQ(Data(dir.path(), std::string("report --kind annual --date ") + date).out, expected);
  }
  EXPECT_EQ(Data(dir.path(), "report --kind annual").out, expected);
  EXPECT_EQ(Data(dir.path(), "chart --months 12 --date 2026-11-30").out,
            Data(dir.path(), "chart --months 12").out);
}

TEST(CommandDateTest, FormsAndRefusals) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: refused with why
    const char* why;
  } cases[] = {
      {"2026-11-30", "2026-11-30", ""},
      {"2026-1-5", "2026-01-05", ""},
      {"11/30/26", "2026-11-30", ""},
      {"1/5/1980", "1980-01-05", ""},
      {"02/29/2028", "2028-02-29", ""},
      {"12/31/79", "2079-12-31", ""},
      {"2026/11/30", "2026-11-30", ""},
      {"1/31/26", "2026-01-31", ""},
      {"11/31/26", nullptr, "\"11/31/26\" is not a date: November 2026 has 30 days"},
      {"2027-02-29", nullptr, "\"2027-02-29\" is not a date: February 2027 has 28 days"},
      {"13/01/26", nullptr, "\"13/01/26\" is not a date: there is no month 13"},
      {"2080-01-31", nullptr,
       "\"2080-01-31\" is outside the years 1980 to 2079 that the program holds"},
      {"11/30/026", nullptr,
       "\"11/30/026\" is not a date (YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY)"},
      {"30.11.2026", nullptr,
       "\"30.11.2026\" is not a date (YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY)"},
      {"2026-11/30", nullptr,
       "\"2026-11/30\" is not a date (YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY)"},
      {"", nullptr, "\"\" is not a date (YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    std::optional<CalendarDate> d = cli::ParseCommandDate(c.text, why);
    ASSERT_EQ(d.has_value(), c.iso != nullptr) << why;
    if (d) {
      EXPECT_EQ(cli::IsoDateOf(*d), c.iso);
    } else {
      EXPECT_EQ(why, c.why);
    }
  }
}

// A date without stored prices names the stored dates around it.
TEST(CommandDateTest, ADateWithoutPricesNamesItsNeighbours) {
  Store store;
  const char* stored[] = {"11/30/26", "10/31/26", "09/30/26"};
  for (int d = 1; d <= 3; ++d) store.PriceDate(d).date_text = DateText::From(stored[d - 1]);
  struct Case {
    const char* text;
    int record;  // 0: refused
    const char* error;
  } cases[] = {
      {"", 1, ""},
      {"2026-10-31", 2, ""},
      {"10/15/26", 0,
       "no share prices are stored for 2026-10-15; the nearest stored dates are "
       "2026-09-30 and 2026-10-31"},
      {"2026-12-31", 0,
       "no share prices are stored for 2026-12-31; the newest stored date is "
       "2026-11-30"},
      {"2026-01-31", 0,
       "no share prices are stored for 2026-01-31; the oldest stored date is "
       "2026-09-30"},
      {"11/31/26", 0, "\"11/31/26\" is not a date: November 2026 has 30 days"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    std::optional<cli::StoredDate> d = cli::ResolveStoredDate(store, c.text, error);
    EXPECT_EQ(d ? d->record : 0, c.record);
    EXPECT_EQ(error, c.error);
  }
  Store empty;
  std::string error;
  EXPECT_FALSE(cli::ResolveStoredDate(empty, "", error));
  EXPECT_EQ(error, "no share prices are stored yet");
}

}  // namespace
}  // namespace torvex

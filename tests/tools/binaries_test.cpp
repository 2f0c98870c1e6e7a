// The real binaries, run as a user runs them: torvex's start-up refusals and torvex-data.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "core/version.h"
#include "demodata.h"
#include "exchange/tablereport.h"
#include "platform/printer.h"
#include "store/folderlock.h"
#include "store/settings.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/test_app.h"
#include "tables/printout.h"
#include "ui/menubar.h"

namespace torvex {
namespace {

using testing::TempDir;

using testing::Data;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::Snapshot;
using testing::Torvex;

void Patch(const std::filesystem::path& dir, const char* file, size_t offset,
           std::vector<uint8_t> bytes) {
  std::string content = ReadFile(dir / file);
  for (size_t i = 0; i < bytes.size(); ++i) content[offset + i] = static_cast<char>(bytes[i]);
  std::ofstream(dir / file, std::ios::binary) << content;
}

// A folder with the demo files.
class BinariesTest : public ::testing::Test {
 protected:
  BinariesTest() {
    Result r = Data(dir.path(), "init --demo .");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  TempDir dir;
};

TEST(StartUpTest, RefusalsNameTheFileAndTheFaultAndWriteNothing) {
  using Damage = std::function<void(const std::filesystem::path&)>;
  struct Case {
    const char* name;
    Damage damage;
    const char* message;
  };
  auto patch = [](const char* file, size_t offset, std::vector<uint8_t> bytes) -> Damage {
    return [=](const std::filesystem::path& d) { Patch(d, file, offset, bytes); };
  };
  auto resize = [](const char* file, size_t size) -> Damage {
    return [=](const std::filesystem::path& d) { std::filesystem::resize_file(d / file, size); };
  };
  const Case cases[] = {
      {"missing file",
       [](const std::filesystem::path& d) { std::filesystem::remove(d / "div.dta"); },
       "torvex: div.dta: File not found"},
      {"marker", patch("shrprc.dta", 0, {0x00}),
       "torvex: shrprc.dta: not a TORVEX data file (the first byte is 0x00, not 0xFD)"},
      {"length field", patch("shrdts.dta", 5, {0xAB, 0x05}),
       "torvex: shrdts.dta: the length field says 1451 bytes, this table has 1452"},
      {"too long", resize("tables.dta", 88),
       "torvex: tables.dta: the file has 88 bytes, 87 expected"},
      {"too short", resize("fundnam.dta", 300),
       "torvex: fundnam.dta: the file has 300 bytes, 330 expected"},
      {"header only", resize("div.dta", 3),
       "torvex: div.dta: the file has 3 bytes, too short for its 7-byte header"},
      {"same position twice", patch("fundnam.dta", 7 + 19 + 17, {1, 0}),
       "torvex: fundnam.dta: the display positions of funds 1 to 8 are not the numbers 1 to 8, "
       "each once (fund 2 has position 1)"},
      {"position beyond the funds", patch("fundnam.dta", 7 + 19 * 2 + 17, {40, 0}),
       "torvex: fundnam.dta: the display positions of funds 1 to 8 are not the numbers 1 to 8, "
       "each once (fund 3 has position 40)"},
      {"period too long", patch("tables.dta", 7 + 16 + 4, {121, 0}),
       "torvex: tables.dta: table 2 column 3 has a period of 121 months (0 to 120 allowed)"},
      {"negative period", patch("tables.dta", 7 + 64, {0xFF, 0xFF}),
       "torvex: tables.dta: table 5 column 1 has a period of -1 months (0 to 120 allowed)"},
      {"foreground", patch("tables.dta", 7 + 16 + 8, {16, 0}),
       "torvex: tables.dta: the colours of the hi-lite bar are 16 on 3 (foreground 0 to 15, "
       "background 0 to 7 allowed)"},
      {"background", patch("tables.dta", 7 + 32 + 10, {8, 0}),
       "torvex: tables.dta: the colours of the help box are 1 on 8 (foreground 0 to 15, "
       "background 0 to 7 allowed)"},
      {"settings",
       [](const std::filesystem::path& d) { std::ofstream(d / "torvex.ini") << "titel = x\n"; },
       "torvex: torvex.ini: line 1: unknown setting \"titel\" (known: title, printer, backups, "
       "symbol, currency, fetch, fetch timeout, lock wait, cash dividends)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(Data(dir.path(), "init --demo .").status, 0);
    c.damage(dir.path());
    auto before = Snapshot(dir.path());
    Result r = Torvex(dir.path());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, std::string(c.message) + "\n") << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(Snapshot(dir.path()), before) << c.name << ": a refusal writes nothing";
    // The tool's check reports the same fault.
    Result check = Data(dir.path(), "check");
    EXPECT_EQ(check.status, 1) << c.name;
    EXPECT_NE(check.err.find(std::string(c.message).substr(8)), std::string::npos)
        << c.name << ": " << check.err;
  }
}

TEST_F(BinariesTest, ASecondCopyIsRefused) {
  FolderLock other;
  ASSERT_EQ(other.Acquire(dir.path()), "");
  auto before = Snapshot(dir.path());
  Result r = Torvex(dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("torvex: ") + kFolderInUse + "\n");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(BinariesTest, WithoutATerminalTheProgramSaysSoAfterLoading) {
  Result r = Torvex(dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("standard input and output must be a terminal"), std::string::npos);
  EXPECT_NE(r.err.find("8 funds"), std::string::npos);
}

TEST_F(BinariesTest, ArgumentsOfTheProgram) {
  Result help = Torvex(dir.path(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("torvex-data init"), std::string::npos);
  const std::string version = Torvex(dir.path(), "--version").out;
  EXPECT_EQ(version.rfind(std::string("TORVEX ") + kVersionNumber +
                              "\nCopyright (C) 2026 The TORVEX authors\nLicense MIT: ",
                          0),
            0u)
      << version;
  // The release, and between releases the commit's time and hash after it.
  EXPECT_TRUE(
      std::regex_match(kVersionNumber, std::regex(R"(1\.1(\+git\d{8}\.\d{6}\.[0-9a-f]{7})?)")))
      << kVersionNumber;
  EXPECT_EQ(Torvex(dir.path(), "-V").out, version);
  EXPECT_EQ(Torvex(dir.path(), "--vers").out, version);
  EXPECT_EQ(Torvex(dir.path(), "-h").out, help.out);
  const std::pair<const char*, const char*> refused[] = {
      {"--colour", "torvex: unknown option --colour\n"},
      {"--colour=red", "torvex: unknown option --colour\n"},
      {"-x", "torvex: unknown option -x\n"},
      {"--help=yes", "torvex: --help takes no value\n"},
      {"somewhere", "torvex: unknown argument somewhere (TORVEX works on the current folder"},
  };
  for (const auto& [args, says] : refused) {
    Result bad = Torvex(dir.path(), args);
    EXPECT_EQ(bad.status, 2) << args;
    EXPECT_EQ(bad.err.rfind(says, 0), 0u) << args << ": " << bad.err;
  }
}

TEST_F(BinariesTest, InitNeverOverwritesAndTheDemoIsTheSameEveryTime) {
  auto before = Snapshot(dir.path());
  Result again = Data(dir.path(), "init");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos);
  EXPECT_EQ(Snapshot(dir.path()), before);

  TempDir other;
  ASSERT_EQ(Data(other.path(), "init --demo .").status, 0);
  for (const DataFileSpec& spec : kDataFiles) {
    EXPECT_EQ(ReadFile(other.path() / spec.name), ReadFile(dir.path() / spec.name)) << spec.name;
  }
}

TEST_F(BinariesTest, InitialFiles) {
  TempDir empty;
  std::filesystem::path target = empty.path() / "new folder";
  Result r = Data(empty.path(), "init " + Quote(target.string()) + " --title 'Smith funds'");
  ASSERT_EQ(r.status, 0) << r.err;
  Store store;
  store.dir = target;
  LoadAllFiles(store);
  EXPECT_EQ(store.FundCount(), 0);
  EXPECT_EQ(store.FundName(17).name, kDefaultIndexName);
  EXPECT_EQ(store.PriceDate(1).date_text, kEmptyDateMarker);
  EXPECT_EQ(store.Tables(1).index_annual_return, 0.0f);
  // Three different colour pairs.
  auto pair = [&](int j) {
    return std::pair(store.Tables(j).foreground, store.Tables(j).background);
  };
  EXPECT_NE(pair(1), pair(2));
  EXPECT_NE(pair(2), pair(3));
  EXPECT_NE(pair(1), pair(3));
  EXPECT_EQ(LoadSettings(target).title, "Smith funds");
  EXPECT_EQ(Data(target, "check").out, ".: 0 funds, 0 price dates in use, newest none\n");
}

TEST_F(BinariesTest, CheckSummaryAndList) {
  Result r = Data(dir.path(), "check --list");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string first, fund1;
  std::getline(lines, first);
  std::getline(lines, fund1);
  EXPECT_EQ(first, ".: 8 funds, 121 price dates in use, newest 11/30/26");
  EXPECT_EQ(fund1.rfind("  1. Demo Growth Fund   slot 1, 40 dividends, newest 09/15/26", 0), 0u)
      << fund1;
}

TEST_F(BinariesTest, CheckReportsEveryDamagedFile) {
  std::filesystem::remove(dir.path() / "div.dta");
  Patch(dir.path(), "tables.dta", 0, {0x11});
  Result r = Data(dir.path(), "check");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("div.dta: File not found"), std::string::npos);
  EXPECT_NE(r.err.find("tables.dta: not a TORVEX data file"), std::string::npos);
}

TEST_F(BinariesTest, ReportIsThePrintOut) {
  Store store;
  store.dir = dir.path();
  LoadAllFiles(store);
  Settings settings = LoadSettings(dir.path());
  for (int kind = 1; kind <= 3; ++kind) {
    const char* names[] = {"percent", "annual", "relative"};
    Result r =
        Data(dir.path(), std::string("report --table 2 --date 10/31/26 --kind ") + names[kind - 1]);
    ASSERT_EQ(r.status, 0) << r.err;
    PerformanceResult result = ComputeReport(store, {2, "10/31/26", kind});
    std::string expected = PrintText(PrintTableLines(
        store, result, kind, settings.title, TitleColumn(static_cast<int>(settings.title.size()))));
    EXPECT_EQ(r.out, expected) << names[kind - 1];
  }
}

TEST_F(BinariesTest, ReportAsCsv) {
  Result r = Data(dir.path(), "report --table 1 --date 11/30/26 --format csv");
  ASSERT_EQ(r.status, 0) << r.err;
  // Written as export writes CSV: CRLF line ends and ISO dates.
  std::istringstream lines(r.out);
  std::string header, row;
  std::getline(lines, header, '\n');
  EXPECT_EQ(header,
            "fund,One Month from 2026-10-31,Three Months from 2026-08-31,Six Months from "
            "2026-05-31,One Year from 2025-11-30\r");
  std::vector<std::string> rows;
  while (std::getline(lines, row)) {
    EXPECT_EQ(row.back(), '\r');
    rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 9u);  // eight funds and the index
  EXPECT_EQ(rows[0].rfind("Demo Growth Fund,", 0), 0u);
  EXPECT_EQ(rows[8].rfind("Demo Stock Index,", 0), 0u);
  // The 06/28/24 price date makes the 24-month period of table 2 approximate.
  Result approx = Data(dir.path(), "report --table 2 --date 06/30/26 --format=csv");
  EXPECT_NE(approx.out.find("Two Years from 2024-06-28*"), std::string::npos) << approx.out;
}

TEST_F(BinariesTest, ReportRefusals) {
  Result no_date = Data(dir.path(), "report --table 1 --date 12/31/26");
  EXPECT_EQ(no_date.status, 1);
  EXPECT_EQ(no_date.err,
            "torvex-data: no share prices are stored for 2026-12-31; the newest stored date is "
            "2026-11-30\n");
  Store store;
  store.dir = dir.path();
  LoadAllFiles(store);
  store.Tables(4).periods = {0, 0, 0, 0};
  SaveTables(store);
  Result zero = Data(dir.path(), "report --table 4 --date 11/30/26");
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.err, "torvex-data: All time periods are zero for Table #4\n");
  EXPECT_EQ(Data(dir.path(), "report --table 9 --date 11/30/26").status, 2);
  EXPECT_EQ(Data(dir.path(), "report --table 1 --date 11/30/26 --kind total").status, 2);
  EXPECT_EQ(Data(dir.path(), "frobnicate").status, 2);
  EXPECT_EQ(Data(dir.path(), "--help").status, 0);
}

}  // namespace
}  // namespace torvex

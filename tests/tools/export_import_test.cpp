// torvex-data export and import, run as a user runs them.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <map>
#include <sstream>

#include "demodata.h"
#include "exchange/records.h"
#include "store/archive.h"
#include "store/folderlock.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::DateRecord;
using testing::TempDir;

using testing::Data;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::Shell;
using testing::Snapshot;
using testing::WriteFile;

// 16 funds shown in the reverse of their slots, names that need quoting and a character
// beyond ASCII, 121 dates, 51 dividends each, and a fund whose history is shorter.
void FillFullRecord(Store& s) {
  FillDemo(s);
  for (int slot = 1; slot <= kMaxFunds; ++slot) {
    std::string name = "Fund " + std::to_string(slot);
    if (slot == 1) name = "Smith, \"Jones\"";
    if (slot == 2) name = "Fonds G\x82n\x82ral";
    if (slot == 3) name = "  - Odd name";
    s.FundName(slot) = {NameText::From(name), static_cast<int16_t>(kMaxFunds + 1 - slot)};
    for (int d = 1; d <= kPriceDates; ++d) {
      s.Price(d, slot) = slot == 16 && d > 100 ? 0.0f : 10.0f + 0.01f * d + 0.37f * slot;
    }
    for (int k = 1; k <= kDividendEntries; ++k) {
      int m = 2026 * 12 + 10 - 2 * k;
      s.Dividend(k, slot) = {0.0001f * k + 0.00003f * slot,
                             DateRecord(m / 12, m % 12 + 1, 10).date_value,
                             DateRecord(m / 12, m % 12 + 1, 10).date_text};
    }
  }
  s.BuildDisplayOrder();
}

int StoredPrices(const std::filesystem::path& dir) {
  Store s;
  s.dir = dir;
  LoadAllFiles(s);
  int count = 0;
  for (int d = 1; d <= exchange::PriceDatesInUse(s); ++d) {
    for (int p = 1; p <= s.FundCount(); ++p) count += s.Price(d, s.DisplayOrder(p)) != 0.0f;
    count += s.Price(d, kIndexSeries) != 0.0f;
  }
  return count;
}

const char* const kKinds[] = {"funds", "prices", "dividends"};  // the order to import them

// Exports every kind from `from`, imports them into a fresh folder and compares.
void ExpectRoundTrip(const std::filesystem::path& from) {
  TempDir work;
  for (const char* kind : kKinds) {
    Result r = Data(from, std::string("export --what ") + kind + " --output " +
                              Quote((work.path() / (std::string(kind) + ".csv")).string()));
    ASSERT_EQ(r.status, 0) << kind << ": " << r.err;
  }
  std::filesystem::path fresh = work.path() / "fresh";
  ASSERT_EQ(Data(work.path(), "init fresh").status, 0);
  for (const char* kind : kKinds) {
    Result r = Data(fresh, std::string("import --") + kind + " ../" + kind + ".csv");
    ASSERT_EQ(r.status, 0) << kind << ": " << r.err;
    EXPECT_EQ(r.err, "") << kind << ": no warnings";
  }
  EXPECT_EQ(Data(fresh, "check --list").out, Data(from, "check --list").out);
  for (const char* kind : kKinds) {
    EXPECT_EQ(Data(fresh, std::string("export --what ") + kind).out,
              ReadFile(work.path() / (std::string(kind) + ".csv")))
        << kind;
  }
  EXPECT_EQ(Data(fresh, "export --format ledger").out, Data(from, "export --format ledger").out);
  for (const DataFileSpec& spec : kDataFiles) {
    EXPECT_EQ(ReadFile(fresh / spec.name), ReadFile(from / spec.name)) << spec.name;
  }
}

class ExportImportTest : public ::testing::Test {
 protected:
  ExportImportTest() { EXPECT_EQ(Data(demo.path(), "init --demo .").status, 0); }
  void MakeFull() {
    Store s;
    s.dir = full.path();
    FillFullRecord(s);
    SaveFiles(s, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                  DataFile::kDates, DataFile::kTables});
  }
  TempDir demo;
  TempDir full;
};

TEST_F(ExportImportTest, RoundTripOnTheDemoData) { ExpectRoundTrip(demo.path()); }

TEST_F(ExportImportTest, RoundTripOnAFullRecord) {
  MakeFull();
  ExpectRoundTrip(full.path());
}

TEST_F(ExportImportTest, TheTablesAsTheyAreWritten) {
  Result prices = Data(demo.path(), "export");
  ASSERT_EQ(prices.status, 0) << prices.err;
  EXPECT_EQ(prices.out.substr(0, prices.out.find("\r\n", prices.out.find("\r\n") + 2) + 2),
            "date,Demo Growth Fund,Demo Income Fund,Demo Value Fund,Demo Intl Equity,Demo Bond "
            "Fund,Demo Small Cap,Demo Tech Fund,Demo Balanced,Demo Stock Index\r\n"
            "2026-11-30,50.51,16.4,49.37,24.16,11.45,67.29,242.37,37.83,3443.66\r\n");
  Result dividends = Data(demo.path(), "export --what dividends");
  EXPECT_EQ(dividends.out.rfind("fund,date,fraction\r\nDemo Growth Fund,2026-09-15,", 0), 0u);
  MakeFull();
  Result names = Data(full.path(), "export --what funds");
  EXPECT_EQ(names.out.rfind("position,name\r\n16,\"Smith, \"\"Jones\"\"\"\r\n"
                            "15,Fonds G\xC3\xA9n\xC3\xA9ral\r\n14,\"  - Odd name\"\r\n",
                            0),
            0u)
      << names.out;
}

TEST_F(ExportImportTest, TheLedgerExportIsReadByHledger) {
  if (std::system("command -v hledger >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "hledger is not installed";
  }
  MakeFull();
  for (const std::filesystem::path& dir : {demo.path(), full.path()}) {
    ASSERT_EQ(Data(dir, "export --format ledger --output prices.journal").status, 0);
    Result r = Shell(dir, "hledger -f prices.journal prices");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    int lines = 0;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines += line.rfind("P ", 0) == 0;
    EXPECT_EQ(lines, StoredPrices(dir)) << dir;
  }
  EXPECT_EQ(StoredPrices(demo.path()), 121 * 9);
}

TEST_F(ExportImportTest, DryRunShowsTheChangesAndWritesNothing) {
  WriteFile(demo.path() / "new.csv",
            "date,Demo Growth Fund,Demo Stock Index\n2026-12-31,51.5,3500\n2026-11-30,50.6,\n");
  auto before = Snapshot(demo.path());
  Result dry = Data(demo.path(), "import --prices new.csv --dry-run --drop-oldest");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "new.csv would change (dry run, nothing written):\n"
            "  dates added: 1 (12/31/26)\n"
            "  dates archived: 1 (11/30/16)\n"
            "  values changed: 1\n"
            "    11/30/26 Demo Growth Fund: 50.51 -> 50.6\n");
  EXPECT_EQ(Snapshot(demo.path()), before);

  // A full record: the oldest date goes to the archive with every price stored on it, with
  // --drop-oldest or without.
  Store old;
  old.dir = demo.path();
  LoadAllFiles(old);
  Result done = Data(demo.path(), "import --prices new.csv");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_NE(done.out.find("  dates archived: 1 (11/30/16)\n"), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("Wrote shrprc.dta, shrdts.dta, archive.csv\n"), std::string::npos)
      << done.out;
  Store s;
  s.dir = demo.path();
  LoadAllFiles(s);
  EXPECT_EQ(s.PriceDate(1).date_text, "12/31/26");
  EXPECT_EQ(s.Price(1, 1), 51.5f);
  EXPECT_EQ(s.Price(1, 2), 0.0f);
  EXPECT_EQ(s.Price(2, 1), 50.6f);
  EXPECT_EQ(s.PriceDate(121).date_text, "12/31/16");
  EXPECT_EQ(ReadFile(demo.path() / "fundnam.dta"), before["fundnam.dta"]);
  const PriceHistory history(s);
  ASSERT_EQ(history.Length(), 122);
  EXPECT_EQ(history.Date(122), old.PriceDate(121));
  for (int series = 1; series <= kSeries; ++series) {
    EXPECT_EQ(std::bit_cast<uint32_t>(history.Price(122, series)),
              std::bit_cast<uint32_t>(old.Price(121, series)))
        << series;
  }

  Result again = Data(demo.path(), "import --prices new.csv");
  EXPECT_EQ(again.out, "new.csv: nothing to change\n");
}

TEST_F(ExportImportTest, RefusalsNameTheFileLineAndColumnAndLeaveEveryFileAsItWas) {
  MakeFull();
  struct Case {
    const char* name;
    const char* option;
    std::string text;
    bool full;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"not a number",
       "--prices",
       "date,Demo Growth Fund\n2026-12-31,12.x\n",
       false,
       {"bad.csv:2:2: \"12.x\" is not a number (Demo Growth Fund)"}},
      {"date out of range and a duplicate date",
       "--prices",
       "date,Demo Growth Fund\n2080-01-31,1\n2026-12-31,1\n12/31/26,2\n",
       false,
       {"bad.csv:2:1: \"2080-01-31\" is outside the years 1980 to 2079 that the program holds",
        "bad.csv:4:1: the date 12/31/26 is also on line 3"}},
      {"a fund and no free slot",
       "--prices",
       "date,New Fund\n2026-12-31,1\n",
       true,
       {"bad.csv:1:2: no fund is named \"New Fund\" and all 16 fund slots are taken"}},
      {"a fraction too large",
       "--dividends",
       "fund,date,fraction\nDemo Bond Fund,2026-12-01,12\n",
       false,
       {"bad.csv:2:3: the fraction 12 is too large"}},
      {"a broken quote",
       "--funds",
       "position,name\n1,\"Demo\n",
       false,
       {"bad.csv:2:2: the quoted field is never closed"}},
      {"a name beyond the PC character set",
       "--dividends",
       "fund,date,fraction\n\xE6\x97\xA5 Fund,2026-12-01,0.1\n",
       false,
       {"bad.csv:2:1: \"\xE6\x97\xA5 Fund\" has characters that the PC character set cannot hold"}},
  };
  for (const Case& c : cases) {
    std::filesystem::path dir = c.full ? full.path() : demo.path();
    TempDir input;
    WriteFile(input.path() / "bad.csv", c.text);
    auto before = Snapshot(dir);
    Result r = Data(input.path(),
                    std::string("import ") + Quote(dir.string()) + " " + c.option + " bad.csv");
    EXPECT_EQ(r.status, 1) << c.name;
    for (const std::string& m : c.messages) {
      EXPECT_NE(r.err.find("torvex-data: " + m), std::string::npos) << c.name << ": " << r.err;
    }
    EXPECT_NE(r.err.find("torvex-data: bad.csv: nothing was imported, no file was written\n"),
              std::string::npos)
        << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(Snapshot(dir), before) << c.name << ": every file byte-identical";
  }

  // Many problems: the first twenty and a count of the rest.
  std::string many = "date,Demo Growth Fund\n";
  for (int i = 1; i <= 25; ++i) {
    many += "2026-12-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ",x" +
            std::to_string(i) + "\n";
  }
  WriteFile(demo.path() / "many.csv", many);
  Result r = Data(demo.path(), "import --prices many.csv");
  EXPECT_NE(r.err.find("many.csv:21:2: \"x20\" is not a number"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("x21"), std::string::npos);
  EXPECT_NE(r.err.find("torvex-data: ... and 5 more problems\n"), std::string::npos) << r.err;
}

TEST_F(ExportImportTest, WarningsAndAcceptance) {
  WriteFile(demo.path() / "div.csv", "fund,date,fraction\nDemo Bond Fund,2026-12-01,0.75\n");
  Result r = Data(demo.path(), "import --dividends div.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "torvex-data: warning: div.csv:2:3: the fraction 0.75 is unusually large; make sure "
            "it is not a percentage\n");
  EXPECT_EQ(r.out, "div.csv:\n  dividends added: 1\nWrote div.dta\n");
}

// The program lets two funds share a name; export still writes them, and says that import
// cannot bring such a file back.
TEST_F(ExportImportTest, FundsOfTheSameNameAreWrittenWithAWarning) {
  Store s;
  s.dir = demo.path();
  LoadAllFiles(s);
  s.FundName(s.DisplayOrder(3)).name = s.FundName(s.DisplayOrder(1)).name;
  SaveFiles(s, {DataFile::kFundNames});
  for (const char* kind : kKinds) {
    Result r = Data(demo.path(), std::string("export --what ") + kind);
    EXPECT_EQ(r.status, 0) << kind;
    EXPECT_EQ(r.err,
              "torvex-data: warning: the funds at positions 1 and 3 are both named \"Demo Growth "
              "Fund\"; import cannot tell them apart, so rename one before this file is read "
              "back\n")
        << kind;
    EXPECT_NE(r.out, "") << kind;
  }
  EXPECT_EQ(Data(demo.path(), "export --what funds --output funds.csv").status, 0);
  TempDir fresh;
  ASSERT_EQ(Data(fresh.path(), "init").status, 0);
  Result back = Data(fresh.path(), "import --funds " + Quote((demo.path() / "funds.csv").string()));
  EXPECT_EQ(back.status, 1);
  EXPECT_NE(back.err.find("\"Demo Growth Fund\" is also on line 2"), std::string::npos) << back.err;
}

TEST_F(ExportImportTest, ARunningProgramOnTheFolderMakesImportRefuse) {
  WriteFile(demo.path() / "new.csv", "date,Demo Growth Fund\n2026-11-30,1\n");
  FolderLock other;
  ASSERT_EQ(other.Acquire(demo.path()), "");
  auto before = Snapshot(demo.path());
  Result r = Data(demo.path(), "import --prices new.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("torvex-data: ") + kFolderInUse + "\n");
  EXPECT_EQ(Snapshot(demo.path()), before);
  // Export only reads.
  EXPECT_EQ(Data(demo.path(), "export --what dividends").status, 0);
}

// The dates a spreadsheet writes, and every form --date takes, are the dates they say.
TEST_F(ExportImportTest, ImportTakesTheDatesASpreadsheetWrites) {
  WriteFile(demo.path() / "new.csv",
            "date,Demo Growth Fund\n11/30/2026,60.5\n12/31/2026,61\n1/31/27,62\n"
            "2027/02/28,63\n2027-3-31,64\n");
  Result r = Data(demo.path(), "import --prices new.csv --drop-oldest");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string prices = Data(demo.path(), "export").out;
  for (const char* row : {"2027-03-31,64,", "2027-02-28,63,", "2027-01-31,62,", "2026-12-31,61,",
                          "2026-11-30,60.5,"}) {
    EXPECT_NE(prices.find(std::string("\r\n") + row), std::string::npos) << row;
  }
  EXPECT_EQ(Data(demo.path(), "report --date 1/31/27").out,
            Data(demo.path(), "report --date 2027-01-31").out);
}

// A fund list of new names alone adds them after the funds there are.
TEST_F(ExportImportTest, ImportFundsAddsFundsWithoutListingTheOthers) {
  const std::string before = Data(demo.path(), "export --what funds").out;
  WriteFile(demo.path() / "two.csv", "position,name\n,New Fund A\n,New Fund B\n");
  Result r = Data(demo.path(), "import --funds two.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("fund added: New Fund A\n  fund added: New Fund B\n"), std::string::npos)
      << r.out;
  const std::string after = Data(demo.path(), "export --what funds").out;
  // The eight demo funds as they were, then the two.
  const size_t index = before.find("index,");
  ASSERT_NE(index, std::string::npos);
  EXPECT_EQ(after.substr(0, index), before.substr(0, index));
  EXPECT_EQ(after.substr(index, after.find("index,") - index), "9,New Fund A\r\n10,New Fund B\r\n");
}

TEST_F(ExportImportTest, UsageAndHelp) {
  Result help = Data(demo.path(), "import --help");
  EXPECT_NE(help.out.find("Usage: torvex-data import [DIR] --prices FILE | --dividends FILE |"),
            std::string::npos)
      << help.out;
  const char* usage_errors[] = {
      "import",
      "import --prices a.csv --dividends b.csv",
      "import --dividends a.csv --drop-oldest",
      "export --what colours",
      "export --format ledger --what dividends",
      "export --format xml",
  };
  for (const char* args : usage_errors) EXPECT_EQ(Data(demo.path(), args).status, 2) << args;
  auto before = Snapshot(demo.path());
  Result over = Data(demo.path(), "export --output ./shrprc.dta");
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "torvex-data: ./shrprc.dta is one of the data folder's own files; choose another "
            "--output\n");
  EXPECT_EQ(Snapshot(demo.path()), before);
  Result settings = Data(demo.path(), "export --what funds --output torvex.ini");
  EXPECT_EQ(settings.status, 1);
  EXPECT_EQ(settings.err,
            "torvex-data: torvex.ini is one of the data folder's own files; choose another "
            "--output\n");
  EXPECT_EQ(Snapshot(demo.path()), before);
  Result missing = Data(demo.path(), "import --prices nowhere.csv");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "torvex-data: nowhere.csv: No such file or directory\n");
  // A folder, a file far too large and a device without an end are refused, not a crash or a
  // machine out of memory.
  TempDir input;
  std::filesystem::create_directory(input.path() / "folder.csv");
  WriteFile(input.path() / "large.csv",
            "date,Demo Growth Fund\n" + std::string(9u << 20, '\n') + "2026-12-31,1\n");
  const std::pair<const char*, const char*> unreadable[] = {
      {"folder.csv", "torvex-data: folder.csv: Is a directory\n"},
      {"large.csv", "torvex-data: large.csv: larger than 8 MiB"},
      {"/dev/zero", "torvex-data: /dev/zero: larger than 8 MiB"},
  };
  for (const auto& [file, says] : unreadable) {
    Result r = Data(input.path(),
                    "import " + Quote(demo.path().string()) + " --prices " + std::string(file));
    EXPECT_EQ(r.status, 1) << file << ": " << r.err;
    EXPECT_EQ(r.err.rfind(says, 0), 0u) << file << ": " << r.err;
  }
  EXPECT_EQ(Snapshot(demo.path()), before);
}

}  // namespace
}  // namespace torvex

// torvex-data update and import --quotes, run as a user runs them, against the monthly update
// screen driven by a scripted keyboard.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "core/datevalue.h"
#include "prices/update.h"
#include "store/ownfiles.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::Data;
using testing::MonthEndDates;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::ScreenTest;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteFile;

struct UpdateCase {
  const char* name;
  int dates;                       // month ends stored, the newest 11/30/26
  const char* typed_date;          // in the screen's date field
  const char* option_date;         // --date
  bool asks;                       // the screen asks about the interval (Y), the command --yes
  std::vector<const char*> typed;  // a price per line in display order, "" for none
  std::string quotes;              // the quote file
  const char* options;             // more options of the command
  const char* dropped;             // the line naming a dropped date, or ""
};

class UpdateCommandTest : public ScreenTest {
 protected:
  // Three funds shown in the order 3, 1, 2 and the index "Stock Index".
  void Fill(int dates) {
    store = Store();
    store.dir = dir.path();
    AddFunds(store, 3);
    store.FundName(1).position = 2;
    store.FundName(2).position = 3;
    store.FundName(3).position = 1;
    store.FundName(kIndexSeries).name = NameText::From("Stock Index");
    store.BuildDisplayOrder();
    MonthEndDates(store, dates, 2026, 11);
    for (int d = 1; d <= dates; ++d) {
      for (int s : {1, 2, 3, kIndexSeries}) store.Price(d, s) = 10.0f * s + 0.25f * d;
    }
    SaveAll();
  }
  TempDir command_dir;
};

TEST_F(UpdateCommandTest, TheSameFilesAsTheUpdateScreen) {
  const std::string journal =
      "; fetched\n"
      "P 2026-12-31 \"Fund 3\" 31.7 USD\n"
      "P 2026/12/29 00:00:00 \"Fund 1\" $12.125\n"
      "P 2026-12-31 \"fund 2\" 99999999999\n"
      "2026-12-24 price SPX 4012.01 USD\n";
  const UpdateCase cases[] = {
      {"a month after",
       3,
       "123126",
       "2026-12-31",
       false,
       {"31.7", "12.125", "99999999999", "4012.01"},
       journal,
       "--symbol SPX='Stock Index'",
       ""},
      {"the full history drops the oldest date",
       kPriceDates,
       "123126",
       "12/31/26",
       false,
       {"31.7", "12.125", "99999999999", "4012.01"},
       journal,
       "-s SPX='Stock Index'",
       "The oldest price date, 11/30/16, went to the archive (archive.csv)."},
      {"off the interval, a series left empty",
       3,
       "121526",
       "2026-12-15",
       true,
       {"31.7", "12.125", "", ""},
       "P 2026-12-15 \"Fund 3\" 31.7\nP 2026-12-10 \"Fund 1\" 12.125\n",
       "--allow-missing",
       ""},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(c.dates);
    std::filesystem::remove(dir.path() / kArchiveFile);
    std::filesystem::remove(command_dir.path() / kArchiveFile);
    for (const DataFileSpec& spec : kDataFiles) {
      WriteFile(command_dir.path() / spec.name, ReadFile(dir.path() / spec.name));
    }
    terminal.Type(c.typed_date).Press(keys::kEnter);
    if (c.asks) terminal.Press(keys::Char('Y'));
    for (const char* price : c.typed) terminal.Type(price).Press(keys::kEnter);
    terminal.Press(keys::kEnter);  // "Accept the prices shown  "
    ASSERT_TRUE(Run(UpdateSharePrices));

    WriteFile(command_dir.path() / "quotes.journal", c.quotes);
    Result r = Data(command_dir.path(), std::string("update --date ") + c.option_date +
                                            " --quotes quotes.journal " + c.options +
                                            (c.asks ? " --yes" : ""));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const DataFileSpec& spec : kDataFiles) {
      EXPECT_EQ(ReadFile(command_dir.path() / spec.name), ReadFile(dir.path() / spec.name))
          << spec.name;
    }
    // The date that dropped off went to the same archive.
    ASSERT_EQ(std::filesystem::exists(dir.path() / kArchiveFile), *c.dropped != '\0');
    ASSERT_EQ(std::filesystem::exists(command_dir.path() / kArchiveFile), *c.dropped != '\0');
    if (*c.dropped != '\0') {
      EXPECT_EQ(ReadFile(command_dir.path() / kArchiveFile), ReadFile(dir.path() / kArchiveFile));
      EXPECT_NE(ReadFile(dir.path() / kArchiveFile).find("\r\n2016-11-30,"), std::string::npos);
    }
    EXPECT_EQ(r.out.find("The oldest price date") != std::string::npos, *c.dropped != '\0');
    if (*c.dropped != '\0') {
      EXPECT_NE(r.out.find(c.dropped), std::string::npos) << r.out;
    }
  }
}

TEST_F(UpdateCommandTest, TheNewRowIsPrintedAndADryRunWritesNothing) {
  Fill(3);
  for (const DataFileSpec& spec : kDataFiles) {
    WriteFile(command_dir.path() / spec.name, ReadFile(dir.path() / spec.name));
  }
  WriteFile(command_dir.path() / "q.csv",
            "date,base,quote,amount,source,type\n2026-12-31,Fund 1,USD,12.5,x,close\n"
            "2026-12-31,Fund 2,USD,22,x,close\n2026-12-31,Fund 3,USD,32,x,close\n"
            "2026-12-31,Stock Index,USD,4000,x,close\n2026-12-31,VTSAX,USD,1,x,close\n");
  const auto before = Snapshot(command_dir.path());
  // The folder after the files of --quotes and another option.
  Result r = Data(command_dir.path(), "update -q q.csv --dry-run -d 2026-12-31 .");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "12/31/26 (dry run, nothing written):\n"
            "  Fund 3             32\n"
            "  Fund 1             12.5\n"
            "  Fund 2             22\n"
            "  Stock Index        4000\n");
  EXPECT_EQ(r.err,
            "torvex-data: note: \"VTSAX\": no fund or index has this name (a line symbol VTSAX "
            "= NAME in torvex.ini, or --symbol, maps it)\n");
  EXPECT_EQ(Snapshot(command_dir.path()), before);
}

// Quotes that belong to nothing, whatever the reason, never make a month without prices: the
// update is refused with --allow-missing too, and no file changes.
TEST_F(UpdateCommandTest, QuotesForNoSeriesAreRefusedEvenWithAllowMissing) {
  Fill(3);
  WriteFile(dir.path() / "renamed.journal", "P 2026-12-31 NEWTICKER 12\n");
  WriteFile(dir.path() / "FUND1.csv", "Date,Open,High,Low,Close,Adj Close,Volume\n");
  WriteFile(dir.path() / "stale.journal", "P 2026-11-30 \"Fund 1\" 12\n");
  WriteFile(dir.path() / "torvex.ini", "symbol FUND1 = Fund 1\n");
  const std::pair<const char*, const char*> cases[] = {
      {"a renamed ticker", "renamed.journal"},
      {"a header-only download", "FUND1.csv"},
      {"a fetch that gave last month's quotes", "stale.journal"},
  };
  const auto before = Snapshot(dir.path());
  for (const auto& [name, file] : cases) {
    Result r = Data(dir.path(), std::string("update -d 2026-12-31 --allow-missing -q ") + file);
    EXPECT_EQ(r.status, 1) << name << ": " << r.out;
    EXPECT_NE(r.err.find("no fund and no index has a quote within 7 days up to 12/31/26"),
              std::string::npos)
        << name << ": " << r.err;
    EXPECT_EQ(Snapshot(dir.path()), before) << name;
  }
}

// The new row says of which day each quote is when it is older than the update's date.
TEST_F(UpdateCommandTest, TheNewRowShowsHowOldEachQuoteIs) {
  Fill(3);
  WriteFile(dir.path() / "q.journal",
            "P 2026-12-31 \"Fund 1\" 12\nP 2026-12-24 \"Fund 2\" 22\n"
            "P 2026-12-30 16:00:00-05:00 \"Fund 3\" 32\nP 2026-12-31 \"Stock Index\" 4000\n");
  Result r = Data(dir.path(), "update -d 2026-12-31 -q q.journal --dry-run");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "12/31/26 (dry run, nothing written):\n"
            "  Fund 3             32             quote of 2026-12-30\n"
            "  Fund 1             12\n"
            "  Fund 2             22             quote of 2026-12-24\n"
            "  Stock Index        4000\n");
}

// A symbol that holds "=" (a quote site's currency pairs and futures) is mapped both ways, and
// the note's hint for such a symbol works as it is printed.
TEST_F(UpdateCommandTest, SymbolsThatHoldEquals) {
  Fill(3);
  WriteFile(dir.path() / "q.journal",
            "P 2026-12-31 \"Fund 1\" 12\nP 2026-12-31 \"Fund 2\" 22\n"
            "P 2026-12-31 \"GC=F\" 32\nP 2026-12-31 \"GBPUSD=X\" 4000\n");
  Result note = Data(dir.path(), "update -d 2026-12-31 -q q.journal --dry-run --allow-missing");
  ASSERT_EQ(note.status, 0) << note.err;
  const std::string hint = "(a line symbol GBPUSD=X = NAME in torvex.ini, or --symbol, maps it)";
  ASSERT_NE(note.err.find(hint), std::string::npos) << note.err;
  WriteFile(dir.path() / "torvex.ini", "symbol GBPUSD=X = Stock Index\n");
  Result r = Data(dir.path(), "update -d 2026-12-31 -q q.journal --dry-run --symbol GC=F=Fund\\ 3");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "12/31/26 (dry run, nothing written):\n"
            "  Fund 3             32\n"
            "  Fund 1             12\n"
            "  Fund 2             22\n"
            "  Stock Index        4000\n");
}

// The dividend downloads as a quote site and a browser name them, the cash of a stored price
// date without quotes, and a dry run that shows how each fraction came about.
TEST_F(UpdateCommandTest, DividendDownloadsAndTheirFractions) {
  Fill(3);  // 11/30/26, 10/31/26, 09/30/26; Fund 1's price on 10/31/26 is 10.5
  WriteFile(dir.path() / "torvex.ini", "symbol VTSAX = Fund 1\n");
  WriteFile(dir.path() / "VTSAX.csv", "Date,Close\n2026-09-15,12.5\n");
  WriteFile(dir.path() / "VTSAX-dividends.csv", "Date,Dividends\n2026-09-15,0.25\n");
  WriteFile(dir.path() / "VTSAX (1).csv",
            "Date,Dividends,Stock Splits\n2026-10-31,0.21,0\n2026-11-02,0,2\n");
  const auto before = Snapshot(dir.path());
  Result dry = Data(dir.path(), "import --dividends VTSAX-dividends.csv -q VTSAX.csv --dry-run");
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("    09/15/26 Fund 1: 0.25 / 12.5 (the quote) = 0.02\n"),
            std::string::npos)
      << dry.out;
  EXPECT_EQ(Snapshot(dir.path()), before);
  Result stored = Data(dir.path(), "import --dividends 'VTSAX (1).csv' --dry-run");
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_NE(stored.out.find("  cash dividends: 1\n    10/31/26 Fund 1: 0.21 / 10.5 (the stored "
                            "price) = 0.02\n"),
            std::string::npos)
      << stored.out;
  ASSERT_EQ(Data(dir.path(), "import --dividends VTSAX-dividends.csv -q VTSAX.csv").status, 0);
  ASSERT_EQ(Data(dir.path(), "import --dividends 'VTSAX (1).csv'").status, 0);
  Store s;
  s.dir = dir.path();
  LoadAllFiles(s);
  EXPECT_EQ(s.Dividend(1, 1).date_text, "10/31/26");
  EXPECT_EQ(s.Dividend(1, 1).fraction, 0.02f);
  EXPECT_EQ(s.Dividend(2, 1).date_text, "09/15/26");
  EXPECT_EQ(s.Dividend(2, 1).fraction, 0.02f);
  EXPECT_EQ(s.Dividend(3, 1).date_text, kEmptyDateMarker);
}

// A whole journal on disk: its includes are read relative to it, each once, and an include of
// something that is not a file is refused at once, never waited on.
TEST_F(UpdateCommandTest, AJournalAndItsIncludesOnDisk) {
  Fill(3);
  std::filesystem::create_directories(dir.path() / "books" / "prices");
  WriteFile(dir.path() / "books" / "main.journal",
            "include prices/dec.journal\ninclude prices/../prices/dec.journal\n"
            "2026-12-01 * Buy\n    assets:broker  1 \"Fund 1\" @ $1,000.00\n    assets:cash\n"
            "P 2026-12-31 \"Stock Index\" $4,000.50\n");
  WriteFile(dir.path() / "books" / "prices" / "dec.journal",
            "P 2026-12-31 \"Fund 1\" 12\nP 2026-12-31 \"Fund 2\" 22\nP 2026-12-31 \"Fund 3\" 32\n"
            "include ../main.journal\n");
  Result r = Data(dir.path(), "update -d 2026-12-31 -q books/main.journal --dry-run");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "12/31/26 (dry run, nothing written):\n"
            "  Fund 3             32\n"
            "  Fund 1             12\n"
            "  Fund 2             22\n"
            "  Stock Index        4000.5\n");
  ASSERT_EQ(::mkfifo((dir.path() / "books" / "pipe").c_str(), 0600), 0);
  WriteFile(dir.path() / "books" / "piped.journal", "include pipe\nP 2026-12-31 X 1\n");
  Result fifo = Data(dir.path(), "update -d 2026-12-31 -q books/piped.journal --dry-run");
  EXPECT_EQ(fifo.status, 1);
  EXPECT_NE(fifo.err.find("books/piped.journal:1: include \"pipe\": a FIFO, not a file of quotes"),
            std::string::npos)
      << fifo.err;
}

struct Refusal {
  const char* name;
  const char* command;
  int status;
  const char* message;  // a part of the errors
};

TEST_F(UpdateCommandTest, RefusalsLeaveEveryFileAsItWas) {
  Fill(3);
  store.Dividend(1, 1) = {0.01f, DateValue(2026, 1, 15), DateText::From("01/15/26")};
  SaveAll();
  WriteFile(dir.path() / "torvex.ini", "symbol SPX = Stock Index\nsymbol F1 = Fund 1\n");
  WriteFile(dir.path() / "q.journal",
            "P 2026-12-31 \"Fund 1\" 12\nP 2026-12-31 \"Fund 2\" 22\nP 2026-12-31 SPX 4000\n");
  WriteFile(dir.path() / "f1.journal", "P 2026-12-31 F1 13\n");
  WriteFile(dir.path() / "bad.journal", "P 2026-12-31 \"Fund 3\" 1.234.50\nP 2026-12-31 Fund\n");
  WriteFile(dir.path() / "cash.csv", "fund,date,amount\nFund 1,2026-06-15,0.1\n");
  const Refusal cases[] = {
      {"not later", "update -d 2026-11-30 -q q.journal --allow-missing", 1,
       "is not later than the last update, 11/30/26"},
      {"off the interval without --yes", "update -d 2026-12-10 -q q.journal --allow-missing", 1,
       "more than two weeks off"},
      {"a series without a price", "update -d 2026-12-31 -q q.journal", 1,
       "for Fund 3; --allow-missing"},
      {"lines that are no quotes", "update -d 2026-12-31 -q q.journal bad.journal", 1,
       "bad.journal:1: \"1.234.50\" is not a price"},
      {"every bad line is listed", "update -d 2026-12-31 -q bad.journal", 1,
       "bad.journal:2: the directive gives no price"},
      {"two symbols for one fund", "update -d 2026-12-31 -q q.journal f1.journal", 1,
       "both \"Fund 1\" and \"F1\" give the prices of \"Fund 1\""},
      {"a missing quote file", "update -d 2026-12-31 -q nothing.journal", 1,
       "nothing.journal: No such file"},
      {"a --symbol without =", "update -d 2026-12-31 -q q.journal -s SPX", 2,
       "--symbol takes SYMBOL=NAME"},
      {"no date", "update -q q.journal", 2, "update needs --date"},
      {"no quotes", "update -d 2026-12-31", 2, "update needs --quotes"},
      {"--months on a record with dates", "import -q q.journal --months 12", 1, "this one holds 3"},
      {"--months out of range", "import -q q.journal --months 601", 2, "from 1 to 600"},
      {"--replace without quotes", "import --prices q.journal --replace", 2,
       "go with --quotes alone"},
      {"quotes with prices", "import --prices q.journal -q q.journal", 2,
       "--quotes goes alone or with --dividends"},
      {"import of lines that are no quotes", "import -q bad.journal", 1, "bad.journal:2:"},
      {"a cash dividend without a price", "import --dividends cash.csv -q q.journal", 1,
       "cash.csv:2:3: the quotes give no price of \"Fund 1\" within 7 days up to 06/15/26"},
      {"cash without quotes", "import --dividends cash.csv", 1, "give the quotes too"},
  };
  const auto before = Snapshot(dir.path());
  for (const Refusal& c : cases) {
    Result r = Data(dir.path(), c.command);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(Snapshot(dir.path()), before) << c.name;
  }
}

// The month's prices from the downloads of the world: a European site's semicolons, decimal
// commas and 31.12.2026, Nasdaq's Close/Last with dollars and US dates, yfinance's three
// header rows, each named by its file or its ticker.
TEST_F(UpdateCommandTest, TheDownloadsOfTheWorldFillTheMonthsPrices) {
  Fill(3);
  WriteFile(dir.path() / "torvex.ini", "symbol F2 = Fund 2\nsymbol ^SPX = Stock Index\n");
  WriteFile(dir.path() / "Fund 1.csv",
            "Datum;Er\xC3\xB6"
            "ffnung;Hoch;Tief;Schluss;Volumen\n"
            "30.12.2026;12,10;12,50;11,90;12,20;1.234\n31.12.2026;12,30;12,60;12,20;12,45;987\n");
  WriteFile(dir.path() / "F2.csv",
            "Date,Close/Last,Volume,Open,High,Low\n12/31/2026,$22.75,1234567,$22.00,$23.00,"
            "$21.90\n12/30/2026,$22.50,1000000,$22.10,$22.60,$22.00\n");
  WriteFile(dir.path() / "index.csv",
            "Price,Adj Close,Close,High,Low,Open,Volume\nTicker,^SPX,^SPX,^SPX,^SPX,^SPX,^SPX\n"
            "Date,,,,,,\n2026-12-31,4001.5,4012.25,4020,3990,4000,0\n");
  Result r =
      Data(dir.path(), "update -d 2026-12-31 -q 'Fund 1.csv' F2.csv index.csv --allow-missing");
  ASSERT_EQ(r.status, 0) << r.err;
  Store after;
  after.dir = dir.path();
  LoadAllFiles(after);
  EXPECT_EQ(after.PriceDate(1).date_text, "12/31/26");
  EXPECT_EQ(after.Price(1, 1), 12.45f);
  EXPECT_EQ(after.Price(1, 2), 22.75f);
  EXPECT_EQ(after.Price(1, 3), 0.0f);
  EXPECT_EQ(after.Price(1, kIndexSeries), 4012.25f);
}

// A second symbol line for a symbol would move its quotes to another fund without a word:
// check names both lines as a fault, and every command that reads the lines refuses.
TEST_F(UpdateCommandTest, ASecondSymbolLineForASymbolIsRefusedEverywhere) {
  Fill(3);
  WriteFile(dir.path() / "q.journal", "P 2026-12-31 F1 12\nP 2026-12-31 SPX 4000\n");
  WriteFile(dir.path() / "torvex.ini",
            "title = Ours\nsymbol F1 = Fund 1\nsymbol SPX = Stock Index\nsymbol f1 = Fund 2\n");
  const std::string said =
      "torvex.ini: line 4: symbol \"f1\" has a line already, line 2 (\"Fund 1\", here \"Fund "
      "2\"): one line for each symbol";
  const auto before = Snapshot(dir.path());
  for (const char* command :
       {"check", "update -d 2026-12-31 -q q.journal --allow-missing", "import -q q.journal",
        "update -d 2026-12-31 -q q.journal --allow-missing --dry-run",
        "export --format ledger -o out.journal"}) {
    SCOPED_TRACE(command);
    Result r = Data(dir.path(), command);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
  // A --symbol for one run still maps a symbol of torvex.ini elsewhere.
  WriteFile(dir.path() / "torvex.ini", "symbol F1 = Fund 1\n");
  Result r = Data(dir.path(),
                  "update -d 2026-12-31 -q q.journal --allow-missing -s 'F1=Fund 2' "
                  "-s 'SPX=Stock Index' --dry-run");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  Fund 2             12\n"), std::string::npos) << r.out;
}

TEST(ImportQuotesTest, TenYearsIntoAFreshFolderAndThenAReport) {
  TempDir work;
  const auto folder = work.path() / "funds";
  ASSERT_EQ(Data(work.path(), "init funds").status, 0);
  WriteFile(work.path() / "funds.csv", "position,name\n1,Alpha\n2,Beta\nindex,Stocks\n");
  ASSERT_EQ(Data(folder, "import --funds ../funds.csv").status, 0);
  // Weekday closes from 11/01/16 to 12/03/26; a price a day apart from the next.
  std::string alpha = "Date,Open,High,Low,Close,Adj Close,Volume\n", journal;
  using namespace std::chrono;
  std::map<std::string, std::pair<float, float>> month_end_price;  // "YYYY-MM" -> quotes
  int i = 0;
  for (int day = 0;; ++day) {
    const year_month_day ymd{sys_days{2016y / November / 1} + days{day}};
    if (ymd > year_month_day{2026y / December / 3}) break;
    const weekday wd{sys_days{ymd}};
    if (wd == Saturday || wd == Sunday) continue;
    char iso[16], line[128];
    std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    const float a = 10.0f + 0.01f * static_cast<float>(i), b = 20.0f + 0.5f * i;
    std::snprintf(line, sizeof line, "%s,1,1,1,%.2f,9,100\n", iso, 10.0 + 0.01 * i);
    alpha += line;
    std::snprintf(line, sizeof line, "P %s Beta %.1f USD\n", iso, 20.0 + 0.5 * i);
    journal += line;
    // The last weekday of each month is the quote its month end takes.
    month_end_price[std::string(iso, 7)] = {a, b};
    ++i;
  }
  WriteFile(work.path() / "ALF.csv", alpha);
  WriteFile(work.path() / "beta.journal", journal);
  WriteFile(folder / "torvex.ini", ReadFile(folder / "torvex.ini") + "symbol ALF = Alpha\n");
  Result r = Data(folder, "import --months 120 --quotes ../ALF.csv ../beta.journal");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("dates added: 120 (11/30/26, 10/31/26"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("prices filled: 240"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("series without quotes: Stocks"), std::string::npos) << r.out;

  Store s;
  s.dir = folder;
  LoadAllFiles(s);
  for (int d = 1; d <= 120; ++d) {
    const int m = 2026 * 12 + 10 - (d - 1);
    const int y = m / 12, mo = m % 12 + 1;
    char text[16], month[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", mo, MonthLength(y, mo), y % 100);
    std::snprintf(month, sizeof month, "%04d-%02d", y, mo);
    ASSERT_EQ(s.PriceDate(d).date_text, text) << d;
    EXPECT_EQ(s.PriceDate(d).date_value, DateValue(y, mo, MonthLength(y, mo))) << d;
    EXPECT_NEAR(s.Price(d, 1), month_end_price[month].first, 1e-4) << text;
    EXPECT_EQ(s.Price(d, 2), month_end_price[month].second) << text;
    EXPECT_EQ(s.Price(d, kIndexSeries), 0.0f);
  }
  EXPECT_EQ(s.PriceDate(121).date_text, kEmptyDateMarker);
  Result report = Data(folder, "report --table 1");
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("Alpha"), std::string::npos);
}

// A record made from downloads: the last month counts when its last quote lies within the 7
// days before its end (a holiday on the month's last day), and no month end comes before the
// first one that a quote covers.
TEST(ImportQuotesTest, MonthsCoverWhatTheQuotesCover) {
  TempDir work;
  const auto folder = work.path() / "funds";
  ASSERT_EQ(Data(work.path(), "init funds").status, 0);
  WriteFile(work.path() / "funds.csv", "position,name\n1,Alpha\nindex,Stocks\n");
  ASSERT_EQ(Data(folder, "import --funds ../funds.csv").status, 0);
  // Weekday closes from Wed 2015-06-10 to Fri 2021-05-28; Monday the 31st was Memorial Day.
  std::string alpha = "Date,Open,High,Low,Close,Adj Close,Volume\n";
  using namespace std::chrono;
  std::map<std::string, float> month_end_price;  // "YYYY-MM" -> the quote its month end takes
  int i = 0;
  for (sys_days day = sys_days{2015y / June / 10}; day <= sys_days{2021y / May / 28};
       day += days{1}) {
    const weekday wd{day};
    if (wd == Saturday || wd == Sunday) continue;
    const year_month_day ymd{day};
    char iso[16], line[128];
    std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    std::snprintf(line, sizeof line, "%s,1,1,1,%d.25,9,100\n", iso, 100 + i);
    alpha += line;
    month_end_price[std::string(iso, 7)] = static_cast<float>(100 + i) + 0.25f;
    ++i;
  }
  WriteFile(work.path() / "ALF.csv", alpha);
  Result r = Data(folder, "import --months 120 --quotes ../ALF.csv --symbol ALF=Alpha");
  ASSERT_EQ(r.status, 0) << r.err;
  // June 2015 to May 2021.
  EXPECT_NE(r.out.find("dates added: 72 (05/31/21, 04/30/21"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("month ends from 06/30/15: 72 of the 120 asked for"), std::string::npos)
      << r.out;
  Store s;
  s.dir = folder;
  LoadAllFiles(s);
  ASSERT_EQ(s.PriceDate(72).date_text, "06/30/15");
  EXPECT_EQ(s.PriceDate(73).date_text, kEmptyDateMarker);
  for (int d = 1; d <= 72; ++d) {
    const int m = 2021 * 12 + 4 - (d - 1);
    char month[16];
    std::snprintf(month, sizeof month, "%04d-%02d", m / 12, m % 12 + 1);
    EXPECT_EQ(s.Price(d, 1), month_end_price[month]) << month;
  }
}

TEST(ImportQuotesTest, TheLedgerExportReadsBackByName) {
  TempDir work;
  ASSERT_EQ(Data(work.path(), "init --demo demo").status, 0);
  const auto demo = work.path() / "demo";
  ASSERT_EQ(Data(demo, "export --format ledger -o ../prices.journal").status, 0);
  ASSERT_EQ(Data(demo, "export --what prices -o ../prices.csv").status, 0);
  WriteFile(work.path() / "empty.csv",
            ReadFile(work.path() / "prices.csv")
                .substr(0, ReadFile(work.path() / "prices.csv").find("\r\n") + 2));
  // Every price emptied, then filled again from the directives.
  Store s;
  s.dir = demo;
  LoadAllFiles(s);
  const std::string prices_before = ReadFile(demo / "shrprc.dta");
  for (int d = 1; d <= kPriceDates; ++d) {
    for (int k = 1; k <= kSeries; ++k) s.Price(d, k) = 0.0f;
  }
  SaveFiles(s, {DataFile::kSharePrices});
  Result r = Data(demo, "import -q ../prices.journal");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(demo / "shrprc.dta"), prices_before);
}

TEST(ImportQuotesTest, HledgersPricesWithCurrenciesReadBack) {
  if (std::system("command -v hledger >/dev/null 2>&1") != 0) GTEST_SKIP() << "no hledger";
  TempDir work;
  ASSERT_EQ(Data(work.path(), "init --demo demo").status, 0);
  const auto demo = work.path() / "demo";
  WriteFile(work.path() / "dec.journal",
            "P 2026-12-31 \"Demo Growth Fund\" 51.25 USD\n"
            "P 2026/12/31 \"Demo Income Fund\" $16.5\n"
            "P 2026-12-30 DSI 3500.5 EUR\n");
  Result prices = testing::Shell(work.path(), "hledger -f dec.journal prices");
  ASSERT_EQ(prices.status, 0) << prices.err;
  WriteFile(work.path() / "hledger.prices", prices.out);
  Result r = Data(demo,
                  "update -d 2026-12-31 -q ../hledger.prices --allow-missing "
                  "--symbol 'DSI=Demo Stock Index'");
  ASSERT_EQ(r.status, 0) << r.err;
  Store s;
  s.dir = demo;
  LoadAllFiles(s);
  EXPECT_EQ(s.PriceDate(1).date_text, "12/31/26");
  EXPECT_EQ(s.Price(1, s.DisplayOrder(1)), 51.25f);
  EXPECT_EQ(s.Price(1, s.DisplayOrder(2)), 16.5f);
  EXPECT_EQ(s.Price(1, kIndexSeries), 3500.5f);
}

}  // namespace
}  // namespace torvex

// torvex-data export's price directives in a currency, read by the accounting tools
// themselves: hledger values a holding with them, bean-check takes the beancount file.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "exchange/cells.h"
#include "exchange/records.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::Data;
using testing::Result;
using testing::Shell;
using testing::WriteFile;

bool Installed(const char* command) {
  return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Cents(double amount, const char* currency) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %s", amount, currency);
  return text;
}

class PriceDirectivesTest : public ::testing::Test {
 protected:
  PriceDirectivesTest() {
    EXPECT_EQ(Data(demo.path(), "init --demo .").status, 0);
    store.dir = demo.path();
    LoadAllFiles(store);
  }
  // The price of the fund at a display position (the index after the funds) on a date row.
  float PriceAt(int position, int row) const {
    int series = position > store.FundCount() ? kIndexSeries : store.DisplayOrder(position);
    return store.Price(row, series);
  }
  testing::TempDir demo;
  Store store;
};

// 10 shares of the first fund and 2 of the index bought in 2020: hledger values them with the
// exported prices on the newest date, and on an older one when the report ends there.
TEST_F(PriceDirectivesTest, HledgerValuesAHoldingWithThePrices) {
  if (!Installed("hledger")) GTEST_SKIP() << "hledger is not installed";
  WriteFile(demo.path() / "main.journal",
            "include prices.journal\n\n"
            "2020-01-15 buy\n"
            "    assets:growth    10 \"Demo Growth Fund\"\n"
            "    assets:index     2 \"Demo Stock Index\"\n"
            "    assets:cash\n");
  const struct {
    std::string options, ini, currency, end;
    int row;  // the price date the report ends on
  } cases[] = {{"--currency USD", "", "USD", "2026-12-01", 1},
               {"", "currency = EUR\n", "EUR", "2026-12-01", 1},
               {"-c GBP", "currency = EUR\n", "GBP", "2025-12-01", 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options + " " + c.ini);
    WriteFile(demo.path() / "torvex.ini", c.ini);
    Result exported =
        Data(demo.path(), "export --format ledger " + c.options + " -o prices.journal");
    ASSERT_EQ(exported.status, 0) << exported.err;
    Result r = Shell(demo.path(),
                     "hledger -f main.journal bal assets:growth assets:index -V -N "
                     "--value=end," +
                         c.currency + " -e " + c.end);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(IsoDate(store.PriceDate(c.row).date_text.View()).substr(0, 7),
              c.end.substr(0, 4) + "-11");
    const std::string growth = Cents(10.0 * PriceAt(1, c.row), c.currency.c_str());
    const std::string index =
        Cents(2.0 * PriceAt(store.FundCount() + 1, c.row), c.currency.c_str());
    EXPECT_NE(r.out.find(growth + "  assets:growth"), std::string::npos) << growth << "\n" << r.out;
    EXPECT_NE(r.out.find(index + "  assets:index"), std::string::npos) << index << "\n" << r.out;
  }
}

// The beancount file passes beancount's own checker, has a line per stored price, and every
// commodity it uses is a fund's name or is mapped back to one by a symbol line of its header.
TEST_F(PriceDirectivesTest, BeanCheckTakesTheBeancountPrices) {
  if (!Installed("bean-check")) GTEST_SKIP() << "bean-check (beancount) is not installed";
  // Names beancount cannot take as they stand, and two that would meet.
  store.FundName(store.DisplayOrder(1)).name = NameText::From("Fonds G\x82n\x82ral 2.0");
  store.FundName(store.DisplayOrder(2)).name = NameText::From("3M; \"Co\"");
  store.FundName(store.DisplayOrder(3)).name = NameText::From("fonds-general-2-0");
  SaveFiles(store, {DataFile::kFundNames});
  WriteFile(demo.path() / "torvex.ini", "currency = CHF\n");
  Result r = Data(demo.path(), "export --format beancount -o prices.beancount");
  ASSERT_EQ(r.status, 0) << r.err;
  Result check = Shell(demo.path(), "bean-check prices.beancount");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out + check.err, "");

  std::map<std::string, std::string> name_of;  // commodity -> name
  int prices = 0;
  std::istringstream in(testing::ReadFile(demo.path() / "prices.beancount"));
  const std::regex symbol_line(";   symbol ([A-Z0-9-]+) = (.+)");
  const std::regex price_line("\\d{4}-\\d\\d-\\d\\d price ([A-Z0-9-]+) \\d+\\.\\d\\d+ CHF");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, m, symbol_line)) name_of[m[1]] = m[2];
    if (!std::regex_match(line, m, price_line)) continue;
    ++prices;
    EXPECT_EQ(name_of.count(m[1]), 1u) << line;
  }
  std::set<std::string> names;
  for (const auto& [commodity, name] : name_of) names.insert(name);
  int stored = 0;
  for (int position = 1; position <= store.FundCount() + 1; ++position) {
    int series = position > store.FundCount() ? kIndexSeries : store.DisplayOrder(position);
    EXPECT_EQ(names.count(exchange::NameOf(store.FundName(series).name)), 1u) << position;
    for (int row = 1; row <= exchange::PriceDatesInUse(store); ++row) {
      stored += PriceAt(position, row) != 0.0f;
    }
  }
  EXPECT_EQ(name_of.size(), names.size()) << "one symbol line per fund";
  EXPECT_EQ(prices, stored);
  EXPECT_EQ(stored, 121 * 9);
}

// What export writes, the quote import reads back: into a fresh folder with the same funds and
// dates (and the index's values), the quotes give every price, byte for byte. Beancount's
// renamed commodities go back to their funds through the symbol lines its header lists.
TEST_F(PriceDirectivesTest, TheQuoteImportReadsThemBack) {
  testing::TempDir work;
  ASSERT_EQ(Data(demo.path(),
                 "export --what funds -o " + testing::Quote((work.path() / "funds.csv").string()))
                .status,
            0);
  std::string dates = "date,index\n";
  for (int row = 1; row <= exchange::PriceDatesInUse(store); ++row) {
    dates += IsoDate(store.PriceDate(row).date_text.View()) + "," +
             exchange::NumberText(store.Price(row, kIndexSeries)) + "\n";
  }
  WriteFile(work.path() / "dates.csv", dates);
  const struct {
    std::string options, file;
  } cases[] = {{"--format ledger", "prices.journal"},
               {"--format ledger --currency USD", "prices.journal"},
               {"--format beancount --currency EUR", "prices.beancount"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::filesystem::path file = work.path() / c.file;
    ASSERT_EQ(
        Data(demo.path(), "export " + c.options + " -o " + testing::Quote(file.string())).status,
        0);
    const std::filesystem::path fresh = work.path() / "fresh";
    std::filesystem::remove_all(fresh);
    ASSERT_EQ(Data(work.path(), "init fresh").status, 0);
    ASSERT_EQ(Data(fresh, "import --funds ../funds.csv").status, 0);
    ASSERT_EQ(Data(fresh, "import --prices ../dates.csv").status, 0);
    std::string symbols;
    std::istringstream in(testing::ReadFile(file));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(";   symbol ", 0) == 0) symbols += line.substr(4) + "\n";
    }
    EXPECT_EQ(symbols.empty(), c.file != "prices.beancount") << symbols;
    WriteFile(fresh / "torvex.ini", symbols);
    Result r = Data(fresh, "import --quotes ../" + c.file + " --replace");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("prices filled: 968\n"), std::string::npos) << r.out;  // 121 x 8 funds
    for (const char* name : {"shrprc.dta", "shrdts.dta", "fundnam.dta"}) {
      EXPECT_EQ(testing::ReadFile(fresh / name), testing::ReadFile(demo.path() / name)) << name;
    }
  }
}

// Names that no commodity of the tools takes as they stand read back to their funds: from the
// exported file itself, and from what hledger (and ledger, where it is installed) print of it,
// beancount's through the symbol lines of its header, after bean-check takes the file.
TEST_F(PriceDirectivesTest, EveryNameReadsBackToItsFundThroughTheTools) {
  // The first seven funds take them; the eighth and the index keep their names.
  const char* const names[] = {"Fund \"A\" Growth",
                               "3M; Co",
                               "#1 Fund",
                               "2030 Target",
                               "Fonds G\x82n\x82ral",
                               "\x9A"
                               "ber; \"Z\" # 2",
                               "a;b\"c"};
  for (int position = 1; position <= 7; ++position) {
    store.FundName(store.DisplayOrder(position)).name = NameText::From(names[position - 1]);
  }
  SaveFiles(store, {DataFile::kFundNames});
  testing::TempDir work;
  ASSERT_EQ(Data(demo.path(),
                 "export --what funds -o " + testing::Quote((work.path() / "funds.csv").string()))
                .status,
            0);
  std::string dates = "date,index\n";
  for (int row = 1; row <= exchange::PriceDatesInUse(store); ++row) {
    dates += IsoDate(store.PriceDate(row).date_text.View()) + ",1\n";
  }
  WriteFile(work.path() / "dates.csv", dates);
  ASSERT_EQ(Data(demo.path(), "export --format ledger -o " +
                                  testing::Quote((work.path() / "prices.journal").string()))
                .status,
            0);
  ASSERT_EQ(Data(demo.path(), "export --format beancount --currency USD -o " +
                                  testing::Quote((work.path() / "prices.beancount").string()))
                .status,
            0);
  std::vector<std::pair<std::string, std::string>> reads = {{"the journal", "prices.journal"},
                                                            {"beancount", "prices.beancount"}};
  if (Installed("hledger")) {
    Result r = Shell(work.path(), "hledger -f prices.journal prices");
    ASSERT_EQ(r.status, 0) << r.err;
    WriteFile(work.path() / "hledger.prices", r.out);
    reads.push_back({"hledger prices", "hledger.prices"});
  }
  if (Installed("ledger")) {
    // ledger prints the prices of the commodities that postings hold: one of each.
    std::set<std::string> commodities;
    std::istringstream in(testing::ReadFile(work.path() / "prices.journal"));
    const std::regex price_line(R"(P \S+ ("[^"]*"|\S+) .*)");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      if (std::regex_match(line, m, price_line)) commodities.insert(m[1]);
    }
    std::string main = "include prices.journal\n\n2016/01/01 buy\n";
    for (const std::string& c : commodities) main += "    assets  1 " + c + "\n";
    WriteFile(work.path() / "main.ledger", main + "    cash\n");
    Result r = Shell(work.path(), "ledger -f main.ledger pricedb");
    ASSERT_EQ(r.status, 0) << r.err;
    WriteFile(work.path() / "ledger.prices", r.out);
    reads.push_back({"ledger pricedb", "ledger.prices"});
  }
  if (Installed("bean-check")) {
    Result r = Shell(work.path(), "bean-check prices.beancount");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  for (const auto& [what, file] : reads) {
    SCOPED_TRACE(what);
    const std::filesystem::path fresh = work.path() / "fresh";
    std::filesystem::remove_all(fresh);
    ASSERT_EQ(Data(work.path(), "init fresh").status, 0);
    ASSERT_EQ(Data(fresh, "import --funds ../funds.csv").status, 0);
    ASSERT_EQ(Data(fresh, "import --prices ../dates.csv").status, 0);
    std::string symbols;
    std::istringstream in(testing::ReadFile(work.path() / file));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(";   symbol ", 0) == 0) symbols += line.substr(4) + "\n";
    }
    WriteFile(fresh / "torvex.ini", symbols);
    Result r = Data(fresh, "import --quotes ../" + file + " --replace");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");  // no symbol that belongs to nothing
    Store back;
    back.dir = fresh;
    LoadAllFiles(back);
    int differ = 0;
    for (int row = 1; row <= kPriceDates; ++row) {
      for (int s = 1; s <= kSeries; ++s) differ += back.Price(row, s) != store.Price(row, s);
    }
    EXPECT_EQ(differ, 0);
  }
}

// The monthly round trip: the record exported as the prices journal, the month's quotes added
// to it by ticker, then update. With the symbol lines in torvex.ini before the export the
// journal names the tickers throughout; with them added after it, the series is quoted under
// its name and its ticker, which never give two prices for one day.
TEST_F(PriceDirectivesTest, TheExportedJournalTakesTheMonthsQuotesByTicker) {
  std::string symbols, month;
  const std::vector<std::string> tickers = {"DGF", "DIF", "DBF", "DTF", "DVF", "DSF", "DMF", "DRF"};
  for (int position = 1; position <= store.FundCount() + 1; ++position) {
    const int series = position > store.FundCount() ? kIndexSeries : store.DisplayOrder(position);
    const std::string ticker = position > store.FundCount() ? "^DSI" : tickers.at(position - 1);
    symbols += "symbol " + ticker + " = " + exchange::NameOf(store.FundName(series).name) + "\n";
    month += "P 2026-12-31 \"" + ticker + "\" " + std::to_string(10 + position) + ".5 USD\n";
  }
  for (const bool lines_first : {true, false}) {
    SCOPED_TRACE(lines_first ? "symbol lines before the export" : "symbol lines after it");
    testing::TempDir copy;
    for (const DataFileSpec& spec : kDataFiles) {
      WriteFile(copy.path() / spec.name, testing::ReadFile(demo.path() / spec.name));
    }
    WriteFile(copy.path() / "torvex.ini", lines_first ? "currency = USD\n" + symbols : "");
    ASSERT_EQ(Data(copy.path(), "export --format ledger -o prices.journal").status, 0);
    const std::string exported = testing::ReadFile(copy.path() / "prices.journal");
    EXPECT_EQ(exported.find("\"Demo Growth Fund\"") == std::string::npos, lines_first);
    EXPECT_EQ(exported.find("P 2026-11-30 DGF ") != std::string::npos, lines_first);
    WriteFile(copy.path() / "torvex.ini", symbols);
    WriteFile(copy.path() / "prices.journal", exported + month);
    if (Installed("hledger")) {
      EXPECT_EQ(Shell(copy.path(), "hledger -f prices.journal prices").status, 0);
    }
    Result r = Data(copy.path(), "update -d 2026-12-31 -q prices.journal");
    ASSERT_EQ(r.status, 0) << r.err;
    Store after;
    after.dir = copy.path();
    LoadAllFiles(after);
    EXPECT_EQ(after.PriceDate(1).date_text, "12/31/26");
    for (int position = 1; position <= store.FundCount() + 1; ++position) {
      const int series = position > store.FundCount() ? kIndexSeries : store.DisplayOrder(position);
      EXPECT_EQ(after.Price(1, series), 10.5f + static_cast<float>(position)) << position;
      EXPECT_EQ(after.Price(2, series), store.Price(1, series)) << position;
    }
  }
}

TEST_F(PriceDirectivesTest, WhatIsRefused) {
  const char* const kUsageOfExport = "(torvex-data export --help shows the usage)\n";
  const struct {
    std::string ini, args;
    int status;
    std::string err;
  } cases[] = {
      {"", "--format beancount", 2,
       "torvex-data: beancount's prices need a currency: give --currency CODE, or set currency "
       "= CODE in torvex.ini\n"},
      {"", "--format ledger --currency usd", 2,
       "torvex-data: --currency \"usd\": a currency is 2 to 24 capital letters A to Z, such as "
       "USD or EUR\n"},
      {"", "--currency USD", 2, "torvex-data: --currency goes with --format ledger or beancount\n"},
      {"", "--format beancount --currency USD --what dividends", 2,
       "torvex-data: --format beancount writes prices or trades only\n"},
      {"", "--format text", 2, "torvex-data: --format: \"text\" is not csv, ledger or beancount\n"},
      {"currency = $\n", "--format ledger", 1,
       "torvex-data: torvex.ini: line 1: a currency is 2 to 24 capital letters A to Z, such as "
       "USD or EUR\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    WriteFile(demo.path() / "torvex.ini", c.ini);
    Result r = Data(demo.path(), "export " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err + (c.status == 2 ? kUsageOfExport : ""));
  }
  // The CSV export never needed torvex.ini, and does not now.
  EXPECT_EQ(Data(demo.path(), "export").status, 0);
}

}  // namespace
}  // namespace torvex

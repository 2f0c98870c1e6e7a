/*
 * Checks how trade files become trades and how trades are written back out. Text in CSV, hledger
 * or beancount form goes through ReadTradesFile, together with the names drawn from a filled
 * store, and comes back as a TradesRead whose trades, problems and notes the tests compare.
 * Hand-written cases run against the demo record, while a generated set checks that two formats
 * agree and that exported ledgers keep the units held. The checks by outside programs run only
 * where those programs are installed.
 */
#include "exchange/trades.h"

#include <gtest/gtest.h>

#include <regex>

#include "demodata.h"
#include "store/trades.h"
#include "support/run_binary.h"
#include "support/test_app.h"
#include "support/trade_set.h"

namespace torvex::exchange {
namespace {

// The demo record: Demo Growth Fund and the others, a symbol line for one of them.
struct Demo {
  Store store;
  TradeNames names;
  Demo() {
    // The store is filled first because the names are drawn from it; the symbol line lets the
    // cases write VTSAX where the record says Demo Growth Fund.
    FillDemo(store);
    store.BuildDisplayOrder();
    names = NamesOf(store, {{"VTSAX", "Demo Growth Fund"}}, "USD");
  }
  TradesRead Read(const std::string& file, const std::string& text) const {
    // A new result for each call, so problems and notes of one text cannot show up in the check of
    // the next.
    TradesRead read;
    ReadTradesFile(names, file, text, read);
    return read;
  }
};

// The line number is part of the words, so one comparison covers both what was traded and where it
// was read, and a failure prints sentences.
std::vector<std::string> Words(const TradesRead& read) {
  std::vector<std::string> out;
  for (const Trade& t : read.trades)
    out.push_back(TradeWords(t) + " (line " + std::to_string(t.line) + ")");
  return out;
}

// Each form of the same two trades gives the same trades, each with its line.
TEST(TradesFormsTest, EveryFormGivesTheSameTrades) {
  const Demo demo;
  // A fee of zero is left out of the words: the sale's CSV row ends in 0 and its sentence ends at
  // the date.
  const std::vector<std::string> want = {
      "bought 10 Demo Growth Fund at 51.50 on 2026-12-15, fee 1.00 (line 2)",
      "sold 4.5 Demo Growth Fund at 60.00 on 2027-01-20 (line 3)"};
  struct Case {
    const char* name;
    std::string file, text;
    std::vector<std::string> trades;
  };
  // The figures are written differently but must come to the same trades: the broker's commission
  // and fees add up, 0.75 + 0.25 = 1.00, its sale of -4.5 units becomes 4.5 sold, and hledger's
  // total of 270.00 for 4.5 units gives a price of 60.00. In the journals a trade's line is that
  // of its posting, not of the dated line above it. The checks after the loop pick cases 1 and 2
  // by position, so a new case belongs at the end.
  const std::vector<Case> cases = {
      {"export's CSV", "t.csv",
       "date,fund,action,units,price,fee\r\n2026-12-15,Demo Growth Fund,buy,10,51.5,1\r\n"
       "2027-01-20,Demo Growth Fund,sell,4.5,60,0\r\n",
       want},
      {"a broker's download with its own words and a symbol",
       "history.csv",
       "Run Date,Action,Symbol,Security Description,Quantity,Price ($),Commission ($),Fees ($)\n"
       "12/15/2026,YOU BOUGHT,VTSAX,VANGUARD TOTAL,10,$51.50,0.75,0.25\n"
       "01/20/2027,YOU SOLD,vtsax,VANGUARD TOTAL,-4.5,60.00,,\n"
       "01/25/2027,DIVIDEND RECEIVED,VTSAX,VANGUARD TOTAL,,,,\n",
       {"bought 10 Demo Growth Fund at 51.50 on 2026-12-15, fee 1.00 (line 2)",
        "sold 4.5 Demo Growth Fund at 60.00 on 2027-01-20 (line 3)"}},
      {"hledger with @, @@, a fee, a comment block, prices and a dividend",
       "main.journal",
       "; my money\nP 2026-11-30 VTSAX $50.00\n\n"
       "2026/12/15 * bought  ; a note\n"
       "    assets:broker    10 \"Demo Growth Fund\" @ $51.50\n"
       "    expenses:fees    $1.00\n    assets:checking\n\n"
       "comment\n2026-12-16 x\n    assets:broker  1 VTSAX @ $1\nend comment\n"
       "2026-12-31 dividend\n    assets:broker    0.2 VTSAX @ $52\n    income:dividends\n\n"
       "2027-01-20 sold\n    assets:broker    -4.5 VTSAX @@ $270.00\n    assets:checking  $270\n",
       {"bought 10 Demo Growth Fund at 51.50 on 2026-12-15, fee 1.00 (line 5)",
        "sold 4.5 Demo Growth Fund at 60.00 on 2027-01-20 (line 18)"}},
      {"beancount at a cost, sold with a price, metadata and other directives",
       "main.beancount",
       "option \"title\" \"x\"\n2026-01-01 open Assets:Broker\n"
       "2026-12-15 * \"Broker\" \"bought\"\n  ref: \"1\"\n"
       "  Assets:Broker  10 VTSAX {51.50 USD}\n  Expenses:Fees  1.00 USD\n  Assets:Cash\n\n"
       "2026-12-20 price VTSAX 52.00 USD\n"
       "2027-01-20 * \"sold\"\n  Assets:Broker  -4.5 VTSAX {} @ 60.00 USD\n"
       "  Assets:Cash  270.00 USD\n  Income:Gains\n",
       {"bought 10 Demo Growth Fund at 51.50 on 2026-12-15, fee 1.00 (line 5)",
        "sold 4.5 Demo Growth Fund at 60.00 on 2027-01-20 (line 11)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TradesRead read = demo.Read(c.file, c.text);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    EXPECT_EQ(Words(read), c.trades);
  }
  // The dividend row must give a note and no trade; the size is asserted first because notes[0]
  // needs an entry.
  const TradesRead broker = demo.Read("history.csv", cases[1].text);
  ASSERT_EQ(broker.notes.size(), 1u);
  EXPECT_EQ(broker.notes[0],
            "history.csv: 1 row of \"dividend received\" left aside (the fund's dividend record "
            "counts its dividends)");
  // The 0.2 units bought in the transaction with an income posting are left aside with a note,
  // though they carry a price.
  const TradesRead journal = demo.Read("main.journal", cases[2].text);
  ASSERT_EQ(journal.notes.size(), 1u);
  EXPECT_NE(journal.notes[0].find("1 purchases with income left aside"), std::string::npos);
}

TEST(TradesFormsTest, RefusalsNameTheFileAndTheLine) {
  const Demo demo;
  struct Case {
    const char* name;
    std::string file, text;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"a heading without units",
       "t.csv",
       "date,fund,action,price\n2026-12-15,x,buy,1\n",
       {"t.csv:1: the heading names no column of a date and units (date,fund,action,units,price,"
        "fee, or a broker's Date, Action, Symbol, Quantity, Price, Fee)"}},
      {"bad rows",
       "t.csv",
       "date,fund,action,units,price,fee\n2026-12-15,Nobody,buy,1,2,0\n"
       "2026-13-15,Demo Growth Fund,buy,1,2,0\n2026-12-15,Demo Growth Fund,buy,-1,2,0\n"
       "2026-12-15,Demo Growth Fund,buy,\"1,2\",2,0\n2026-12-15,Demo Growth Fund,buy,1,0,0\n"
       "2026-12-15,Demo Growth Fund,buy,1,2\n2026-12-15,Demo Growth Fund,buy,1,2,0,,\n"
       "2026-12-15,Demo Growth Fund,buy,1,2,0,9\n",
       {"t.csv:2: \"Nobody\" is no fund of the record (nor a symbol that a symbol line of "
        "torvex.ini maps to one)",
        "t.csv:3: \"2026-13-15\" is not a date: there is no month 13",
        "t.csv:4: a purchase of a negative number of units",
        "t.csv:5: units: \"1,2\" is not a number (at most 100000000000)",
        "t.csv:6: the price is not above 0",
        "t.csv:7: the row has 5 fields, and the heading asks for 6",
        "t.csv:9: the row has 7 fields, the heading 6"}},
      {"journal postings without a price, a sale at its cost alone, a shared fee",
       "j.ledger",
       "2026-12-15 x\n    assets:broker  10 VTSAX\n    assets:cash\n\n"
       "2026-12-16 y\n    assets:broker  -1 VTSAX {$50}\n    assets:cash  $50\n\n"
       "2026-12-17 z\n    assets:broker  1 VTSAX @ $50\n    assets:broker  1 \"Demo Bond Fund\" @ "
       "$10\n    expenses:fees  $1\n    assets:cash\n\n"
       "12/18 no year\n    assets:broker  1 VTSAX @ $50\n\n"
       "2026-12-19 w\n    assets:broker  1 VTSAX @ $5x0\n",
       {"j.ledger:2: the units of Demo Growth Fund have no price (@ PRICE, @@ TOTAL or {COST})",
        "j.ledger:6: a sale of Demo Growth Fund needs the price it was sold at (-10 VTSAX {} @ "
        "60.00 USD)",
        "j.ledger:9: a fee in a transaction of several trades belongs to none of them alone; "
        "give each trade a transaction of its own",
        "j.ledger:15: a transaction's date is written YYYY-MM-DD (or YYYY/MM/DD)",
        "j.ledger:19: the amount of \"assets:broker  1 VTSAX @ $5x0\" cannot be read"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(demo.Read(c.file, c.text).problems, c.problems);
  }
}

// Units moved between two accounts of the same fund change no holding.
TEST(TradesFormsTest, ATransferBetweenAccountsIsLeftAside) {
  const Demo demo;
  // Neither posting has a price, which the refusals above report for a lone purchase; here -10 and
  // 10 cancel out, so there is nothing to price and only a note remains.
  const TradesRead read =
      demo.Read("j.journal", "2026-12-15 move\n    assets:a  -10 VTSAX\n    assets:b  10 VTSAX\n");
  EXPECT_TRUE(read.problems.empty());
  EXPECT_TRUE(read.trades.empty());
  ASSERT_EQ(read.notes.size(), 1u);
}

TEST(TradesFormsTest, ATradeAlreadyRecordedIsNotAddedAgain) {
  const Demo demo;
  const TradesRead read = demo.Read(
      "t.csv",
      "date,fund,action,units,price,fee\n2026-12-15,Demo Growth Fund,buy,10,51.5,1\n"
      "2026-12-15,Demo Growth Fund,buy,10,51.5,1\n2026-12-16,Demo Growth Fund,buy,10,51.5,1\n");
  size_t kept = 0;
  std::vector<Trade> recorded = {read.trades[0]};
  const std::vector<Trade> added = NewTrades(recorded, read.trades, kept);
  EXPECT_EQ(kept, 1u);
  ASSERT_EQ(added.size(), 2u) << "the same trade twice in a day is two trades";
  EXPECT_EQ(added[0].line, 3);
}

// The hidden set from its journal gives the trades of its CSV, and what export writes as a
// journal, hledger reads back as the units the holdings report shows; bean-check takes the
// beancount ledger and its accounts hold the same units.
struct HiddenRecord {
  testing::TradeSet set = testing::MakeTradeSet(7);
  Store store;
  TradeNames names;
  HiddenRecord() {
    FillInitial(store);
    testing::FillSetStore(set, store);
    names = NamesOf(store, {}, "USD");
    TradesRead read;
    ReadTradesFile(names, "trades.csv", testing::SetTradesCsv(set), read);
    // An ASSERT_ macro returns from its function and cannot be used in a constructor, so a failure
    // here is noted and the set-up goes on.
    EXPECT_TRUE(read.problems.empty());
    store.trades = read.trades;
  }
};

TEST(TradesFormsTest, TheHiddenSetFromItsJournalGivesTheSameTrades) {
  const HiddenRecord r;
  TradesRead read;
  ReadTradesFile(r.names, "set.journal", testing::SetJournal(r.set), read);
  ASSERT_TRUE(read.problems.empty()) << read.problems.front();
  // The loop indexes both lists, so their sizes must agree first; trades are then matched by
  // position, which makes their order part of the check.
  ASSERT_EQ(read.trades.size(), r.store.trades.size());
  for (size_t i = 0; i < read.trades.size(); ++i) EXPECT_EQ(read.trades[i], r.store.trades[i]) << i;
}

TEST(TradesFormsTest, ExportedJournalsReadBackAsTheUnitsHeld) {
  HiddenRecord r;
  // The last trade is copied and the copy moved to Demo Growth Fund, so that this fund has a trade
  // of its own; this comes before the holdings are built from the store.
  r.store.trades.push_back(r.store.trades.back());
  r.store.trades.back().fund = "Demo Growth Fund";
  Holdings h(r.store, {"Demo Income Fund"});  // paid out, for once
  ASSERT_TRUE(h.Problems().empty());
  const HoldingsTable held = ComputeHoldings(h, 1);
  testing::TempDir dir;
  // Exported again, the trades come back as they were.
  TradesRead back;
  // This round trip needs no outside program, so it runs everywhere.
  ReadTradesFile(r.names, "t.journal", TradesLedger(h, "USD"), back);
  EXPECT_TRUE(back.problems.empty());
  EXPECT_EQ(back.trades.size(), r.store.trades.size());
  if (testing::HaveCommand("hledger")) {
    testing::WriteFile(dir.path() / "t.journal", TradesLedger(h, "USD"));
    const testing::Result bal =
        testing::Shell(dir.path(), "hledger -f t.journal bal assets:investments --flat -N");
    ASSERT_EQ(bal.status, 0) << bal.err;
    // hledger shows as many decimals as the commodity's style has.
    for (const HoldingFigures& f : held.funds) {
      const std::string name = ArchiveNameOf(r.store.FundName(f.slot).name);
      // The match points into bal.out, which therefore has to outlive it.
      std::smatch m;
      ASSERT_TRUE(std::regex_search(
          bal.out, m,
          std::regex(R"(([0-9]+)\.([0-9]+) ")" + name + "\"  assets:investments:" + name)))
          << bal.out;
      // Half a unit of the last decimal shown, since the printed figure may be rounded: with three
      // decimals that is 0.0005. The 1e-9 leaves room for floating-point error.
      const double tolerance = 0.5 * std::pow(10.0, -static_cast<double>(m[2].length())) + 1e-9;
      EXPECT_NEAR(std::stod(m[1].str() + "." + m[2].str()), f.units, tolerance);
    }
  }
  // Both commands are needed: bean-check accepts or refuses the ledger, and bean-query sums the
  // units for each account.
  if (testing::HaveCommand("bean-check") && testing::HaveCommand("bean-query")) {
    testing::WriteFile(dir.path() / "t.beancount", TradesBeancount(h, "USD"));
    const testing::Result check = testing::Shell(dir.path(), "bean-check t.beancount");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const testing::Result units =
        testing::Shell(dir.path(),
                       "bean-query -f csv t.beancount \"SELECT account, sum(number) AS n WHERE "
                       "account ~ 'Investments' GROUP BY account ORDER BY account\"");
    ASSERT_EQ(units.status, 0) << units.err;
    for (const HoldingFigures& f : held.funds) {
      std::smatch m;
      // Slot 1 is taken as the growth fund and any other slot as the income fund, so a third fund
      // held here would need an account of its own in this choice.
      const std::string account = f.slot == 1 ? "Assets:Investments:DEMO-GROWTH-FUND"
                                              : "Assets:Investments:DEMO-INCOME-FUND";
      ASSERT_TRUE(std::regex_search(units.out, m, std::regex(account + R"(\s*,\s*([0-9.]+))")))
          << units.out;
      EXPECT_NEAR(std::stod(m[1]), f.units, 1e-6);
    }
  }
}

}  // namespace
}  // namespace torvex::exchange

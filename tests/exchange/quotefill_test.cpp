#include "exchange/quotefill.h"

#include <gtest/gtest.h>

#include "core/datevalue.h"
#include "demodata.h"
#include "store/settings.h"
#include "support/test_app.h"

namespace torvex::exchange {
namespace {

using testing::MonthEndDates;

// "Alpha" (slot 2, shown first), "Demo Growth Fund" (slot 1) and the index "Stock Index".
Store TwoFunds(int dates) {
  Store s;
  FillInitial(s);
  s.FundName(1) = {NameText::From("Demo Growth Fund"), 2};
  s.FundName(2) = {NameText::From("Alpha"), 1};
  s.FundName(kIndexSeries).name = NameText::From("Stock Index");
  s.BuildDisplayOrder();
  if (dates > 0) MonthEndDates(s, dates, 2026, 10);
  for (int d = 1; d <= dates; ++d) {
    s.Price(d, 1) = 50.0f + d;
    s.Price(d, 2) = 10.0f + d;
    s.Price(d, kIndexSeries) = 3000.0f + d;
  }
  return s;
}

Quotes Read(const std::string& file, const std::string& text) {
  Quotes q;
  ReadQuoteFile(file, text, q);
  FinishQuotes(q);
  EXPECT_EQ(q.problems, std::vector<std::string>{});
  return q;
}

const std::string kNovember =
    "P 2026-11-27 ALF 12.5\n"
    "P 2026-11-30 \"demo growth fund \" 52.25 USD\n"
    "P 2026-11-30 SPX 3100\n"
    "P 2026-11-30 ZZZ 1\n";

TEST(SymbolMatchTest, ByNameByTorvexIniAndByTheCommandLine) {
  const Store store = TwoFunds(2);
  const Quotes quotes = Read("a.journal", kNovember);
  Settings settings = ParseSettings("symbol ALF = alpha\nsymbol SPX = Demo Growth Fund\n");
  SymbolNames symbols = settings.symbols;
  symbols.emplace_back("spx", "Stock Index");  // --symbol spx=Stock Index wins over the file
  QuoteMatch m = MatchSymbols(store, quotes, symbols);
  EXPECT_EQ(m.problems, std::vector<std::string>{});
  ASSERT_NE(m.of_series[0], nullptr);
  EXPECT_EQ(m.of_series[0]->symbol, "demo growth fund");
  ASSERT_NE(m.of_series[1], nullptr);
  EXPECT_EQ(m.of_series[1]->symbol, "ALF");
  ASSERT_NE(m.of_series[kIndexSeries - 1], nullptr);
  EXPECT_EQ(m.of_series[kIndexSeries - 1]->symbol, "SPX");
  ASSERT_EQ(m.notes.size(), 1u);
  EXPECT_NE(m.notes[0].find("\"ZZZ\": no fund or index has this name"), std::string::npos);
}

TEST(SymbolMatchTest, TwoSymbolsForOneSeriesThatDifferAreAProblemAndAMappingToNothingANote) {
  const Store store = TwoFunds(2);
  const Quotes quotes = Read("a.journal", kNovember + "P 2026-11-27 Alpha 12\n");
  QuoteMatch m = MatchSymbols(store, quotes, {{"ALF", "Alpha"}, {"ZZZ", "Gone Fund"}});
  ASSERT_EQ(m.problems.size(), 1u);
  EXPECT_NE(m.problems[0].find("both \"ALF\" and \"Alpha\" give the prices of \"Alpha\", and "
                               "they differ on 2026-11-27 (12.5, a.journal:1, and 12, "
                               "a.journal:5)"),
            std::string::npos)
      << m.problems[0];
  EXPECT_EQ(m.notes.size(), 2u);  // SPX and ZZZ
  EXPECT_NE(m.notes[1].find("\"ZZZ\" = \"Gone Fund\": no fund"), std::string::npos);
}

// The export of a record by name and the month's quotes by ticker: one series, both its quotes.
TEST(SymbolMatchTest, ASeriesQuotedByNameAndByTickerTakesBoth) {
  const Store store = TwoFunds(2);
  const Quotes quotes = Read("a.journal",
                             "P 2026-10-30 Alpha 11\nP 2026-11-27 Alpha 12.5\n"
                             "P 2026-11-27 ALF 12.5\nP 2026-12-31 ALF 13\n");
  QuoteMatch m = MatchSymbols(store, quotes, {{"ALF", "Alpha"}});
  EXPECT_EQ(m.problems, std::vector<std::string>{});
  ASSERT_NE(m.of_series[1], nullptr);
  const std::vector<DatedPrice>& p = m.of_series[1]->prices;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].price, 11.0f);
  EXPECT_EQ(p[1].price, 12.5f);
  EXPECT_EQ(p[2].price, 13.0f);
  EXPECT_EQ(IsoOfDay(p[2].day), "2026-12-31");
  const QuoteMatch copy = m;  // what a copy points to stays
  EXPECT_EQ(copy.of_series[1]->prices.size(), 3u);
}

TEST(SymbolMatchTest, SymbolLinesTakeSymbolsThatHoldEquals) {
  std::vector<LoadError> faults;
  Settings s = ParseSettings(
      "symbol GBPUSD=X = Sterling\nsymbol ^GSPC=Stocks\nsymbol GC=F= Gold\n"
      "symbol \"A = B\" = Odd\nsymbol X = A=B\n",
      faults);
  EXPECT_TRUE(faults.empty());
  const SymbolNames expected = {{"GBPUSD=X", "Sterling"},
                                {"^GSPC", "Stocks"},
                                {"GC=F", "Gold"},
                                {"A = B", "Odd"},
                                {"X", "A=B"}};
  EXPECT_EQ(s.symbols, expected);
}

TEST(SymbolMatchTest, BadSymbolLinesInTorvexIni) {
  std::vector<LoadError> faults;
  Settings s = ParseSettings("symbol = Alpha\nsymbol X =\nsymbol \"Big Co\" = Alpha\n", faults);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_NE(std::string(faults[0].what()).find("line 1: symbol needs the form"), std::string::npos);
  EXPECT_NE(std::string(faults[1].what()).find("line 2"), std::string::npos);
  ASSERT_EQ(s.symbols.size(), 1u);
  EXPECT_EQ(s.symbols[0], std::make_pair(std::string("Big Co"), std::string("Alpha")));
}

QuoteMatch Match(const Store& store, const Quotes& quotes) {
  return MatchSymbols(store, quotes, {{"ALF", "Alpha"}, {"SPX", "Stock Index"}});
}

CellDate Date(const char* text) {
  std::string why;
  return *ReadDate(text, why);
}

TEST(UpdateFromQuotesTest, TheNewRowFromTheQuotes) {
  const Store store = TwoFunds(3);
  const Quotes quotes = Read("a.journal", kNovember);
  QuoteUpdate u = UpdateFromQuotes(store, Date("2026-11-30"), Match(store, quotes), {});
  ASSERT_EQ(u.problems, std::vector<std::string>{});
  EXPECT_EQ(u.store.PriceDate(1).date_text, "11/30/26");
  EXPECT_EQ(u.store.PriceDate(1).date_value, DateValue(2026, 11, 30));
  EXPECT_EQ(u.store.Price(1, 1), 52.25f);
  EXPECT_EQ(u.store.Price(1, 2), 12.5f);  // the Friday's quote
  EXPECT_EQ(u.store.Price(1, kIndexSeries), 3100.0f);
  EXPECT_EQ(u.store.PriceDate(2).date_text, "10/31/26");
  EXPECT_EQ(u.store.Price(2, 1), 51.0f);
  EXPECT_EQ(u.store.PriceDate(4).date_text, "08/31/26");
  EXPECT_EQ(u.dropped, "");
}

TEST(UpdateFromQuotesTest, TheDateRulesOfTheUpdateScreen) {
  const Store store = TwoFunds(3);
  const Quotes quotes = Read("a.journal", kNovember);
  const QuoteMatch m = Match(store, quotes);
  struct Case {
    const char* date;
    bool confirmed;
    const char* fragment;  // nullptr: accepted
  };
  const Case cases[] = {
      {"2026-10-31", true, "is not later than the last update, 10/31/26"},
      {"2026-10-15", true, "is not later"},
      {"2026-11-30", false, nullptr},
      {"2026-11-27", false, nullptr},  // 0.9 months on: the monthly rhythm
      {"2026-11-12", false, "more than two weeks off the preferred interval"},
      {"2026-12-31", false, "more than two weeks off"},
  };
  for (const Case& c : cases) {
    QuoteUpdate u = UpdateFromQuotes(
        store, Date(c.date), m, {.off_interval_confirmed = c.confirmed, .allow_missing = true});
    if (c.fragment == nullptr) {
      EXPECT_EQ(u.problems, std::vector<std::string>{}) << c.date;
      continue;
    }
    ASSERT_EQ(u.problems.size(), 1u) << c.date;
    EXPECT_NE(u.problems[0].find(c.fragment), std::string::npos) << u.problems[0];
    EXPECT_EQ(u.store.PriceDate(1).date_text, "10/31/26") << c.date;
  }
  const Quotes december = Read("a.journal", kNovember + "P 2026-12-31 ALF 13\n");
  QuoteUpdate off = UpdateFromQuotes(store, Date("2026-12-31"), Match(store, december),
                                     {.off_interval_confirmed = true, .allow_missing = true});
  EXPECT_EQ(off.problems, std::vector<std::string>{});
  EXPECT_EQ(off.store.PriceDate(1).date_text, "12/31/26");
}

TEST(UpdateFromQuotesTest, ASeriesWithoutAPriceIsRefusedUnlessAllowed) {
  const Store store = TwoFunds(3);
  const Quotes quotes = Read("a.journal", "P 2026-11-30 ALF 12\nP 2026-11-20 SPX 3100\n");
  const QuoteMatch m = Match(store, quotes);
  QuoteUpdate refused = UpdateFromQuotes(store, Date("2026-11-30"), m, {});
  ASSERT_EQ(refused.problems.size(), 1u);
  EXPECT_NE(refused.problems[0].find("for Demo Growth Fund, Stock Index; --allow-missing"),
            std::string::npos)
      << refused.problems[0];
  EXPECT_EQ(refused.store.PriceDate(1).date_text, "10/31/26");
  QuoteUpdate allowed = UpdateFromQuotes(store, Date("2026-11-30"), m, {.allow_missing = true});
  EXPECT_EQ(allowed.problems, std::vector<std::string>{});
  EXPECT_EQ(allowed.missing, (std::vector<std::string>{"Demo Growth Fund", "Stock Index"}));
  EXPECT_EQ(allowed.store.Price(1, 2), 12.0f);
  EXPECT_EQ(allowed.store.Price(1, 1), 0.0f);
  EXPECT_EQ(allowed.store.Price(1, kIndexSeries), 0.0f);
}

TEST(UpdateFromQuotesTest, AFullHistoryDropsTheOldestDate) {
  const Store store = TwoFunds(kPriceDates);
  const Quotes quotes = Read("a.journal", kNovember);
  QuoteUpdate u = UpdateFromQuotes(store, Date("2026-11-30"), Match(store, quotes), {});
  ASSERT_EQ(u.problems, std::vector<std::string>{});
  EXPECT_EQ(u.dropped, "10/31/16");
  EXPECT_EQ(u.store.PriceDate(kPriceDates).date_text, "11/30/16");
  EXPECT_EQ(u.store.Price(kPriceDates, 1), 50.0f + 120);
  EXPECT_EQ(PriceDatesInUse(u.store), kPriceDates);
}

TEST(FillFromQuotesTest, EmptyPricesTakeTheirQuoteAndReplaceTakesEvery) {
  Store store = TwoFunds(3);  // 10/31/26 (a Saturday), 09/30/26, 08/31/26
  store.Price(1, 2) = 0.0f;
  store.Price(2, 2) = 0.0f;
  store.Price(3, 2) = 0.0f;
  const Quotes quotes = Read("a.journal",
                             "P 2026-10-30 ALF 14\nP 2026-09-30 ALF 12\n"
                             "P 2026-10-30 \"Demo Growth Fund\" 51\n"
                             "P 2026-09-29 \"Demo Growth Fund\" 60\n");
  const QuoteMatch m = Match(store, quotes);
  ImportResult fill = FillFromQuotes(store, m, false, 0);
  ASSERT_TRUE(fill.problems.empty());
  EXPECT_EQ(fill.store.Price(1, 2), 14.0f);
  EXPECT_EQ(fill.store.Price(2, 2), 12.0f);
  EXPECT_EQ(fill.store.Price(3, 2), 0.0f);   // no quote within 7 days
  EXPECT_EQ(fill.store.Price(2, 1), 52.0f);  // a stored price stays
  EXPECT_EQ(fill.summary.values_filled.size(), 2u);
  EXPECT_TRUE(fill.summary.values_changed.empty());
  EXPECT_EQ(fill.summary.series_unquoted, std::vector<std::string>{"Stock Index"});
  EXPECT_EQ(fill.summary.prices_unquoted, 1);

  ImportResult replace = FillFromQuotes(store, m, true, 0);
  EXPECT_EQ(replace.store.Price(2, 1), 60.0f);
  ASSERT_EQ(replace.summary.values_changed.size(), 1u);  // 10/31/26 already holds 51
  EXPECT_EQ(replace.summary.values_changed[0].date, "09/30/26");
  EXPECT_EQ(replace.summary.values_changed[0].before, 52.0f);
  EXPECT_EQ(replace.summary.values_changed[0].after, 60.0f);
}

TEST(FillFromQuotesTest, MonthsMakesMonthEndDatesOnAnEmptyRecord) {
  const Store store = TwoFunds(0);
  std::string text;
  for (int y = 2016; y <= 2026; ++y) {
    for (int m = 1; m <= 12; ++m) {
      if (y == 2026 && m == 12) break;
      char line[64];
      std::snprintf(line, sizeof line, "P %04d-%02d-%02d ALF %d.5\n", y, m, 28, y * 100 + m);
      text += line;
    }
  }
  text += "P 2026-11-29 ALF 7\nP 2026-12-04 ALF 8\n";  // December has no month end yet
  const Quotes quotes = Read("a.journal", text);
  ImportResult r = FillFromQuotes(store, Match(store, quotes), false, 120);
  ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
  ASSERT_EQ(PriceDatesInUse(r.store), 120);
  EXPECT_EQ(r.store.PriceDate(1).date_text, "11/30/26");
  EXPECT_EQ(r.store.PriceDate(120).date_text, "12/31/16");
  EXPECT_EQ(r.store.PriceDate(120).date_value, DateValue(2016, 12, 31));
  EXPECT_EQ(r.store.Price(1, 2), 7.0f);
  EXPECT_EQ(r.store.Price(2, 2), 202610.5f);
  EXPECT_EQ(r.store.Price(120, 2), 201612.5f);
  EXPECT_EQ(r.summary.dates_added.size(), 120u);
  EXPECT_EQ(r.summary.values_filled.size(), 120u);
  EXPECT_EQ(r.summary.series_unquoted,
            (std::vector<std::string>{"Demo Growth Fund", "Stock Index"}));
}

TEST(FillFromQuotesTest, TheLastMonthEndCovered) {
  struct Case {
    const char* newest;
    const char* month_end;
  };
  const Case cases[] = {
      {"2023-12-29", "12/31/23"},  // a Friday, the weekend after it ends the month
      {"2023-12-28", "12/31/23"}, {"2023-12-31", "12/31/23"}, {"2026-11-30", "11/30/26"},
      {"2021-05-28", "05/31/21"},  // a Friday before Memorial Day, Monday the 31st
      {"2023-12-24", "12/31/23"},  // 7 days before the month end
  };
  const Store store = TwoFunds(0);
  for (const Case& c : cases) {
    const Quotes quotes = Read("a.journal", std::string("P ") + c.newest + " ALF 1\n");
    ImportResult r = FillFromQuotes(store, Match(store, quotes), false, 2);
    ASSERT_TRUE(r.problems.empty()) << c.newest;
    EXPECT_EQ(r.store.PriceDate(1).date_text, c.month_end) << c.newest;
  }
  // 8 days before the month end: the month before is the last one covered.
  const Quotes late = Read("a.journal", "P 2023-11-29 ALF 1\nP 2023-12-23 ALF 2\n");
  ImportResult r = FillFromQuotes(store, Match(store, late), false, 2);
  ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
  EXPECT_EQ(r.store.PriceDate(1).date_text, "11/30/23");
  // A quote of Jan 2 alone is no month end's: nothing is made without a price.
  const Quotes january = Read("a.journal", "P 2024-01-02 ALF 1\n");
  ImportResult none = FillFromQuotes(store, Match(store, january), false, 2);
  ASSERT_EQ(none.problems.size(), 1u);
  EXPECT_NE(none.problems[0].message.find("within 7 days before a month end"), std::string::npos);
}

// Six years of quotes and --months 120: the month ends begin with the first one a quote covers,
// and not one of them is without a price.
TEST(FillFromQuotesTest, NoMonthEndBeforeTheFirstQuotedOne) {
  const Store store = TwoFunds(0);
  std::string text;
  for (int y = 2020; y <= 2026; ++y) {
    for (int m = 1; m <= 12; ++m) {
      if ((y == 2020 && m < 6) || (y == 2026 && m > 11)) continue;
      char line[64];
      std::snprintf(line, sizeof line, "P %04d-%02d-27 ALF %d\nP %04d-%02d-27 SPX 3\n", y, m,
                    y * 100 + m, y, m);
      text += line;
    }
  }
  ImportResult r = FillFromQuotes(store, Match(store, Read("a.journal", text)), false, 120);
  ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
  ASSERT_EQ(PriceDatesInUse(r.store), 78);  // 06/30/20 to 11/30/26
  EXPECT_EQ(r.store.PriceDate(1).date_text, "11/30/26");
  EXPECT_EQ(r.store.PriceDate(78).date_text, "06/30/20");
  for (int d = 1; d <= 78; ++d) {
    EXPECT_NE(r.store.Price(d, 2), 0.0f) << d;
    EXPECT_NE(r.store.Price(d, kIndexSeries), 0.0f) << d;
  }
  EXPECT_EQ(r.store.Price(78, 2), 202006.0f);
  EXPECT_EQ(r.summary.months_from, "06/30/20");
  EXPECT_EQ(r.summary.months_asked, 120);
  // Asked for no more than the quotes cover, nothing is said.
  ImportResult fewer = FillFromQuotes(store, Match(store, Read("a.journal", text)), false, 12);
  EXPECT_EQ(PriceDatesInUse(fewer.store), 12);
  EXPECT_EQ(fewer.summary.months_from, "");
}

TEST(FillFromQuotesTest, MonthsIsRefusedWhereItCannotWork) {
  const Quotes quotes = Read("a.journal", "P 1975-06-30 ALF 1\nP 1985-06-28 ALF 1\n");
  struct Case {
    const char* name;
    Store store;
    int months;
    const char* fragment;
  };
  const Case cases[] = {
      {"a record with dates", TwoFunds(2), 12, "this one holds 2"},
      {"before 1980", TwoFunds(0), 120, "do not fit the years 1980 to 2079"},
  };
  for (const Case& c : cases) {
    ImportResult r = FillFromQuotes(c.store, Match(c.store, quotes), false, c.months);
    ASSERT_EQ(r.problems.size(), 1u) << c.name;
    EXPECT_NE(r.problems[0].message.find(c.fragment), std::string::npos) << r.problems[0].message;
    EXPECT_EQ(EncodeTable(r.store, DataFile::kDates), EncodeTable(c.store, DataFile::kDates));
    EXPECT_TRUE(r.summary.Empty()) << c.name;
  }
  const Store empty = TwoFunds(0);
  const Quotes none = Read("a.journal", "P 2026-11-30 ZZZ 1\n");
  ImportResult r = FillFromQuotes(empty, Match(empty, none), false, 12);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].message.find("no quote belongs"), std::string::npos);
}

}  // namespace
}  // namespace torvex::exchange

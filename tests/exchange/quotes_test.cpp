#include "exchange/quotes.h"

#include <gtest/gtest.h>

#include <chrono>

namespace torvex::exchange {
namespace {

// Days since 1970-01-01 by the standard library's calendar, apart from the reader's own.
int Day(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return static_cast<int>(sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count());
}

struct Point {
  const char* symbol;
  int day;
  float price;
};

std::vector<Point> PointsOf(const Quotes& q) {
  std::vector<Point> out;
  for (const QuoteSeries& s : q.series) {
    for (const DatedPrice& p : s.prices) out.push_back({s.symbol.c_str(), p.day, p.price});
  }
  return out;
}

Quotes Read(const std::string& file, const std::string& text) {
  Quotes q;
  ReadQuoteFile(file, text, q);
  FinishQuotes(q);
  return q;
}

struct FormCase {
  const char* name;
  const char* file;
  std::string text;
  std::vector<Point> expected;
};

TEST(QuoteFileTest, EveryFormAndItsVariants) {
  const int nov30 = Day(2026, 11, 30), nov27 = Day(2026, 11, 27);
  const FormCase cases[] = {
      {"price fetcher CSV",
       "prices.csv",
       "date,base,quote,amount,source,type\n2026-11-30,VTSAX,USD,112.34,yahoo,close\n",
       {{"VTSAX", nov30, 112.34f}}},
      {"price fetcher CSV with a BOM, CRLF and its columns in another order",
       "p.txt",
       "\xEF\xBB\xBFsource,amount,base,date,quote,type\r\nyahoo,112.34,VTSAX,2026-11-30,USD,"
       "close\r\n\r\n",
       {{"VTSAX", nov30, 112.34f}}},
      {"ledger: bare commodity, currency after",
       "a.journal",
       "P 2026-11-30 VTSAX 112.34 USD\n",
       {{"VTSAX", nov30, 112.34f}}},
      {"ledger: slashes, a time, quoted commodity, no currency",
       "a.journal",
       "P 2026/11/30 00:00:00 \"Demo Growth Fund\" 18.40\n",
       {{"Demo Growth Fund", nov30, 18.40f}}},
      {"hledger: currency symbol before",
       "a.prices",
       "P 2026-11-30 \"Fund\" $18.40\n",
       {{"Fund", nov30, 18.40f}}},
      {"currency word before, quoted currency after, one-digit month and day",
       "a.prices",
       "P 2026-11-30 Fund EUR 18.40\nP 2026/1/2 Fund 18.5 \"EUR\"\n",
       {{"Fund", Day(2026, 1, 2), 18.5f}, {"Fund", nov30, 18.40f}}},
      {"comments, blank lines, an inline comment, CRLF and a BOM",
       "a.journal",
       "\xEF\xBB\xBF; prices\r\n# fetched\r\n* org heading\r\n\r\n   \r\nP 2026-11-30 VTSAX "
       "112.34 USD ; close\r\n",
       {{"VTSAX", nov30, 112.34f}}},
      {"beancount",
       "prices.beancount",
       "; bean-price\n2026-11-30 price VTSAX 112.34 USD\n2026-11-27 price VTSAX  111.00 USD\n",
       {{"VTSAX", nov27, 111.0f}, {"VTSAX", nov30, 112.34f}}},
      {"quote site download: Close, not Adj Close; null days skipped",
       "dl/VTSAX.csv",
       "Date,Open,High,Low,Close,Adj Close,Volume\n"
       "2026-11-27,1,2,0.5,111.10,99.00,100\n2026-11-28,null,null,null,null,null,null\n"
       "2026-11-30,1,2,0.5,112.34,100.00,100\n",
       {{"VTSAX", nov27, 111.10f}, {"VTSAX", nov30, 112.34f}}},
      {"the symbol of a download is the name, whatever the form of the name",
       "^GSPC.txt",
       "Date,Close\r\n2026-11-30,3443.66\r\n",
       {{"^GSPC", nov30, 3443.66f}}},
      {"a day given twice at one price is kept once",
       "a.journal",
       "P 2026-11-30 X 2\nP 2026-11-27 X 3\nP 2026-11-30 X 2\n",
       {{"X", nov27, 3.0f}, {"X", nov30, 2.0f}}},
  };
  for (const FormCase& c : cases) {
    Quotes q = Read(c.file, c.text);
    EXPECT_EQ(q.problems, std::vector<std::string>{}) << c.name;
    std::vector<Point> got = PointsOf(q);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(std::string(got[i].symbol), c.expected[i].symbol) << c.name;
      EXPECT_EQ(got[i].day, c.expected[i].day) << c.name;
      EXPECT_EQ(got[i].price, c.expected[i].price) << c.name;
    }
  }
}

// The quotes of one symbol join whatever files they come from; a day they give one price
// stays once, a day they give two prices is refused with both sources, as within one file.
TEST(QuoteFileTest, QuotesOfSeveralFilesJoinBySymbolAndNeverDiffer) {
  Quotes q;
  ReadQuoteFile("a.journal", "P 2026-11-30 VTSAX 2\nP 2026-11-30 VBTLX 5\n", q);
  ReadQuoteFile("VTSAX.csv", "Date,Close\n2026-11-27,1\n2026-11-30,2\n", q);
  FinishQuotes(q);
  EXPECT_EQ(q.problems, std::vector<std::string>{});
  ASSERT_EQ(q.series.size(), 2u);
  EXPECT_EQ(q.series[0].symbol, "VTSAX");
  ASSERT_EQ(q.series[0].prices.size(), 2u);
  EXPECT_EQ(q.series[0].prices[1].price, 2.0f);
  EXPECT_EQ(q.series[1].symbol, "VBTLX");
  EXPECT_EQ(q.lines, 4u);

  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    std::string problem;
  } conflicts[] = {
      {{{"a.journal", "P 2026-11-30 VTSAX 2\n"}, {"VTSAX.csv", "Date,Close\n2026-11-30,3\n"}},
       "two prices of \"VTSAX\" for 2026-11-30: 2 (a.journal:1) and 3 (VTSAX.csv:2); leave one "
       "out"},
      {{{"a.journal", "P 2026-11-30 X 1\nP 2026-11-27 X 3\nP 2026-11-30 X 2\n"}},
       "two prices of \"X\" for 2026-11-30: 1 (a.journal:1) and 2 (a.journal:3); leave one out"},
      {{{"X.csv", "Date,Close\n2026-11-30,1\n2026-11-30,1.5\n"}},
       "two prices of \"X\" for 2026-11-30: 1 (X.csv:2) and 1.5 (X.csv:3); leave one out"},
  };
  for (const auto& c : conflicts) {
    Quotes both;
    for (const auto& [file, text] : c.files) ReadQuoteFile(file, text, both);
    FinishQuotes(both);
    EXPECT_EQ(both.problems, std::vector<std::string>{c.problem});
  }
}

TEST(QuoteFileTest, EveryBadLineIsListedWithItsFileAndLine) {
  Quotes q = Read("p.journal",
                  "P 2026-11-30 A 1.5\n"
                  "P 2026-11-30 VTSAX\n"
                  "hello there\n"
                  "P 2026-13-01 X 1\n"
                  "P 2026-11-30 X 1,23.50\n"
                  "P 2026-11-30 X -5\n"
                  "P 2026-11-30 \"X 1\n"
                  "P 2026-11-30 X 0\n"
                  "P 2026-11-30 X 1000000000000\n"
                  "P 2026-11-30 X 1.5 USD EUR\n"
                  "2026-11-30 open Assets:Cash\n"
                  "P 11/30/26 X 1\n"
                  "P 2026-11-30 X 1,234\n"
                  "P 2026-11-30 X 1.234,5.0\n");
  // Lines 3 and 11 are no price directives and are left aside, as a journal's other lines are.
  const std::vector<std::pair<int, const char*>> expected = {
      {2, "gives no price"},
      {4, "not a date"},
      {5, "is not a price (a number"},
      {6, "negative"},
      {7, "never closed"},
      {8, "means no price"},
      {9, "too large"},
      {10, "is not a price"},
      {12, "not a date"},
      {13, "\"1,234\" could be 1234 or 1.234: a decimal-mark line"},
      {14, "is not a price"},
  };
  ASSERT_EQ(q.problems.size(), expected.size()) << ::testing::PrintToString(q.problems);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(q.problems[i].rfind("p.journal:" + std::to_string(expected[i].first) + ": ", 0), 0u)
        << q.problems[i];
    EXPECT_NE(q.problems[i].find(expected[i].second), std::string::npos) << q.problems[i];
  }
}

TEST(QuoteFileTest, FilesThatAreNoQuotesAreRefused) {
  const std::pair<std::string, const char*> cases[] = {
      {"fund,date,fraction\nA,2026-11-30,0.01\n", "x.csv:1: not a quote file"},
      {"Date,Dividends\n2026-11-30,0.25\n", "x.csv:1: a download of dividends"},
      {"", "x.csv: the file is empty"},
      {"\r\n  \n", "x.csv: the file is empty"},
      {"hello there\n2026-01-01 * payee\n", "x.csv: not a quote file: it holds no price"},
      {"Date,Close\n2026-11-30\n2026-11-31,5\n", "x.csv:2: the row has 1 fields"},
      {"# downloaded\n# by hand\nDate,Close\n2026-11-30,5\n2026-11-31,5\n",
       "x.csv:5: \"2026-11-31\" is not a date"},
      {"; prices\nP 2026-11-31 X 5\n", "x.csv:2: \"2026-11-31\" is not a date"},
  };
  for (const auto& [text, fragment] : cases) {
    Quotes q = Read("x.csv", text);
    ASSERT_FALSE(q.problems.empty()) << fragment;
    EXPECT_EQ(q.problems[0].rfind(fragment, 0), 0u) << q.problems[0];
  }
  Quotes q = Read("x.csv", "Date,Close\n2026-11-31,5\n");
  ASSERT_EQ(q.problems.size(), 1u);
  EXPECT_NE(q.problems[0].find("x.csv:2: \"2026-11-31\" is not a date"), std::string::npos);
  // A download of a range without a trading day holds its header alone: no quotes, no fault.
  EXPECT_EQ(Read("VTSAX.csv", "Date,Open,High,Low,Close,Adj Close,Volume\n").problems,
            std::vector<std::string>{});
}

TEST(QuoteFileTest, DownloadNamesGiveTheirSymbol) {
  const std::pair<const char*, const char*> prices[] = {
      {"dl/VTSAX.csv", "VTSAX"}, {"VTSAX (1).csv", "VTSAX"},   {"VTSAX (12).csv", "VTSAX"},
      {"^GSPC.csv", "^GSPC"},    {"GBPUSD=X.csv", "GBPUSD=X"}, {"A (B).csv", "A (B)"},
      {"(1).csv", "(1)"},
  };
  for (const auto& [file, symbol] : prices) EXPECT_EQ(SymbolOfFile(file), symbol) << file;
  const std::pair<const char*, const char*> dividends[] = {
      {"VTSAX-dividends.csv", "VTSAX"},
      {"VTSAX_Dividends (2).csv", "VTSAX"},
      {"VTSAX.csv", "VTSAX"},
      {"-dividends.csv", "-dividends"},
  };
  for (const auto& [file, symbol] : dividends) {
    EXPECT_EQ(SymbolOfDividendFile(file), symbol) << file;
  }
}

TEST(QuoteWindowTest, TheLatestQuoteUpToSevenDaysBefore) {
  QuoteSeries s{"X", {{Day(2023, 12, 20), 1.0f}, {Day(2023, 12, 29), 2.0f}}};
  struct Case {
    const char* name;
    int day;
    std::optional<float> price;
  };
  const Case cases[] = {
      {"on the day", Day(2023, 12, 29), 2.0f},
      {"a weekend month end takes the Friday", Day(2023, 12, 31), 2.0f},
      {"seven days after", Day(2024, 1, 5), 2.0f},
      {"eight days after", Day(2024, 1, 6), std::nullopt},
      {"between two quotes the older", Day(2023, 12, 27), 1.0f},
      {"a quote on D-8 and nothing nearer", Day(2023, 12, 28), std::nullopt},
      {"before every quote", Day(2023, 12, 19), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PriceOn(s, c.day), c.price) << c.name;
  EXPECT_EQ(PriceOn(QuoteSeries{"X", {{Day(2023, 12, 20), 1.0f}}}, Day(2023, 12, 27)), 1.0f);
}

TEST(QuoteDaysTest, DayNumbersAgreeWithTheCalendar) {
  for (int y : {1980, 1999, 2000, 2024, 2079, 2100}) {
    for (unsigned m = 1; m <= 12; ++m) {
      int day = Day(y, m, 28);
      EXPECT_EQ(DayNumber(y, static_cast<int>(m), 28), day);
      int yy = 0, mm = 0, dd = 0;
      CivilDate(day, yy, mm, dd);
      EXPECT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + static_cast<int>(m) * 100 + 28);
    }
  }
  EXPECT_EQ(Weekday(Day(2026, 11, 30)), 0);  // a Monday
  EXPECT_EQ(Weekday(Day(2023, 12, 31)), 6);  // a Sunday
  EXPECT_EQ(DayOfDateText("02/29/24"), Day(2024, 2, 29));
  EXPECT_EQ(DayOfDateText("x       "), std::nullopt);
  EXPECT_EQ(ReadIsoDay("2024-02-30"), std::nullopt);
  EXPECT_EQ(ReadIsoDay("2024-2-29"), Day(2024, 2, 29));
  EXPECT_EQ(ReadIsoDay("2024-02/29"), std::nullopt);
  EXPECT_EQ(ReadIsoDay("1900-02-29"), std::nullopt);
  EXPECT_EQ(ReadIsoDay("2000-02-29"), Day(2000, 2, 29));
}

}  // namespace
}  // namespace torvex::exchange

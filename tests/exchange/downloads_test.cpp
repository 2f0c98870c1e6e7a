// The downloads of the quote sites and spreadsheets of the world: separators, decimal marks and
// orders of dates told per file from the header and the cells, the headings of the common
// sites, CR-only line ends, and what `ledger prices` prints; refused with the cells or dates
// that decide when a file could be read two ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/quotes.h"

namespace torvex::exchange {
namespace {

// One price with its symbol, day and currency, kept flat so that a whole file compares as a list.
// The defaulted == compares the price exactly, with no tolerance.
struct Point {
  std::string symbol, day;
  float price;
  std::string currency;
  bool operator==(const Point&) const = default;
};

// Keeps the order of the series and of the prices in each, so a comparison checks that order too.
std::vector<Point> PointsOf(const Quotes& q) {
  std::vector<Point> out;
  for (const QuoteSeries& s : q.series) {
    for (const DatedPrice& p : s.prices) {
      out.push_back({s.symbol, IsoOfDay(p.day), p.price, q.CurrencyOf(p)});
    }
  }
  return out;
}

// googletest finds this by its name and the namespace of Point when a comparison fails; without it
// the message would not show the fields readably.
void PrintTo(const Point& p, std::ostream* os) {
  *os << p.symbol << " " << p.day << " " << p.price << " " << p.currency;
}

// Each text goes through ReadQuoteFile and then FinishQuotes, and must come out as the listed
// closes with no problem reported. In the first case the 51,20 under Schluss is taken, and the
// dotted volume 1.234 must not pass for a sign of decimal points.
TEST(DownloadsTest, EachFormIsReadForItsCloses) {
  const struct {
    const char* name;
    // The symbol comes from this name without its ending, unless the file names one itself: the
    // Ticker row gives VTSAX, not download.
    const char* file;
    std::string text;
    // Oldest first, even where the file runs newest first, as in the first case. The currency is
    // empty when the file shows none, and $ where the price is written $51.20. The Rent
    // transaction gives no point, although its first line has the shape of a price.
    std::vector<Point> expected;
  } cases[] = {
      {"a European site: semicolons, decimal commas, day-first dates with dots, dotted volumes",
       "DGF.csv",
       "Datum;Er\xC3\xB6"
       "ffnung;Hoch;Tief;Schluss;Volumen\n"
       "31.12.2026;51,10;51,50;50,90;51,20;1.234\n30.12.2026;50,80;51,00;50,70;50,95;900\n",
       {{"DGF", "2026-12-30", 50.95f, ""}, {"DGF", "2026-12-31", 51.2f, ""}}},
      {"semicolons with decimal points",
       "DGF.csv",
       "Date;Close\n2026-12-31;51.20\n",
       {{"DGF", "2026-12-31", 51.2f, ""}}},
      {"slashes, day first, shown by 31/12",
       "DGF.csv",
       "Date;Close\n01/12/2026;50,1\n31/12/2026;51,2\n",
       {{"DGF", "2026-12-01", 50.1f, ""}, {"DGF", "2026-12-31", 51.2f, ""}}},
      {"US dates, month first, shown by 12/31",
       "DGF.csv",
       "Date,Close\n12/01/2026,50.1\n12/31/2026,51.2\n",
       {{"DGF", "2026-12-01", 50.1f, ""}, {"DGF", "2026-12-31", 51.2f, ""}}},
      {"a spreadsheet's M/D/YY",
       "DGF.csv",
       "Date,Close\n2/1/22,11\n1/31/22,10\n",
       {{"DGF", "2022-01-31", 10.0f, ""}, {"DGF", "2022-02-01", 11.0f, ""}}},
      {"Nasdaq: Close/Last with dollars",
       "DGF.csv",
       "Date,Close/Last,Volume,Open,High,Low\n12/31/2026,$51.20,1234567,$51.00,$51.50,$50.90\n",
       {{"DGF", "2026-12-31", 51.2f, "$"}}},
      {"investing.com: Price, quoted cells with digit groups",
       "IDX.csv",
       "\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n"
       "\"12/31/2026\",\"4,769.83\",\"4,750.00\",\"4,780.10\",\"4,740.00\",\"2.5B\",\"0.45%\"\n",
       {{"IDX", "2026-12-31", 4769.83f, ""}}},
      {"Alpha Vantage: timestamp and close",
       "DGF.csv",
       "timestamp,open,high,low,close,volume\n2026-12-31,51.0,51.5,50.9,51.2,1000\n",
       {{"DGF", "2026-12-31", 51.2f, ""}}},
      {"yfinance's three header rows name the ticker",
       "download.csv",
       "Price,Adj Close,Close,High,Low,Open,Volume\nTicker,VTSAX,VTSAX,VTSAX,VTSAX,VTSAX,VTSAX\n"
       "Date,,,,,,\n2026-12-31,50.1,51.2,51.5,50.9,51.0,1000\n",
       {{"VTSAX", "2026-12-31", 51.2f, ""}}},
      {"line ends of CR alone",
       "DGF.csv",
       "Date,Close\r2026-12-30,50.9\r2026-12-31,51.2\r",
       {{"DGF", "2026-12-30", 50.9f, ""}, {"DGF", "2026-12-31", 51.2f, ""}}},
      {"tabs", "DGF.tsv", "Date\tClose\n2026-12-31\t51,2\n", {{"DGF", "2026-12-31", 51.2f, ""}}},
      {"what ledger prices prints, and a transaction that looks like it",
       "ledger.prices",
       "2026/11/30 VTSAX         $112.34\n2026/12/31 \"Demo Growth\"      EUR18.4\n"
       "2026/12/31 Rent 1200\n    expenses  1200 USD\n    cash\n",
       {{"VTSAX", "2026-11-30", 112.34f, "$"}, {"Demo Growth", "2026-12-31", 18.4f, "EUR"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Quotes q;
    ReadQuoteFile(c.file, c.text, q);
    FinishQuotes(q);
    // Compared with an empty list rather than tested with empty(), so that a failure prints the
    // messages.
    EXPECT_EQ(q.problems, std::vector<std::string>{});
    EXPECT_EQ(PointsOf(q), c.expected);
  }
}

TEST(DownloadsTest, AFileThatCouldBeReadTwoWaysIsRefusedWithWhatDecides) {
  const struct {
    const char* name;
    std::string text;
    std::string problem;
  } cases[] = {
      {"no date says the order", "Date,Close\n01/05/2027,10\n01/06/2027,11\n",
       "DGF.csv:2: \"01/05/2027\" could be month first (as in the US) or day first: no date of "
       "the file has a part after 12 that decides (such as 12/31/2026 or 31/12/2026), so none of "
       "its 2 rows is read"},
      {"the dates show both orders", "Date,Close\n12/31/2026,10\n31/12/2026,11\n",
       "DGF.csv:3: \"31/12/2026\" is day first, but \"12/31/2026\" on line 2 is month first: the "
       "dates of one file are in one order"},
      {"no number says the decimal mark", "Date;Close\n2026-12-31;1.234\n",
       "DGF.csv:2: \"1.234\" could hold a decimal point or a digit group: no number of the file "
       "shows its decimal mark (such as 12.5 or 12,5), so its row is not read"},
      {"the numbers show both marks", "Date;Close\n2026-12-30;1,5\n2026-12-31;1.5\n",
       "DGF.csv:3: \"1.5\" shows a decimal point, but \"1,5\" on line 2 shows a decimal comma: the "
       "numbers of one file have one decimal mark"},
      {"a day that is no day in the file's order", "Date,Close\n12/31/2026,10\n31/12/2026x,11\n",
       "DGF.csv:3: \"31/12/2026x\" is not a date (YYYY-MM-DD, MM/DD/YYYY, M/D/YY or DD.MM.YYYY, "
       "month first as \"12/31/2026\" on line 2 shows)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Quotes q;
    ReadQuoteFile("DGF.csv", c.text, q);
    FinishQuotes(q);
    // Exactly one entry: the rows that are dropped add no messages of their own.
    EXPECT_EQ(q.problems, std::vector<std::string>{c.problem});
  }
}

}  // namespace
}  // namespace torvex::exchange

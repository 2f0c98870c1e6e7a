// Dividends given as cash per share, turned into fractions with the prices of quote files.
#include <gtest/gtest.h>

#include <cmath>

#include "demodata.h"
#include "exchange/quotes.h"
#include "exchange/records.h"
#include "support/test_app.h"

namespace torvex::exchange {
namespace {

// "Alpha" in slot 1 with one dividend on 01/15/20, "Beta" in slot 2, no price dates.
Store TwoFunds() {
  Store s;
  FillInitial(s);
  s.FundName(1) = {NameText::From("Alpha"), 1};
  s.FundName(2) = {NameText::From("Beta"), 2};
  s.BuildDisplayOrder();
  s.Dividend(1, 1) = {0.01f, testing::DateRecord(2020, 1, 15).date_value,
                      DateText::From("01/15/20")};
  return s;
}

// The fraction as a user would type it into the 11 cells of the dividend field: ten decimals
// below 1, nine from 1 on.
float Typed(double amount, double price) {
  const double fraction = amount / price;
  const double scale = fraction < 1.0 ? 1e10 : 1e9;
  return static_cast<float>(std::round(fraction * scale) / scale);
}

struct CashCase {
  const char* name;
  const char* file;
  std::string text;
  std::vector<std::pair<int, float>> alpha;  // Alpha's dividends afterwards: entry, fraction
  std::vector<std::string> problems;         // "LINE:COLUMN: fragment"
  size_t warnings = 0;
};

TEST(CashDividendsTest, AmountsBecomeFractionsOfTheQuotedPrice) {
  Quotes quotes;
  ReadQuoteFile("p.journal",
                "P 2020-02-14 Alpha 12.34\nP 2020-03-31 ALF 12.5\nP 2020-02-14 Beta 2\n", quotes);
  FinishQuotes(quotes);
  const SymbolNames symbols = {{"ALF2", "Alpha"}};
  const CashCase cases[] = {
      {"an amount column",
       "d.csv",
       "fund,date,amount\nAlpha,2020-02-15,0.25\n",
       {{1, Typed(0.25, 12.34)}, {2, 0.01f}},
       {}},
      {"an amount of more than the price",
       "d.csv",
       "fund,date,amount\nAlpha,2020-02-21,15\n",
       {{1, Typed(15, 12.34)}},
       {},
       1},
      {"a large fraction warns",
       "d.csv",
       "fund,date,amount\nAlpha,2020-02-21,10\n",
       {{1, Typed(10, 12.34)}},
       {},
       1},
      {"a quote site's download, its symbol mapped",
       "dl/ALF2.csv",
       "Date,Dividends\r\n2020-02-15,0.25\r\n",
       {{1, Typed(0.25, 12.34)}},
       {}},
      {"a download named as the fund",
       "Alpha.csv",
       "Date,Dividends\n2020-02-15,0.25\n",
       {{1, Typed(0.25, 12.34)}},
       {}},
      {"no quote within 7 days",
       "d.csv",
       "fund,date,amount\nAlpha,2020-02-22,0.25\nBeta,2020-02-15,0.1\n",
       {},
       {"2:3: the quotes give no price of \"Alpha\" within 7 days up to 02/22/20"}},
      {"both fraction and amount",
       "d.csv",
       "fund,date,fraction,amount\n",
       {},
       {"1:4: the header has both fraction and amount"}},
      {"neither", "d.csv", "fund,date\n", {}, {"1:0: the header has no \"fraction\" column"}},
      {"a download of a symbol that names no fund",
       "VTSAX.csv",
       "Date,Dividends\n",
       {},
       {"0:0: a download of dividends for \"VTSAX\", and no fund is named \"VTSAX\""}},
  };
  const Store input = TwoFunds();
  for (const CashCase& c : cases) {
    ImportResult r = ImportDividends(input, c.text, {c.file, &quotes, &symbols});
    ASSERT_EQ(r.problems.size(), c.problems.size())
        << c.name << ": " << (r.problems.empty() ? "" : r.problems[0].message);
    for (size_t i = 0; i < c.problems.size(); ++i) {
      const Problem& p = r.problems[i];
      const std::string got =
          std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + p.message;
      EXPECT_EQ(got.rfind(c.problems[i], 0), 0u) << c.name << ": " << got;
    }
    if (!c.problems.empty()) {
      EXPECT_EQ(EncodeTable(r.store, DataFile::kDividends),
                EncodeTable(input, DataFile::kDividends))
          << c.name;
      continue;
    }
    EXPECT_EQ(r.warnings.size(), c.warnings) << c.name;
    for (auto [entry, fraction] : c.alpha) {
      EXPECT_EQ(r.store.Dividend(entry, 1).fraction, fraction) << c.name << " entry " << entry;
    }
  }
}

// A cash dividend of "alpha" is Alpha's, with the fraction of Alpha's own quotes: no second
// fund "alpha" is made beside it.
TEST(CashDividendsTest, AFundNamedInAnotherCaseIsTheSameFund) {
  Quotes quotes;
  ReadQuoteFile("p.journal", "P 2020-02-14 Alpha 12.34\n", quotes);
  FinishQuotes(quotes);
  const SymbolNames none;
  const Store input = TwoFunds();
  ImportResult r = ImportDividends(input, "fund,date,amount\n  alpha ,2020-02-15,0.25\n",
                                   {"d.csv", &quotes, &none});
  ASSERT_EQ(r.problems, std::vector<Problem>{});
  EXPECT_EQ(r.store.FundCount(), 2);
  EXPECT_EQ(r.summary.funds_added, std::vector<std::string>{});
  EXPECT_EQ(r.store.Dividend(1, 1).fraction, Typed(0.25, 12.34));
  EXPECT_EQ(r.store.Dividend(1, 1).date_text, "02/15/20");
}

// Without quotes an amount takes the record's price on a stored price date; on another date
// it needs the quotes. Quotes that give a price come first; where they give none, the stored
// price serves.
TEST(CashDividendsTest, AmountsOnAStoredPriceDateNeedNoQuotes) {
  Store input = TwoFunds();
  testing::MonthEndDates(input, 2, 2020, 2);  // 02/29/20, 01/31/20
  input.Price(1, 1) = 12.5f;
  input.Price(2, 1) = 12.0f;
  ImportResult r = ImportDividends(input, "fund,date,amount\nAlpha,2020-02-15,0.25\n");
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].line, 2);
  EXPECT_EQ(r.problems[0].column, 3);
  EXPECT_NE(r.problems[0].message.find("the record holds no price of \"Alpha\" on 02/15/20, so "
                                       "the amount cannot become a fraction: give the quotes too"),
            std::string::npos)
      << r.problems[0].message;

  Quotes quotes;
  ReadQuoteFile("p.journal", "P 2020-02-28 Alpha 10\n", quotes);
  FinishQuotes(quotes);
  const SymbolNames none;
  const std::string text = "fund,date,amount\nAlpha,2020-02-29,0.25\nAlpha,01/31/20,0.5\n";
  ImportResult stored = ImportDividends(input, text, {"d.csv", nullptr, &none});
  ASSERT_TRUE(stored.problems.empty()) << stored.problems[0].message;
  EXPECT_EQ(stored.store.Dividend(1, 1).fraction, Typed(0.25, 12.5));
  EXPECT_EQ(stored.store.Dividend(2, 1).fraction, Typed(0.5, 12.0));
  ASSERT_EQ(stored.summary.cash.size(), 2u);
  EXPECT_EQ(stored.summary.cash[0].price, 12.5f);
  EXPECT_EQ(stored.summary.cash[0].amount, 0.25f);
  EXPECT_EQ(stored.summary.cash[0].fraction, Typed(0.25, 12.5));
  EXPECT_TRUE(stored.summary.cash[0].stored);
  ImportResult both = ImportDividends(input, text, {"d.csv", &quotes, &none});
  ASSERT_TRUE(both.problems.empty()) << both.problems[0].message;
  EXPECT_EQ(both.store.Dividend(1, 1).fraction, Typed(0.25, 10));   // the quote of 02/28/20
  EXPECT_EQ(both.store.Dividend(2, 1).fraction, Typed(0.5, 12.0));  // none: the stored price
  ASSERT_EQ(both.summary.cash.size(), 2u);
  EXPECT_EQ(both.summary.cash[0].price, 10.0f);
  EXPECT_FALSE(both.summary.cash[0].stored);
  EXPECT_TRUE(both.summary.cash[1].stored);
}

// A quote site's dividend downloads by their real names and forms.
TEST(CashDividendsTest, DividendDownloadsAsTheyAreNamed) {
  Quotes quotes;
  ReadQuoteFile("ALF.csv", "Date,Close\n2020-02-14,12.34\n2020-06-12,10\n", quotes);
  FinishQuotes(quotes);
  const SymbolNames symbols = {{"ALF", "Alpha"}};
  const std::pair<const char*, std::string> cases[] = {
      {"ALF.csv", "Date,Dividends\n2020-02-14,0.25\n"},
      {"dl/ALF-dividends.csv", "Date,Dividends\n2020-02-14,0.25\n"},
      {"ALF (1).csv", "Date,Dividends\r\n2020-02-14,0.25\r\n"},
      {"ALF_dividends.csv",
       "Date,Dividends,Stock Splits\n2020-02-14 00:00:00-05:00,0.25,0.0\n"
       "2020-06-12 00:00:00-04:00,0.0,2.0\n"},
  };
  for (const auto& [file, text] : cases) {
    ImportResult r = ImportDividends(TwoFunds(), text, {file, &quotes, &symbols});
    ASSERT_TRUE(r.problems.empty()) << file << ": " << r.problems[0].message;
    EXPECT_EQ(r.summary.dividends_added.size(), 1u) << file;
    EXPECT_EQ(r.store.Dividend(1, 1).date_text, "02/14/20") << file;
    EXPECT_EQ(r.store.Dividend(1, 1).fraction, Typed(0.25, 12.34)) << file;
  }
}

}  // namespace
}  // namespace torvex::exchange

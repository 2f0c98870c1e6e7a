#include "exchange/ledger.h"

#include <gtest/gtest.h>

#include <regex>

#include "demodata.h"
#include "support/test_app.h"

namespace torvex::exchange {
namespace {

// Two funds and the index on two month ends, with names that the formats cannot take as they
// stand; the second fund has no price on the older date.
Store TwoDates() {
  Store s;
  FillInitial(s);
  s.FundName(1) = {NameText::From("Beta; \"B\""), 2};
  s.FundName(2) = {NameText::From("G\x82n\x82ral"), 1};
  s.FundName(kIndexSeries).name = NameText::From("Index");
  s.BuildDisplayOrder();
  testing::MonthEndDates(s, 2, 2020, 2);
  s.Price(1, 1) = 1.5f;
  s.Price(1, 2) = 0.0f;  // no price: no line
  s.Price(1, kIndexSeries) = 1000.25f;
  s.Price(2, 1) = 1.25f;
  s.Price(2, 2) = 12.0f;
  s.Price(2, kIndexSeries) = 999.0f;
  return s;
}

std::string Body(const std::string& text, const std::string& first) {
  return text.substr(text.find("\n" + first) + 1);
}

// A name's ; and " are written as their full-width look-alikes, which the tools take inside the
// quotes of a commodity.
TEST(LedgerTest, OneDirectivePerStoredPriceOldestFirst) {
  Store s = TwoDates();
  std::string text = PriceDirectives(s);
  std::string body = Body(text, "P ");
  EXPECT_EQ(body,
            "P 2020-01-31 \"G\xC3\xA9n\xC3\xA9ral\" 12\n"
            "P 2020-01-31 \"Beta\xEF\xBC\x9B \xEF\xBC\x82"
            "B\xEF\xBC\x82\" 1.25\n"
            "P 2020-01-31 \"Index\" 999\n"
            "P 2020-02-29 \"Beta\xEF\xBC\x9B \xEF\xBC\x82"
            "B\xEF\xBC\x82\" 1.5\n"
            "P 2020-02-29 \"Index\" 1000.25\n");
  EXPECT_EQ(text.rfind("; ", 0), 0u) << "a header comment says where it came from";
}

// With a currency every price is an amount of it, written with at least the cents and never
// rounded, so that hledger can value a holding.
TEST(LedgerTest, PricesInACurrency) {
  Store s = TwoDates();
  s.Price(2, 2) = 12.345678f;
  std::string text = PriceDirectives(s, "USD");
  EXPECT_EQ(Body(text, "P "),
            "P 2020-01-31 \"G\xC3\xA9n\xC3\xA9ral\" 12.345678 USD\n"
            "P 2020-01-31 \"Beta\xEF\xBC\x9B \xEF\xBC\x82"
            "B\xEF\xBC\x82\" 1.25 USD\n"
            "P 2020-01-31 \"Index\" 999.00 USD\n"
            "P 2020-02-29 \"Beta\xEF\xBC\x9B \xEF\xBC\x82"
            "B\xEF\xBC\x82\" 1.50 USD\n"
            "P 2020-02-29 \"Index\" 1000.25 USD\n");
  EXPECT_NE(text.find("oldest first, in USD."), std::string::npos) << text;
}

TEST(LedgerTest, BeancountPricesWithTheRenamedNamesListed) {
  Store s = TwoDates();
  std::string text = BeancountPrices(s, "EUR");
  EXPECT_EQ(text.substr(text.find("\n; Beancount") + 1),
            "; Beancount's commodities are capital letters, digits and hyphens, so these names\n"
            "; changed; the symbol lines of torvex.ini that map them back:\n"
            ";   symbol GENERAL = G\xC3\xA9n\xC3\xA9ral\n"
            ";   symbol BETA-B = Beta; \"B\"\n"
            ";   symbol INDEX = Index\n"
            "2020-01-31 price GENERAL 12.00 EUR\n"
            "2020-01-31 price BETA-B 1.25 EUR\n"
            "2020-01-31 price INDEX 999.00 EUR\n"
            "2020-02-29 price BETA-B 1.50 EUR\n"
            "2020-02-29 price INDEX 1000.25 EUR\n");
  // A name that beancount takes as it stands is not listed.
  s.FundName(1).name = NameText::From("VTSAX");
  s.FundName(2).name = NameText::From("VT-2");
  s.FundName(kIndexSeries).name = NameText::From("SPX");
  EXPECT_EQ(BeancountPrices(s, "EUR").find("symbol"), std::string::npos);
}

// A series that a symbol line maps is written under its symbol (the last line that still maps
// it), in either form; a symbol beancount cannot take leaves the name's commodity.
TEST(LedgerTest, MappedSeriesAreWrittenUnderTheirSymbols) {
  Store s = TwoDates();
  const SymbolNames symbols = {{"OLD", "index"},
                               {"GEN", "G\xC3\xA9n\xC3\xA9ral"},
                               {"^GSPC", " INDEX "},
                               {"OLD", "Beta; \"B\""},
                               {"GBPUSD=X", "Nothing"}};
  EXPECT_EQ(Body(PriceDirectives(s, "", symbols), "P "),
            "P 2020-01-31 GEN 12\n"
            "P 2020-01-31 OLD 1.25\n"
            "P 2020-01-31 \"^GSPC\" 999\n"
            "P 2020-02-29 OLD 1.5\n"
            "P 2020-02-29 \"^GSPC\" 1000.25\n");
  const std::string beancount = BeancountPrices(s, "EUR", symbols);
  EXPECT_EQ(beancount.substr(beancount.find("\n; Beancount") + 1),
            "; Beancount's commodities are capital letters, digits and hyphens, so these names\n"
            "; changed; the symbol lines of torvex.ini that map them back:\n"
            ";   symbol INDEX = Index\n"
            "2020-01-31 price GEN 12.00 EUR\n"
            "2020-01-31 price OLD 1.25 EUR\n"
            "2020-01-31 price INDEX 999.00 EUR\n"
            "2020-02-29 price OLD 1.50 EUR\n"
            "2020-02-29 price INDEX 1000.25 EUR\n");
  EXPECT_EQ(SymbolOfName("index", symbols), "^GSPC");
  EXPECT_EQ(SymbolOfName("Nothing else", symbols), "");
}

// Beancount's grammar of a commodity, written out apart from the code that makes them.
bool BeancountTakes(const std::string& name) {
  static const std::regex kCommodity("[A-Z][A-Z0-9'._-]{0,22}[A-Z0-9]");
  return std::regex_match(name, kCommodity);
}

TEST(LedgerTest, NamesBecomeBeancountCommodities) {
  const struct {
    const char* name;  // PC characters
    bool index;
    const char* commodity;
  } cases[] = {
      {"Demo Growth Fund", false, "DEMO-GROWTH-FUND"},
      {"  - Odd name", false, "ODD-NAME"},
      {"Smith, \"Jones\"", false, "SMITH-JONES"},
      {"3M Company", false, "X-3M-COMPANY"},
      {"Fund 2.0 ", false, "FUND-2-0"},
      {"\x9A\x62\x65r \xE1\x61\x74\x7A", false, "UBER-SSATZ"},  // Über ßatz
      {"\x91\x92\xA4", false, "AEAEN"},                         // æÆñ
      {"A", false, "A-FUND"},
      {"\x9C\x9D", false, "FUND"},  // £¥: nothing to keep
      {"***", true, "INDEX"},
      {"7", true, "X-7"},
      {"ABCDEFGHIJKLMNOPQRSTUVW-Y", false, "ABCDEFGHIJKLMNOPQRSTUVW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BeancountCommodity(c.name, c.index), c.commodity);
    EXPECT_TRUE(BeancountTakes(c.commodity));
  }
  // Every PC character, alone and between letters, gives a commodity beancount takes.
  for (int code = 1; code < 256; ++code) {
    const std::string ch(1, static_cast<char>(code));
    for (const std::string& name : {ch, "Ab" + ch + "c", ch + ch + "9", "Z" + ch}) {
      std::string made = BeancountCommodity(name, false);
      EXPECT_TRUE(BeancountTakes(made)) << code << ": " << made;
    }
  }
}

// Two series may not share a commodity, nor take the currency's name: the later ones get a
// number, within the 24 characters.
TEST(LedgerTest, EveryCommodityIsItsOwn) {
  Store s;
  FillInitial(s);
  const char* names[] = {"Demo Fund", "demo-fund",         "DEMO FUND-2",
                         "USD",       "ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopq"};
  for (int slot = 1; slot <= 6; ++slot) {
    s.FundName(slot) = {NameText::From(names[slot - 1]), static_cast<int16_t>(slot)};
  }
  s.FundName(kIndexSeries).name = NameText::From("Demo Fund");
  s.BuildDisplayOrder();
  std::vector<std::string> made = BeancountCommodities(s, {1, 2, 3, 4, 5, 6, kIndexSeries}, "USD");
  EXPECT_EQ(made,
            (std::vector<std::string>{"DEMO-FUND", "DEMO-FUND-2", "DEMO-FUND-2-2", "USD-2",
                                      "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ-2", "DEMO-FUND-3"}));
}

}  // namespace
}  // namespace torvex::exchange

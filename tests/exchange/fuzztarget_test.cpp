// The rules the exchange fuzzers check, over the demo record's own CSV files and quote files
// cut short at many places and with bytes changed: each reader refuses or accepts, and an
// import never leaves a record that would not load again (a broken rule aborts the test).
#include <gtest/gtest.h>

#include <string>

#include "../../fuzz/exchange_target.h"

namespace torvex {
namespace {

int Through(int (*target)(const uint8_t*, size_t), const std::string& bytes) {
  return target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(ExchangeFuzzTargetTest, ReadersRefuseOrAcceptWhatEverTheyAreGiven) {
  Store demo = fuzz::DemoRecord();
  const struct {
    const char* name;
    int (*target)(const uint8_t*, size_t);
    std::string input;
  } cases[] = {
      {"prices", fuzz::ImportPricesOne, std::string(1, '\0') + exchange::PricesCsv(demo)},
      {"prices, oldest dropping", fuzz::ImportPricesOne,
       std::string(1, '\1') + exchange::PricesCsv(demo)},
      {"dividends", fuzz::ImportDividendsOne, exchange::DividendsCsv(demo)},
      {"funds", fuzz::ImportFundsOne, exchange::FundsCsv(demo)},
      {"trades.csv", fuzz::ReadTradesOne,
       std::string(1, '\0') +
           "date,fund,action,units,price,fee\r\n2026-11-30,Demo Growth Fund,buy,10,51.5,1\r\n"},
      {"a broker's trades", fuzz::ReadTradesOne,
       std::string(1, '\1') +
           "Date,Action,Symbol,Quantity,Price,Fee\n12/15/2026,Buy,VTSAX,10,51.5,1\n"},
      {"a journal's trades", fuzz::ReadTradesOne,
       std::string(1, '\2') +
           "2026-12-15 b\n    a:b  10 \"Demo Growth Fund\" @ $51.50\n    expenses:f  $1\n    c\n"},
      {"a beancount ledger's trades", fuzz::ReadTradesOne,
       std::string(1, '\3') + "2026-12-20 * \"s\"\n  A:B  -2.5 VTSAX {} @ 52.00 USD\n  A:C\n"},
      {"quotes", fuzz::ReadQuotesOne,
       std::string(1, '\1') + "P 2026-11-30 VTSAX 112.34 USD\nP 2026/11/27 \"Demo\" $18.40\n"},
      {"quotes in pieces of three bytes, in a currency", fuzz::ReadQuotesOne,
       std::string(1, '\x49') + "Datum;Schluss\r31.12.2026;51,20\r\"30.12.2026\";\"50,9\"\r"},
      {"a fetch's output", fuzz::ReadQuotesOne,
       std::string(1, '\x21') + "2026-11-30 price VTSAX 112.34 USD\n2026-11-30 price X 1 USD\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.input.size(), 20u);
    EXPECT_EQ(Through(c.target, c.input), 0);
    for (size_t cut = 1; cut < c.input.size(); cut += 1 + c.input.size() / 40) {
      EXPECT_EQ(Through(c.target, c.input.substr(0, cut)), 0);
      std::string changed = c.input;
      for (char odd : {'9', ',', '\n', '"', '-', '\xff'}) {
        changed[cut] = odd;
        EXPECT_EQ(Through(c.target, changed), 0);
      }
    }
  }
}

}  // namespace
}  // namespace torvex

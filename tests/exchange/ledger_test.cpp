#include "exchange/ledger.h"

#include <gtest/gtest.h>

#include "demodata.h"
#include "support/test_app.h"

namespace torvex::exchange {
namespace {

TEST(LedgerTest, OneDirectivePerStoredPriceOldestFirst) {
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
  std::string text = PriceDirectives(s);
  std::string body = text.substr(text.find("\nP ") + 1);
  EXPECT_EQ(body,
            "P 2020-01-31 \"G\xC3\xA9n\xC3\xA9ral\" 12\n"
            "P 2020-01-31 \"Beta, 'B'\" 1.25\n"
            "P 2020-01-31 \"Index\" 999\n"
            "P 2020-02-29 \"Beta, 'B'\" 1.5\n"
            "P 2020-02-29 \"Index\" 1000.25\n");
  EXPECT_EQ(text.rfind("; ", 0), 0u) << "a header comment says where it came from";
}

}  // namespace
}  // namespace torvex::exchange

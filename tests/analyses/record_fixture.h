// Small records for the calendar and risk tests: one fund and the index on given dates.
#pragma once

#include <vector>

#include "store/store.h"
#include "support/test_app.h"

namespace torvex::testing {

struct Dated {
  int year, month, day;
  float fund, index;
};
struct Paid {
  int year, month, day;
  float fraction;
};

// One fund and the index on the given dates (newest first) with its dividends (newest first).
inline Store Record(const std::vector<Dated>& dates, const std::vector<Paid>& dividends = {},
                    float annual_return = 0) {
  Store store;
  testing::AddFunds(store, 1);
  store.FundName(kIndexSeries).name = NameText::From("Market Index");
  for (size_t i = 0; i < dates.size(); ++i) {
    const Dated& d = dates[i];
    const int record = static_cast<int>(i) + 1;
    store.PriceDate(record) = DateRecord(d.year, d.month, d.day);
    store.Price(record, 1) = d.fund;
    store.Price(record, kIndexSeries) = d.index;
  }
  for (size_t k = 0; k < dividends.size(); ++k) {
    const Paid& p = dividends[k];
    const PriceDateRecord on = DateRecord(p.year, p.month, p.day);
    store.Dividend(static_cast<int>(k) + 1, 1) = {p.fraction, on.date_value, on.date_text};
  }
  store.Tables(1).index_annual_return = annual_return;
  return store;
}

}  // namespace torvex::testing

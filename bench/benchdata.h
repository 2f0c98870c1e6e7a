// A full data set for the benchmarks: 16 funds, 121 dates, 51 dividends each.
#pragma once

#include <string>

#include "core/datastore.h"
#include "demodata.h"

namespace torvex {

inline void FillFull(Store& store) {
  FillDemo(store);
  for (int s = 1; s <= kMaxFunds; ++s) {
    store.FundName(s) = {NameText::From("Fund " + std::to_string(s)), static_cast<int16_t>(s)};
    for (int d = 1; d <= kPriceDates; ++d) store.Price(d, s) = 10.0f + 0.01f * d + s;
    for (int k = 1; k <= kDividendEntries; ++k) {
      store.Dividend(k, s) = {0.005f, store.PriceDate(2 * k).date_value - 0.5f,
                              DateText::From("01/15/20")};
    }
  }
  store.BuildDisplayOrder();
}

}  // namespace torvex

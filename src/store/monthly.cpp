#include "store/monthly.h"

#include "store/archive.h"

namespace torvex {

UpdateInterval IntervalAfter(float older, float newer) {
  double d = static_cast<double>(newer) - older;
  if (d <= 0.01) return UpdateInterval::kNotLater;
  if (d < 0.5 || d > 1.5) return UpdateInterval::kOffInterval;
  return UpdateInterval::kMonthly;
}

UpdateInterval CheckUpdateInterval(const Store& store, float new_value) {
  if (store.PriceDate(1).date_text == kEmptyDateMarker) return UpdateInterval::kFirst;
  return IntervalAfter(store.PriceDate(1).date_value, new_value);
}

void ShiftPriceHistory(Store& store) {
  for (int s = 1; s <= store.FundCount(); ++s) {
    for (int d = kPriceDates; d >= 2; --d) store.Price(d, s) = store.Price(d - 1, s);
  }
  for (int d = kPriceDates; d >= 2; --d) {
    store.Price(d, kIndexSeries) = store.Price(d - 1, kIndexSeries);
    store.PriceDate(d) = store.PriceDate(d - 1);
  }
}

bool StoreMonthlyUpdate(Store& store, const std::array<float, kSeries>& prices,
                        const PriceDateRecord& date) {
  const bool archived = ArchiveOldestPriceDate(store);
  ShiftPriceHistory(store);
  for (int s = 1; s <= store.FundCount(); ++s) store.Price(1, s) = prices[s - 1];
  store.Price(1, kIndexSeries) = prices[kIndexSeries - 1];
  store.PriceDate(1) = date;
  return archived;
}

}  // namespace torvex

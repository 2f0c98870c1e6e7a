#include "store/historyedits.h"

#include "store/archive.h"

namespace torvex {

namespace {

// The series a shift of price rows moves: the funds in use and the index. Slots above the
// funds in use keep what they hold.
template <typename F>
void ForEachSeriesInUse(const Store& store, F&& f) {
  for (int s = 1; s <= store.FundCount(); ++s) f(s);
  f(kIndexSeries);
}

}  // namespace

bool InsertPriceDateAfter(Store& store, int after, const PriceDateRecord& date) {
  const bool archived = ArchiveOldestPriceDate(store);
  for (int d = kPriceDates; d >= after + 2; --d) {
    ForEachSeriesInUse(store, [&](int s) { store.Price(d, s) = store.Price(d - 1, s); });
    store.PriceDate(d) = store.PriceDate(d - 1);
  }
  ForEachSeriesInUse(store, [&](int s) { store.Price(after + 1, s) = 0.0f; });
  store.PriceDate(after + 1) = date;
  return archived;
}

bool ErasePriceDateAt(Store& store, int date) {
  for (int d = date; d < kPriceDates; ++d) {
    ForEachSeriesInUse(store, [&](int s) { store.Price(d, s) = store.Price(d + 1, s); });
    store.PriceDate(d) = store.PriceDate(d + 1);
  }
  ForEachSeriesInUse(store, [&](int s) { store.Price(kPriceDates, s) = 0.0f; });
  store.PriceDate(kPriceDates) = PriceDateRecord{0.0f, DateText::From(kEmptyDateMarker)};
  return TakeBackNewestDate(store);
}

bool InsertDividendAfter(Store& store, int slot, int after, float date_value,
                         const DateText& date_text) {
  const bool archived = ArchiveOldestDividend(store, slot);
  for (int k = kDividendEntries; k >= after + 2; --k) {
    store.Dividend(k, slot) = store.Dividend(k - 1, slot);
  }
  store.Dividend(after + 1, slot) = DividendEntry{0.0f, date_value, date_text};
  return archived;
}

bool EraseDividendAt(Store& store, int slot, int entry) {
  for (int k = entry; k < kDividendEntries; ++k) {
    store.Dividend(k, slot) = store.Dividend(k + 1, slot);
  }
  store.Dividend(kDividendEntries, slot) =
      DividendEntry{0.0f, 0.0f, DateText::From(kEmptyDateMarker)};
  return TakeBackNewestDividend(store, slot);
}

}  // namespace torvex

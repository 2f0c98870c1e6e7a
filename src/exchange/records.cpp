#include "exchange/records.h"

namespace torvex::exchange {

int PriceDatesInUse(const Store& store) {
  int n = 0;
  while (n < kPriceDates && store.PriceDate(n + 1).date_text != kEmptyDateMarker) ++n;
  return n;
}

int DividendsInUse(const Store& store, int slot) {
  int n = 0;
  while (n < kDividendEntries && store.Dividend(n + 1, slot).date_text != kEmptyDateMarker) ++n;
  return n;
}

bool ImportSummary::Empty() const {
  return funds_added.empty() && index_named.empty() && dates_added.empty() &&
         dates_archived.empty() && values_changed.empty() && dividends_added.empty() &&
         dividends_archived.empty() && dividends_changed.empty() && funds_moved.empty() &&
         settings_changed.empty() && values_filled.empty();
}

}  // namespace torvex::exchange

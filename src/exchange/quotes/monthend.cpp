// The month-end rule that every quote form shares: PriceOn and QuoteOn.
//
// Month ends fall on weekends and holidays, so a stored date takes the latest quote dated on
// it or up to kQuoteWindowDays before it.
#include <algorithm>

#include "exchange/quotes.h"

namespace torvex::exchange {

std::optional<DatedPrice> QuoteOn(const QuoteSeries& series, int day) {
  auto after = std::upper_bound(series.prices.begin(), series.prices.end(), day,
                                [](int d, const DatedPrice& p) { return d < p.day; });
  if (after == series.prices.begin()) return std::nullopt;
  const DatedPrice& latest = *(after - 1);
  if (day - latest.day > kQuoteWindowDays) return std::nullopt;
  return latest;
}

std::optional<float> PriceOn(const QuoteSeries& series, int day) {
  std::optional<DatedPrice> quote = QuoteOn(series, day);
  if (!quote) return std::nullopt;
  return quote->price;
}

}  // namespace torvex::exchange

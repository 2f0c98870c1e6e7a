// The series once every file is read: oldest first, in the currency asked for, one quote a day.
//
// A quote of a series and day that another one contradicts is refused wherever the two came
// from (two files, a file and a fetch, a symbol and the fund's name): nothing says which one
// is right.
#include <algorithm>
#include <cstring>
#include <memory>

#include "exchange/cells.h"
#include "exchange/quotes.h"

namespace torvex::exchange {

namespace {

// The code of a currency that a sign stands for in the journals ($ 18.40), so that
// currency = USD takes it; any other currency as written.
std::string_view CurrencyCode(std::string_view currency) {
  if (currency == "$") return "USD";
  if (currency == "\xE2\x82\xAC") return "EUR";  // the euro sign
  if (currency == "\xC2\xA3") return "GBP";      // the pound sign
  return currency;
}

// With a currency, the quotes in another one are left aside, with a note; without one, a
// series quoted in two currencies is refused (a quote without a currency goes with any).
void KeepCurrency(Quotes& quotes, QuoteSeries& s, std::string_view currency) {
  if (currency.empty()) {
    const DatedPrice* first = nullptr;
    for (const DatedPrice& p : s.prices) {
      if (p.currency == 0) continue;
      if (first == nullptr) {
        first = &p;
      } else if (CurrencyCode(quotes.CurrencyOf(p)) != CurrencyCode(quotes.CurrencyOf(*first))) {
        quotes.problems.push_back(Quoted(s.symbol) + " is quoted in " + quotes.CurrencyOf(*first) +
                                  " (" + quotes.SourceOf(*first) + ") and in " +
                                  quotes.CurrencyOf(p) + " (" + quotes.SourceOf(p) +
                                  "): a line currency = CODE in torvex.ini says which to take");
        return;
      }
    }
    return;
  }
  std::vector<DatedPrice> kept;
  kept.reserve(s.prices.size());
  size_t skipped = 0;
  const DatedPrice* example = nullptr;
  for (const DatedPrice& p : s.prices) {
    if (p.currency != 0 && CurrencyCode(quotes.CurrencyOf(p)) != currency) {
      if (skipped++ == 0) example = &p;
      continue;
    }
    kept.push_back(p);
  }
  if (skipped > 0) {
    quotes.notes.push_back(Quoted(s.symbol) + ": " + std::to_string(skipped) +
                           (skipped == 1 ? " quote" : " quotes") + " in another currency than " +
                           std::string(currency) + " left aside (" + quotes.CurrencyOf(*example) +
                           ", " + quotes.SourceOf(*example) + (skipped > 1 ? " and more" : "") +
                           ")");
  }
  s.prices = std::move(kept);
}

// One quote a day: the same price given twice is kept once, two that differ are refused.
void OneADay(Quotes& quotes, QuoteSeries& s) {
  std::vector<DatedPrice> kept;
  kept.reserve(s.prices.size());
  int reported = -1;  // the last day refused, told once
  for (const DatedPrice& p : s.prices) {
    if (kept.empty() || kept.back().day != p.day) {
      kept.push_back(p);
      continue;
    }
    if (kept.back().price == p.price || reported == p.day) continue;
    reported = p.day;
    quotes.problems.push_back("two prices of " + Quoted(s.symbol) + " for " + IsoOfDay(p.day) +
                              ": " + NumberText(kept.back().price) + " (" +
                              quotes.SourceOf(kept.back()) + ") and " + NumberText(p.price) + " (" +
                              quotes.SourceOf(p) + "); leave one out");
  }
  s.prices = std::move(kept);
}

}  // namespace

std::string Quotes::SourceOf(const DatedPrice& p) const {
  std::string source = p.file < files.size() ? files[p.file] : "";
  if (p.line > 0) source += ":" + std::to_string(p.line);
  return source;
}

QuoteSource TextSource(std::string_view text) {
  auto at = std::make_shared<size_t>(0);
  return [text, at](char* buffer, size_t size, std::string&) -> long {
    const size_t n = std::min(size, text.size() - *at);
    std::memcpy(buffer, text.data() + *at, n);
    *at += n;
    return static_cast<long>(n);
  };
}

void FinishQuotes(Quotes& quotes, std::string_view currency) {
  for (QuoteSeries& s : quotes.series) {
    std::stable_sort(s.prices.begin(), s.prices.end(),
                     [](const DatedPrice& a, const DatedPrice& b) { return a.day < b.day; });
    KeepCurrency(quotes, s, currency);
    OneADay(quotes, s);
  }
}

}  // namespace torvex::exchange

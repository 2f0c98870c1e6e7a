// One fuzz input through the quote reader or one of the CSV imports, over the demo record.
// Whatever the text, the reader and the imports either say what is wrong with it or accept it;
// an import with problems leaves the record as it was, one without keeps every rule of the
// loader (each file it would save loads again, byte for byte). A broken rule aborts. Shared by
// the fuzzers and by the test that replays the inputs kept in fuzz/exchange-regressions.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "demodata.h"
#include "exchange/quotes.h"
#include "exchange/records.h"
#include "store/store.h"

namespace torvex::fuzz {

inline const Store& DemoRecord() {
  static const Store demo = [] {
    Store s;
    FillDemo(s);
    s.BuildDisplayOrder();
    return s;
  }();
  return demo;
}

inline void Must(bool rule) {
  if (!rule) std::abort();
}

inline std::string_view TextOf(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Quotes: the first byte picks the file's name (a one-symbol download is named by it).
inline int ReadQuotesOne(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"VTSAX.csv", "prices.journal", "prices.beancount",
                                       "quotes.csv"};
  exchange::Quotes quotes;
  exchange::ReadQuoteFile(kNames[data[0] % 4], TextOf(data + 1, size - 1), quotes);
  exchange::FinishQuotes(quotes);
  Must(quotes.index_of.size() == quotes.series.size());
  for (size_t i = 0; i < quotes.series.size(); ++i) {
    const exchange::QuoteSeries& series = quotes.series[i];
    auto at = quotes.index_of.find(series.symbol);
    Must(at != quotes.index_of.end() && at->second == i);
    for (size_t p = 1; p < series.prices.size(); ++p) {
      Must(series.prices[p - 1].day < series.prices[p].day);  // oldest first, one a day
    }
  }
  return 0;
}

// The record an import leaves: as it was when there are problems, else one that loads again.
inline void CheckImport(const exchange::ImportResult& result) {
  const Store& before = DemoRecord();
  if (!result.problems.empty()) {
    for (const DataFileSpec& spec : kDataFiles) {
      Must(EncodeFile(result.store, spec.file) == EncodeFile(before, spec.file));
    }
    return;
  }
  Store again;
  for (const DataFileSpec& spec : kDataFiles) {
    const std::vector<uint8_t> image = EncodeFile(result.store, spec.file);
    try {
      LoadFileImage(again, spec.file, image);
    } catch (const LoadError&) {
      std::abort();
    }
    Must(EncodeFile(again, spec.file) == image);
  }
  try {
    CheckContents(again);
  } catch (const LoadError&) {
    std::abort();
  }
}

// Prices: the first byte says whether the oldest dates may drop off.
inline int ImportPricesOne(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CheckImport(exchange::ImportPrices(DemoRecord(), TextOf(data + 1, size - 1), data[0] % 2 == 1));
  return 0;
}

inline int ImportDividendsOne(const uint8_t* data, size_t size) {
  CheckImport(exchange::ImportDividends(DemoRecord(), TextOf(data, size)));
  return 0;
}

inline int ImportFundsOne(const uint8_t* data, size_t size) {
  CheckImport(exchange::ImportFunds(DemoRecord(), TextOf(data, size)));
  return 0;
}

}  // namespace torvex::fuzz

// One fuzz input through the quote reader, one of the CSV imports or a reader of trades, over
// the demo record.
// Whatever the text, the reader and the imports either say what is wrong with it or accept it;
// an import with problems leaves the record as it was, one without keeps every rule of the
// loader (each file it would save loads again, byte for byte). A broken rule aborts. Shared by
// the fuzzers and by the test that replays the inputs kept in fuzz/exchange-regressions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/datevalue.h"
#include "demodata.h"
#include "exchange/quotes.h"
#include "exchange/records.h"
#include "exchange/trades.h"
#include "store/archive.h"
#include "store/store.h"
#include "store/trades.h"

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

// Quotes: the first byte picks the file's name (a one-symbol download is named by it), the size
// of the pieces the file is read in (so that lines and records fall across them), whether it is
// read as a fetch's output for one symbol, and whether the quotes are finished in a currency.
// An include line finds the text itself, under any name, and is read once.
inline int ReadQuotesOne(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"VTSAX.csv", "prices.journal", "prices.beancount",
                                       "quotes.csv"};
  static const size_t kPieces[] = {1, 2, 3, 7, 64, 4096, 1u << 20, 13};
  const uint8_t pick = data[0];
  const std::string_view text = TextOf(data + 1, size - 1);
  exchange::Quotes quotes;
  if ((pick >> 5) & 1) {
    std::string why;
    const bool read =
        exchange::ReadFetchedQuotes("the fetch", text, "VTSAX", "Demo Growth", quotes, why);
    Must(read == why.empty());
    Must(!read || (quotes.series.size() == 1 && quotes.series[0].symbol == "VTSAX"));
  } else {
    const size_t piece = kPieces[(pick >> 2) & 7];
    size_t at = 0;
    const exchange::QuoteSource source = [&](char* buffer, size_t room, std::string&) {
      const size_t n = std::min({room, piece, text.size() - at});
      std::memcpy(buffer, text.data() + at, n);
      at += n;
      return static_cast<long>(n);
    };
    exchange::QuoteFiles files;
    files.open = [text](const std::string&, exchange::IncludedFile& file) {
      file.source = exchange::TextSource(text);
      file.identity = "the text";
      return true;
    };
    files.glob = [](const std::string&, std::string&) {
      return std::vector<std::string>{"a.journal", "b.journal"};
    };
    exchange::ReadQuoteStream(kNames[pick % 4], source, quotes, files, "");
  }
  exchange::FinishQuotes(quotes, (pick >> 6) & 1 ? "USD" : "");
  Must(quotes.index_of.size() == quotes.series.size());
  for (size_t i = 0; i < quotes.series.size(); ++i) {
    const exchange::QuoteSeries& series = quotes.series[i];
    auto found = quotes.index_of.find(series.symbol);
    Must(found != quotes.index_of.end() && found->second == i);
    for (size_t p = 0; p < series.prices.size(); ++p) {
      const exchange::DatedPrice& price = series.prices[p];
      Must(price.file < quotes.files.size() && price.currency < quotes.currencies.size());
      Must(price.price > 0.0f);
      if (p > 0) Must(series.prices[p - 1].day < price.day);  // oldest first, one a day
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

// Trades that can be recorded: of a fund of the record (for an import), on a date, of units and
// a price above 0 and a fee of 0 or more, within the limit; written, they read back the same.
inline void CheckTrades(const std::vector<Trade>& trades, bool of_record) {
  for (const Trade& t : trades) {
    Must(t.units > 0 && t.units <= kTradeValueLimit && t.price > 0 && t.price <= kTradeValueLimit &&
         t.fee >= 0 && t.fee <= kTradeValueLimit);
    Must(!IsoDate(t.date.date_text.View()).empty());
    if (of_record) {
      bool named = false;
      for (int s = 1; s <= DemoRecord().FundCount(); ++s)
        named = named || ArchiveNameOf(DemoRecord().FundName(s).name) == t.fund;
      Must(named);
    }
  }
  // The file holds them oldest first, a day's in the order they came.
  std::vector<Trade> sorted;
  for (const Trade& t : trades) AddTrade(sorted, t);
  const std::vector<uint8_t> bytes = EncodeTrades(trades);
  std::vector<Trade> again;
  Must(ParseTrades(TextOf(bytes.data(), bytes.size()), again).empty());
  Must(again.size() == sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) Must(again[i] == sorted[i]);
}

// Trades: the first byte picks the record's reader of trades.csv (0) or an import's, of a
// file named as CSV, a journal or a beancount ledger.
inline int ReadTradesOne(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text = TextOf(data + 1, size - 1);
  if (data[0] % 4 == 0) {
    std::vector<Trade> trades, careful;
    const std::vector<LoadError> faults = ParseTrades(text, trades);
    for (const LoadError& e : faults) Must(e.file() == kTradesFile);
    if (faults.empty()) CheckTrades(trades, false);
    Must(faults.empty() || trades.empty());
    // The one-pass reading of plain rows gives what the careful reading of every row gives.
    const std::vector<LoadError> careful_faults = ParseTrades(text, careful, false);
    Must(careful_faults.size() == faults.size() && careful == trades);
    for (size_t i = 0; i < faults.size(); ++i)
      Must(std::string_view(faults[i].what()) == careful_faults[i].what());
    for (size_t i = 0; i < trades.size(); ++i) Must(trades[i].line == careful[i].line);
    return 0;
  }
  static const char* const kNames[] = {"trades.csv", "main.journal", "main.beancount"};
  static const exchange::TradeNames names =
      exchange::NamesOf(DemoRecord(), {{"VTSAX", "Demo Growth Fund"}}, "USD");
  exchange::TradesRead read;
  exchange::ReadTradesFile(names, kNames[data[0] % 4 - 1], text, read);
  CheckTrades(read.trades, true);
  return 0;
}

}  // namespace torvex::fuzz

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "benchdata.h"
#include "core/datevalue.h"
#include "exchange/cells.h"
#include "exchange/ledger.h"
#include "exchange/quotefill.h"
#include "exchange/quotes.h"
#include "exchange/records.h"

namespace torvex {
namespace {

// The full data set: every dividend has a date of its own, as in a record the program keeps.
Store FullRecord() {
  Store store;
  FillFull(store);
  return store;
}

// Export: the prices, dividends and funds tables and the price directives.
void BM_ExportFullRecord(benchmark::State& state) {
  const Store store = FullRecord();
  for (auto _ : state) {
    std::string prices = exchange::PricesCsv(store);
    std::string dividends = exchange::DividendsCsv(store);
    std::string funds = exchange::FundsCsv(store);
    std::string ledger = exchange::PriceDirectives(store);
    benchmark::DoNotOptimize(prices.size() + dividends.size() + funds.size() + ledger.size());
  }
}
BENCHMARK(BM_ExportFullRecord)->Unit(benchmark::kMicrosecond);

// Import: the three tables read and merged into a fresh record, one after the other.
void BM_ImportFullRecord(benchmark::State& state) {
  const Store full = FullRecord();
  const std::string funds = exchange::FundsCsv(full);
  const std::string prices = exchange::PricesCsv(full);
  const std::string dividends = exchange::DividendsCsv(full);
  Store fresh;
  FillInitial(fresh);
  for (auto _ : state) {
    exchange::ImportResult a = exchange::ImportFunds(fresh, funds);
    exchange::ImportResult b = exchange::ImportPrices(a.store, prices, false);
    exchange::ImportResult c = exchange::ImportDividends(b.store, dividends);
    if (!c.problems.empty()) state.SkipWithError(c.problems[0].message.c_str());
    benchmark::DoNotOptimize(c.store.FundCount());
  }
}
BENCHMARK(BM_ImportFullRecord)->Unit(benchmark::kMicrosecond);

// Import of the same tables into the record that already holds them: nothing changes.
void BM_ReimportFullRecord(benchmark::State& state) {
  const Store full = FullRecord();
  const std::string prices = exchange::PricesCsv(full);
  const std::string dividends = exchange::DividendsCsv(full);
  for (auto _ : state) {
    exchange::ImportResult b = exchange::ImportPrices(full, prices, false);
    exchange::ImportResult c = exchange::ImportDividends(b.store, dividends);
    if (!c.summary.Empty()) state.SkipWithError("the re-import changed the record");
    benchmark::DoNotOptimize(c.store.FundCount());
  }
}
BENCHMARK(BM_ReimportFullRecord)->Unit(benchmark::kMicrosecond);

// Ten years of daily closes (weekdays) for the 16 funds and the index of the full record, as
// price directives: about 43,000 lines.
std::string DailyQuotes(const Store& store) {
  std::string out;
  const int first = exchange::DayNumber(2016, 12, 1), last = exchange::DayNumber(2026, 11, 30);
  for (int day = first; day <= last; ++day) {
    if (exchange::Weekday(day) >= 5) continue;
    int y = 0, m = 0, d = 0;
    exchange::CivilDate(day, y, m, d);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
    for (int s = 1; s <= kSeries; ++s) {
      out += std::string("P ") + date + " \"" + exchange::NameOf(store.FundName(s).name) + "\" " +
             std::to_string(10 + s + (day - first) % 97) + ".25 USD\n";
    }
  }
  return out;
}

// Each turn reads the quote files, matches them to the record and replaces every price that
// has a quote: what import --quotes --replace does after reading its files.
void ReadAndFill(benchmark::State& state, const Store& full,
                 const std::vector<std::pair<std::string, std::string>>& files) {
  size_t lines = 0;
  for (auto _ : state) {
    exchange::Quotes quotes;
    for (const auto& [name, text] : files) exchange::ReadQuoteFile(name, text, quotes);
    exchange::FinishQuotes(quotes);
    exchange::QuoteMatch match = exchange::MatchSymbols(full, quotes, {});
    exchange::ImportResult r = exchange::FillFromQuotes(full, match, true, 0);
    if (!quotes.problems.empty()) state.SkipWithError(quotes.problems[0].c_str());
    lines = quotes.lines;
    benchmark::DoNotOptimize(r.summary.values_changed.size());
  }
  state.counters["lines"] = static_cast<double>(lines);
}

// The quotes read, matched to the funds and every stored price replaced from them.
void BM_QuotesReadAndApplied(benchmark::State& state) {
  const Store full = FullRecord();
  const std::string text = DailyQuotes(full);
  ReadAndFill(state, full, {{"daily.journal", text}});
}
BENCHMARK(BM_QuotesReadAndApplied)->Unit(benchmark::kMillisecond);

// The same ten years as 17 quote-site downloads, one file per series named by its symbol.
void BM_QuoteDownloadsRead(benchmark::State& state) {
  const Store full = FullRecord();
  std::vector<std::pair<std::string, std::string>> files;
  const int first = exchange::DayNumber(2016, 12, 1), last = exchange::DayNumber(2026, 11, 30);
  for (int s = 1; s <= kSeries; ++s) {
    std::string text = "Date,Open,High,Low,Close,Adj Close,Volume\n";
    for (int day = first; day <= last; ++day) {
      if (exchange::Weekday(day) >= 5) continue;
      int y = 0, m = 0, d = 0;
      exchange::CivilDate(day, y, m, d);
      char line[128];
      std::snprintf(line, sizeof line, "%04d-%02d-%02d,1.5,2.5,1.25,%d.25,%d.10,1000\n", y, m, d,
                    10 + s + (day - first) % 97, 9 + s);
      text += line;
    }
    files.emplace_back(exchange::NameOf(full.FundName(s).name) + ".csv", std::move(text));
  }
  ReadAndFill(state, full, files);
}
BENCHMARK(BM_QuoteDownloadsRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvex

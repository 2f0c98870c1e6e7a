#include <benchmark/benchmark.h>

#include "benchdata.h"
#include "core/datevalue.h"
#include "exchange/ledger.h"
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

}  // namespace
}  // namespace torvex

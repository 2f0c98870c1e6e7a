// The steps of the reports of ten thousand trades of 16 funds: reading trades.csv, walking the
// trades and dividends, and each report's figures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "benchdata.h"
#include "performance/holdings.h"
#include "tradesdata.h"

namespace torvex {
namespace {

// The year-old folder with the bench's trades, loaded.
struct TradesFolder {
  std::filesystem::path dir = YearOldFolder("torvex-bench-trades");
  Store store;
  std::string bytes;
  TradesFolder() {
    store.dir = dir;
    LoadAllFiles(store);
    WriteBenchTrades(dir, store);
    LoadAllFiles(store);
    std::ifstream in(dir / kTradesFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
  }
  ~TradesFolder() { std::filesystem::remove_all(dir); }
};

TradesFolder& Folder() {
  static TradesFolder folder;
  return folder;
}

void BM_ParseTrades(benchmark::State& state) {
  const std::string& bytes = Folder().bytes;
  for (auto _ : state) {
    std::vector<Trade> trades;
    benchmark::DoNotOptimize(ParseTrades(bytes, trades));
    benchmark::DoNotOptimize(trades.data());
  }
}
BENCHMARK(BM_ParseTrades)->Unit(benchmark::kMicrosecond);

void BM_HoldingsWalk(benchmark::State& state) {
  const Store& store = Folder().store;
  for (auto _ : state) {
    const Holdings holdings(store, {});
    benchmark::DoNotOptimize(holdings.Events().data());
  }
}
BENCHMARK(BM_HoldingsWalk)->Unit(benchmark::kMicrosecond);

void BM_HoldingsTable(benchmark::State& state) {
  const Holdings holdings(Folder().store, {});
  for (auto _ : state) benchmark::DoNotOptimize(ComputeHoldings(holdings, 1).total.rate);
}
BENCHMARK(BM_HoldingsTable)->Unit(benchmark::kMicrosecond);

void BM_ReturnsTable(benchmark::State& state) {
  const Holdings holdings(Folder().store, {});
  const std::vector<int> months = {1, 3, 6, 12, 36, 60, 120};
  for (auto _ : state) benchmark::DoNotOptimize(ComputeReturns(holdings, 1, months).size());
}
BENCHMARK(BM_ReturnsTable)->Unit(benchmark::kMicrosecond);

void BM_IncomeTable(benchmark::State& state) {
  const Holdings holdings(Folder().store, {});
  for (auto _ : state) benchmark::DoNotOptimize(ComputeIncome(holdings, 1, 0).total);
}
BENCHMARK(BM_IncomeTable)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace torvex

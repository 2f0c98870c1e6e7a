#include <benchmark/benchmark.h>

#include <filesystem>

#include "benchdata.h"

namespace torvex {
namespace {

// The start-up load: the five files of a full data set, checked, and the display order.
void BM_LoadAllFiles(benchmark::State& state) {
  const std::filesystem::path dir = FullDataFolder("torvex-bench-load");
  for (auto _ : state) {
    Store store;
    store.dir = dir;
    LoadAllFiles(store);
    benchmark::DoNotOptimize(store.FundCount());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadAllFiles);

}  // namespace
}  // namespace torvex

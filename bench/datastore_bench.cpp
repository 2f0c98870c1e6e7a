#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchdata.h"

namespace torvex {
namespace {

void BM_LoadAllFiles(benchmark::State& state) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "torvex-bench-load";
  std::filesystem::create_directories(dir);
  Store full;
  full.dir = dir;
  FillFull(full);
  SaveFiles(full, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                   DataFile::kDates, DataFile::kTables});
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

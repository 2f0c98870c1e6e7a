#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/datastore.h"
#include "demodata.h"

namespace torvex {
namespace {

// A full data set: 16 funds, 121 dates, 51 dividends each.
void FillFull(Store& store) {
  FillDemo(store);
  for (int s = 1; s <= kMaxFunds; ++s) {
    store.FundName(s) = {NameText::From("Fund " + std::to_string(s)), static_cast<int16_t>(s)};
    for (int d = 1; d <= kPriceDates; ++d) store.Price(d, s) = 10.0f + 0.01f * d + s;
    for (int k = 1; k <= kDividendEntries; ++k) {
      store.Dividend(k, s) = {0.005f, store.PriceDate(2 * k).date_value - 0.5f,
                              DateText::From("01/15/20")};
    }
  }
  store.BuildDisplayOrder();
}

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

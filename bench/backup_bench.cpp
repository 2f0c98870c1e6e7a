#include <benchmark/benchmark.h>

#include <filesystem>

#include "benchdata.h"
#include "store/backup.h"

namespace torvex {
namespace {

// A monthly update's save of the full record, alone: the yardstick for the backup below.
void BM_SaveUpdate(benchmark::State& state) {
  const std::filesystem::path dir = FullDataFolder("torvex-bench-save");
  Store store;
  store.dir = dir;
  LoadAllFiles(store);
  for (auto _ : state) {
    store.Price(1, 1) += 0.01f;  // a change every time, as a real update makes
    SaveFiles(store, {DataFile::kSharePrices, DataFile::kDates});
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveUpdate)->Unit(benchmark::kMillisecond);

// The same save as the first of a run: a backup of the five files comes first, and the 20
// newest are kept, so that from the 21st on each one also removes the oldest.
void BM_SaveUpdateWithBackup(benchmark::State& state) {
  const std::filesystem::path dir = FullDataFolder("torvex-bench-backup");
  Store store;
  store.dir = dir;
  LoadAllFiles(store);
  for (auto _ : state) {
    BackupRun run(dir, 20);
    store.Price(1, 1) += 0.01f;
    SaveFiles(store, {DataFile::kSharePrices, DataFile::kDates});
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveUpdateWithBackup)->Unit(benchmark::kMillisecond);

// The backup alone, with pruning (keep) or without (keep large).
void BM_TakeBackup(benchmark::State& state) {
  const std::filesystem::path dir = FullDataFolder("torvex-bench-take");
  std::time_t when = 1000000000;
  for (auto _ : state) TakeBackup(dir, static_cast<int>(state.range(0)), ++when);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TakeBackup)->Arg(20)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvex

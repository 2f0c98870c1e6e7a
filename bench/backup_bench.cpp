#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "benchdata.h"
#include "store/backups/writer.h"
#include "store/settings.h"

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

// The monthly update's save with its backup (100 kept), in a run that makes many saves (the
// screens': a backup of the files with the change's words first, then the save, then the
// oldest kept goes) or as the one save of a command's run (update, import), which looks at
// each of the 100 kept once before it prunes.
void SaveUpdateWithBackup(benchmark::State& state, const char* name, bool run_per_save) {
  const std::filesystem::path dir = FolderWithBackups(name);
  Store store;
  store.dir = dir;
  LoadAllFiles(store);
  std::optional<BackupRun> run;
  for (auto _ : state) {
    if (run_per_save || !run) run.emplace(dir, kDefaultBackups);
    store.Price(1, 1) += 0.01f;
    SaveFiles(store, {DataFile::kSharePrices, DataFile::kDates},
              {.words = "monthly update 12/31/26"});
  }
  run.reset();
  std::filesystem::remove_all(dir);
}
void BM_SaveUpdateWithBackup(benchmark::State& state) {
  SaveUpdateWithBackup(state, "torvex-bench-backup", false);
}
BENCHMARK(BM_SaveUpdateWithBackup)->Unit(benchmark::kMillisecond);
void BM_SaveOfACommandWithBackup(benchmark::State& state) {
  SaveUpdateWithBackup(state, "torvex-bench-command", true);
}
BENCHMARK(BM_SaveOfACommandWithBackup)->Unit(benchmark::kMillisecond);

// The same with fifty years in the archive, which the update extends and the backup keeps: the
// figure that is to stay under 5 ms.
void BM_SaveUpdateWithBackupAndArchive(benchmark::State& state) {
  Store store;
  const std::filesystem::path dir = FiftyYearFolder("torvex-bench-backup-archive", store);
  TakeDefaultBackups(dir);
  LoadAllFiles(store);  // as a start finds it
  BackupRun run(dir, kDefaultBackups);
  for (auto _ : state) {
    store.Price(1, 1) += 0.01f;
    store.archive.Edit().dates.front().index += 0.01f;
    SaveFileList(store, WithArchive({DataFile::kSharePrices, DataFile::kDates}, true),
                 {.words = "monthly update 12/31/26"});
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveUpdateWithBackupAndArchive)->Unit(benchmark::kMillisecond);

// The backup alone, with pruning (keep 100) or without (keep large).
void BM_TakeBackup(benchmark::State& state) {
  const std::filesystem::path dir = FolderWithBackups("torvex-bench-take");
  std::time_t when = 1000000000;
  for (auto _ : state) TakeBackup(dir, static_cast<int>(state.range(0)), ++when);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TakeBackup)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvex

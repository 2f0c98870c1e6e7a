#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "benchdata.h"
#include "store/archive.h"
#include "store/ownfiles.h"

namespace torvex {
namespace {

// A monthly update's save that archives the oldest date of a 50-year archive against the same
// save of a record that has none, in turns: the extra cost of the archive, the median over the
// rounds, in milliseconds (it should stay at or under 2).
void BM_SaveWithFiftyYearArchive(benchmark::State& state) {
  const std::filesystem::path plain_dir = FullDataFolder("torvex-bench-plain");
  const std::filesystem::path archive_dir = FullDataFolder("torvex-bench-archive");
  Store plain, archived;
  plain.dir = plain_dir;
  archived.dir = archive_dir;
  LoadAllFiles(plain);
  LoadAllFiles(archived);
  FillFiftyYears(archived);
  SaveFiles(archived, {DataFile::kArchive});
  LoadAllFiles(archived);  // as a start finds it
  using Clock = std::chrono::steady_clock;
  std::vector<double> extra;
  for (auto _ : state) {
    plain.Price(1, 1) += 0.01f;
    archived.Price(1, 1) += 0.01f;
    // The archive changes as an update changes it: the oldest stored date goes in.
    archived.archive.Edit().dates.front().index += 0.01f;
    const auto t0 = Clock::now();
    SaveFiles(plain, {DataFile::kSharePrices, DataFile::kDates});
    const auto t1 = Clock::now();
    SaveFileList(archived, WithArchive({DataFile::kSharePrices, DataFile::kDates}, true));
    const auto t2 = Clock::now();
    extra.push_back(std::chrono::duration<double, std::milli>((t2 - t1) - (t1 - t0)).count());
  }
  std::sort(extra.begin(), extra.end());
  state.counters["extra_ms"] = extra.empty() ? 0.0 : extra[extra.size() / 2];
  state.counters["archive_bytes"] =
      static_cast<double>(std::filesystem::file_size(archive_dir / kArchiveFile));
  std::filesystem::remove_all(plain_dir);
  std::filesystem::remove_all(archive_dir);
}
BENCHMARK(BM_SaveWithFiftyYearArchive)->Unit(benchmark::kMillisecond);

// Loading the record with its 50-year archive, as every start does.
void BM_LoadWithFiftyYearArchive(benchmark::State& state) {
  Store store;
  const std::filesystem::path dir = FiftyYearFolder("torvex-bench-load-archive", store);
  for (auto _ : state) {
    Store loaded;
    loaded.dir = dir;
    LoadAllFiles(loaded);
    benchmark::DoNotOptimize(loaded.archive.View().dates.size());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadWithFiftyYearArchive)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvex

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

// Fifty years of a full record: 480 month ends before the record's 121, each with the price of
// the 16 funds and the index, and 2,000 dividends (125 of each fund).
void FillFiftyYears(Store& store) {
  const int oldest_stored = 12 * 2016 + 10;  // 11/30/16, the oldest of the record's 121
  for (int s = 1; s <= kMaxFunds; ++s) {
    store.archive.funds.push_back(ArchiveNameOf(store.FundName(s).name));
  }
  store.archive.index_name = ArchiveNameOf(store.FundName(kIndexSeries).name);
  for (int i = 1; i <= 480; ++i) {
    const int m = oldest_stored - i;
    const int year = m / 12, month = m % 12 + 1;
    ArchivedDate d;
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, MonthLength(year, month), year % 100);
    d.date = {DateValue(year, month, MonthLength(year, month)), DateText::From(text)};
    for (int s = 1; s <= kMaxFunds; ++s) {
      d.prices.push_back(5.0f + 0.013f * static_cast<float>(i) + static_cast<float>(s));
    }
    d.index = 1000.0f + 0.77f * static_cast<float>(i);
    store.archive.dates.push_back(std::move(d));
  }
  for (int s = 1; s <= kMaxFunds; ++s) {
    std::vector<DividendEntry>& list =
        store.archive.dividends[ArchiveNameOf(store.FundName(s).name)];
    for (int k = 0; k < 125; ++k) {
      const int m = oldest_stored - 3 * k - 1;
      const int year = m / 12, month = m % 12 + 1;
      char text[32];
      std::snprintf(text, sizeof text, "%02d/15/%02d", month, year % 100);
      list.push_back({0.004f + 0.0001f * static_cast<float>(k % 7), DateValue(year, month, 15),
                      DateText::From(text)});
    }
  }
}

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
    archived.archive.dates.front().index += 0.01f;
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
  const std::filesystem::path dir = FullDataFolder("torvex-bench-load-archive");
  Store store;
  store.dir = dir;
  LoadAllFiles(store);
  FillFiftyYears(store);
  SaveFiles(store, {DataFile::kArchive});
  for (auto _ : state) {
    Store loaded;
    loaded.dir = dir;
    LoadAllFiles(loaded);
    benchmark::DoNotOptimize(loaded.archive.dates.size());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadWithFiftyYearArchive)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvex

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "benchdata.h"
#include "exchange/records.h"
#include "performance/performance.h"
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

// Twenty years of a full record: the 121 dates to 11/30/26 and 120 month ends before them in
// the archive with the price of every fund and the index, and every fund's monthly dividends of
// those ten years (1,920 of them): about 68 KB, the archive of a folder after twenty years.
void FillTwentyYears(Store& store) {
  const int oldest_stored = 12 * 2016 + 10;  // 11/30/16
  Archive& archive = store.archive.Edit();
  for (int s = 1; s <= kMaxFunds; ++s)
    archive.funds.push_back(ArchiveNameOf(store.FundName(s).name));
  archive.index_name = ArchiveNameOf(store.FundName(kIndexSeries).name);
  for (int i = 1; i <= 120; ++i) {
    const int m = oldest_stored - i, year = m / 12, month = m % 12 + 1;
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, MonthLength(year, month), year % 100);
    ArchivedDate d{{DateValue(year, month, MonthLength(year, month)), DateText::From(text)}, {}, 0};
    for (int s = 1; s <= kMaxFunds; ++s) {
      d.prices.push_back(5.0f + 0.013f * static_cast<float>(i) + static_cast<float>(s));
    }
    d.index = 1000.0f + 0.77f * static_cast<float>(i);
    archive.dates.push_back(std::move(d));
    for (int s = 1; s <= kMaxFunds; ++s) {
      std::snprintf(text, sizeof text, "%02d/15/%02d", month, year % 100);
      archive.dividends[ArchiveNameOf(store.FundName(s).name)].push_back(
          {0.004f + 0.0001f * static_cast<float>(i % 7), DateValue(year, month, 15),
           DateText::From(text)});
    }
  }
}

// A full record with `years` of history (20 or 50), saved and loaded: the folder.
std::filesystem::path FolderOfYears(int years, Store& store) {
  if (years == 50) return FiftyYearFolder("torvex-bench-archive-years", store);
  const std::filesystem::path dir = FullDataFolder("torvex-bench-archive-years");
  store.dir = dir;
  LoadAllFiles(store);
  FillTwentyYears(store);
  SaveFiles(store, {DataFile::kArchive});
  LoadAllFiles(store);
  return dir;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What a start spends on the archive, with the five files in memory: the file read whole, its
// checksum, its heading against the record's names and its newest rows against the record's
// oldest; no row is parsed. In microseconds, on a 20- and a 50-year folder.
void BM_ArchiveAtTheStart(benchmark::State& state) {
  Store store;
  const std::filesystem::path dir = FolderOfYears(static_cast<int>(state.range(0)), store);
  for (auto _ : state) {
    LoadArchive(store);
    benchmark::DoNotOptimize(store.archive.DateCount());
  }
  state.counters["archive_bytes"] =
      static_cast<double>(std::filesystem::file_size(dir / kArchiveFile));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ArchiveAtTheStart)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

// The same file read line by line with every check, as a start reads an archive that an older
// TORVEX wrote (without its count line) or one changed by hand, and as check reads every one.
void BM_ArchiveReadLineByLine(benchmark::State& state) {
  Store store;
  const std::filesystem::path dir = FolderOfYears(static_cast<int>(state.range(0)), store);
  const std::string text = FileText(dir / kArchiveFile);
  for (auto _ : state) {
    Archive archive;
    benchmark::DoNotOptimize(ParseArchive(text, store, true, archive).faults.size());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ArchiveReadLineByLine)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

// What the first table or long view then parses: the dividends alone (every table's walk), or
// the prices as well (the calendar years, the risk figures, the chart, the page).
void BM_ArchivePartsWhenNeeded(benchmark::State& state) {
  Store store;
  const std::filesystem::path dir = FolderOfYears(static_cast<int>(state.range(0)), store);
  const bool prices = state.range(1) != 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    LoadArchive(store);  // not timed: the start's part, above
    const auto t0 = Clock::now();
    if (prices) {
      benchmark::DoNotOptimize(store.archive.View().dates.size());
    } else {
      benchmark::DoNotOptimize(store.archive.Dividends().size());
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ArchivePartsWhenNeeded)
    ->ArgsProduct({{20, 50}, {0, 1}})
    ->ArgNames({"years", "prices"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The first table computed after the start, at the newest date over 1 to 120 months: its
// dividend walk reaches the archive only where a period starts before the newest archived
// dividend, and parses it only then (not at all on these folders, whose archive ends before
// the ten years of the record).
void BM_FirstTableAfterTheStart(benchmark::State& state) {
  Store store;
  const std::filesystem::path dir = FolderOfYears(static_cast<int>(state.range(0)), store);
  store.Tables(1).periods = {1, 12, 60, 120};
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    LoadArchive(store);  // not timed
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(ComputePerformance(store, 1, 1).growth[0][3]);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FirstTableAfterTheStart)
    ->Arg(20)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Daily dividends of the 16 funds imported into a full record, all of them older than its own
// and so archived, then written as the save writes the archive: the merge and the encoding,
// which grow with the rows (150,000 of them should take well under a second).
void BM_ImportArchivedDividends(benchmark::State& state) {
  Store store;
  FillFull(store);
  const int rows = static_cast<int>(state.range(0));
  std::string csv = "fund,date,fraction\n";
  csv.reserve(static_cast<size_t>(rows) * 32);
  const int per_fund = rows / kMaxFunds;
  for (int s = 1; s <= kMaxFunds; ++s) {
    for (int day = 0; day < per_fund; ++day) {
      // Day by day from 01/01/1985 (every month taken as 28 days: dates, not a calendar).
      const int month = day / 28, year = 1985 + month / 12;
      char line[64];
      std::snprintf(line, sizeof line, "Fund %d,%04d-%02d-%02d,0.0001\n", s, year, month % 12 + 1,
                    day % 28 + 1);
      csv += line;
    }
  }
  for (auto _ : state) {
    exchange::ImportResult result = exchange::ImportDividends(store, csv);
    if (!result.problems.empty()) state.SkipWithError(result.problems.front().message.c_str());
    benchmark::DoNotOptimize(ArchiveImage(result.store).size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportArchivedDividends)
    ->Arg(37500)
    ->Arg(75000)
    ->Arg(150000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvex

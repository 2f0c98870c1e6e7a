#include <benchmark/benchmark.h>

#include "analyses/calendar.h"
#include "analyses/risk.h"
#include "benchdata.h"
#include "page/page.h"

namespace torvex {
namespace {

// The whole page for 16 funds, 121 dates and 51 dividends each: five tables in three kinds,
// the chart, the calendar years and the risk figures over 12, 36 and 60 months.
void BM_Page(benchmark::State& state) {
  Store store;
  FillFull(store);
  for (auto _ : state) {
    std::string html = PerformancePage(store, "Benchmark funds", 1);
    benchmark::DoNotOptimize(html);
  }
}
BENCHMARK(BM_Page)->Unit(benchmark::kMillisecond);

void BM_CalendarYears(benchmark::State& state) {
  Store store;
  FillFull(store);
  for (auto _ : state) benchmark::DoNotOptimize(ComputeCalendarYears(store, 1));
}
BENCHMARK(BM_CalendarYears)->Unit(benchmark::kMicrosecond);

void BM_Risk120(benchmark::State& state) {
  Store store;
  FillFull(store);
  for (auto _ : state) benchmark::DoNotOptimize(ComputeRisk(store, 1, 120));
}
BENCHMARK(BM_Risk120)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace torvex

#include <benchmark/benchmark.h>

#include "benchdata.h"
#include "performance/performance.h"

namespace torvex {
namespace {

// The work behind one table screen: the four periods of a table for the newest date, then the
// annualized and relative columns, on a full data set.
void BM_ComputeAndAnnualize(benchmark::State& state) {
  Store store;
  FillFull(store);
  store.Tables(1).periods = {12, 36, 60, 120};
  for (auto _ : state) {
    PerformanceResult r = ComputePerformance(store, 1, 1);
    AnnualizePerformance(r, store.FundCount());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ComputeAndAnnualize);

}  // namespace
}  // namespace torvex

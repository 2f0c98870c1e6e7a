#include <benchmark/benchmark.h>

#include "benchdata.h"
#include "chart/growth.h"
#include "chart/svg.h"
#include "chart/textchart.h"

namespace torvex {
namespace {

// A chart of 16 funds and the index over 120 months, 51 dividends each: the series, then the
// SVG picture or the text.
void BM_ChartSvg(benchmark::State& state) {
  Store store;
  FillFull(store);
  const ChartRequest request{store.PriceDate(1).date_text.Str(), 120, {}, true};
  for (auto _ : state) {
    std::string svg = ChartSvg(ComputeGrowthChart(store, request), "Benchmark funds");
    benchmark::DoNotOptimize(svg);
  }
}
BENCHMARK(BM_ChartSvg)->Unit(benchmark::kMicrosecond);

void BM_ChartText(benchmark::State& state) {
  Store store;
  FillFull(store);
  const ChartRequest request{store.PriceDate(1).date_text.Str(), 120, {}, true};
  for (auto _ : state) {
    std::string text = ChartText(ComputeGrowthChart(store, request), "Benchmark funds", false);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ChartText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace torvex

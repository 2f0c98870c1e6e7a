// An independent computation of the performance tables for the tests: the start of each
// period by a plain search over every record, the formulas written out once more. The table
// screens and print-outs are checked against it number by number.
#pragma once

#include <array>
#include <cmath>
#include <string>

#include "store/store.h"
#include "core/numfmt.h"
#include "performance/performance.h"

namespace torvex::testing {

struct Reference {
  std::array<int, 4> start{};  // 0: no period
  std::array<int, 4> period{};
  std::array<bool, 4> approx{};
  // [table 1..3][series 1..17][column 1..4]: the cell as shown, "       -    " for a dash.
  std::array<std::array<std::array<std::string, 4>, 17>, 3> cells;
};

inline Reference ComputeReference(const Store& store, int table, int e) {
  auto f = [](double v) { return static_cast<float>(v); };
  auto v = [&](int d) { return static_cast<double>(store.PriceDate(d).date_value); };
  const double t_end = v(e);
  Reference ref;
  std::array<std::array<float, 4>, 17> growth{}, annual{};
  std::array<bool, 4> index_ok{};
  for (int i = 0; i < 4; ++i) {
    const int p = store.Tables(table).periods[i];
    index_ok[i] = true;
    if (p == 0 || p > t_end) continue;
    const double target = f(t_end - p);
    // The nearest record from E on, a tie going to the older one.
    int best = e;
    float best_d = INFINITY;
    for (int d = e; d <= kPriceDates; ++d) {
      float dist = f(std::fabs(v(d) - target));
      if (dist <= best_d) {
        best = d;
        best_d = dist;
      }
    }
    if (!(best_d < MatchToleranceFor(p))) continue;
    ref.start[i] = best;
    ref.period[i] = p;
    ref.approx[i] = !(best_d < kExactWindow);
    const double scale = f(p / (t_end - v(best)));
    for (int s = 1; s <= 17; ++s) {
      if (s > store.FundCount() && s != 17) continue;
      const double start_price = store.Price(best, s);
      double end_price = store.Price(e, s);
      if (s == 17) {
        end_price = f(std::pow(1.0 + store.Tables(1).index_annual_return, p / 12.0) * end_price);
      } else {
        for (int k = 1; k <= kDividendEntries; ++k) {
          const DividendEntry& div = store.Dividend(k, s);
          if (!(div.date_value > v(best) + kDividendDateSlack)) break;
          if (div.date_value <= t_end + kDividendDateSlack)
            end_price = f(end_price * (1.0 + div.fraction));
        }
      }
      if (start_price <= 0) {
        if (s == 17) index_ok[i] = false;
        continue;
      }
      double rescaled =
          std::max(0.0, static_cast<double>(f(start_price + (end_price - start_price) * scale)));
      growth[s - 1][i] = f(rescaled / start_price);
    }
    const float exponent = f(12.0 / p);
    for (int s = 1; s <= 17; ++s) {
      annual[s - 1][i] =
          f(100.0 * std::pow(static_cast<double>(growth[s - 1][i]), exponent) - 100.0);
    }
    if (!(growth[16][i] > 0)) index_ok[i] = false;
  }
  const std::string dash = "       -    ";
  for (int i = 0; i < 4; ++i) {
    for (int s = 1; s <= 17; ++s) {
      const float g = growth[s - 1][i];
      const bool has = g != 0;
      ref.cells[0][s - 1][i] = has ? FormatUsing("##########.#", f(100.0 * g - 100.0)) : dash;
      ref.cells[1][s - 1][i] = has ? FormatUsing("##########.#", annual[s - 1][i]) : dash;
      const float relative =
          s == 17 ? 0.0f
                  : f(static_cast<double>(annual[s - 1][i]) - (index_ok[i] ? annual[16][i] : 0.0f));
      ref.cells[2][s - 1][i] =
          has && (s == 17 || index_ok[i]) ? FormatUsing("##########.#", relative) : dash;
    }
  }
  return ref;
}

}  // namespace torvex::testing

// The ups and downs of each fund and the index over a period of the tables' lengths: the
// spread of the monthly returns, the worst fall from a high, the best and the worst month.
// The period starts where the percent table starts it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace torvex {

struct RiskRow {
  int series = 0;                          // fund slot, or the index
  std::string note;                        // UTF-8; why there are no figures, empty when there are
  int returns = 0;                         // monthly returns used
  std::optional<float> volatility;         // percent a year; needs two returns
  float drawdown = 0;                      // percent, 0 or below
  int peak_record = 0, trough_record = 0;  // 0 when the value never fell below a high
  float best = 0, worst = 0;               // percent
  int best_record = 0, worst_record = 0;   // the end date of each month

  bool HasFigures() const { return note.empty(); }
};

struct RiskFigures {
  int months = 0;
  int start_record = 0;  // 0: no stored date near enough, and no figures at all
  int end_record = 0;
  bool approx = false;        // the start is not exactly `months` before the end
  std::vector<RiskRow> rows;  // funds in display order, then the index
};

// months: one of the tables' lengths, or more (not 0). The records are PriceHistory's: the
// period may reach back into the archive.
RiskFigures ComputeRisk(const Store& store, int end_record, int months);

}  // namespace torvex

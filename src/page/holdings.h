// The page's part on the user's own holdings, when the record has trades: the holdings table,
// the value over time against the money put in, the share of each fund, the returns over table
// 1's periods and the income of each year. Every table is made of the very cells that
// `report --format csv` writes, so that page and report always agree.
#pragma once

#include <string>
#include <vector>

#include "analyses/reports.h"
#include "store/store.h"

namespace torvex {

// One piece of the part, in the order shown: a table (cells: a head row, then the rows; the
// last row the total, set apart) or HTML of its own (a picture, a note).
struct HoldingsBlock {
  std::string id;           // of the table
  std::string caption;      // HTML
  CellRows cells;           // empty for a block of HTML
  size_t words_column = 0;  // a column of words rather than figures, 0 for none
  std::string html;
};

// Nothing when the record holds no trade up to the end date; a single block of HTML saying
// why when its trades cannot be valued (a sale of more than was held, say).
std::vector<HoldingsBlock> HoldingsPart(const Store& store,
                                        const std::vector<std::string>& cash_funds, int end_record);

}  // namespace torvex

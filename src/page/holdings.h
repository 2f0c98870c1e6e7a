// The page's section on the user's own holdings, when the record has trades: the holdings
// table, the value over time against the money put in, the share of each fund, the returns
// over table 1's periods and the income of each year. Every table is made of the very cells
// that `report --format csv` writes, so that page and report always agree, and is set in the
// page's own table boxes.
#pragma once

#include <string>
#include <vector>

#include "page/blocks.h"
#include "store/store.h"

namespace torvex::page {

// Its HTML is empty when the record holds no trade up to the end date; it says why when the
// trades cannot be valued (a sale of more than was held, say). cash_funds: the funds whose
// dividends are paid out.
Section HoldingsSection(const Store& store, const std::vector<std::string>& cash_funds,
                        int end_record);

}  // namespace torvex::page

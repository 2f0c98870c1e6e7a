// The pictures of the page's holdings: the value over time against the money put in, and the
// share of each fund. Each comes wide and narrow (the page shows the one that fits), named and
// described for screen readers, in the growth chart's colours, its dark ones too.
#pragma once

#include <string>
#include <vector>

#include "performance/holdings.h"
#include "store/store.h"

namespace torvex::page {

// Nothing when fewer than two price dates lie between the first trade and the end date.
std::string ValueFigure(const std::vector<ValuePoint>& points);
std::string ShareFigure(const Store& store, const HoldingsTable& table);

}  // namespace torvex::page

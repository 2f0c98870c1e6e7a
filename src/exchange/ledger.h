// The record as market-price directives of the plain-text accounting tools:
// `P YYYY-MM-DD "<name>" <price>`, one per stored price, oldest date first.
#pragma once

#include <string>

#include "core/datastore.h"

namespace torvex::exchange {

// Funds in display order, then the index, on each date; a price of 0 (none stored) is left
// out. Throws std::runtime_error when a stored date text is no date.
std::string PriceDirectives(const Store& store);

// A name as a quoted commodity of those tools: they take neither a quote nor a semicolon
// inside the quotes, so those become an apostrophe and a comma.
std::string CommodityName(const NameText& name);

}  // namespace torvex::exchange

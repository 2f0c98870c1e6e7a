// The market index name: shows the name in use and takes a new one of up to 17 characters,
// stored as name record 17 and saved to fundnam.dta at once.
#pragma once

#include <string_view>

#include "ui/app.h"

namespace torvex {

// Whether the index name is the one a fresh set of files starts with: its first 12
// characters are "Market Index".
bool IndexNotYetNamed(std::string_view name);

void SelectMarketIndexName(App& app);

}  // namespace torvex

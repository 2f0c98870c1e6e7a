#pragma once

#include "core/app.h"

namespace torvex {

// " Update share prices     ": one new date and, for it, a price per fund and the index value.
void UpdateSharePrices(App& app);

// Moves every price row and date record one place older; the oldest of 121 is dropped. Row 1
// and record 1 keep their contents until the caller writes the new ones.
void ShiftPriceHistory(Store& store);

}  // namespace torvex

// " Re-order the list of funds ": moves one fund at a time to a new display position.
#pragma once

#include "ui/app.h"

namespace torvex {

// Writes fundnam.dta once, when the screen is left, and only if a move changed the order.
void ReorderFunds(App& app);

// Moves the fund shown at position `from` to position `to` (both 1..FundCount); the funds in
// between shift one place to make room. Slots, and so prices and dividends, stay where they
// are. Returns whether any position changed. Changes memory only.
bool MoveFund(Store& store, int from, int to);

}  // namespace torvex

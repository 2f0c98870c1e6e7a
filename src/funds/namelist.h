// " Fund names list ": the list of funds with a choice of renaming or erasing one.
#pragma once

#include "ui/app.h"

namespace torvex {

void FundNamesList(App& app);

enum class NameListMode { kErase = 0, kChange = 1 };

// The name list on which a fund is picked for renaming or erasure; returns to the fund names
// list when the user presses Esc, refuses a blank name or erases the last fund.
void NameListScreen(App& app, NameListMode mode);

// Removes the fund of a slot from the names, dividends and prices, closing the gap: later
// funds move down one slot and the positions above its own move down one. The record freed at
// the end becomes vacant. With no fund left, every price date is emptied and the index values
// become 0.0. The fund's archived rows and its trades go too (and with no fund left, every
// archived date). Changes memory only; returns whether the archive changed, and sets
// trades_changed (when given) to whether the trades did.
bool EraseFund(Store& store, int slot, bool* trades_changed = nullptr);

}  // namespace torvex

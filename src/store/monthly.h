// The rules of the monthly update that do not depend on the screen: whether a new date may
// follow the newest stored one, and how the history makes room for it. The update screen and
// torvex-data's update command share them.
#pragma once

#include "store/store.h"

namespace torvex {

enum class UpdateInterval {
  kFirst,        // no date is stored yet: any date goes
  kMonthly,      // about one month after the newest date
  kNotLater,     // not later than the newest date: refused
  kOffInterval,  // more than two weeks off the one-month rhythm: asked
};

// How a date value follows an older one.
UpdateInterval IntervalAfter(float older, float newer);
// How a new date follows the newest stored date.
UpdateInterval CheckUpdateInterval(const Store& store, float new_value);

// Moves every price row and date record one place older; the oldest of 121 is dropped. Row 1
// and record 1 keep their contents until the caller writes the new ones.
void ShiftPriceHistory(Store& store);

// Accepting an update: the oldest of 121 dates kept in the archive, the history shifted, then
// the prices of the funds in use and of the index and the new date as row and record 1.
// Returns whether the archive took a date (the save then carries it). Saving is the caller's.
bool StoreMonthlyUpdate(Store& store, const std::array<float, kSeries>& prices,
                        const PriceDateRecord& date);

}  // namespace torvex

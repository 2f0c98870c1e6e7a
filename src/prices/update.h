#pragma once

#include "ui/app.h"
#include "entry/dateentry.h"
#include "store/monthly.h"

namespace torvex {

// " Update share prices     ": one new date and, for it, a price per fund and the index value.
void UpdateSharePrices(App& app);

// Asks the user to confirm a date more than two weeks off the one-month rhythm: Y or y goes on
// (true), N or n does not, F1 explains; other keys are ignored.
bool ConfirmOffIntervalDate(Screen& screen, const DateEntry& date);

}  // namespace torvex

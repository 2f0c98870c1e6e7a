// The changes to the list of price dates: alter one date (keeping the list in descending
// order), erase a date with all its prices, insert a new date with empty prices. Erase and
// insert move the older dates and price rows, so the used dates stay together from date 1.
#pragma once

#include "ui/app.h"

namespace torvex {

// Where the list of dates goes on after an action.
enum class DateActionEnd { kBackToList, kLeaveOption };

// Each takes the date number (1..121) picked in the list.
// A stored alteration ends the whole option; every other outcome goes back to the list.
DateActionEnd AlterPriceDate(App& app, int date);
DateActionEnd ErasePriceDate(App& app, int date);
// The new date goes in after the chosen one; a full list loses its oldest date.
DateActionEnd InsertPriceDate(App& app, int date);

}  // namespace torvex

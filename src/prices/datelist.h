// " Dates of share prices      ": all 121 price dates at once in eight columns, newest first,
// and the actions on one of them: view (and edit) its prices, alter, erase or insert a date.
#pragma once

#include <string_view>

#include "ui/app.h"

namespace torvex {

void PriceDateList(App& app);

// The boxed messages of the list of dates, each with its box width and place.
enum class DateListMessage { kLineAboveUnused, kNoDateForPrices, kNoDateOnLine, kLastLine };
// Draws the message box (rows 8 to 14) and waits for a key.
void ShowDateListMessage(Screen& screen, DateListMessage message);

// Where date n (1..121) stands in the list: column 1 holds dates 1..16, the columns 2..8 hold
// 15 dates each.
struct DateListPlace {
  int row;
  int col;
};
DateListPlace PlaceOfDate(int date);

}  // namespace torvex

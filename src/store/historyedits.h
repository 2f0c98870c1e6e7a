// The corrections of the histories that move rows, as the date-change screens make them: a
// price date or a dividend inserted or erased. An insertion into a full list keeps the row it
// pushes out in the archive, an erasure takes the newest archived row back into the place it
// freed, so that nothing drops off and an insertion followed by the erasure of the same row
// leaves the record and the archive as they were. Saving is the caller's.
#pragma once

#include "store/store.h"

namespace torvex {

// The new date goes in after date `after` (1..120) with no prices; the older dates and the
// prices of the funds in use and the index move one place. Returns whether the archive took
// the former date 121 (the save then carries it).
bool InsertPriceDateAfter(Store& store, int after, const PriceDateRecord& date);
// Date `date` goes with its prices; the older ones move up and the freed place takes the
// newest archived date back (date 121 of a full list). Returns whether it did.
bool ErasePriceDateAt(Store& store, int date);

// The same for one fund's dividends: the new entry goes in after entry `after` (1..50) with
// fraction 0, the former entry 51 to the archive.
bool InsertDividendAfter(Store& store, int slot, int after, float date_value,
                         const DateText& date_text);
// Entry `entry` goes; the freed place (entry 51 of a full record) takes back the fund's newest
// archived dividend.
bool EraseDividendAt(Store& store, int slot, int entry);

}  // namespace torvex

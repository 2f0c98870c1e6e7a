// The three date changes of a fund's dividend record, each on the entry chosen in the list
// (1..51, 1 the newest). They keep the dated entries an unbroken run from entry 1, each more
// than 0.01 later than the next, and write div.dta after a completed change.
#pragma once

#include "ui/app.h"

namespace torvex {

// Replaces the trade date of the entry (its fraction stays); the line just after the last dated
// entry takes an older date appended with fraction 0.
void AlterDividendDate(App& app, int slot, int entry);
// Removes the entry; the older ones move up and entry 51 becomes empty.
void EraseDividendDate(App& app, int slot, int entry);
// Puts a new, older date with fraction 0 after the entry; the oldest of a full record is lost.
void InsertDividendDate(App& app, int slot, int entry);

}  // namespace torvex

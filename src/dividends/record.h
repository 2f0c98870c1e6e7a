#pragma once

#include <string>

#include "ui/app.h"

namespace torvex {

// " Dividend record for a fund ": the 51 entries of one fund's record, newest first, with the
// fraction edit and the three date changes on a chosen line. Every accepted change writes
// div.dta at once; the screen keeps coming back to the list until Esc.
void DividendRecordForAFund(App& app);

// One entry as the record list shows it: the date text as stored, three blanks and the
// fraction with "##.######  " (22 columns).
std::string DividendListText(const DividendEntry& entry);

// Where entry 1..51 stands in the list: three columns of 17, rows 3 to 19.
inline int DividendListRow(int entry) { return 3 + (entry - 1) % 17; }
inline int DividendListCol(int entry) { return 4 + 26 * ((entry - 1) / 17); }

}  // namespace torvex

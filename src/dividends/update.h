#pragma once

#include "ui/app.h"

namespace torvex {

// " Update dividend records ": a new newest dividend for one fund.
void UpdateDividendRecords(App& app);

// The help of the fraction field (help context 0 of the number entry field): drawn in the
// current colours at rows 15 to 24 with the text window limited to rows 15 to 25.
void DrawFractionHelp(Screen& screen);

// The size tests of a typed fraction, drawn over whatever the screen shows: above 9.999 the
// rejection box, then a key and false; above 0.5 the "unusually large" warning box, then a key
// and true (the caller goes on to its confirmation, the box left on screen); else just true.
bool FractionSizeAccepted(Screen& screen, float fraction);

// Makes the dividend the fund's newest entry; the oldest of 51 goes to the archive. Returns
// whether it did (the save then carries the archive).
bool StoreNewestDividend(Store& store, int slot, float fraction, float date_value,
                         const std::string& date_text);

}  // namespace torvex

// The market index annual return: shows the fraction in use and takes a new one, which the
// tables credit to the index over every period. Stored in tables record 1, saved at once.
#pragma once

#include "ui/app.h"

namespace torvex {

// The help lines that F1 shows in the return field (help context 3 of the number field).
void DrawAnnualReturnHelp(Screen& screen);

void SelectIndexAnnualReturn(App& app);

}  // namespace torvex

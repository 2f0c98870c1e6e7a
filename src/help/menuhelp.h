#pragma once

#include "ui/app.h"

namespace torvex {

// The help of the hi-lited menu item, shown in the area under the menu box in the current
// (help) colours. The text window is left set to that area; the caller resets it. The
// Performance Tables help pages through four pages, Esc stopping at once.
void ShowMenuHelp(App& app, int menu, int items, int bar_row);

}  // namespace torvex

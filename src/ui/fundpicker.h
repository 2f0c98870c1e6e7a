#pragma once

#include <optional>

#include "ui/app.h"

namespace torvex {

// The list through which screens let the user choose a fund. The caller has cleared the screen
// and written its title on row 1. Gives the chosen fund's slot (not its display position), or
// nothing when the user pressed Esc or there is no fund. It does not clear the screen.
std::optional<int> FundPicker(App& app);

}  // namespace torvex

// What the start has to tell the user before the menu: a save that an interrupted run left
// was finished or undone, or the folder cannot be written. One screen, any key goes on.
#pragma once

#include <string>
#include <vector>

#include "ui/screen.h"

namespace torvex {

// Shows the non-empty lines, each wrapped at word boundaries, and waits for a key. Shows
// nothing when every line is empty.
void ShowStartNotices(Screen& screen, const std::vector<std::string>& lines);

}  // namespace torvex

#pragma once

#include "ui/screen.h"

namespace torvex {

// The help texts of the entry screens, by context: 0 the date field, 1 the confirmation of an
// off-interval date, 2 the price lines of a monthly update, 4 the price column editor, 5 the
// value editor of a history. Drawn in the current colours; any other context draws nothing.
// For contexts 0 and 1 the caller has limited the text window to rows 15..25 and cleared it.
void EntryHelpBox(Screen& screen, int context);

}  // namespace torvex

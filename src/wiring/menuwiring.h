// The one place that knows which screen each menu item starts. The program and the tests
// that walk the whole program (a scripted session through every menu) wire the menu the
// same way.
#pragma once

#include "ui/app.h"
#include "ui/menubar.h"

namespace torvex {

// Sets the action of every built menu item and the menu help.
void WireMenu(MenuBar& menu);

// Fills app.number_help with the help texts of the number entry fields, by context.
void InstallNumberHelp(App& app);

}  // namespace torvex

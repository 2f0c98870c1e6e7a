// What every screen procedure is handed: the store, the screen, the settings, the menu bar and
// the printer. There are no other globals.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/store.h"
#include "ui/screen.h"
#include "store/settings.h"
#include "platform/printer.h"

namespace torvex {

class MenuBar;

// The help that F1 shows in a number entry field, by help context (0: the dividend fraction,
// 3: the index annual return). Filled in by main.cpp from the screens that own the texts.
using NumberHelpHook = std::function<void(struct App&, int context)>;

struct App {
  Store& store;
  Screen& screen;
  Settings& settings;
  MenuBar& menu;
  PrintSink& printer;
  NumberHelpHook number_help;
};

}  // namespace torvex

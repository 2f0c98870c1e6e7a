// What every screen procedure is handed: the store, the screen, the settings, the menu bar and
// the printer. There are no other globals.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/datastore.h"
#include "core/screen.h"
#include "core/settings.h"

namespace torvex {

class MenuBar;

// Where print-outs go. Lines are PC text without line ends.
class PrintSink {
 public:
  virtual ~PrintSink() = default;
  // Returns an empty string on success, else why printing failed.
  virtual std::string Print(const std::vector<std::string>& lines) = 0;
};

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

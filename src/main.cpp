// TORVEX: loads the data files of the current folder and wires the menu items to their
// screens.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/datastore.h"
#include "core/folderlock.h"
#include "core/mainmenu.h"
#include "core/ownfiles.h"
#include "core/recovery.h"
#include "core/settings.h"
#include "core/startnotice.h"
#include "platform/curses_terminal.h"
#include "platform/printer.h"
#include "wiring/menuwiring.h"

namespace {

constexpr const char* kUsage =
    "Usage: torvex [--help | --version]\n"
    "\n"
    "TORVEX keeps the monthly share prices and dividends of up to 16 funds and a market\n"
    "index, and shows and prints their performance over periods you choose.\n"
    "\n"
    "It works on the data files of the current folder (fundnam.dta, div.dta, shrprc.dta,\n"
    "shrdts.dta, tables.dta) and reads torvex.ini there for its settings. To start on\n"
    "your own data, create the files with:  torvex-data init\n"
    "\n"
    "It needs a terminal of at least 80 columns and 25 rows. Keys: the cursor keys, Enter,\n"
    "Esc and F1 for help. Every accepted change is saved at once.\n"
    "\nThe manual page tells the rest:  man torvex\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "torvex: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace torvex;
  if (argc > 1) {
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      std::printf("TORVEX 1.1\n");
      return 0;
    }
    std::fprintf(stderr, "torvex: unknown argument %s\n\n%s", argv[1], kUsage);
    return 2;
  }
  // Only the character type follows the user's locale: numbers are always written with a point.
  std::setlocale(LC_CTYPE, "");

  const std::filesystem::path dir = ".";
  FolderLock lock;
  if (std::string busy = lock.Acquire(dir); !busy.empty()) return Fail(busy);
  Store store;
  store.dir = dir;
  Settings settings;
  std::vector<std::string> notices;
  std::string recovered;
  // A recovery changes files: when the program ends before its notice is on the screen, it is
  // told here.
  auto tell_recovery = [&recovered] {
    if (!recovered.empty()) Fail(recovered);
  };
  try {
    // A save that an earlier run could not finish is finished or undone before anything is read.
    recovered = RecoverFolder(dir);
    notices.push_back(recovered);
    LoadAllFiles(store);
    settings = LoadSettings(dir);
    notices.push_back(UnwritableNotice(dir));
  } catch (const LoadError& e) {
    tell_recovery();
    return Fail(e.what());
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    tell_recovery();
    return Fail("standard input and output must be a terminal (the files were checked: " +
                std::to_string(store.FundCount()) + " funds)");
  }

  MenuBar menu;
  menu.SetTitle(settings.title);
  menu.SetTableLabels(store);
  WireMenu(menu);
  SettingsPrinter printer(dir, settings.printer, [dir](const std::filesystem::path& path) {
    return OwnFileAt(dir, path);
  });

  std::unique_ptr<CursesTerminal> owned;
  try {
    owned = std::make_unique<CursesTerminal>();
  } catch (const TerminalRefused& e) {
    tell_recovery();
    return Fail(e.what());
  }
  CursesTerminal& terminal = *owned;
  Screen screen(terminal);
  App app{store, screen, settings, menu, printer, nullptr};
  InstallNumberHelp(app);
  try {
    DisplayKind kind = terminal.Kind();
    if (kind == DisplayKind::kTooSmall) {
      terminal.SetShowClipped(true);
      ShowTooSmallRefusal(screen);
      terminal.Close();
      tell_recovery();
      return 1;
    }
    ApplyDisplayMode(screen, kind, store);
    ShowStartNotices(screen, notices);
    menu.Run(app);
  } catch (const TerminalEnded& e) {
    terminal.Close();
    Fail(std::string(e.what()) + "; every change accepted before it is saved");
    return e.signal_number() == 0 ? 1 : 128 + e.signal_number();
  } catch (const SaveError& e) {
    terminal.Close();
    return Fail(e.what());
  } catch (const std::exception& e) {
    terminal.Close();
    return Fail(std::string("internal error: ") + e.what());
  }
  terminal.Close();
  return 0;
}

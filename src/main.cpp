// TORVEX: loads the data files of the current folder and wires the menu items to their
// screens.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/backup.h"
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
    "Esc and F1 for help. Every accepted change is saved at once; before the first change\n"
    "of a run the five files are copied to a dated folder in backups/ (see torvex-data\n"
    "backups and restore; backups = 0 in torvex.ini turns this off).\n"
    "\nThe manual page tells the rest:  man torvex\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "torvex: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace torvex;
  // A write past the file size limit then fails (EFBIG) and is reported as any failed write is,
  // instead of ending the program on the spot with a temporary left behind.
  std::signal(SIGXFSZ, SIG_IGN);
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
  std::string newest_backup;
  auto tell_recovery = [&recovered, &newest_backup] {
    if (recovered.empty()) return;
    Fail(recovered);
    if (!newest_backup.empty()) Fail(newest_backup);
  };
  try {
    // A save that an earlier run could not finish is finished or undone before anything is read.
    recovered = RecoverFolder(dir);
    notices.push_back(recovered);
    if (!recovered.empty()) {
      newest_backup = NewestBackupLine(dir, "");
      notices.push_back(newest_backup);
    }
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

  // The first change of this run is preceded by a backup of the record as it was loaded.
  BackupRun backups(dir, settings.backups);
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
    Fail(e.what());
    if (std::string line = NewestBackupLine(dir, ""); !line.empty()) Fail(line);
    return 1;
  } catch (const std::exception& e) {
    terminal.Close();
    return Fail(std::string("internal error: ") + e.what());
  }
  terminal.Close();
  return 0;
}

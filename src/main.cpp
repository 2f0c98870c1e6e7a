// TORVEX: loads the data files of the current folder and wires the menu items to their
// screens.
#include <getopt.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lastword.h"
#include "core/nearwords.h"
#include "core/version.h"
#include "exchange/unsaved.h"
#include "platform/curses_terminal.h"
#include "platform/printer.h"
#include "store/backups/words.h"
#include "store/commandtrust.h"
#include "store/openrecord.h"
#include "store/ownfiles.h"
#include "ui/menubar.h"
#include "ui/startnotice.h"
#include "wiring/menuwiring.h"

namespace {

using namespace torvex;

constexpr const char* kUsage =
    "Usage: torvex [-h | --help | -V | --version]\n"
    "\n"
    "TORVEX keeps the monthly share prices and dividends of up to 16 funds and a\n"
    "market index, and shows and prints their performance over periods you choose.\n"
    "\n"
    "It works on the data files of the current folder (fundnam.dta, div.dta,\n"
    "shrprc.dta, shrdts.dta, tables.dta) and reads torvex.ini there for its settings.\n"
    "To start on your own data, create the files with:  torvex-data init\n"
    "\n"
    "It needs a terminal of at least 80 columns and 25 rows. Keys: the cursor keys,\n"
    "Enter, Esc and F1 for help. Every accepted change is saved at once; before each\n"
    "change the files are copied to a numbered folder in backups/, so that\n"
    "torvex-data undo takes changes back one at a time (see torvex-data backups,\n"
    "undo, redo and restore; backups = 0 in torvex.ini turns this off).\n"
    "\nThe manual page tells the rest:  man torvex\n";

// A usage error is one line and where the help is.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "torvex: %s\n(torvex --help shows the usage)\n", problem.c_str());
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "torvex: %s\n", message.c_str());
  return 1;
}

// --help and --version, or a wrong argument: the exit status; nothing when there are none.
// The same parser as torvex-data's (getopt_long): abbreviations, -h and -V, "--" and an unknown
// option named as one. The program takes no folder: it works on the current one.
std::optional<int> AnswerArguments(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":hV", kOptions, nullptr)) != -1;) {
    if (c == 'h') {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
    }
    if (c == 'V') {
      std::printf("TORVEX %s\n%s", kVersionNumber, kCopyrightLines);
      return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
    }
    const std::string typed = argv[optind - 1];
    const bool long_form = typed.rfind("--", 0) == 0;
    const std::string name =
        long_form ? typed.substr(0, typed.find('=')) : std::string("-") + static_cast<char>(optopt);
    // A long option that getopt_long knew by its code was refused for the value given to it.
    return UsageError(long_form && optopt != 0
                          ? name + " takes no value"
                          : "unknown option " + name +
                                (long_form ? DidYouMean(name, {"--help", "--version"}) : ""));
  }
  if (optind < argc) {
    return UsageError(std::string("unknown argument ") + argv[optind] +
                      " (TORVEX works on the current folder: cd there first)");
  }
  return std::nullopt;
}

// What start-up reads from the folder before anything is drawn: the record opened for
// writing (the folder lock held, an interrupted save dealt with, the files and torvex.ini
// loaded, the backups of this run in place) and the notices shown once the screen is up.
struct Folder {
  OpenRecord record;
  std::vector<std::string> notices;

  // A recovery changes files: when the program ends before its notice is on the screen, it
  // is told on standard error.
  void TellRecovery() const {
    if (record.recovered.empty()) return;
    Fail(record.recovered);
    if (!record.newest_backup.empty()) Fail(record.newest_backup);
  }
};

// Nothing on success, else the exit status. The whole record is read and checked before
// anything is drawn, so that a damaged file refuses the start with the screen untouched.
std::optional<int> LoadFolder(Folder& folder) {
  OpenOptions options;
  options.write = true;
  options.unwritable_notice = true;
  options.holder = LockHolder::kProgram;
  std::string error;
  if (!OpenRecordAt(".", options, folder.record, error)) {
    folder.TellRecovery();
    return Fail(error);
  }
  folder.notices = {folder.record.recovered,  folder.record.newest_backup,
                    folder.record.unwritable, folder.record.backups_unavailable,
                    folder.record.low_space,  folder.record.settings_warning};
  return std::nullopt;
}

// Part of the screen of a terminal smaller than 80x25 shows the refusal; after a key the
// terminal is restored and standard error says what was too small.
int RefuseSmallTerminal(CursesTerminal& terminal, Screen& screen, const Folder& folder) {
  const std::string size = terminal.SizeText();
  terminal.SetShowClipped(true);
  ShowTooSmallRefusal(screen);
  terminal.Close();
  Fail(size);
  folder.TellRecovery();
  return 1;
}

// The menu until Quit, or what ended the program early: the exit status. The terminal is
// restored before any message.
int RunScreens(CursesTerminal& terminal, App& app, Folder& folder) {
  try {
    const DisplayKind kind = terminal.Kind();
    if (kind == DisplayKind::kTooSmall) return RefuseSmallTerminal(terminal, app.screen, folder);
    ApplyDisplayMode(app.screen, kind, folder.record.store);
    ShowStartNotices(app.screen, folder.notices);
    app.menu.Run(app);
  } catch (const TerminalEnded& e) {
    terminal.Close();
    Fail(std::string(e.what()) + "; every change accepted before it is saved");
    return e.signal_number() == 0 ? 1 : 128 + e.signal_number();
  } catch (const LoadError& e) {
    // A fault of a file that a screen reads: told as a fault found at the start is.
    terminal.Close();
    folder.TellRecovery();
    return Fail(e.what());
  } catch (const SaveError& e) {
    terminal.Close();
    Fail(e.what());
    // Going back is advice only when the record on disk is not the one from before; when it
    // is, what the user typed is kept beside it, to be brought in once there is room.
    if (e.outcome() != SaveError::Outcome::kNotMade) {
      if (std::string line = NewestBackupLine(folder.record.dir, ""); !line.empty()) Fail(line);
    } else {
      for (const std::string& line : exchange::KeepUnsavedValues(app.store, folder.record.dir)) {
        std::fprintf(stderr, "%s\n", line.c_str());
      }
    }
    return 1;
  } catch (...) {
    // Memory running out, say: the terminal is the user's again before the one line.
    terminal.Close();
    return TellEscapedException("torvex");
  }
  terminal.Close();
  return 0;
}

// The backups of this run, the menu bar with its items wired, the printer and the terminal:
// the exit status.
int StartScreens(Folder& folder) {
  OpenRecord& record = folder.record;
  MenuBar menu;
  menu.SetTitle(record.settings.title);
  menu.SetTableLabels(record.store);
  WireMenu(menu);
  const std::filesystem::path dir = record.dir;
  SettingsPrinter printer(
      record.dir, record.settings.printer,
      [dir](const std::filesystem::path& path) { return OwnFileAt(dir, path); },
      CommandRefusal(record.settings, CommandSetting::kPrinter));

  std::unique_ptr<CursesTerminal> terminal;
  try {
    terminal = std::make_unique<CursesTerminal>();
  } catch (const TerminalRefused& e) {
    folder.TellRecovery();
    return Fail(e.what());
  }
  Screen screen(*terminal);
  App app{record.store, screen, record.settings, menu, printer, nullptr};
  InstallNumberHelp(app);
  return RunScreens(*terminal, app, folder);
}

int Main(int argc, char** argv) {
  if (std::optional<int> status = AnswerArguments(argc, argv)) return *status;
  // Only the character type follows the user's locale: numbers are always written with a point.
  std::setlocale(LC_CTYPE, "");

  Folder folder;
  if (std::optional<int> status = LoadFolder(folder)) return *status;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    folder.TellRecovery();
    return Fail("standard input and output must be a terminal (the files were checked: " +
                std::to_string(folder.record.store.FundCount()) + " funds)");
  }
  return StartScreens(folder);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit then fails (EFBIG) and is reported as any failed write is,
  // instead of ending the program on the spot with a temporary left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  torvex::KeepMemoryForTheLastWord("torvex");
  // What nothing caught before the screens are up (memory running out while the files load,
  // say) ends the program with one line and status 1 all the same, never with an abort.
  try {
    return Main(argc, argv);
  } catch (...) {
    return torvex::TellEscapedException("torvex");
  }
}

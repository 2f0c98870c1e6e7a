// The installation settings in torvex.ini, a small text file in the data folder:
//   # shown under the heading of the menu and on every print-out
//   title = Smith family funds
//   printer = |lp -d office
//   # how many backups of the record to keep in backups/ (0: none)
//   backups = 100
//   symbol VTSAX = Demo Growth Fund
//   currency = USD
//   fetch = bean-price -e USD:yahoo/{symbol} -d {date}
//   fetch timeout = 60
//   lock wait = 5
//   cash dividends = Demo Income Fund
// A line whose first character other than a blank is "#" or ";" is a comment; anywhere else
// these characters belong to the value, so a title may hold "#". A UTF-8 byte-order mark at
// the start of the file is skipped. No screen writes the file.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/ownfiles.h"  // kSettingsFile
#include "store/store.h"

namespace torvex {

inline constexpr int kMaxTitleLength = 72;
inline constexpr const char* kDefaultPrintFile = "printout.txt";
inline constexpr int kDefaultBackups = 100;
inline constexpr int kDefaultFetchTimeout = 60;  // seconds
inline constexpr int kMaxFetchTimeout = 3600;

// Where a settings file lay and whose it was when it was read: a command it names runs only
// when no one else could have written it there (store/commandtrust.h).
struct SettingsSource {
  std::string shown = kSettingsFile;  // as messages name it
  std::string folder_shown = ".";     // the folder that holds it, as a shell names it
  bool read = false;                  // false: there was no such file
  struct stat file {};                // the file that was read
  struct stat folder {};              // the folder that holds it
};

// The user's own settings file, $XDG_CONFIG_HOME/torvex/torvex.ini (XDG_CONFIG_HOME is
// ~/.config unless set): a fetch, fetch timeout or printer line there is the one used in every
// data folder, and the folder's own torvex.ini cannot override it. Empty when there is no home.
std::filesystem::path OwnSettingsPath();

inline constexpr int kDefaultWriterWait = 5;  // seconds
inline constexpr int kMaxWriterWait = 3600;

struct Settings {
  // The user's title in PC characters, trailing blanks removed, at most 72 characters.
  std::string title;
  // Where print-outs go: a file name in the data folder (appended to), or "|command words".
  std::string printer = kDefaultPrintFile;
  // The line of torvex.ini that set the printer, 0 for the default.
  int printer_line = 0;
  // How many backups of the record are kept; 0 takes none.
  int backups = kDefaultBackups;
  // Lines "symbol SYMBOL = NAME": which fund or index (by its name, UTF-8) the quotes of a
  // symbol belong to, in the order of the file.
  std::vector<std::pair<std::string, std::string>> symbols;
  std::vector<int> symbol_lines;  // the line of torvex.ini of each of them
  // The currency of the prices that export writes as price directives; empty: none given.
  std::string currency;
  // The command line of a price fetcher, run once per symbol by update --fetch and import
  // --fetch (see exchange/fetch.h); empty: none given. Its line in the file, 0 for none.
  std::string fetch;
  int fetch_line = 0;
  // How long one run of it may take, in seconds.
  int fetch_timeout = kDefaultFetchTimeout;
  // How long a command that changes the record waits for another one that is saving in the
  // folder ("lock wait"), in seconds; a running TORVEX is never waited for.
  int writer_wait = kDefaultWriterWait;
  // The data folder's torvex.ini, and the user's own settings file; which of them set the
  // fetch line (with its timeout) and the printer.
  SettingsSource source;
  SettingsSource own_source;
  bool fetch_own = false;
  bool printer_own = false;
  // Lines "cash dividends = NAME": the funds (by name, UTF-8) whose dividends are paid out to
  // the user rather than bought more units with; their lines of the file.
  std::vector<std::string> cash_dividends;
  std::vector<int> cash_dividend_lines;
};

// "SYMBOL = NAME" as a symbol line (after its word "symbol") and --symbol give it: the symbol
// may be quoted ("Big Co" = Alpha) or hold "=" itself (GBPUSD=X = Alpha): the "=" between the
// two is the first with a blank beside it, else the first of all. Nothing when the text is no
// such pair.
std::optional<std::pair<std::string, std::string>> SplitSymbolPair(std::string_view text);

// A currency as the accounting tools write it after an amount: 2 to 24 capital letters A to Z,
// such as USD or EUR.
bool IsCurrencyCode(std::string_view text);
inline constexpr const char* kCurrencyRule =
    "a currency is 2 to 24 capital letters A to Z, such as USD or EUR";

// Parses the text of torvex.ini; throws LoadError("torvex.ini", ...) naming the first
// malformed line by its number.
Settings ParseSettings(const std::string& text);
// The same, adding a LoadError for every malformed line to faults instead of throwing; the
// lines that are good still count. A title that is used but does not show as written (control
// codes, characters the PC set lacks) adds a warning by its line.
Settings ParseSettings(const std::string& text, std::vector<LoadError>& faults,
                       std::vector<LoadError>* warnings = nullptr);
// Adds a fault when the print file that torvex.ini names is, by identity, one of dir's own files
// (reached by a full path or through a link, say): print-outs appended there would damage it.
void CheckPrintFile(const Settings& settings, const std::filesystem::path& dir,
                    std::vector<LoadError>& faults);
// Where print-outs to a print file go: a relative name is taken in the data folder.
std::filesystem::path PrintFilePath(const std::filesystem::path& dir, const std::string& printer);

// The text of dir/torvex.ini, or nothing when there is no such file. Throws LoadError when it
// cannot be read or is not a regular file (a FIFO, a device, a folder, a symbolic link): it is
// opened without waiting, so such a file never blocks the start. With source given, it is
// told whose the file and its folder were.
std::optional<std::string> ReadSettingsText(const std::filesystem::path& dir,
                                            SettingsSource* source = nullptr);
// Reads and parses dir/torvex.ini (a missing file gives the defaults), then the user's own
// settings file, whose fetch, fetch timeout and printer lines take the place of the folder's
// (it may hold no other). Throws LoadError.
Settings ReadSettings(const std::filesystem::path& dir);
// The faults of the user's own settings file (a line of another setting among them), each
// naming the file; the settings it gives go into settings.
void ReadOwnSettings(Settings& settings, std::vector<LoadError>& faults);
// The same, and checks its print file (CheckPrintFile).
Settings LoadSettings(const std::filesystem::path& dir);

}  // namespace torvex

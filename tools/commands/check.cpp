// torvex-data check: loads the files exactly as the program does and prints a summary, the
// funds, or every fault found.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "commands/commands.h"
#include "commands/quoteargs.h"
#include "core/cp437.h"
#include "exchange/cells.h"
#include "exchange/quotefill.h"
#include "performance/holdings.h"
#include "store/archive.h"
#include "store/backups/words.h"
#include "store/commandtrust.h"
#include "store/ownfiles.h"
#include "store/settings.h"
#include "store/store.h"
#include "store/trades.h"

namespace torvex::cli {

namespace {

// Every fault of torvex.ini, by its line; what it says that will not show as written goes to
// standard error as a warning. Returns what it sets.
Settings SettingsFaults(const std::filesystem::path& dir, std::vector<std::string>& faults) {
  std::vector<LoadError> warnings;
  Settings settings;
  try {
    SettingsSource source;
    std::vector<LoadError> settings_faults;
    if (std::optional<std::string> text = ReadSettingsText(dir, &source)) {
      settings = ParseSettings(*text, settings_faults, &warnings);
    }
    settings.source = source;
    ReadOwnSettings(settings, settings_faults);
    CheckPrintFile(settings, dir, settings_faults);
    for (const LoadError& e : settings_faults) faults.push_back(e.what());
    for (const std::string& p : SymbolLineProblems(settings)) faults.push_back(p);
  } catch (const LoadError& e) {
    faults.push_back(e.what());
  }
  for (const LoadError& w : warnings) std::fprintf(stderr, "torvex-data: warning: %s\n", w.what());
  return settings;
}

// A symbol line whose name is no fund's or the index's any more (one was renamed, say) leaves
// that symbol's quotes unused: a warning with its line.
void WarnOfStraySymbols(const Store& store, const Settings& settings) {
  for (size_t i = 0; i < settings.symbols.size(); ++i) {
    const auto& [symbol, name] = settings.symbols[i];
    bool found = exchange::SameName(name, Cp437ToUtf8(store.FundName(kIndexSeries).name.Str()));
    for (int slot = 1; slot <= store.FundCount() && !found; ++slot) {
      found = exchange::SameName(name, Cp437ToUtf8(store.FundName(slot).name.Str()));
    }
    if (found) continue;
    std::fprintf(stderr,
                 "torvex-data: warning: %s: line %d: symbol %s names %s, which is no fund or "
                 "index of the record; its quotes would be left out\n",
                 kSettingsFile, i < settings.symbol_lines.size() ? settings.symbol_lines[i] : 0,
                 exchange::Quoted(symbol).c_str(), exchange::Quoted(name).c_str());
  }
}

// A cash dividends line whose name is no fund's pays nothing out: a warning with its line.
void WarnOfStrayCashLines(const Store& store, const Settings& settings) {
  for (size_t i = 0; i < settings.cash_dividends.size(); ++i) {
    const std::string& name = settings.cash_dividends[i];
    bool found = false;
    for (int slot = 1; slot <= store.FundCount() && !found; ++slot) {
      found = exchange::SameName(name, Cp437ToUtf8(store.FundName(slot).name.Str()));
    }
    if (found) continue;
    std::fprintf(stderr,
                 "torvex-data: warning: %s: line %d: cash dividends names %s, which is no fund "
                 "of the record\n",
                 kSettingsFile,
                 i < settings.cash_dividend_lines.size() ? settings.cash_dividend_lines[i] : 0,
                 exchange::Quoted(name).c_str());
  }
}

// What the trades cannot mean (a sale of more units than were held, a holding without a price
// to value it with), each with its line of trades.csv.
void AddHoldingFaults(const Store& store, const Settings& settings,
                      std::vector<std::string>& faults) {
  if (store.trades.empty()) return;
  const Holdings holdings(store, settings.cash_dividends);
  for (const HoldingProblem& p : holdings.Problems()) faults.push_back(ProblemText(p));
}

// What keeps a change from being saved here (a folder that cannot be written, no room on the
// disk), and what anyone could change: warnings, for the record itself is sound.
void WarnOfTheFolder(const std::filesystem::path& dir, const Settings& settings) {
  std::vector<std::string> lines = {UnwritableNotice(dir)};
  if (lines.back().empty()) lines.push_back(BackupsUnavailableNotice(dir, settings.backups));
  if (lines.back().empty()) lines.push_back(LowSpaceNotice(dir, settings.backups > 0));
  lines.push_back(SettingsWarning(settings, dir));
  for (CommandSetting which : {CommandSetting::kFetch, CommandSetting::kPrinter}) {
    lines.push_back(CommandRefusal(settings, which));
  }
  for (const std::string& line : lines) {
    if (!line.empty()) std::fprintf(stderr, "torvex-data: warning: %s\n", line.c_str());
  }
}

// A line per fund in display order: position, name, slot, its dividends with the newest, and
// its price on the newest date; then the index name.
void ListFunds(const Store& store, int dates, const std::string& newest) {
  for (int p = 1; p <= store.FundCount(); ++p) {
    int slot = store.DisplayOrder(p);
    int divs = 0;
    while (divs < kDividendEntries &&
           store.Dividend(divs + 1, slot).date_text != kEmptyDateMarker) {
      ++divs;
    }
    std::string line = "  " + std::to_string(p) + ". " +
                       Cp437ToUtf8(store.FundName(slot).name.Str()) + "  slot " +
                       std::to_string(slot) + ", " + std::to_string(divs) + " dividends";
    if (divs > 0) {
      char fraction[32];
      std::snprintf(fraction, sizeof fraction, "%.7g", store.Dividend(1, slot).fraction);
      line += ", newest " + store.Dividend(1, slot).date_text.Str() + " " + fraction;
    }
    if (dates > 0) {
      char price[32];
      std::snprintf(price, sizeof price, "%.2f", store.Price(1, slot));
      line += ", price on " + newest + " " + price;
    }
    std::printf("%s\n", line.c_str());
  }
  std::printf("  index: %s\n", Cp437ToUtf8(store.FundName(kIndexSeries).name.Str()).c_str());
}

}  // namespace

// The row of check in the commands table: its help, options and examples.
const Command kCheckCommand = {
    "check",
    "[DIR] [--list]",
    "load the files as TORVEX does and report every fault",
    "Loads the five files, the archive, the trades and torvex.ini as the program does, and "
    "prints a summary (funds, price dates in use, the newest, the archive's dates and "
    "dividends, the trades), or every fault found, each with its file, record or line and "
    "reason; a sale in trades.csv of more units than were held on its date is a fault too. "
    "Exits with 1 when there is a fault. A title in torvex.ini that will not show as written "
    "(control codes, or characters the PC character set lacks), a symbol or cash dividends "
    "line that names no fund of the record (after a fund was renamed, say), and trades of a "
    "fund the record does not hold are listed as warnings with their lines, which alone "
    "leave the exit status 0.",
    {{"--list", 'l', nullptr,
      "Also print a line per fund in display order: its position, name and slot, the number "
      "of its dividends with the newest one, and its price on the newest date; then the "
      "index name."}},
    "torvex-data check ~/funds --list",
    RunCheck};

int RunCheck(const Args& args) {
  std::filesystem::path dir = DirOf(args);
  OpenRecord record;
  std::string error;
  OpenOptions options;  // the files are looked at one by one below
  options.load_files = false;
  options.load_settings = false;
  const bool opened = OpenRecordAt(dir, options, record, error);
  if (!record.recovered.empty()) std::printf("%s\n", record.recovered.c_str());
  if (!opened) return Fail(error);
  Store& store = record.store;
  std::vector<std::string> warnings;
  std::vector<std::string> faults = RecordFaults(dir, store, &warnings);
  const Settings settings = SettingsFaults(dir, faults);
  // Beside the running program, a save that began while the files were read may have been
  // half seen: nothing read then is a verdict.
  if (record.SavedMeanwhile(error)) return Fail(error);
  if (faults.empty()) AddHoldingFaults(store, settings, faults);
  if (!faults.empty()) {
    for (const std::string& f : faults) {
      std::fprintf(stderr, "torvex-data: %s\n", NamingFolder(f, dir).c_str());
    }
    return 1;
  }
  WarnOfStraySymbols(store, settings);
  WarnOfTheFolder(dir, settings);
  int dates = 0;
  while (dates < kPriceDates && store.PriceDate(dates + 1).date_text != kEmptyDateMarker) ++dates;
  std::string newest = dates > 0 ? store.PriceDate(1).date_text.Str() : "none";
  std::printf("%s: %d %s, %d %s in use, newest %s\n", dir.c_str(), store.FundCount(),
              store.FundCount() == 1 ? "fund" : "funds", dates,
              dates == 1 ? "price date" : "price dates", newest.c_str());
  if (!store.archive.Empty()) {
    const size_t archived = store.archive.DateCount(), dividends = store.archive.DividendCount();
    std::printf("%s: %zu price %s, %zu %s\n", kArchiveFile, archived,
                archived == 1 ? "date" : "dates", dividends,
                dividends == 1 ? "dividend" : "dividends");
  }
  if (!store.trades.empty()) {
    std::printf("%s: %zu %s\n", kTradesFile, store.trades.size(),
                store.trades.size() == 1 ? "trade" : "trades");
  }
  for (const std::string& w : warnings)
    std::fprintf(stderr, "torvex-data: warning: %s\n", w.c_str());
  for (const std::string& w : TradesWarnings(store)) {
    std::fprintf(stderr, "torvex-data: warning: %s\n", w.c_str());
  }
  WarnOfStrayCashLines(store, settings);
  if (args.Has("--list")) ListFunds(store, dates, newest);
  return 0;
}

}  // namespace torvex::cli

// torvex-data check: loads the files exactly as the program does and prints a summary, the
// funds, or every fault found.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "commands/commands.h"
#include "store/archive.h"
#include "store/contentcheck.h"
#include "core/cp437.h"
#include "store/store.h"
#include "store/ownfiles.h"
#include "store/settings.h"

namespace torvex::cli {

namespace {

// Every fault of the five files: each file on its own first, so that every fault is reported,
// not only the first; then every damaged value of the files that could be read (a file that
// could not keeps the empty contents of a fresh store, which have none); then the whole load.
void DataFileFaults(const std::filesystem::path& dir, Store& store,
                    std::vector<std::string>& faults) {
  Store scratch;
  scratch.dir = dir;
  for (const DataFileSpec& spec : kDataFiles) {
    try {
      LoadFileImage(scratch, spec.file, ReadDataFile(dir, spec.file));
    } catch (const LoadError& e) {
      faults.push_back(e.what());
    }
  }
  for (const LoadError& e : ContentFaults(scratch)) faults.push_back(e.what());
  for (const LoadError& e : ArchiveFaults(dir)) faults.push_back(e.what());
  store.dir = dir;
  if (!faults.empty()) return;
  try {
    LoadAllFiles(store);
  } catch (const LoadError& e) {
    faults.push_back(e.what());
  }
}

// Every fault of torvex.ini, by its line; what it says that will not show as written goes to
// standard error as a warning.
void SettingsFaults(const std::filesystem::path& dir, std::vector<std::string>& faults) {
  std::vector<LoadError> warnings;
  try {
    if (std::optional<std::string> text = ReadSettingsText(dir)) {
      std::vector<LoadError> settings_faults;
      Settings settings = ParseSettings(*text, settings_faults, &warnings);
      CheckPrintFile(settings, dir, settings_faults);
      for (const LoadError& e : settings_faults) faults.push_back(e.what());
    }
  } catch (const LoadError& e) {
    faults.push_back(e.what());
  }
  for (const LoadError& w : warnings) std::fprintf(stderr, "torvex-data: warning: %s\n", w.what());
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

int RunCheck(const Args& args) {
  std::filesystem::path dir = DirOf(args);
  FolderLock lock;
  std::string notice, error;
  if (!RecoverForReading(dir, lock, notice, error)) return Fail(error);
  if (!notice.empty()) std::printf("%s\n", notice.c_str());
  std::vector<FileIdentity> before = DataFileIdentities(dir);
  std::vector<std::string> faults;
  Store store;
  DataFileFaults(dir, store, faults);
  SettingsFaults(dir, faults);
  // Beside the running program, a save that began while the files were read may have been
  // half seen: nothing read then is a verdict.
  if (SavedWhileReading(dir, lock, before, error)) return Fail(error);
  if (!faults.empty()) {
    for (const std::string& f : faults) std::fprintf(stderr, "torvex-data: %s\n", f.c_str());
    return 1;
  }
  int dates = 0;
  while (dates < kPriceDates && store.PriceDate(dates + 1).date_text != kEmptyDateMarker) ++dates;
  std::string newest = dates > 0 ? store.PriceDate(1).date_text.Str() : "none";
  std::printf("%s: %d %s, %d %s in use, newest %s\n", dir.c_str(), store.FundCount(),
              store.FundCount() == 1 ? "fund" : "funds", dates,
              dates == 1 ? "price date" : "price dates", newest.c_str());
  if (!store.archive.Empty()) {
    size_t dividends = 0;
    for (const auto& [name, list] : store.archive.dividends) dividends += list.size();
    std::printf("%s: %zu price %s, %zu %s\n", kArchiveFile, store.archive.dates.size(),
                store.archive.dates.size() == 1 ? "date" : "dates", dividends,
                dividends == 1 ? "dividend" : "dividends");
  }
  for (const std::string& w : ArchiveWarnings(store)) {
    std::fprintf(stderr, "torvex-data: warning: %s\n", w.c_str());
  }
  if (args.Has("--list")) ListFunds(store, dates, newest);
  return 0;
}

}  // namespace torvex::cli

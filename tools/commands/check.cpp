// torvex-data check: loads the files exactly as the program does and prints a summary, the
// funds, or every fault found.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "commands/commands.h"
#include "core/cp437.h"
#include "core/datastore.h"
#include "core/settings.h"

namespace torvex::cli {

int RunCheck(const Args& args) {
  std::filesystem::path dir = DirOf(args);
  FolderLock lock;
  std::string notice, error;
  if (!RecoverForReading(dir, lock, notice, error)) return Fail(error);
  if (!notice.empty()) std::printf("%s\n", notice.c_str());
  // Every file on its own first, so that every fault is reported, not only the first.
  std::vector<std::string> faults;
  Store scratch;
  scratch.dir = dir;
  for (const DataFileSpec& spec : kDataFiles) {
    try {
      LoadFileImage(scratch, spec.file, ReadDataFile(dir, spec.file));
    } catch (const LoadError& e) {
      faults.push_back(e.what());
    }
  }
  Store store;
  store.dir = dir;
  Settings settings;
  if (faults.empty()) {
    try {
      LoadAllFiles(store);
    } catch (const LoadError& e) {
      faults.push_back(e.what());
    }
  }
  try {
    settings = LoadSettings(dir);
  } catch (const LoadError& e) {
    faults.push_back(e.what());
  }
  if (!faults.empty()) {
    for (const std::string& f : faults) std::fprintf(stderr, "torvex-data: %s\n", f.c_str());
    return 1;
  }
  int dates = 0;
  while (dates < kPriceDates && store.PriceDate(dates + 1).date_text != kEmptyDateMarker) ++dates;
  std::string newest = dates > 0 ? store.PriceDate(1).date_text.Str() : "none";
  std::printf("%s: %d funds, %d price dates in use, newest %s\n", dir.c_str(), store.FundCount(),
              dates, newest.c_str());
  if (args.Has("--list")) {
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
  return 0;
}

}  // namespace torvex::cli

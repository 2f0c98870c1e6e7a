// A full data set for the benchmarks: 16 funds, 121 dates, 51 dividends each.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/store.h"
#include "core/datevalue.h"
#include "demodata.h"

namespace torvex {

inline void FillFull(Store& store) {
  FillDemo(store);
  for (int s = 1; s <= kMaxFunds; ++s) {
    store.FundName(s) = {NameText::From("Fund " + std::to_string(s)), static_cast<int16_t>(s)};
    for (int d = 1; d <= kPriceDates; ++d) store.Price(d, s) = 10.0f + 0.01f * d + s;
    // One dividend on the 15th of every other month, newest first, as the loader requires.
    for (int k = 1; k <= kDividendEntries; ++k) {
      std::string month_end = store.PriceDate(2 * k).date_text.Str();
      std::string text = month_end.substr(0, 3) + "15" + month_end.substr(5);
      store.Dividend(k, s) = {0.005f, *DateValueOfText(text), DateText::From(text)};
    }
  }
  store.BuildDisplayOrder();
}

// A new data folder under the system's temporary folder holding the full data set (a folder
// of its own, so that two runs of the benchmarks at once do not share one).
inline std::filesystem::path FullDataFolder(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::filesystem::path dir = pattern;
  Store full;
  full.dir = dir;
  FillFull(full);
  SaveFiles(full, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                   DataFile::kDates, DataFile::kTables});
  return dir;
}

}  // namespace torvex

// A full data set for the benchmarks: 16 funds, 121 dates, 51 dividends each.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/datevalue.h"
#include "demodata.h"
#include "store/archive.h"
#include "store/backups/writer.h"
#include "store/settings.h"
#include "store/store.h"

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

// As many backups of the record in dir as are kept by default.
inline void TakeDefaultBackups(const std::filesystem::path& dir) {
  for (int i = 0; i < kDefaultBackups; ++i) TakeBackup(dir, kDefaultBackups, 1000000000 + i);
}

// A full record with as many earlier backups as are kept by default: a folder as a user who
// has saved for a while has it.
inline std::filesystem::path FolderWithBackups(const char* name) {
  const std::filesystem::path dir = FullDataFolder(name);
  TakeDefaultBackups(dir);
  return dir;
}

// An archive of `months` month ends before the record's 121 (as many as fit after 01/31/80),
// each with the price of the 16 funds and the index, and `dividends` dividends of each fund,
// one every `dividend_months` months back from the oldest stored date.
inline void FillArchive(Store& store, int months, int dividends, int dividend_months) {
  const int oldest_stored = 12 * 2016 + 10;  // 11/30/16, the oldest of the record's 121
  for (int s = 1; s <= kMaxFunds; ++s) {
    store.archive.Edit().funds.push_back(ArchiveNameOf(store.FundName(s).name));
  }
  store.archive.Edit().index_name = ArchiveNameOf(store.FundName(kIndexSeries).name);
  for (int i = 1; i <= months; ++i) {
    const int m = oldest_stored - i;
    if (m < 12 * 1980) break;  // the dates begin in 1980: 442 month ends fit before the record
    const int year = m / 12, month = m % 12 + 1;
    ArchivedDate d;
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, MonthLength(year, month), year % 100);
    d.date = {DateValue(year, month, MonthLength(year, month)), DateText::From(text)};
    for (int s = 1; s <= kMaxFunds; ++s) {
      d.prices.push_back(5.0f + 0.013f * static_cast<float>(i) + static_cast<float>(s));
    }
    d.index = 1000.0f + 0.77f * static_cast<float>(i);
    store.archive.Edit().dates.push_back(std::move(d));
  }
  for (int s = 1; s <= kMaxFunds; ++s) {
    std::vector<DividendEntry>& list =
        store.archive.Edit().dividends[ArchiveNameOf(store.FundName(s).name)];
    for (int k = 0; k < dividends; ++k) {
      const int m = oldest_stored - dividend_months * k - 1;
      const int year = m / 12, month = m % 12 + 1;
      char text[32];
      std::snprintf(text, sizeof text, "%02d/15/%02d", month, year % 100);
      list.push_back({0.004f + 0.0001f * static_cast<float>(k % 7), DateValue(year, month, 15),
                      DateText::From(text)});
    }
  }
}

// The longest history a full record can have, 47 years: the 442 month ends from 01/31/80 before
// the record's 121, each with the price of the 16 funds and the index, and 2,000 dividends (125
// of each fund). (Fifty years would begin before 1980, which no date can.)
inline void FillFiftyYears(Store& store) { FillArchive(store, 480, 125, 3); }

// A full record with fifty years in its archive (FillFiftyYears), saved in a new folder and
// loaded into store: the folder.
inline std::filesystem::path FiftyYearFolder(const char* name, Store& store) {
  const std::filesystem::path dir = FullDataFolder(name);
  store.dir = dir;
  LoadAllFiles(store);
  FillFiftyYears(store);
  SaveFiles(store, {DataFile::kArchive});
  return dir;
}

// The folder of a user a year into keeping the record, as every figure of the floor benches
// takes it: the full record (16 funds, 121 dates, 51 dividends each), twenty years more in
// the archive (240 month ends, a dividend of each fund every other month), torvex.ini with a
// title, a print file holding a year's print-outs, and the hundred backups of the hundred
// changes before today, each one price corrected.
inline std::filesystem::path YearOldFolder(const char* name) {
  const std::filesystem::path dir = FullDataFolder(name);
  Store store;
  store.dir = dir;
  LoadAllFiles(store);
  FillArchive(store, 240, 120, 2);
  SaveFiles(store, {DataFile::kArchive});
  {
    std::FILE* ini = std::fopen((dir / kSettingsFile).c_str(), "w");
    std::FILE* print = std::fopen((dir / kDefaultPrintFile).c_str(), "w");
    if (ini == nullptr || print == nullptr) std::abort();
    std::fputs(SettingsFileText("Smith family funds").c_str(), ini);
    for (int line = 0; line < 12 * 30; ++line) {
      std::fprintf(print, "%-78s\n", "Fund 1              12.50   3.25   8.75  10.25  12.00");
    }
    if (std::fclose(ini) != 0 || std::fclose(print) != 0) std::abort();
  }
  BackupRun run(dir, kDefaultBackups);
  for (int i = 0; i < kDefaultBackups; ++i) {
    const int row = 1 + i % kPriceDates, slot = 1 + i % kMaxFunds;
    store.Price(row, slot) += 0.01f;
    SaveFiles(store, {DataFile::kSharePrices},
              {.words = "share price of Fund " + std::to_string(slot) + " corrected"});
  }
  return dir;
}

}  // namespace torvex

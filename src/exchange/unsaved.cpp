#include "exchange/unsaved.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/csv.h"
#include "core/shellword.h"
#include "exchange/cells.h"
#include "exchange/importframe.h"
#include "exchange/records.h"
#include "store/filesystem.h"

namespace torvex::exchange {

namespace {

std::string Iso(const DateText& text) { return IsoOrThrow(text, "shrdts.dta", "a price date"); }

// The rows of dates whose prices differ from the same date on disk (or that disk lacks): only
// the cells that differ hold a value, for an empty cell keeps what is stored.
std::string ChangedPrices(const Store& typed, const Store& disk, std::string& newest) {
  std::map<std::string, int> disk_rows;
  for (int d = 1; d <= PriceDatesInUse(disk); ++d) disk_rows[disk.PriceDate(d).date_text.Str()] = d;
  std::vector<int> series;
  for (int p = 1; p <= typed.FundCount(); ++p) series.push_back(typed.DisplayOrder(p));
  series.push_back(kIndexSeries);
  std::vector<std::string> fields{"date"};
  for (int s : series) fields.push_back(NameOf(typed.FundName(s).name));
  std::string text = CsvLine(fields);
  bool any = false;
  for (int d = 1; d <= PriceDatesInUse(typed); ++d) {
    auto on_disk = disk_rows.find(typed.PriceDate(d).date_text.Str());
    fields.assign(1, Iso(typed.PriceDate(d).date_text));
    bool differs = false;
    for (int s : series) {
      const float price = typed.Price(d, s);
      // The same fund by name, for a fund may have another slot on disk.
      float before = 0.0f;
      if (on_disk != disk_rows.end()) {
        const int slot = s == kIndexSeries ? kIndexSeries : FindFund(disk, typed.FundName(s).name);
        if (slot > 0) before = disk.Price(on_disk->second, slot);
      }
      const bool cell = price != 0.0f && price != before;
      fields.push_back(cell ? NumberText(price) : "");
      differs = differs || cell;
    }
    if (!differs) continue;
    if (!any) newest = fields[0];
    any = true;
    text += CsvLine(fields);
  }
  return any ? text : "";
}

// The dividends that disk does not hold, with the same fraction, for the fund of that name.
std::string NewDividends(const Store& typed, const Store& disk, std::string& newest) {
  std::string text = CsvLine({"fund", "date", "fraction"});
  bool any = false;
  for (int p = 1; p <= typed.FundCount(); ++p) {
    const int slot = typed.DisplayOrder(p);
    const int disk_slot = FindFund(disk, typed.FundName(slot).name);
    std::set<std::pair<std::string, float>> stored;
    for (int e = 1; disk_slot > 0 && e <= DividendsInUse(disk, disk_slot); ++e) {
      const DividendEntry& d = disk.Dividend(e, disk_slot);
      stored.emplace(d.date_text.Str(), d.fraction);
    }
    for (int e = 1; e <= DividendsInUse(typed, slot); ++e) {
      const DividendEntry& d = typed.Dividend(e, slot);
      if (stored.count({d.date_text.Str(), d.fraction}) > 0) continue;
      const std::string date = IsoOrThrow(d.date_text, "div.dta", "a dividend");
      if (newest < date) newest = date;
      text += CsvLine({NameOf(typed.FundName(slot).name), date, NumberText(d.fraction)});
      any = true;
    }
  }
  return any ? text : "";
}

}  // namespace

std::vector<UnsavedValues> ValuesNotOnDisk(const Store& typed, const Store& disk) {
  std::vector<UnsavedValues> files;
  std::string newest;
  if (std::string funds = FundsCsv(typed); funds != FundsCsv(disk)) {
    const std::string date = PriceDatesInUse(typed) > 0 ? Iso(typed.PriceDate(1).date_text) : "";
    files.push_back({"unsaved-funds" + (date.empty() ? "" : "-" + date) + ".csv", funds, "--funds",
                     "the fund names and table settings"});
  }
  if (std::string prices = ChangedPrices(typed, disk, newest); !prices.empty()) {
    files.push_back({"unsaved-prices-" + newest + ".csv", prices, "--prices", "the share prices"});
  }
  newest.clear();
  if (std::string dividends = NewDividends(typed, disk, newest); !dividends.empty()) {
    files.push_back(
        {"unsaved-dividends-" + newest + ".csv", dividends, "--dividends", "the dividends"});
  }
  return files;
}

namespace {

// Writes text under name in dir, or under name-2, name-3, ... when that is taken: "" with the
// name it took, else why not.
std::string WriteAside(const std::filesystem::path& dir, std::string& name,
                       const std::string& text) {
  struct stat like {};
  // The mode, owner and group of the data files; private when none can be looked at.
  if (NameExists(dir / kDataFiles[0].name, &like) != 1) {
    like.st_uid = static_cast<uid_t>(-1);
    like.st_gid = static_cast<gid_t>(-1);
    like.st_mode = S_IRUSR | S_IWUSR;
  }
  like.st_mode &= ~(S_IWOTH | S_IXUSR | S_IXGRP | S_IXOTH);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const std::string stem = name.substr(0, name.size() - 4);
  int err = EEXIST;
  for (int n = 1; n <= 99 && err == EEXIST; ++n) {
    name = n == 1 ? stem + ".csv" : stem + "-" + std::to_string(n) + ".csv";
    int fd = -1;
    err = WriteNewFileLike(dir / name, bytes, like, fd);
    if (err == 0) err = SyncAndClose(fd);
    if (err != 0 && err != EEXIST) Files().Unlink((dir / name).c_str());
  }
  return err == 0 ? "" : SystemMessage(err);
}

}  // namespace

std::vector<std::string> KeepUnsavedValues(const Store& typed, const std::filesystem::path& dir) {
  Store disk;
  disk.dir = dir;
  try {
    LoadAllFiles(disk);
  } catch (const LoadError&) {
    disk = Store{};  // every value typed is kept, then
  }
  std::vector<UnsavedValues> files;
  try {
    files = ValuesNotOnDisk(typed, disk);
  } catch (const std::runtime_error& e) {
    return {std::string("What you typed could not be kept: ") + e.what()};
  }
  std::vector<std::string> lines;
  for (UnsavedValues& file : files) {
    const std::string wanted = file.name;
    const std::string why = WriteAside(dir, file.name, file.text);
    if (why.empty()) {
      lines.push_back(std::string("What you typed of ") + file.what + " is kept in " + file.name +
                      ": once there is room, torvex-data import " + file.option + " " +
                      ShellWord(file.name) + " brings it in.");
      continue;
    }
    lines.push_back(std::string("What you typed of ") + file.what + " could not be kept in " +
                    wanted + " either (" + why + "); here it is, as torvex-data import " +
                    file.option + " reads it:");
    for (size_t at = 0; at < file.text.size();) {
      size_t end = file.text.find("\r\n", at);
      if (end == std::string::npos) end = file.text.size();
      lines.push_back(file.text.substr(at, end - at));
      at = end + 2;
    }
  }
  return lines;
}

}  // namespace torvex::exchange

#include "store/archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "core/cp437.h"
#include "core/csv.h"
#include "core/datevalue.h"
#include "core/utf8.h"
#include "store/filesystem.h"
#include "store/ownfiles.h"
#include "store/recovery.h"

namespace torvex {

static_assert(std::string_view(kArchiveFile) == std::string_view(kArchiveSpec.name));
// A save keeps the old archive as it keeps a data file.
static_assert(kArchiveLimit <= kKeptLimit);

namespace {

// Two dates closer than this are one date, as every screen that stores a date holds them.
constexpr double kLaterBy = 0.01;

// ---- the CSV of the archive: RFC 4180, as export writes it ----

struct Row {
  int line = 0;
  std::vector<std::string> fields;
};

// The rows of the text; a broken quote is a fault that ends the reading.
std::vector<Row> ReadRows(std::string_view text, std::vector<LoadError>& faults) {
  const CsvText csv = ReadCsv(text);
  std::vector<Row> rows;
  for (const CsvRecord& record : csv.records) {
    Row row{record.line, {}};
    for (const CsvField& field : record.fields) row.fields.push_back(field.text);
    rows.push_back(std::move(row));
  }
  for (const Problem& p : csv.problems) {
    faults.emplace_back(kArchiveFile, "line " + std::to_string(p.line) + ": " + p.message);
  }
  return rows;
}

// ---- values ----

std::optional<float> ParseFloat(const std::string& text) {
  if (text.empty()) return std::nullopt;
  float v = 0;
  const char* first = text.data();
  if (*first == '+') return std::nullopt;
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// "MM/DD/YY" as "YYYY-MM-DD" (a text that is no date as it stands).
std::string IsoOf(const DateText& text) {
  const std::string iso = IsoDate(text.View());
  return iso.empty() ? text.Str() : iso;
}

// "YYYY-MM-DD" (years 1980 to 2079) as the record stores a date.
std::optional<PriceDateRecord> DateOfIso(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  if (year < 1980 || year > 2079 || month < 1 || month > 12 || day < 1 ||
      day > MonthLength(year, month)) {
    return std::nullopt;
  }
  char mdy[32];
  std::snprintf(mdy, sizeof mdy, "%02d/%02d/%02d", month, day, year % 100);
  return PriceDateRecord{DateValue(year, month, day), DateText::From(mdy)};
}

bool WellFormed(std::string_view text) {
  while (!text.empty()) {
    const Utf8Char c = DecodeUtf8(text);
    if (c.length == 0) return false;
    text.remove_prefix(c.length);
  }
  return true;
}

// Why a name cannot be a fund's, or "".
std::string NameFault(const std::string& name) {
  if (name.empty()) return "the name is empty";
  if (!WellFormed(name)) return "the name is not UTF-8 text";
  if (Utf8ToCp437(name).size() > static_cast<size_t>(kNameLength)) {
    return "the name \"" + name + "\" is longer than the 17 characters of a fund's name";
  }
  return "";
}

bool NewerDate(const PriceDateRecord& a, const PriceDateRecord& b) {
  return a.date_value > b.date_value;
}

void SortNewestFirst(std::vector<DividendEntry>& list) {
  std::stable_sort(list.begin(), list.end(), [](const DividendEntry& a, const DividendEntry& b) {
    return a.date_value > b.date_value;
  });
}

// Made at its first use, not at every start.
const std::vector<DividendEntry>& NoDividends() {
  static const std::vector<DividendEntry> none;
  return none;
}

// Whether a stored price is one (0.0 is none; -0.0 is kept as it was stored).
bool HasValue(float v) { return v != 0.0f || std::signbit(v); }

}  // namespace

std::string ArchiveNameOf(const NameText& name) {
  std::string_view text = name.View();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return Cp437ToUtf8(text);
}

std::vector<LoadError> ParseArchive(std::string_view bytes, Archive& archive) {
  archive = Archive{};
  std::vector<LoadError> faults;
  std::vector<Row> rows = ReadRows(bytes, faults);
  auto fault = [&](int line, const std::string& what) {
    faults.emplace_back(kArchiveFile, "line " + std::to_string(line) + ": " + what);
  };
  if (!faults.empty()) return faults;
  // The prices: "date", a column per fund, the index last.
  if (rows.empty() || rows[0].line != 1 || rows[0].fields.size() < 2 ||
      rows[0].fields[0] != "date") {
    fault(1,
          "the first line must be the heading of the prices: date, a column per fund, the "
          "index last");
    return faults;
  }
  const std::vector<std::string>& heading = rows[0].fields;
  const size_t columns = heading.size();
  for (size_t c = 1; c + 1 < columns; ++c) {
    if (std::string bad = NameFault(heading[c]); !bad.empty()) {
      fault(1, bad + " (column " + std::to_string(c + 1) + ")");
      continue;
    }
    if (std::find(archive.funds.begin(), archive.funds.end(), heading[c]) != archive.funds.end()) {
      fault(1, heading[c] + " heads two columns");
      continue;
    }
    archive.funds.push_back(heading[c]);
  }
  if (!WellFormed(heading.back())) fault(1, "the index column's heading is not UTF-8 text");
  archive.index_name = heading.back();
  if (!faults.empty()) return faults;

  std::vector<ArchivedDate> dates;  // as the file has them, oldest first
  std::set<std::string> date_texts;
  size_t r = 1;
  for (; r < rows.size() && !rows[r].fields.empty(); ++r) {
    const Row& row = rows[r];
    if (row.fields.size() != columns) {
      fault(row.line, "the row has " + std::to_string(row.fields.size()) + " fields, the heading " +
                          std::to_string(columns));
      continue;
    }
    const std::optional<PriceDateRecord> date = DateOfIso(row.fields[0]);
    if (!date) {
      fault(row.line, "\"" + row.fields[0] + "\" is no date of 1980 to 2079 written YYYY-MM-DD");
      continue;
    }
    if (!date_texts.insert(row.fields[0]).second) {
      fault(row.line, "the price date " + row.fields[0] + " is archived twice");
      continue;
    }
    ArchivedDate d{*date, std::vector<float>(archive.funds.size(), 0.0f), 0.0f};
    bool good = true;
    for (size_t c = 1; c < columns; ++c) {
      if (row.fields[c].empty()) continue;  // no price
      const std::optional<float> value = ParseFloat(row.fields[c]);
      if (!value) {
        fault(row.line, "the value \"" + row.fields[c] + "\" (column " + std::to_string(c + 1) +
                            ") is not a finite number");
        good = false;
        continue;
      }
      (c + 1 == columns ? d.index : d.prices[c - 1]) = *value;
    }
    if (good) dates.push_back(std::move(d));
  }
  // The dividends, after an empty line.
  while (r < rows.size() && rows[r].fields.empty()) ++r;
  if (r < rows.size()) {
    const Row& head = rows[r];
    if (head.fields != std::vector<std::string>{"fund", "date", "fraction"}) {
      fault(head.line, "the dividends begin with the heading fund,date,fraction");
      return faults;
    }
    std::map<std::string, std::set<std::string>> dividend_dates;
    for (++r; r < rows.size(); ++r) {
      const Row& row = rows[r];
      if (row.fields.empty()) continue;
      if (row.fields.size() != 3) {
        fault(row.line, "a dividend has 3 fields (fund,date,fraction), this one " +
                            std::to_string(row.fields.size()));
        continue;
      }
      const std::string& name = row.fields[0];
      if (std::string bad = NameFault(name); !bad.empty()) {
        fault(row.line, bad);
        continue;
      }
      const std::optional<PriceDateRecord> date = DateOfIso(row.fields[1]);
      if (!date) {
        fault(row.line, "\"" + row.fields[1] + "\" is no date of 1980 to 2079 written YYYY-MM-DD");
        continue;
      }
      const std::optional<float> value = ParseFloat(row.fields[2]);
      if (!value) {
        fault(row.line, "the fraction \"" + row.fields[2] + "\" is not a finite number");
        continue;
      }
      if (!dividend_dates[name].insert(row.fields[1]).second) {
        fault(row.line, "the dividend of " + name + " on " + row.fields[1] + " is archived twice");
        continue;
      }
      archive.dividends[name].push_back(DividendEntry{*value, date->date_value, date->date_text});
    }
  }
  std::stable_sort(dates.begin(), dates.end(), [](const ArchivedDate& a, const ArchivedDate& b) {
    return NewerDate(a.date, b.date);
  });
  archive.dates = std::move(dates);
  for (auto& [name, list] : archive.dividends) SortNewestFirst(list);
  return faults;
}

std::vector<uint8_t> EncodeArchive(const Archive& archive) {
  std::string out;
  out.reserve(64 + archive.dates.size() * (12 + 10 * (archive.funds.size() + 1)) +
              archive.dividends.size() * 64);
  out += "date";
  for (const std::string& name : archive.funds) {
    out += ',';
    out += CsvQuote(name);
  }
  out += ',';
  out += CsvQuote(archive.index_name);
  out += "\r\n";
  char number[32];
  auto value = [&](float v) {
    out += ',';
    if (!HasValue(v)) return;
    auto [end, ec] = std::to_chars(number, number + sizeof number, v);
    out.append(number, ec == std::errc() ? end : number);
  };
  for (auto it = archive.dates.rbegin(); it != archive.dates.rend(); ++it) {
    out += IsoOf(it->date.date_text);
    for (float price : it->prices) value(price);
    value(it->index);
    out += "\r\n";
  }
  out += "\r\nfund,date,fraction\r\n";
  // Every fund's dividends, oldest first.
  std::vector<std::pair<const std::string*, const DividendEntry*>> dividends;
  for (const auto& [name, list] : archive.dividends) {
    for (const DividendEntry& e : list) dividends.emplace_back(&name, &e);
  }
  std::stable_sort(dividends.begin(), dividends.end(), [](const auto& a, const auto& b) {
    return a.second->date_value < b.second->date_value;
  });
  for (const auto& [name, e] : dividends) {
    out += CsvQuote(*name);
    out += ',';
    out += IsoOf(e->date_text);
    auto [end, ec] = std::to_chars(number, number + sizeof number, e->fraction);
    out += ',';
    out.append(number, ec == std::errc() ? end : number);
    out += "\r\n";
  }
  return std::vector<uint8_t>(out.begin(), out.end());
}

namespace {

// Every fault of dir's archive (none when there is no archive), and the archive.
std::vector<LoadError> ReadArchive(const std::filesystem::path& dir, Archive& archive) {
  archive = Archive{};
  std::vector<uint8_t> bytes;
  struct stat st;
  // Read as much as the file holds (one byte more tells that it grew), never more than the
  // largest archive.
  size_t limit = kArchiveLimit + 1;
  if (NameExists(dir / kArchiveFile, &st) > 0 && S_ISREG(st.st_mode)) {
    limit = std::min(limit, static_cast<size_t>(st.st_size) + 1);
  }
  int err = ReadPlainFile(dir / kArchiveFile, limit, bytes, st);
  if (err == ENOENT) return {};  // nothing ever dropped off
  if (err == ELOOP) {
    return {LoadError(kArchiveFile,
                      "is a symbolic link; TORVEX keeps its archive as a plain file in the data "
                      "folder (put the file itself in place of the link)")};
  }
  if (err == kNotPlainFile)
    return {LoadError(kArchiveFile, "is " + KindOfFile(st) + ", not a file")};
  if (err != 0) return {LoadError(kArchiveFile, SystemMessage(err))};
  if (bytes.size() > kArchiveLimit) {
    return {LoadError(kArchiveFile, "the file is larger than the " +
                                        std::to_string(kArchiveLimit >> 20) +
                                        " MiB an archive can hold")};
  }
  return ParseArchive(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      archive);
}

}  // namespace

void LoadArchive(Store& store) {
  Archive archive;
  std::vector<LoadError> faults = ReadArchive(store.dir, archive);
  if (!faults.empty()) throw faults.front();
  store.archive = std::move(archive);
}

std::vector<LoadError> ArchiveFaults(const std::filesystem::path& dir) {
  Archive archive;
  return ReadArchive(dir, archive);
}

std::vector<std::string> ArchiveWarnings(const Store& store) {
  std::set<std::string> names;
  for (int s = 1; s <= store.FundCount(); ++s) names.insert(ArchiveNameOf(store.FundName(s).name));
  std::set<std::string> told;
  std::vector<std::string> warnings;
  auto tell = [&](const std::string& name) {
    if (names.count(name) == 0 && told.insert(name).second) {
      warnings.push_back(std::string(kArchiveFile) + ": \"" + name +
                         "\" is no fund of the record; its archived rows count for nothing");
    }
  };
  for (const std::string& name : store.archive.funds) tell(name);
  for (const auto& [name, list] : store.archive.dividends) tell(name);
  return warnings;
}

namespace {

// The column of a fund's prices, made when it has none.
size_t ColumnOf(Archive& archive, const std::string& name) {
  auto at = std::find(archive.funds.begin(), archive.funds.end(), name);
  if (at != archive.funds.end()) return static_cast<size_t>(at - archive.funds.begin());
  archive.funds.push_back(name);
  for (ArchivedDate& d : archive.dates) d.prices.push_back(0.0f);
  return archive.funds.size() - 1;
}

void RemoveColumn(Archive& archive, size_t column) {
  archive.funds.erase(archive.funds.begin() + static_cast<long>(column));
  for (ArchivedDate& d : archive.dates)
    d.prices.erase(d.prices.begin() + static_cast<long>(column));
}

}  // namespace

void ArchivePrices(Store& store, const PriceDateRecord& date,
                   const std::array<float, kSeries>& prices) {
  Archive& archive = store.archive;
  std::vector<ArchivedDate>& dates = archive.dates;
  auto same = std::find_if(dates.begin(), dates.end(), [&](const ArchivedDate& d) {
    return d.date.date_text == date.date_text;
  });
  ArchivedDate kept{date, std::vector<float>(archive.funds.size(), 0.0f), 0.0f};
  if (same != dates.end()) {
    kept.prices = std::move(same->prices);
    dates.erase(same);
  }
  for (int p = 1; p <= store.FundCount(); ++p) {
    const int slot = store.DisplayOrder(p);
    const std::string name = ArchiveNameOf(store.FundName(slot).name);
    auto at = std::find(archive.funds.begin(), archive.funds.end(), name);
    if (at == archive.funds.end() && !HasValue(prices[slot - 1])) continue;
    const size_t column = ColumnOf(archive, name);
    kept.prices.resize(archive.funds.size(), 0.0f);
    kept.prices[column] = prices[slot - 1];
  }
  kept.index = prices[kIndexSeries - 1];
  archive.index_name = ArchiveNameOf(store.FundName(kIndexSeries).name);
  auto at = std::find_if(dates.begin(), dates.end(),
                         [&](const ArchivedDate& d) { return !NewerDate(d.date, kept.date); });
  dates.insert(at, std::move(kept));
}

std::optional<std::array<float, kSeries>> ArchivedPricesOn(const Store& store,
                                                           const DateText& date) {
  for (const ArchivedDate& d : store.archive.dates) {
    if (d.date.date_text != date) continue;
    std::array<float, kSeries> prices{};
    for (int s = 1; s <= store.FundCount(); ++s) {
      const std::string name = ArchiveNameOf(store.FundName(s).name);
      const auto& funds = store.archive.funds;
      auto at = std::find(funds.begin(), funds.end(), name);
      if (at != funds.end()) prices[s - 1] = d.prices[static_cast<size_t>(at - funds.begin())];
    }
    prices[kIndexSeries - 1] = d.index;
    return prices;
  }
  return std::nullopt;
}

bool ArchiveRemoveDate(Store& store, const DateText& date) {
  return std::erase_if(store.archive.dates,
                       [&](const ArchivedDate& d) { return d.date.date_text == date; }) > 0;
}

bool ArchiveOldestPriceDate(Store& store) {
  const PriceDateRecord oldest = store.PriceDate(kPriceDates);
  if (oldest.date_text == kEmptyDateMarker) return false;
  std::array<float, kSeries> prices{};
  for (int s = 1; s <= kSeries; ++s) prices[s - 1] = store.Price(kPriceDates, s);
  ArchivePrices(store, oldest, prices);
  return true;
}

void ArchiveDividend(Store& store, int slot, const DividendEntry& entry) {
  std::vector<DividendEntry>& list =
      store.archive.dividends[ArchiveNameOf(store.FundName(slot).name)];
  std::erase_if(list, [&](const DividendEntry& e) { return e.date_text == entry.date_text; });
  list.push_back(entry);
  SortNewestFirst(list);
}

bool ArchiveOldestDividend(Store& store, int slot) {
  const DividendEntry oldest = store.Dividend(kDividendEntries, slot);
  if (oldest.date_text == kEmptyDateMarker) return false;
  ArchiveDividend(store, slot, oldest);
  return true;
}

const std::vector<DividendEntry>& ArchivedDividendsOf(const Store& store, int slot) {
  if (store.archive.dividends.empty()) return NoDividends();
  auto it = store.archive.dividends.find(ArchiveNameOf(store.FundName(slot).name));
  return it == store.archive.dividends.end() ? NoDividends() : it->second;
}

bool ArchiveEraseFund(Store& store, const NameText& name) {
  const std::string key = ArchiveNameOf(name);
  bool changed = store.archive.dividends.erase(key) > 0;
  auto& funds = store.archive.funds;
  auto at = std::find(funds.begin(), funds.end(), key);
  if (at != funds.end()) {
    RemoveColumn(store.archive, static_cast<size_t>(at - funds.begin()));
    changed = true;
  }
  return changed;
}

bool ArchiveRenameFund(Store& store, const NameText& old_name, const NameText& new_name) {
  const std::string from = ArchiveNameOf(old_name);
  const std::string to = ArchiveNameOf(new_name);
  if (from == to) return false;
  bool changed = false;
  auto& funds = store.archive.funds;
  if (std::find(funds.begin(), funds.end(), from) != funds.end()) {
    // A column left under the new name by an older copy of TORVEX gives way to the fund's own.
    auto orphan = std::find(funds.begin(), funds.end(), to);
    if (orphan != funds.end())
      RemoveColumn(store.archive, static_cast<size_t>(orphan - funds.begin()));
    *std::find(funds.begin(), funds.end(), from) = to;
    changed = true;
  }
  auto node = store.archive.dividends.extract(from);
  if (!node.empty()) {
    store.archive.dividends.erase(to);
    node.key() = to;
    store.archive.dividends.insert(std::move(node));
    changed = true;
  }
  return changed;
}

std::vector<DataFile> WithArchive(std::vector<DataFile> files, bool archive_changed) {
  if (archive_changed && std::find(files.begin(), files.end(), DataFile::kArchive) == files.end()) {
    files.push_back(DataFile::kArchive);
  }
  return files;
}

PriceHistory::PriceHistory(const Store& store) : store_(&store) {
  while (stored_ < kPriceDates && store.PriceDate(stored_ + 1).date_text != kEmptyDateMarker) {
    ++stored_;
  }
  if (store.archive.dates.empty()) return;
  // The slot of each price column, 0 for a name the record does not hold.
  std::vector<int> slot_of(store.archive.funds.size(), 0);
  for (int s = 1; s <= store.FundCount(); ++s) {
    const std::string name = ArchiveNameOf(store.FundName(s).name);
    for (size_t c = 0; c < slot_of.size(); ++c) {
      if (store.archive.funds[c] == name && slot_of[c] == 0) slot_of[c] = s;
    }
  }
  // Only what is older than the oldest stored date continues the history: where a correction
  // brought an archived day back into the record, the record's own prices stand.
  const double oldest = stored_ > 0 ? store.PriceDate(stored_).date_value : 1e9;
  archived_.reserve(store.archive.dates.size());
  for (const ArchivedDate& d : store.archive.dates) {
    if (!(d.date.date_value < oldest - kLaterBy)) continue;
    Row row;
    row.date = d.date;
    for (size_t c = 0; c < slot_of.size() && c < d.prices.size(); ++c) {
      if (slot_of[c] != 0) row.prices[slot_of[c] - 1] = d.prices[c];
    }
    row.prices[kIndexSeries - 1] = d.index;
    archived_.push_back(row);
  }
}

const PriceDateRecord& PriceHistory::Date(int record) const {
  if (record < 1 || record > Length()) BadStoreIndex("history record", record, 1, Length());
  if (record <= stored_) return store_->PriceDate(record);
  return archived_[static_cast<size_t>(record - stored_ - 1)].date;
}

float PriceHistory::Price(int record, int series) const {
  if (record < 1 || record > Length()) BadStoreIndex("history record", record, 1, Length());
  if (record <= stored_) return store_->Price(record, series);
  if (series < 1 || series > kSeries) BadStoreIndex("price series", series, 1, kSeries);
  return archived_[static_cast<size_t>(record - stored_ - 1)].prices[series - 1];
}

DateText HistoryDateText(const Store& store, int record) {
  int stored = 0;
  while (stored < kPriceDates && store.PriceDate(stored + 1).date_text != kEmptyDateMarker) {
    ++stored;
  }
  if (record >= 1 && record <= stored) return store.PriceDate(record).date_text;
  const double oldest = stored > 0 ? store.PriceDate(stored).date_value : 1e9;
  int n = stored;
  for (const ArchivedDate& d : store.archive.dates) {
    if (d.date.date_value < oldest - kLaterBy && ++n == record) return d.date.date_text;
  }
  BadStoreIndex("history record", record, 1, n);
}

}  // namespace torvex

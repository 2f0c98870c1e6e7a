#include "store/archive.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "store/archiverows.h"

namespace torvex {

namespace {

// Two dates closer than this are one date, as every screen that stores a date holds them.
constexpr double kLaterBy = 0.01;

bool NewerDate(const PriceDateRecord& a, const PriceDateRecord& b) {
  return a.date_value > b.date_value;
}

// Made at its first use, not at every start.
const std::vector<DividendEntry>& NoDividends() {
  static const std::vector<DividendEntry> none;
  return none;
}

}  // namespace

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

// The column of each slot's fund (slots 1..FundCount), made for every fund that has a price
// in one of the rows; -1 for a fund without a column.
std::array<long, kMaxFunds> ColumnsFor(const Store& store, Archive& archive,
                                       const std::vector<PriceRow>& rows) {
  std::array<long, kMaxFunds> column;
  column.fill(-1);
  for (int p = 1; p <= store.FundCount(); ++p) {
    const int slot = store.DisplayOrder(p);
    const std::string name = ArchiveNameOf(store.FundName(slot).name);
    const bool priced = std::any_of(rows.begin(), rows.end(), [&](const PriceRow& r) {
      return HoldsValue(r.prices[slot - 1]);
    });
    const bool has_column =
        std::find(archive.funds.begin(), archive.funds.end(), name) != archive.funds.end();
    if (priced || has_column) column[slot - 1] = static_cast<long>(ColumnOf(archive, name));
  }
  return column;
}

// One row into an archived date's columns (the record's funds and the index).
void PutRow(const Store& store, const std::array<long, kMaxFunds>& column, const PriceRow& row,
            ArchivedDate& d) {
  d.date = row.date;
  for (int s = 1; s <= store.FundCount(); ++s) {
    if (column[s - 1] >= 0) d.prices[static_cast<size_t>(column[s - 1])] = row.prices[s - 1];
  }
  d.index = row.prices[kIndexSeries - 1];
}

// The prices of an archived date by the record's slots.
std::array<float, kSeries> PricesBySlot(const Store& store, const ArchivedDate& d) {
  std::array<float, kSeries> prices{};
  const auto& funds = store.archive.View().funds;
  for (int s = 1; s <= store.FundCount(); ++s) {
    auto at = std::find(funds.begin(), funds.end(), ArchiveNameOf(store.FundName(s).name));
    if (at != funds.end()) prices[s - 1] = d.prices[static_cast<size_t>(at - funds.begin())];
  }
  prices[kIndexSeries - 1] = d.index;
  return prices;
}

}  // namespace

void ArchivePrices(Store& store, const PriceDateRecord& date,
                   const std::array<float, kSeries>& prices) {
  Archive& archive = store.archive.Edit();
  const std::vector<PriceRow> rows = {{date, prices}};
  const std::array<long, kMaxFunds> column = ColumnsFor(store, archive, rows);
  std::vector<ArchivedDate>& dates = archive.dates;
  auto same = std::find_if(dates.begin(), dates.end(), [&](const ArchivedDate& d) {
    return d.date.date_text == date.date_text;
  });
  ArchivedDate kept{date, std::vector<float>(archive.funds.size(), 0.0f), 0.0f};
  if (same != dates.end()) {
    kept.prices = std::move(same->prices);
    dates.erase(same);
  }
  PutRow(store, column, rows[0], kept);
  archive.index_name = ArchiveNameOf(store.FundName(kIndexSeries).name);
  auto at = std::find_if(dates.begin(), dates.end(),
                         [&](const ArchivedDate& d) { return !NewerDate(d.date, kept.date); });
  dates.insert(at, std::move(kept));
}

void ReplaceArchivedDates(Store& store, const std::vector<PriceRow>& newest_first) {
  Archive& archive = store.archive.Edit();
  archive.dates.clear();
  const std::array<long, kMaxFunds> column = ColumnsFor(store, archive, newest_first);
  archive.dates.reserve(newest_first.size());
  for (const PriceRow& row : newest_first) {
    ArchivedDate d{{}, std::vector<float>(archive.funds.size(), 0.0f), 0.0f};
    PutRow(store, column, row, d);
    archive.dates.push_back(std::move(d));
  }
  if (!newest_first.empty()) archive.index_name = ArchiveNameOf(store.FundName(kIndexSeries).name);
}

std::optional<std::array<float, kSeries>> ArchivedPricesOn(const Store& store,
                                                           const DateText& date) {
  for (const ArchivedDate& d : store.archive.View().dates) {
    if (d.date.date_text == date) return PricesBySlot(store, d);
  }
  return std::nullopt;
}

bool ArchiveRemoveDate(Store& store, const DateText& date) {
  if (!ArchivedPricesOn(store, date)) return false;
  return std::erase_if(store.archive.Edit().dates,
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

bool TakeBackNewestDate(Store& store) {
  // The first free line: date 121 of a full list; where an older TORVEX left the list short
  // of 121 beside an archive, the line after its last date, so that the dates stay together.
  int free = 1;
  while (free <= kPriceDates && store.PriceDate(free).date_text != kEmptyDateMarker) ++free;
  if (free > kPriceDates || store.archive.DateCount() == 0) return false;
  const ArchivedDate newest = store.archive.View().dates.front();
  const std::array<float, kSeries> prices = PricesBySlot(store, newest);
  store.PriceDate(free) = newest.date;
  // The funds in use and the index, as an erasure shifts them; other slots keep theirs.
  for (int s = 1; s <= store.FundCount(); ++s) store.Price(free, s) = prices[s - 1];
  store.Price(free, kIndexSeries) = prices[kIndexSeries - 1];
  Archive& archive = store.archive.Edit();
  archive.dates.erase(archive.dates.begin());
  return true;
}

void ArchiveDividend(Store& store, int slot, const DividendEntry& entry) {
  Archive& archive = store.archive.Edit();
  // The heading names the index, as the record does, also where only dividends are archived.
  archive.index_name = ArchiveNameOf(store.FundName(kIndexSeries).name);
  std::vector<DividendEntry>& list = archive.dividends[ArchiveNameOf(store.FundName(slot).name)];
  std::erase_if(list, [&](const DividendEntry& e) { return e.date_text == entry.date_text; });
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const DividendEntry& e) { return e.date_value <= entry.date_value; });
  list.insert(at, entry);
}

bool ArchiveOldestDividend(Store& store, int slot) {
  const DividendEntry oldest = store.Dividend(kDividendEntries, slot);
  if (oldest.date_text == kEmptyDateMarker) return false;
  ArchiveDividend(store, slot, oldest);
  return true;
}

bool TakeBackNewestDividend(Store& store, int slot) {
  // The first free entry: 51 of a full record, else the one after the last dividend.
  int free = 1;
  while (free <= kDividendEntries && store.Dividend(free, slot).date_text != kEmptyDateMarker) {
    ++free;
  }
  if (free > kDividendEntries) return false;
  const std::string name = ArchiveNameOf(store.FundName(slot).name);
  const auto& all = store.archive.Dividends();
  const auto list = all.find(name);
  if (list == all.end() || list->second.empty()) return false;
  store.Dividend(free, slot) = list->second.front();
  auto& dividends = store.archive.Edit().dividends;
  std::vector<DividendEntry>& kept = dividends[name];
  kept.erase(kept.begin());
  if (kept.empty()) dividends.erase(name);
  return true;
}

const std::vector<DividendEntry>& ArchivedDividendsOf(const Store& store, int slot) {
  if (store.archive.DividendCount() == 0) return NoDividends();
  const auto& all = store.archive.Dividends();
  auto it = all.find(ArchiveNameOf(store.FundName(slot).name));
  return it == all.end() ? NoDividends() : it->second;
}

bool ArchivedDividendsAfter(const Store& store, int slot, double after) {
  if (store.archive.DividendCount() == 0) return false;
  const std::optional<float> newest =
      store.archive.NewestDividendValue(ArchiveNameOf(store.FundName(slot).name));
  return newest && *newest > after;
}

bool ReplaceArchivedDividends(Store& store, int slot, std::vector<DividendEntry> newest_first) {
  if (ArchivedDividendsOf(store, slot) == newest_first) return false;
  Archive& archive = store.archive.Edit();
  archive.index_name = ArchiveNameOf(store.FundName(kIndexSeries).name);
  auto& dividends = archive.dividends;
  const std::string name = ArchiveNameOf(store.FundName(slot).name);
  if (newest_first.empty()) {
    dividends.erase(name);
  } else {
    dividends[name] = std::move(newest_first);
  }
  return true;
}

std::optional<PriceDateRecord> NewestArchivedDate(const Store& store) {
  if (store.archive.DateCount() == 0) return std::nullopt;
  return store.archive.View().dates.front().date;
}

std::optional<DividendEntry> NewestArchivedDividend(const Store& store, int slot) {
  const std::vector<DividendEntry>& list = ArchivedDividendsOf(store, slot);
  if (list.empty()) return std::nullopt;
  return list.front();
}

bool ArchiveEraseFund(Store& store, const NameText& name) {
  if (store.archive.Empty()) return false;
  const std::string key = ArchiveNameOf(name);
  Archive& archive = store.archive.Edit();
  bool changed = archive.dividends.erase(key) > 0;
  auto at = std::find(archive.funds.begin(), archive.funds.end(), key);
  if (at != archive.funds.end()) {
    RemoveColumn(archive, static_cast<size_t>(at - archive.funds.begin()));
    changed = true;
  }
  return changed;
}

bool ArchiveRenameFund(Store& store, const NameText& old_name, const NameText& new_name) {
  const std::string from = ArchiveNameOf(old_name);
  const std::string to = ArchiveNameOf(new_name);
  if (from == to || store.archive.Empty()) return false;
  Archive& archive = store.archive.Edit();
  bool changed = false;
  auto& funds = archive.funds;
  if (std::find(funds.begin(), funds.end(), from) != funds.end()) {
    // A column left under the new name by an older copy of TORVEX gives way to the fund's own.
    auto orphan = std::find(funds.begin(), funds.end(), to);
    if (orphan != funds.end()) RemoveColumn(archive, static_cast<size_t>(orphan - funds.begin()));
    *std::find(funds.begin(), funds.end(), from) = to;
    changed = true;
  }
  auto node = archive.dividends.extract(from);
  if (!node.empty()) {
    archive.dividends.erase(to);
    node.key() = to;
    archive.dividends.insert(std::move(node));
    changed = true;
  }
  return changed;
}

bool ArchiveRenameIndex(Store& store) {
  const std::string name = ArchiveNameOf(store.FundName(kIndexSeries).name);
  if (store.archive.Empty() || store.archive.View().index_name == name) return false;
  store.archive.Edit().index_name = name;
  return true;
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
  if (store.archive.DateCount() == 0) return;
  const Archive& archive = store.archive.Prices();
  // The slot of each price column, 0 for a name the record does not hold.
  std::vector<int> slot_of(archive.funds.size(), 0);
  for (int s = 1; s <= store.FundCount(); ++s) {
    const std::string name = ArchiveNameOf(store.FundName(s).name);
    for (size_t c = 0; c < slot_of.size(); ++c) {
      if (archive.funds[c] == name && slot_of[c] == 0) slot_of[c] = s;
    }
  }
  // Only what is older than the oldest stored date continues the history: where a correction
  // brought an archived day back into the record, the record's own prices stand.
  const double oldest = stored_ > 0 ? store.PriceDate(stored_).date_value : 1e9;
  archived_.reserve(archive.dates.size());
  for (const ArchivedDate& d : archive.dates) {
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
  for (const ArchivedDate& d : store.archive.View().dates) {
    if (d.date.date_value < oldest - kLaterBy && ++n == record) return d.date.date_text;
  }
  BadStoreIndex("history record", record, 1, n);
}

}  // namespace torvex

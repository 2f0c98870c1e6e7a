// What the five files cannot hold: every price date that dropped off the 121 (with the price of
// every fund and the value of the index on it) and every dividend that dropped off a fund's 51.
// It lies beside the data files as archive.csv (store/archivefile.h has its form), and the
// record and it never overlap: every archived date is older than the record's oldest, every
// archived dividend of a fund older than the fund's oldest stored one. Whatever pushes a row
// out of the five files keeps it here in the same save, whatever frees the oldest slot takes
// the newest row back, and a correction that would reach past the archive is refused.
//
// Funds are named as the record names them (a rename follows, an erase takes the fund's column
// and dividends away), and so is the index. A record that never dropped anything has no
// archive, and the five files never change format: a copy of TORVEX that knows nothing of the
// archive works on the folder as before.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/archivefile.h"
#include "store/store.h"

namespace torvex {

// Keeps the oldest of 121 price dates in the archive when it is about to drop off (the history
// is full); does nothing otherwise. Returns whether it kept one.
bool ArchiveOldestPriceDate(Store& store);
// After an erasure, when the archive holds dates: the newest archived date with its prices
// becomes the record's oldest (date 121 of a full list, else the first free line) and leaves
// the archive. Returns whether one came back.
bool TakeBackNewestDate(Store& store);
// Keeps one date with prices by series (fund slot, the index 17) in the archive, in place of
// an archived date of the same day: the funds of the record take these prices (0: none).
void ArchivePrices(Store& store, const PriceDateRecord& date,
                   const std::array<float, kSeries>& prices);
// A date with the price of every series (fund slot 1..16, the index 17).
struct PriceRow {
  PriceDateRecord date;
  std::array<float, kSeries> prices{};
};
// Every archived date at once, newest first (an import's merge): the archive's dates become
// these, in time that grows with the rows.
void ReplaceArchivedDates(Store& store, const std::vector<PriceRow>& newest_first);
// The archived prices of a day by the record's series, when the archive holds the day.
std::optional<std::array<float, kSeries>> ArchivedPricesOn(const Store& store,
                                                           const DateText& date);
// Takes a day out of the archive (it is back in the record); whether it was there.
bool ArchiveRemoveDate(Store& store, const DateText& date);
// Keeps one dividend of a fund in the archive, in place of one of the same day.
void ArchiveDividend(Store& store, int slot, const DividendEntry& entry);

// Keeps the oldest dividend of a fund in the archive when its 51 entries are full, before a
// new one pushes it out. Returns whether it kept one.
bool ArchiveOldestDividend(Store& store, int slot);
// After an erasure, when the archive holds dividends of the fund: the newest comes back as its
// oldest entry (51 of a full record, else the first free one) and leaves the archive. Returns
// whether one came back.
bool TakeBackNewestDividend(Store& store, int slot);
// A fund's archived dividends (newest first), or an empty list.
const std::vector<DividendEntry>& ArchivedDividendsOf(const Store& store, int slot);
// Whether the archive holds a dividend of the fund dated after `after` (without parsing it).
bool ArchivedDividendsAfter(const Store& store, int slot, double after);
// A fund's archived dividends all at once, newest first, no two on one day (an import's
// merge). Returns whether they changed.
bool ReplaceArchivedDividends(Store& store, int slot, std::vector<DividendEntry> newest_first);
// The newest archived price date, and a fund's newest archived dividend: what the record's
// oldest must stay later than. None when the archive holds none.
std::optional<PriceDateRecord> NewestArchivedDate(const Store& store);
std::optional<DividendEntry> NewestArchivedDividend(const Store& store, int slot);

// An erased fund's rows go with it; a renamed fund's rows follow the new name. Each returns
// whether the archive changed (so that the save carries it).
bool ArchiveEraseFund(Store& store, const NameText& name);
bool ArchiveRenameFund(Store& store, const NameText& old_name, const NameText& new_name);
// The index's column follows its name (the record's index name is already new).
bool ArchiveRenameIndex(Store& store);

// The files a save writes, with the archive among them when it changed.
std::vector<DataFile> WithArchive(std::vector<DataFile> files, bool archive_changed);

// The date text of a record of the whole history (PriceHistory's numbers), without building
// it.
DateText HistoryDateText(const Store& store, int record);

// The whole price history: the stored dates (record 1..N, newest first) followed by the
// archived ones older than the oldest stored date, their prices set out by the record's fund
// slots. Record numbers above N reach into the archive.
class PriceHistory {
 public:
  explicit PriceHistory(const Store& store);
  int Length() const { return stored_ + static_cast<int>(archived_.size()); }
  int StoredLength() const { return stored_; }
  const PriceDateRecord& Date(int record) const;
  const Store& store() const { return *store_; }
  float Price(int record, int series) const;  // series: fund slot 1..16 or the index, 17

 private:
  struct Row {
    PriceDateRecord date;
    std::array<float, kSeries> prices{};
  };
  const Store* store_;
  int stored_ = 0;
  std::vector<Row> archived_;  // newest first
};

}  // namespace torvex

// What the five files cannot hold: every price date that dropped off the 121 (with the price of
// every fund and the value of the index on it) and every dividend that dropped off a fund's 51.
// It lies beside the data files as archive.csv, CSV (RFC 4180, UTF-8, CRLF) that the user can
// read, in the two forms that export writes and import reads: the prices, a row per date, a
// column per fund and the index last; then, after an empty line, the dividends.
//
//   date,Demo Growth Fund,"Smith, Jones Fund",Demo Stock Index
//   2006-11-30,18.4,,1204.17
//   2006-12-31,18.55,10.25,1210.5
//
//   fund,date,fraction
//   Demo Income Fund,2006-12-15,0.0112
//
// The dates run oldest first; an empty cell is no price; the values are written so that they
// read back as the very floats that were stored. Funds are named as the record names them (a
// rename follows, an erase takes the fund's column and dividends away); the heading of the
// index column only tells the reader which index it was.
//
// A record that never dropped anything has no archive, and the five files never change format:
// a copy of TORVEX that knows nothing of the archive works on the folder as before.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace torvex {

// The largest archive the loader reads: fifty years of 17 prices and 16 funds' dividends are
// a small part of it.
inline constexpr size_t kArchiveLimit = 16u << 20;

// How an archived fund or index is named: the record's name in UTF-8, trailing blanks gone.
std::string ArchiveNameOf(const NameText& name);

// Reads archive.csv of dir into store.archive (empty when there is none). Throws LoadError
// naming the file, the line and the fault; nothing is written.
void LoadArchive(Store& store);
// Every fault of dir's archive, for check: reading it, and each bad line.
std::vector<LoadError> ArchiveFaults(const std::filesystem::path& dir);
// The faults of an archive's bytes, each "archive.csv: line N: ...", in file order; the
// archive they describe when there are none.
std::vector<LoadError> ParseArchive(std::string_view bytes, Archive& archive);
// The archive as written: the header line and its rows, oldest first. Reading these bytes
// back gives the same archive.
std::vector<uint8_t> EncodeArchive(const Archive& archive);

// What archived rows the record no longer names: each "archive.csv: line N: ..." (warnings
// for check: the rows are kept, and count for nothing).
std::vector<std::string> ArchiveWarnings(const Store& store);

// Keeps the oldest of 121 price dates in the archive when it is about to drop off (the history
// is full); does nothing otherwise. Returns whether it kept one.
bool ArchiveOldestPriceDate(Store& store);
// Keeps one date with prices by series (fund slot, the index 17) in the archive, in place of
// an archived date of the same day: the funds of the record take these prices (0: none), the
// rows of names the record does not hold stay.
void ArchivePrices(Store& store, const PriceDateRecord& date,
                   const std::array<float, kSeries>& prices);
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
// A fund's archived dividends (newest first), or an empty list.
const std::vector<DividendEntry>& ArchivedDividendsOf(const Store& store, int slot);

// An erased fund's rows go with it; a renamed fund's rows follow the new name. Each returns
// whether the archive changed (so that the save carries it).
bool ArchiveEraseFund(Store& store, const NameText& name);
bool ArchiveRenameFund(Store& store, const NameText& old_name, const NameText& new_name);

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

// The pieces of archive.csv's reader (store/archivefile.h): values, the count line, the
// record's names, the heading, the rows of prices and of dividends, and the check of the
// archive against the record. Each row is read field by field: the reader holds one row of
// parsed values at a time, whatever a line holds.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/csv.h"
#include "store/store.h"

namespace torvex::archive_rows {

inline constexpr std::string_view kSeparator = "\r\n\r\nfund,date,fraction\r\n";
// Two dates closer than this are one date, as every screen that stores a date holds them.
inline constexpr double kLaterBy = 0.01;
// A heading of more columns than this is no archive's: the date, 16 funds and the index.
inline constexpr size_t kMostColumns = 2 + kMaxFunds;

struct Day {
  PriceDateRecord record;
  int key = 0;  // for telling a second row of the same day
};
// "YYYY-MM-DD" (years 1980 to 2079) as the record stores a date.
std::optional<Day> DayOfIso(std::string_view text);
// Why a text is none: "\"TEXT\" is no date of 1980 to 2079 written YYYY-MM-DD".
std::string NoDate(std::string_view text);
// "MM/DD/YY" as "YYYY-MM-DD" (a text that is no date as it stands).
std::string IsoOf(const DateText& text);
// "3 price dates", "1 price date".
std::string Counted(size_t n, std::string_view word);

// What the first line says: the rows, the funds with dividends, the checksum of the rest.
struct Counts {
  size_t dates = 0, dividends = 0, funds = 0;
  uint64_t checksum = 0;
  bool operator==(const Counts&) const = default;
};
std::string CountLine(const Counts& counts);  // with its line end
// The counts of a first line's fields (count: how many it had), or none for another line.
std::optional<Counts> ReadCounts(const std::vector<std::string>& fields, size_t count);
// The checksum of the first line: 64 bits, written as 16 hexadecimal digits.
uint64_t ChecksumOf(std::string_view text);

// The faults of a reading, each "archive.csv: line N: ...", at most kArchiveFaultsListed.
class Faults {
 public:
  void Add(int line, const std::string& what);
  bool Any() const { return !list_.empty(); }
  std::vector<LoadError> Take();

 private:
  std::vector<LoadError> list_;
  size_t more_ = 0;
};

// What a heading or a dividend's fund cell names.
struct Named {
  enum Kind { kNone, kFund, kIndex } kind = kNone;
  std::string name;  // the record's name of the fund
  std::string why;   // for none: why it names nothing ("" when it simply names no series)
};

// The record's funds and index, as the archive names them.
class Names {
 public:
  // known: match against the record's names; otherwise any name is taken for a fund's.
  Names(const Store& record, bool known);
  // The record's fund names alone (names the archive was found to use exactly).
  explicit Names(std::vector<std::string> funds) : known_(true), funds_(std::move(funds)) {}
  bool known() const { return known_; }
  const std::string& index() const { return index_; }
  // Exact names first, then the same but for case and blanks at the ends; the word "index"
  // stands for the index, as in every file TORVEX reads.
  Named Resolve(const std::string& cell, bool index_allowed) const;

 private:
  bool known_;
  std::vector<std::string> funds_;
  std::string index_;
};

// The heading's columns: the date first; each other column is a fund (its place in
// Archive::funds) or the index.
inline constexpr int kIndexColumn = -1;
struct Columns {
  std::vector<int> role;  // by column; role[0] is the date's
};
// Resolves the heading's fields into columns, archive.funds and archive.index_name.
std::optional<Columns> ReadHeading(const std::vector<std::string>& fields, size_t count,
                                   const Names& names, int line, Archive& archive, Faults& faults);

// The newest row of a kind, for telling where the archive reaches into the record.
struct Newest {
  float value = -1.0f;
  int line = 0;
  std::string iso;
};
struct PriceRows {
  size_t rows = 0;  // the lines of the price rows, sound or not
  Newest newest;
};
struct DividendRows {
  size_t rows = 0;
  std::map<std::string, Newest> newest;  // by fund
};

void SortNewestFirst(std::vector<ArchivedDate>& dates);
void SortNewestFirst(std::vector<DividendEntry>& list);

// The price rows from the cursor up to an empty line or the end, each into dates (in the
// file's order); funds: how many fund columns.
void ReadPriceRows(CsvCursor& cur, const std::vector<int>& role, size_t funds,
                   std::vector<ArchivedDate>& dates, Faults& faults, PriceRows& info);
// Where fund, date and fraction stand in the dividends' heading (any order).
std::optional<std::array<size_t, 3>> DividendHeading(const std::vector<std::string>& fields,
                                                     size_t count);
// The dividend rows from the cursor to the end, each fund's list newest first.
void ReadDividendRows(CsvCursor& cur, const std::array<size_t, 3>& at, const Names& names,
                      std::map<std::string, std::vector<DividendEntry>>& out, Faults& faults,
                      DividendRows& info);

int DatesInUse(const Store& record);
int DividendsInUse(const Store& record, int slot);
// Every archived date older than the oldest stored one, every archived dividend of a fund
// older than its oldest stored one: a fault for each kind that is not.
void CheckAgainstRecord(const Store& record, const Archive& archive, const PriceRows& prices,
                        const DividendRows& dividends, Faults& faults);

}  // namespace torvex::archive_rows

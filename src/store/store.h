// The five tables of the data store, exactly as they lie in the five data files, plus the
// derived display order. Indices count from 1 in every accessor, as the data model counts them,
// and a wrong index throws std::out_of_range: it is a bug, never a silent overrun.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

inline constexpr int kMaxFunds = 16;
inline constexpr int kIndexSeries = 17;  // the market index is series 17 / name record 17
inline constexpr int kSeries = 17;
inline constexpr int kPriceDates = 121;
inline constexpr int kDividendEntries = 51;
inline constexpr int kTablesRecords = 5;
inline constexpr int kPeriodsPerTable = 4;
inline constexpr int kNameLength = 17;
inline constexpr int kDateTextLength = 8;

// A fixed-width text field: one byte per character in the PC character set, blank padded.
template <int N>
struct FixedText {
  std::array<char, N> bytes{};

  static FixedText From(std::string_view text) {
    FixedText t;
    t.bytes.fill(' ');
    for (int i = 0; i < N && i < static_cast<int>(text.size()); ++i) t.bytes[i] = text[i];
    return t;
  }
  std::string_view View() const { return {bytes.data(), bytes.size()}; }
  std::string Str() const { return std::string(View()); }
  bool operator==(const FixedText&) const = default;
  bool operator==(std::string_view text) const { return View() == text; }
};

using NameText = FixedText<kNameLength>;
using DateText = FixedText<kDateTextLength>;

// "x" and seven blanks: the date text of an empty price date or dividend entry.
inline constexpr std::string_view kEmptyDateMarker = "x       ";
// The name of a fund slot whose fund was erased: four blanks, a hyphen, twelve blanks.
inline constexpr std::string_view kVacantFundName = "    -            ";
// Record 17 holds this (padded) until the user names an index.
inline constexpr std::string_view kDefaultIndexName = "Market Index     ";

struct FundNameRecord {
  NameText name;
  int16_t position = 0;
};

struct DividendEntry {
  float fraction = 0.0f;
  float date_value = 0.0f;
  DateText date_text;
  bool operator==(const DividendEntry&) const = default;
};

struct PriceDateRecord {
  float date_value = 0.0f;
  DateText date_text;
  bool operator==(const PriceDateRecord&) const = default;
};

struct TablesRecord {
  std::array<int16_t, kPeriodsPerTable> periods{};
  int16_t foreground = 0;  // records 1..3: colour pair of one colour role
  int16_t background = 0;
  float index_annual_return = 0.0f;  // record 1 only; kept as read in the others
};

// kArchive is the archive beside the five files (store/archive.h), kTrades the user's trades
// (store/trades.h): not of kDataFiles, but a save carries each in the same commit as the others.
enum class DataFile { kFundNames, kDividends, kSharePrices, kDates, kTables, kArchive, kTrades };
// The archive and the trades are text of any size up to their limit, not tables of one size.
inline constexpr bool IsTextFile(DataFile file) {
  return file == DataFile::kArchive || file == DataFile::kTrades;
}

struct DataFileSpec {
  DataFile file;
  const char* name;
  uint16_t offset;  // the fixed value of the header's offset field
  uint16_t length;  // the table's size in bytes
};

// In load order.
inline constexpr std::array<DataFileSpec, 5> kDataFiles{{
    {DataFile::kFundNames, "fundnam.dta", 0x006C, 17 * 19},
    {DataFile::kDividends, "div.dta", 0x01B0, 51 * 16 * 16},
    {DataFile::kSharePrices, "shrprc.dta", 0x34B0, 121 * 17 * 4},
    {DataFile::kDates, "shrdts.dta", 0x54D4, 121 * 12},
    {DataFile::kTables, "tables.dta", 0x5A80, 5 * 16},
}};
// The archive's entry: its size varies, so length is 0.
inline constexpr DataFileSpec kArchiveSpec{DataFile::kArchive, "archive.csv", 0, 0};
inline constexpr DataFileSpec kTradesSpec{DataFile::kTrades, "trades.csv", 0, 0};
inline constexpr int kHeaderSize = 7;
inline constexpr uint8_t kFileMarker = 0xFD;

const DataFileSpec& SpecOf(DataFile file);

// A data file that cannot be used: the program refuses to start.
class LoadError : public std::runtime_error {
 public:
  LoadError(std::string file, const std::string& fault)
      : std::runtime_error(file + ": " + fault), file_(std::move(file)) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// A write that failed; the program ends with this message once the terminal is restored.
// The message names the file, the system's reason and what became of the change.
class SaveError : public std::runtime_error {
 public:
  enum class Outcome {
    kNotMade,      // the files on disk are the ones from before the change
    kAtNextStart,  // the next start finishes the change (or, rarely, undoes it whole)
    kUnsynced,     // the change is written, but the folder could not be synced
  };
  // cause is the message without what became of the change ("tables.dta: reason").
  explicit SaveError(const std::string& message, Outcome outcome = Outcome::kNotMade,
                     const std::string& cause = "")
      : std::runtime_error(message), outcome_(outcome), cause_(cause.empty() ? message : cause) {}
  Outcome outcome() const { return outcome_; }
  const std::string& cause() const { return cause_; }

 private:
  Outcome outcome_;
  std::string cause_;
};

// The price dates and dividends that dropped off the five files (store/archive.h).
struct ArchivedDate {
  PriceDateRecord date;
  std::vector<float> prices;  // by Archive::funds; 0.0 is no price
  float index = 0.0f;
  bool operator==(const ArchivedDate&) const = default;
};

struct Archive {
  std::vector<std::string> funds;   // the price columns: fund names (UTF-8)
  std::string index_name;           // the heading of the index column
  std::vector<ArchivedDate> dates;  // newest first
  // Each fund's dividends by its name (UTF-8), newest first.
  std::map<std::string, std::vector<DividendEntry>> dividends;
  bool Empty() const { return dates.empty() && dividends.empty(); }
  bool operator==(const Archive&) const = default;
};

// The archive of a record. Read from archive.csv, it holds the file's text with what the
// start's check of it found, and parses each part (the price rows, the dividends) the first
// time something asks for it: a start reads the file whole and checks it, and parses nothing
// that the first screens do not need (store/archivefile.h). A change parses every part and
// lets the text go.
class RecordArchive {
 public:
  RecordArchive() = default;
  // A plain archive stands for itself.
  RecordArchive(Archive archive) : parsed_(std::move(archive)) {}  // NOLINT(google-explicit-*)

  // Every part, parsed.
  const Archive& View() const;
  // The dividends, parsed; the price rows may stay as they were read (the dividend walk of
  // every table needs these alone).
  const std::map<std::string, std::vector<DividendEntry>>& Dividends() const;
  // The price rows (with the funds and the index they are of), parsed; the dividends may stay
  // as they were read (the price history needs these alone).
  const Archive& Prices() const;
  // Every part, parsed, to be changed.
  Archive& Edit();
  // Whether it holds nothing, without parsing.
  bool Empty() const;
  // How many price dates and dividends it holds, without parsing.
  size_t DateCount() const;
  size_t DividendCount() const;
  // The date value of a fund's newest archived dividend (by its archived name), none when it
  // has none: without parsing, so that a walk that does not reach the archive parses nothing.
  std::optional<float> NewestDividendValue(const std::string& fund) const;
  bool operator==(const RecordArchive& other) const { return View() == other.View(); }

  // The text of a checked file, and where its parts lie (store/archivefile.cpp).
  struct Unread;
  explicit RecordArchive(std::shared_ptr<const Unread> unread, Archive heading);

 private:
  void ParsePrices() const;
  void ParseDividends() const;

  mutable Archive parsed_;
  mutable std::shared_ptr<const Unread> unread_;  // none once both parts are parsed
  mutable bool prices_unread_ = false, dividends_unread_ = false;
};

// One trade of the user's own (store/trades.h): units of a fund bought or sold on a day, at a
// price per unit, with the fee paid on it.
// (Its fields are in the order that packs ten thousand trades in the fewest pages.)
enum class TradeAction : uint8_t { kBuy, kSell };
struct Trade {
  PriceDateRecord date;
  TradeAction action = TradeAction::kBuy;
  std::string fund;  // the fund's name in UTF-8, as the archive keys it
  double units = 0.0;
  double price = 0.0;
  double fee = 0.0;
  int line = 0;  // where trades.csv holds it, when it was read from there; not compared
  bool operator==(const Trade& o) const {
    return date == o.date && fund == o.fund && action == o.action && units == o.units &&
           price == o.price && fee == o.fee;
  }
};

// Throws std::out_of_range for an index outside low..high.
[[noreturn]] void BadStoreIndex(const char* what, int index, int low, int high);

class Store {
 public:
  Store();

  FundNameRecord& FundName(int record);  // 1..17
  const FundNameRecord& FundName(int record) const;
  // The two accessors of the computation's inner loops are inline.
  DividendEntry& Dividend(int entry, int slot) {  // entry 1..51, slot 1..16
    if (entry < 1 || entry > kDividendEntries)
      BadStoreIndex("dividend entry", entry, 1, kDividendEntries);
    if (slot < 1 || slot > kMaxFunds) BadStoreIndex("dividend slot", slot, 1, kMaxFunds);
    return dividends_[kMaxFunds * (entry - 1) + (slot - 1)];
  }
  const DividendEntry& Dividend(int entry, int slot) const {
    return const_cast<Store*>(this)->Dividend(entry, slot);
  }
  float& Price(int date_row, int series) {  // row 1..121, series 1..17
    if (date_row < 1 || date_row > kPriceDates)
      BadStoreIndex("price row", date_row, 1, kPriceDates);
    if (series < 1 || series > kSeries) BadStoreIndex("price series", series, 1, kSeries);
    return prices_[kSeries * (date_row - 1) + (series - 1)];
  }
  float Price(int date_row, int series) const {
    return const_cast<Store*>(this)->Price(date_row, series);
  }
  PriceDateRecord& PriceDate(int record);  // 1..121
  const PriceDateRecord& PriceDate(int record) const;
  TablesRecord& Tables(int record);  // 1..5
  const TablesRecord& Tables(int record) const;

  int FundCount() const { return fund_count_; }
  void SetFundCount(int count);
  int DisplayOrder(int position) const;  // 1..FundCount: the slot shown at that position
  void SetDisplayOrder(int position, int slot);

  // FundCount = the leading records with a positive position; DisplayOrder from them.
  void BuildDisplayOrder();
  // Empties the dividends and prices of one slot, for a fund that takes it.
  void ClearFundSlot(int slot);

  // The folder that holds the five files.
  std::filesystem::path dir = ".";
  // The header segment field of each file as read, written back unchanged.
  std::array<uint16_t, 5> segments{};
  // What dropped off the tables; empty when nothing ever did.
  RecordArchive archive;
  // The user's trades, oldest first (a day's in the order they were made); empty when the
  // folder has none.
  std::vector<Trade> trades;

 private:
  std::array<FundNameRecord, 17> names_;
  std::array<DividendEntry, 51 * 16> dividends_;
  std::array<float, 121 * 17> prices_{};
  std::array<PriceDateRecord, 121> dates_;
  std::array<TablesRecord, 5> tables_;
  std::array<int16_t, 16> display_order_{};
  int fund_count_ = 0;
};

// The table bytes of one file (without the header), and back. Decoding checks the size only.
std::vector<uint8_t> EncodeTable(const Store& store, DataFile file);
void DecodeTable(Store& store, DataFile file, const uint8_t* data, size_t size);
// The whole file image: header and table.
std::vector<uint8_t> EncodeFile(const Store& store, DataFile file);

// Checks one file image (header, size) and loads it; throws LoadError naming the fault.
void LoadFileImage(Store& store, DataFile file, const std::vector<uint8_t>& image);
// Checks the contents that the program could not use safely; throws LoadError.
void CheckContents(const Store& store);

// The bytes of one data file of dir (at most one byte more than a valid file holds). Refuses
// a symbolic link and anything that is not a plain file without waiting on it. Throws
// LoadError.
std::vector<uint8_t> ReadDataFile(const std::filesystem::path& dir, DataFile file);

// Reads the five files of store.dir in the fixed order, checks them and builds the display
// order, then reads the archive. Throws LoadError; nothing is written.
void LoadAllFiles(Store& store);
// The same without the archive (store.archive stays empty): for a command that neither shows
// nor writes anything the archive holds.
void LoadDataFiles(Store& store);
// What a load reads besides the five files: a command that only reads may leave out what it
// neither shows nor needs (store.archive or store.trades stays empty then).
struct LoadParts {
  bool archive = true;
  bool trades = true;
};
void LoadRecordFiles(Store& store, LoadParts parts);

// What a save is for, as the backup taken before it keeps it: one line in words a user knows
// ("erased fund Demo Tech Fund", "monthly update 12/31/26"). What else a caller may tell a
// save joins this struct, so that the save calls keep their shape.
struct SaveNote {
  std::string words{};
  // How the undo history counts the change: an undo or a redo names the backup it takes back
  // by its sequence number.
  enum class Kind { kChange, kUndo, kRedo };
  Kind kind = Kind::kChange;
  int target = 0;
  // The backup whose record this save puts back (restore, undo, redo): the pruning after the
  // save keeps it.
  std::string source{};
  // Undo and redo: the words of the change they take back or put back, which undo and redo
  // name whatever was pruned.
  std::string change{};
  // A put-back of a record that had no archive: archive.csv goes once the files are written;
  // the same for trades.csv.
  bool drop_archive = false;
  bool drop_trades = false;
};

// One file's whole image for a save that writes bytes as they are (restore, undo, redo).
struct FileImage {
  DataFile file;
  std::vector<uint8_t> bytes;
};

// Saves files so that the folder holds either the old record or the new one, at every
// instant: one file by a synced temporary renamed over it; several as one commit (every
// temporary written and synced, then a commit record, then the renames; an interrupted commit
// is finished by RecoverFolder at the next start). A saved file keeps the mode, owner and
// group of the file it replaces. Throws SaveError.
// With a backup run in place, a backup of the record as it stands, with the note's words,
// comes first when the save changes anything; the oldest backups are pruned only once the
// change is saved, and a save that was not made leaves no backup.
void SaveFiles(const Store& store, std::initializer_list<DataFile> files,
               const SaveNote& note = {});
void SaveFileList(const Store& store, const std::vector<DataFile>& files,
                  const SaveNote& note = {});
// The same for whole images, byte for byte, as a restore writes them.
void SaveImages(const std::filesystem::path& dir, const std::vector<FileImage>& images,
                const SaveNote& note = {});

// One line for the start when the folder or a data file cannot be written (changes could not
// be saved); empty when all can be.
std::string UnwritableNotice(const std::filesystem::path& dir);
// One line for the start when the disk that holds dir has less room than the largest save of
// the record takes (every file written anew, with a backup of each first when backups are
// on): a change then would not be saved. Empty when there is room, or when it cannot be told.
std::string LowSpaceNotice(const std::filesystem::path& dir, bool backups);
void SaveFundNames(const Store& store, const SaveNote& note = {});
void SaveDividends(const Store& store, const SaveNote& note = {});
void SaveSharePrices(const Store& store, const SaveNote& note = {});
void SavePriceDates(const Store& store, const SaveNote& note = {});
void SaveTables(const Store& store, const SaveNote& note = {});

// Little-endian helpers, shared with the tools and the tests.
uint16_t ReadU16(const uint8_t* p);
void WriteU16(uint8_t* p, uint16_t v);

}  // namespace torvex

#include "store/archiverows.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "core/cp437.h"
#include "core/datevalue.h"
#include "core/utf8.h"
#include "store/archivevalues.h"
#include "store/ownfiles.h"

namespace torvex::archive_rows {

namespace {

constexpr std::string_view kCountWords = "TORVEX archive";
// Price dates and dividend days run from 1980 to 2079: a bit for each day tells a second row
// of the same day.
constexpr int kDayKeys = 100 * 12 * 31;

std::optional<float> ParseFloat(std::string_view text) {
  if (text.empty() || text[0] == '+') return std::nullopt;
  float v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// Why a name cannot be a fund's, or "".
std::string NameFault(const std::string& name) {
  if (name.empty()) return "the name is empty";
  if (!IsWellFormedUtf8(name)) return "the name is not UTF-8 text";
  if (Utf8ToCp437(name).size() > static_cast<size_t>(kNameLength)) {
    return "the name \"" + name + "\" is longer than the 17 characters of a fund's name";
  }
  return "";
}

std::string Folded(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "12 price dates": 12, when the words are `word` (plural but for one).
std::optional<size_t> CountOf(std::string_view text, std::string_view word) {
  size_t n = 0, i = 0;
  for (; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + static_cast<size_t>(text[i] - '0');
  }
  if (i == 0 || text.substr(i) != " " + std::string(word) + (n == 1 ? "" : "s")) {
    return std::nullopt;
  }
  return n;
}

}  // namespace

// "YYYY-MM-DD" (years 1980 to 2079) as the record stores a date.
std::string NoDate(std::string_view text) {
  return "\"" + std::string(text) + "\" is no date of 1980 to 2079 written YYYY-MM-DD";
}

std::optional<Day> DayOfIso(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int digits[10] = {};
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    digits[i] = text[i] - '0';
  }
  const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int month = digits[5] * 10 + digits[6];
  const int day = digits[8] * 10 + digits[9];
  if (year < 1980 || year > 2079 || month < 1 || month > 12 || day < 1 ||
      day > MonthLength(year, month)) {
    return std::nullopt;
  }
  char mdy[9] = {static_cast<char>('0' + month / 10),
                 static_cast<char>('0' + month % 10),
                 '/',
                 text[8],
                 text[9],
                 '/',
                 text[2],
                 text[3],
                 '\0'};
  return Day{{DateValue(year, month, day), DateText::From(std::string_view(mdy, 8))},
             ((year - 1980) * 12 + month - 1) * 31 + day - 1};
}

// "MM/DD/YY" as "YYYY-MM-DD" (a text that is no date as it stands).
std::string IsoOf(const DateText& text) {
  const std::string iso = IsoDate(text.View());
  return iso.empty() ? text.Str() : iso;
}

std::string Counted(size_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

std::string CountLine(const Counts& c) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(c.checksum));
  return std::string(kCountWords) + "," + Counted(c.dates, "price date") + "," +
         Counted(c.dividends, "dividend") + " of " + Counted(c.funds, "fund") + ",checksum " + hex +
         "\r\n";
}

std::optional<Counts> ReadCounts(const std::vector<std::string>& f, size_t count) {
  if (count < 4 || f[0] != kCountWords) return std::nullopt;
  for (size_t i = 4; i < f.size(); ++i) {
    if (!f[i].empty()) return std::nullopt;  // a spreadsheet may pad a row with commas
  }
  Counts c;
  const size_t of = f[2].find(" of ");
  const std::optional<size_t> dates = CountOf(f[1], "price date");
  const std::optional<size_t> dividends =
      of == std::string::npos ? std::nullopt : CountOf(f[2].substr(0, of), "dividend");
  const std::optional<size_t> funds =
      of == std::string::npos ? std::nullopt : CountOf(f[2].substr(of + 4), "fund");
  if (!dates || !dividends || !funds || f[3].size() != 25 || f[3].rfind("checksum ", 0) != 0) {
    return std::nullopt;
  }
  const std::string hex = f[3].substr(9);
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), c.checksum, 16);
  if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
  c.dates = *dates;
  c.dividends = *dividends;
  c.funds = *funds;
  return c;
}

uint64_t ChecksumOf(std::string_view text) {
  // Eight lanes of 64-bit words, little-endian: each word mixed into its lane by steps that can
  // be undone (xor, a multiply by an odd number, an xor-shift), so that a changed word always
  // changes its lane; the lanes and the length mixed last. Far quicker than a CRC, for what
  // the check needs: knowing that a file is the very one that was written.
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15u;
  const auto mix = [](uint64_t h, uint64_t w) {
    h = (h ^ w) * kOdd;
    return h ^ (h >> 29);
  };
  const auto word = [](const char* p) {
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, p, sizeof w);
    } else {
      for (int i = 7; i >= 0; --i) w = w << 8 | static_cast<unsigned char>(p[i]);
    }
    return w;
  };
  constexpr size_t kLanes = 8;
  std::array<uint64_t, kLanes> lane = {1, 2, 3, 4, 5, 6, 7, 8};
  size_t i = 0;
  for (; i + 8 * kLanes <= text.size(); i += 8 * kLanes) {
    for (size_t k = 0; k < kLanes; ++k) lane[k] = mix(lane[k], word(text.data() + i + 8 * k));
  }
  char tail[8 * kLanes] = {};
  std::copy(text.begin() + static_cast<long>(i), text.end(), tail);
  for (size_t k = 0; k < kLanes; ++k) lane[k] = mix(lane[k], word(tail + 8 * k));
  uint64_t h = text.size();
  for (uint64_t l : lane) h = mix(mix(h, l), kOdd);
  return h;
}

void Faults::Add(int line, const std::string& what) {
  if (list_.size() < kArchiveFaultsListed) {
    list_.emplace_back(kArchiveFile, "line " + std::to_string(line) + ": " + what);
  } else {
    ++more_;
  }
}

std::vector<LoadError> Faults::Take() {
  if (more_ > 0) list_.emplace_back(kArchiveFile, Counted(more_, "more fault") + " not listed");
  return std::move(list_);
}

Names::Names(const Store& record, bool known) : known_(known) {
  if (!known) return;
  for (int s = 1; s <= record.FundCount(); ++s) {
    funds_.push_back(ArchiveNameOf(record.FundName(s).name));
  }
  index_ = ArchiveNameOf(record.FundName(kIndexSeries).name);
}

Named Names::Resolve(const std::string& cell, bool index_allowed) const {
  Named n;
  if (n.why = NameFault(cell); !n.why.empty()) return n;
  if (!known_) return {Named::kFund, cell, ""};
  if (index_allowed && cell == index_) return {Named::kIndex, "", ""};
  if (std::find(funds_.begin(), funds_.end(), cell) != funds_.end()) {
    return {Named::kFund, cell, ""};
  }
  const std::string folded = Folded(cell);
  if (index_allowed && folded == Folded(index_)) return {Named::kIndex, "", ""};
  for (const std::string& name : funds_) {
    if (Folded(name) != folded) continue;
    if (n.kind == Named::kFund) {
      return {Named::kNone, "",
              "\"" + cell + "\" answers to two funds of the record, which differ only in case"};
    }
    n = {Named::kFund, name, ""};
  }
  if (n.kind == Named::kNone && index_allowed && folded == "index") n.kind = Named::kIndex;
  return n;
}

namespace {

std::string NamesNoSeries(const std::string& name) {
  return "\"" + name +
         "\" names no fund or index of the record (case and blanks at the ends do not matter)";
}

std::string ColumnText(size_t c) { return " (column " + std::to_string(c + 1) + ")"; }

std::string StopsShort(size_t fields, size_t wanted) {
  return "the row stops short, with " + std::to_string(fields) + " of the " +
         std::to_string(wanted) + " fields of the heading (the file was cut, or the row damaged)";
}

std::string TooMany(size_t fields, size_t wanted) {
  return "the row has " + std::to_string(fields) + " fields, the heading " + std::to_string(wanted);
}

// One cell of a price row into d; "" or why it is refused.
// Whether a value is one the price field takes (a quick test before the words of PriceFault).
bool PriceTaken(float v) { return v >= 0 && v <= kLargestPrice && !(v > 0 && v < kSmallestPrice); }

// One cell of a price row into d; false, with why, when it is refused.
bool PriceCell(std::string_view field, size_t c, int role, ArchivedDate& d, std::string& why) {
  if (field.empty()) return true;  // no price
  const std::optional<float> v = ParseFloat(field);
  if (!v || !PriceTaken(*v)) {
    why = "the value \"" + std::string(field) + "\"" + ColumnText(c) + " " +
          (v ? PriceFault(*v) : "is not a finite number");
    return false;
  }
  (role == kIndexColumn ? d.index : d.prices[static_cast<size_t>(role)]) = *v;
  return true;
}

// Where a fund cell's dividends go, once resolved: the rows of a fund name it alike.
struct FundRows {
  Named named;
  std::vector<DividendEntry>* list = nullptr;
  std::vector<bool>* days = nullptr;  // a bit for each day that has its dividend
  Newest* newest = nullptr;
};

// One dividend row's date and fraction into its fund's list; "" or why not.
std::string DividendRow(std::string_view name, std::string_view date,
                        std::string_view fraction_text, const FundRows& fund, int line) {
  if (fund.named.kind != Named::kFund) {
    return fund.named.why.empty() ? "\"" + std::string(name) + "\" is no fund of the record"
                                  : fund.named.why;
  }
  const std::optional<Day> day = DayOfIso(date);
  if (!day) return NoDate(date);
  const std::optional<float> fraction = ParseFloat(fraction_text);
  if (!fraction || !(*fraction >= 0 && *fraction <= kFractionLimit)) {
    return "the fraction \"" + std::string(fraction_text) + "\" " +
           (fraction ? FractionFault(*fraction) : "is not a finite number");
  }
  std::vector<bool>& days = *fund.days;
  if (days[static_cast<size_t>(day->key)]) {
    return "the dividend of " + fund.named.name + " on " + std::string(date) + " is archived twice";
  }
  days[static_cast<size_t>(day->key)] = true;
  fund.list->push_back({*fraction, day->record.date_value, day->record.date_text});
  if (day->record.date_value > fund.newest->value) {
    *fund.newest = {day->record.date_value, line, std::string(date)};
  }
  return "";
}

// Cells looked up as views, without making a string of each.
struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

constexpr const char* kOverlapHelp =
    ": the record and the archive overlap (take it out of one of them, or put back a backup: "
    "torvex-data backups lists them)";

}  // namespace

// Resolves the heading into columns, archive.funds and archive.index_name; faults on line.
std::optional<Columns> ReadHeading(const std::vector<std::string>& f, size_t count,
                                   const Names& names, int line, Archive& archive, Faults& faults) {
  if (count < 2 || Folded(f[0]) != "date") {
    faults.Add(line,
               "the heading of the prices must come first: date, a column per fund, the index");
    return std::nullopt;
  }
  if (count > kMostColumns) {
    faults.Add(line, "the heading has " + std::to_string(count) + " columns, more than the " +
                         std::to_string(kMostColumns) + " of the date, 16 funds and the index");
    return std::nullopt;
  }
  Columns columns{std::vector<int>(count, 0)};
  // Without the record's names the index is last, where TORVEX writes it.
  size_t index_column = names.known() ? 0 : count - 1;
  std::vector<std::pair<size_t, std::string>> unknown;  // column, why
  for (size_t c = 1; c < count; ++c) {
    if (c == index_column) continue;
    Named n = names.Resolve(f[c], true);
    if (n.kind == Named::kIndex && index_column != 0)
      n = {Named::kNone, "", "two columns head the index"};
    if (n.kind == Named::kFund &&
        std::find(archive.funds.begin(), archive.funds.end(), n.name) != archive.funds.end()) {
      n = {Named::kNone, "", "\"" + n.name + "\" heads two columns"};
    }
    if (n.kind == Named::kIndex) {
      index_column = c;
    } else if (n.kind == Named::kFund) {
      columns.role[c] = static_cast<int>(archive.funds.size());
      archive.funds.push_back(n.name);
    } else {
      unknown.emplace_back(c, n.why);
    }
  }
  // Where no heading names the index it is the last column, as TORVEX has always written it:
  // an archive from before the index's heading followed its renames may hold an old name.
  if (index_column == 0 && !unknown.empty() && unknown.back().first + 1 == count &&
      (unknown.back().second.empty() || f[count - 1].empty())) {
    index_column = count - 1;
    unknown.pop_back();
  }
  for (const auto& [c, why] : unknown) {
    faults.Add(line, (why.empty() ? NamesNoSeries(f[c]) : why) + ColumnText(c));
  }
  if (index_column == 0) {
    faults.Add(line, "no column heads the index (\"" + names.index() + "\")");
  }
  if (!unknown.empty() || index_column == 0) return std::nullopt;
  columns.role[index_column] = kIndexColumn;
  archive.index_name = f[index_column];
  return columns;
}

void SortNewestFirst(std::vector<ArchivedDate>& dates) {
  std::stable_sort(dates.begin(), dates.end(), [](const ArchivedDate& a, const ArchivedDate& b) {
    return a.date.date_value > b.date.date_value;
  });
}

void SortNewestFirst(std::vector<DividendEntry>& list) {
  std::stable_sort(list.begin(), list.end(), [](const DividendEntry& a, const DividendEntry& b) {
    return a.date_value > b.date_value;
  });
}

// The price rows from the cursor up to an empty line or the end, each into dates (in the
// file's order).
void ReadPriceRows(CsvCursor& cur, const std::vector<int>& role, size_t funds,
                   std::vector<ArchivedDate>& dates, Faults& faults, PriceRows& info) {
  std::vector<bool> seen(kDayKeys);
  const size_t count = role.size();
  while (!cur.AtEnd() && !cur.AtLineEnd()) {
    const int line = cur.line();
    ++info.rows;
    ArchivedDate d{{}, std::vector<float>(funds, 0.0f), 0.0f};
    std::string fault, iso;
    int key = 0;
    size_t c = 0;
    for (bool more = true; more && !cur.broken(); ++c) {
      const std::string_view field = cur.Field(more);
      if (!fault.empty() || c >= count) continue;  // the rest of a row that is refused
      if (c > 0) {
        PriceCell(field, c, role[c], d, fault);
      } else if (const std::optional<Day> day = DayOfIso(field)) {
        d.date = day->record;
        key = day->key;
        iso = field;
      } else {
        fault = NoDate(field);
      }
    }
    if (cur.broken()) return;
    if (c != count) fault = c < count ? StopsShort(c, count) : TooMany(c, count);
    if (fault.empty() && seen[static_cast<size_t>(key)]) {
      fault = "the price date " + iso + " is archived twice";
    }
    if (!fault.empty()) {
      faults.Add(line, fault);
      continue;
    }
    seen[static_cast<size_t>(key)] = true;
    if (d.date.date_value > info.newest.value) info.newest = {d.date.date_value, line, iso};
    dates.push_back(std::move(d));
  }
}

// Where fund, date and fraction stand in the dividends' heading (any order).
std::optional<std::array<size_t, 3>> DividendHeading(const std::vector<std::string>& f,
                                                     size_t count) {
  constexpr std::array<std::string_view, 3> kWords = {"fund", "date", "fraction"};
  std::array<size_t, 3> at{3, 3, 3};
  if (count != 3) return std::nullopt;
  for (size_t c = 0; c < 3; ++c) {
    const auto word = std::find(kWords.begin(), kWords.end(), Folded(f[c]));
    if (word == kWords.end() || at[static_cast<size_t>(word - kWords.begin())] != 3) {
      return std::nullopt;
    }
    at[static_cast<size_t>(word - kWords.begin())] = c;
  }
  return at;
}

// The dividend rows from the cursor to the end.
void ReadDividendRows(CsvCursor& cur, const std::array<size_t, 3>& at, const Names& names,
                      std::map<std::string, std::vector<DividendEntry>>& out, Faults& faults,
                      DividendRows& info) {
  std::map<std::string, std::vector<bool>> seen;  // by fund
  std::unordered_map<std::string, FundRows, ViewHash, std::equal_to<>> by_cell;
  std::array<std::string_view, 3> fields;
  std::array<std::string, 3> quoted;  // a quoted field's text, which the cursor does not keep
  while (!cur.AtEnd() && !cur.broken()) {
    if (cur.EmptyLine()) continue;
    const int line = cur.line();
    ++info.rows;
    size_t c = 0;
    for (bool more = true; more && !cur.broken(); ++c) {
      const std::string_view field = cur.Field(more);
      if (c >= 3) continue;
      fields[c] = field;
      if (!cur.Lasting(field)) fields[c] = quoted[c].assign(field);
    }
    if (cur.broken()) return;
    if (c != 3) {
      faults.Add(line, c < 3 ? StopsShort(c, 3)
                             : "a dividend has 3 fields (fund,date,fraction), this one " +
                                   std::to_string(c));
      continue;
    }
    auto fund = by_cell.find(fields[at[0]]);
    if (fund == by_cell.end()) {
      FundRows rows{names.Resolve(std::string(fields[at[0]]), false)};
      if (rows.named.kind == Named::kFund) {
        rows.list = &out[rows.named.name];
        rows.days = &seen[rows.named.name];
        rows.days->resize(kDayKeys);
        rows.newest = &info.newest[rows.named.name];
      }
      fund = by_cell.emplace(std::string(fields[at[0]]), std::move(rows)).first;
    }
    const std::string fault =
        DividendRow(fields[at[0]], fields[at[1]], fields[at[2]], fund->second, line);
    if (!fault.empty()) faults.Add(line, fault);
  }
  for (auto& [name, list] : out) SortNewestFirst(list);
}

int DatesInUse(const Store& record) {
  int n = 0;
  while (n < kPriceDates && record.PriceDate(n + 1).date_text != kEmptyDateMarker) ++n;
  return n;
}

int DividendsInUse(const Store& record, int slot) {
  int n = 0;
  while (n < kDividendEntries && record.Dividend(n + 1, slot).date_text != kEmptyDateMarker) ++n;
  return n;
}

// Every archived date older than the oldest stored one, every archived dividend of a fund
// older than its oldest stored one.
void CheckAgainstRecord(const Store& record, const Archive& archive, const PriceRows& prices,
                        const DividendRows& dividends, Faults& faults) {
  if (const int n = DatesInUse(record); n > 0 && !archive.dates.empty()) {
    const PriceDateRecord& oldest = record.PriceDate(n);
    const auto reaching =
        std::count_if(archive.dates.begin(), archive.dates.end(), [&](const ArchivedDate& d) {
          return !(d.date.date_value < static_cast<double>(oldest.date_value) - kLaterBy);
        });
    if (reaching > 0) {
      faults.Add(prices.newest.line,
                 "the archived price date " + prices.newest.iso +
                     (reaching > 1 ? " (and " + std::to_string(reaching - 1) + " more)" : "") +
                     " is not older than " + oldest.date_text.Str() +
                     ", the oldest price date of the record" + kOverlapHelp);
    }
  }
  for (int slot = 1; slot <= record.FundCount(); ++slot) {
    const int n = DividendsInUse(record, slot);
    const std::string name = ArchiveNameOf(record.FundName(slot).name);
    const auto list = archive.dividends.find(name);
    if (n == 0 || list == archive.dividends.end()) continue;
    const DividendEntry& oldest = record.Dividend(n, slot);
    const auto reaching = std::count_if(list->second.begin(), list->second.end(), [&](auto& e) {
      return !(e.date_value < static_cast<double>(oldest.date_value) - kLaterBy);
    });
    if (reaching == 0) continue;
    const Newest& newest = dividends.newest.at(name);
    faults.Add(newest.line,
               "the archived dividend of " + name + " on " + newest.iso +
                   (reaching > 1 ? " (and " + std::to_string(reaching - 1) + " more)" : "") +
                   " is not older than " + oldest.date_text.Str() +
                   ", the fund's oldest stored dividend" + kOverlapHelp);
  }
}

}  // namespace torvex::archive_rows

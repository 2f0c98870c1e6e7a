#include "store/trades.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "core/cp437.h"
#include "core/csv.h"
#include "core/datevalue.h"
#include "core/utf8.h"
#include "store/archive.h"
#include "store/filesystem.h"
#include "store/recovery.h"

namespace torvex {

static_assert(std::string_view(kTradesFile) == std::string_view(kTradesSpec.name));
// A save keeps the old trades file as it keeps a data file.
static_assert(kTradesLimit <= kKeptLimit);

namespace {

constexpr size_t kColumns = 6;

std::string LineFault(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// "YYYY-MM-DD" (years 1980 to 2079) as the record stores a date.
std::optional<PriceDateRecord> DateOfIso(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1980 || year > 2079 || month < 1 || month > 12 || day < 1 ||
      day > MonthLength(year, month)) {
    return std::nullopt;
  }
  const char mdy[8] = {text[5], text[6], '/', text[8], text[9], '/', text[2], text[3]};
  return PriceDateRecord{DateValue(year, month, day),
                         DateText::From(std::string_view(mdy, sizeof mdy))};
}

bool WellFormed(std::string_view text) {
  while (!text.empty()) {
    const Utf8Char c = DecodeUtf8(text);
    if (c.length == 0) return false;
    text.remove_prefix(c.length);
  }
  return true;
}

// Why a text cannot be a fund's name as the record keeps it, or "".
std::string NameFault(const std::string& name) {
  if (name.empty()) return "the fund's name is empty";
  if (!WellFormed(name)) return "the fund's name is not UTF-8 text";
  const std::string pc = Utf8ToCp437(name);
  if (Cp437ToUtf8(pc) != name) return "the fund's name has characters no fund's name can hold";
  if (pc.size() > static_cast<size_t>(kNameLength)) {
    return "the name \"" + name + "\" is longer than the 17 characters of a fund's name";
  }
  if (name.back() == ' ') {
    return "the name \"" + name + "\" ends in a blank, which no fund's name does";
  }
  return "";
}

// A number of the file: digits with at most one point (an exponent as spreadsheets write it
// is taken too), finite, not negative and within the limit.
std::optional<double> ParseNumber(std::string_view text) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) ||
      v > kTradeValueLimit) {
    return std::nullopt;
  }
  return v;
}

// What reading the rows shares: the faults of the names already looked at (a file names the
// same few funds over and over).
struct RowReader {
  std::map<std::string, std::string, std::less<>> name_faults;

  const std::string& NameFaultOf(std::string_view name) {
    auto at = name_faults.find(name);
    if (at == name_faults.end()) at = name_faults.emplace(name, NameFault(std::string(name))).first;
    return at->second;
  }
  std::optional<Trade> Row(const std::vector<std::string_view>& f, int line, std::string& why);
};

// The trade of one row, or the row's fault.
std::optional<Trade> RowReader::Row(const std::vector<std::string_view>& f, int line,
                                    std::string& why) {
  if (f.size() != kColumns) {
    why = "a trade has 6 fields (date,fund,action,units,price,fee), this one " +
          std::to_string(f.size());
    return std::nullopt;
  }
  Trade t;
  t.line = line;
  const std::optional<PriceDateRecord> date = DateOfIso(f[0]);
  if (!date) {
    why = "\"" + std::string(f[0]) + "\" is no date of 1980 to 2079 written YYYY-MM-DD";
    return std::nullopt;
  }
  t.date = *date;
  if (why = NameFaultOf(f[1]); !why.empty()) return std::nullopt;
  t.fund = f[1];
  if (f[2] != "buy" && f[2] != "sell") {
    why = "the action \"" + std::string(f[2]) + "\" is neither buy nor sell";
    return std::nullopt;
  }
  t.action = f[2] == "buy" ? TradeAction::kBuy : TradeAction::kSell;
  static constexpr const char* kWhat[] = {"units", "price", "fee"};
  double* values[] = {&t.units, &t.price, &t.fee};
  for (size_t i = 0; i < 3; ++i) {
    const std::optional<double> v = ParseNumber(f[3 + i]);
    // Units and a price are more than nothing; a trade may be free of fees.
    if (!v || (i < 2 && !(*v > 0))) {
      why = std::string("the ") + kWhat[i] + " \"" + std::string(f[3 + i]) +
            (i == 0 ? "\" are " : "\" is ") +
            (i < 2 ? "not a number above 0" : "not a number of 0 or more") + " (at most " +
            TradeNumberText(kTradeValueLimit) + ")";
      return std::nullopt;
    }
    *values[i] = *v;
  }
  return t;
}

void SortOldestFirst(std::vector<Trade>& trades) {
  auto older = [](const Trade& a, const Trade& b) { return a.date.date_value < b.date.date_value; };
  // The file holds them in order already: a sort would only copy them all once more.
  if (std::is_sorted(trades.begin(), trades.end(), older)) return;
  std::stable_sort(trades.begin(), trades.end(), older);
}

}  // namespace

std::string_view ActionWord(TradeAction action) {
  return action == TradeAction::kBuy ? "buy" : "sell";
}

std::string TradeNumberText(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(text, end);
}

namespace {

// The fields of one line: split at its commas, or read as CSV when it holds a quote (a name
// with a comma is quoted). False when its quotes are broken, with the fault.
bool LineFields(std::string_view line, int number, std::vector<std::string>& owned,
                std::vector<std::string_view>& fields, std::vector<LoadError>& faults) {
  fields.clear();
  if (line.empty()) return true;
  if (line.find('"') == std::string_view::npos) {
    for (size_t start = 0;;) {
      const size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
      if (comma == std::string_view::npos) return true;
      start = comma + 1;
    }
  }
  const CsvText csv = ReadCsv(line);
  for (const Problem& p : csv.problems) faults.emplace_back(kTradesFile, LineFault(number, p.message));
  if (!csv.problems.empty() || csv.records.empty()) return csv.problems.empty();
  owned.clear();
  for (const CsvField& f : csv.records[0].fields) owned.push_back(f.text);
  for (const std::string& f : owned) fields.push_back(f);
  return true;
}

}  // namespace

std::vector<LoadError> ParseTrades(std::string_view bytes, std::vector<Trade>& trades) {
  trades.clear();
  std::vector<LoadError> faults;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // A quoted field may not run over a line end: no name holds one.
  RowReader reader;
  trades.reserve(bytes.size() / 40);  // a row is some 40 bytes
  std::vector<std::string> owned;
  std::vector<std::string_view> fields;
  int number = 0;
  for (size_t pos = 0; pos < bytes.size() || number == 0;) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!LineFields(line, number, owned, fields, faults)) continue;
    if (number == 1) {
      if (line != kTradesHeading) {
        faults.emplace_back(kTradesFile, LineFault(1, "the first line must be the heading " +
                                                          std::string(kTradesHeading)));
        return faults;
      }
      continue;
    }
    if (fields.empty()) continue;  // an empty line holds no trade
    std::string why;
    std::optional<Trade> trade = reader.Row(fields, number, why);
    if (!trade) {
      faults.emplace_back(kTradesFile, LineFault(number, why));
      continue;
    }
    trades.push_back(std::move(*trade));
  }
  if (!faults.empty()) {
    trades.clear();
    return faults;
  }
  SortOldestFirst(trades);
  return faults;
}

std::vector<uint8_t> EncodeTrades(const std::vector<Trade>& trades) {
  std::vector<Trade> sorted = trades;
  SortOldestFirst(sorted);
  std::string out(kTradesHeading);
  out += "\r\n";
  out.reserve(64 + sorted.size() * 64);
  for (const Trade& t : sorted) {
    std::string iso = IsoDate(t.date.date_text.View());
    out += iso.empty() ? t.date.date_text.Str() : iso;
    out += ',';
    out += CsvQuote(t.fund);
    out += ',';
    out += ActionWord(t.action);
    for (double v : {t.units, t.price, t.fee}) {
      out += ',';
      out += TradeNumberText(v);
    }
    out += "\r\n";
  }
  return std::vector<uint8_t>(out.begin(), out.end());
}

namespace {

// Every fault of dir's trades file (none when there is none), and its trades.
std::vector<LoadError> ReadTrades(const std::filesystem::path& dir, std::vector<Trade>& trades) {
  trades.clear();
  std::vector<uint8_t> bytes;
  struct stat st;
  size_t limit = kTradesLimit + 1;
  if (NameExists(dir / kTradesFile, &st) > 0 && S_ISREG(st.st_mode)) {
    limit = std::min(limit, static_cast<size_t>(st.st_size) + 1);
  }
  const int err = ReadPlainFile(dir / kTradesFile, limit, bytes, st);
  if (err == ENOENT) return {};  // no trades recorded
  if (err == ELOOP) {
    return {LoadError(kTradesFile,
                      "is a symbolic link; TORVEX keeps the trades as a plain file in the data "
                      "folder (put the file itself in place of the link)")};
  }
  if (err == kNotPlainFile)
    return {LoadError(kTradesFile, "is " + KindOfFile(st) + ", not a file")};
  if (err != 0) return {LoadError(kTradesFile, SystemMessage(err))};
  if (bytes.size() > kTradesLimit) {
    return {LoadError(kTradesFile, "the file is larger than the " +
                                       std::to_string(kTradesLimit >> 20) +
                                       " MiB a trades file can hold")};
  }
  return ParseTrades(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                     trades);
}

}  // namespace

void LoadTrades(Store& store) {
  std::vector<Trade> trades;
  std::vector<LoadError> faults = ReadTrades(store.dir, trades);
  if (!faults.empty()) throw faults.front();
  store.trades = std::move(trades);
}

std::vector<LoadError> TradesFaults(const std::filesystem::path& dir) {
  std::vector<Trade> trades;
  return ReadTrades(dir, trades);
}

std::vector<std::string> TradesWarnings(const Store& store) {
  std::set<std::string> names;
  for (int s = 1; s <= store.FundCount(); ++s) names.insert(ArchiveNameOf(store.FundName(s).name));
  std::set<std::string> told;
  std::vector<std::string> warnings;
  for (const Trade& t : store.trades) {
    if (names.count(t.fund) != 0 || !told.insert(t.fund).second) continue;
    warnings.push_back(std::string(kTradesFile) + ": " + LineFault(t.line, "") + "\"" + t.fund +
                       "\" is no fund of the record; its trades count for nothing");
  }
  return warnings;
}

void AddTrade(std::vector<Trade>& trades, Trade trade) {
  auto at = std::upper_bound(
      trades.begin(), trades.end(), trade,
      [](const Trade& a, const Trade& b) { return a.date.date_value < b.date.date_value; });
  trades.insert(at, std::move(trade));
}

bool TradesEraseFund(Store& store, const NameText& name) {
  const std::string key = ArchiveNameOf(name);
  return std::erase_if(store.trades, [&](const Trade& t) { return t.fund == key; }) > 0;
}

bool TradesRenameFund(Store& store, const NameText& old_name, const NameText& new_name) {
  const std::string from = ArchiveNameOf(old_name);
  const std::string to = ArchiveNameOf(new_name);
  if (from == to) return false;
  bool changed = false;
  // Trades left under the new name (a fund of that name erased by an older copy of TORVEX,
  // say) give way to the fund's own, as the archive's rows do.
  const bool own = std::any_of(store.trades.begin(), store.trades.end(),
                               [&](const Trade& t) { return t.fund == from; });
  if (!own) return false;
  std::erase_if(store.trades, [&](const Trade& t) { return t.fund == to; });
  for (Trade& t : store.trades) {
    if (t.fund == from) {
      t.fund = to;
      changed = true;
    }
  }
  return changed;
}

std::vector<DataFile> WithTrades(std::vector<DataFile> files, bool trades_changed) {
  if (trades_changed && std::find(files.begin(), files.end(), DataFile::kTrades) == files.end()) {
    files.push_back(DataFile::kTrades);
  }
  return files;
}

}  // namespace torvex

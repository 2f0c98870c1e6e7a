#include "store/trades.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/cp437.h"
#include "core/csv.h"
#include "core/datevalue.h"
#include "core/utf8.h"
#include "store/archive.h"
#include "store/archiverows.h"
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

// "YYYY-MM-DD" (years 1980 to 2079) as the record stores a date, as the archive reads it.
std::optional<PriceDateRecord> DateOfIso(std::string_view text) {
  const std::optional<archive_rows::Day> day = archive_rows::DayOfIso(text);
  if (!day) return std::nullopt;
  return day->record;
}

// Why a text cannot be a fund's name as the record keeps it, or "".
std::string NameFault(const std::string& name) {
  if (name.empty()) return "the fund's name is empty";
  if (!IsWellFormedUtf8(name)) return "the fund's name is not UTF-8 text";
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

// A number of the file at p, read as ParseNumber reads it, up to the first character that is
// no part of it: where it ends, or nullptr when it is no such number. Plain decimals of up to
// 15 digits, nearly every number a trade holds, are read here: such a mantissa and a power of
// ten up to 10^15 are exact doubles, so their quotient is the correctly rounded value, the
// very one from_chars gives.
const char* NumberAt(const char* p, const char* end, double& v) {
  uint64_t mantissa = 0;
  int digits = 0, decimals = 0;
  const char* q = p;
  for (; q < end && *q >= '0' && *q <= '9' && digits < 16; ++q, ++digits)
    mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
  if (q < end && *q == '.' && digits > 0) {
    for (++q; q < end && *q >= '0' && *q <= '9' && digits < 16; ++q, ++digits, ++decimals)
      mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
    if (decimals == 0) return nullptr;
  }
  const bool plain = digits > 0 && digits <= 15 &&
                     (q == end || (*q != 'e' && *q != 'E' && *q != '.' && (*q < '0' || *q > '9')));
  if (plain) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    v = static_cast<double>(mantissa) / kTens[decimals];
  } else {
    if (p == end || *p == '-' || *p == '+') return nullptr;
    auto [stop, ec] = std::from_chars(p, end, v);
    if (ec != std::errc()) return nullptr;
    q = stop;
  }
  if (!std::isfinite(v) || v > kTradeValueLimit) return nullptr;
  return q;
}

// What reading the rows shares: the faults of the names already looked at (a file names the
// same few funds over and over: a name met before is found by its hash).
struct RowReader {
  std::map<std::string, std::string, std::less<>> name_faults;
  std::unordered_map<std::string_view, const std::string*> seen_names;  // into name_faults

  const std::string& NameFaultOf(std::string_view name);
  // The row's trade put at the end of trades, or false with the row's fault and trades as
  // they were.
  bool Row(const std::vector<std::string_view>& f, int line, std::vector<Trade>& trades,
           std::string& why);
  size_t Plain(std::string_view bytes, size_t pos, int line, std::vector<Trade>& trades);

  std::string_view last_date_text;  // the date of the row before, and the record of it
  PriceDateRecord last_date;
};

const std::string& RowReader::NameFaultOf(std::string_view name) {
  if (auto seen = seen_names.find(name); seen != seen_names.end()) return *seen->second;
  auto at = name_faults.find(name);
  if (at == name_faults.end()) at = name_faults.emplace(name, NameFault(std::string(name))).first;
  // The map's keys stay where they are: the views of them stay sound.
  seen_names.emplace(at->first, &at->second);
  return at->second;
}

// Why a row cannot be a trade, or "" (then t holds it).
std::string RowFault(RowReader& reader, const std::vector<std::string_view>& f, Trade& t) {
  if (f.size() != kColumns) {
    return "a trade has 6 fields (date,fund,action,units,price,fee), this one " +
           std::to_string(f.size());
  }
  const std::optional<PriceDateRecord> date = DateOfIso(f[0]);
  if (!date) return archive_rows::NoDate(f[0]);
  t.date = *date;
  if (const std::string& why = reader.NameFaultOf(f[1]); !why.empty()) return why;
  t.fund.assign(f[1]);
  if (f[2] != "buy" && f[2] != "sell") {
    return "the action \"" + std::string(f[2]) + "\" is neither buy nor sell";
  }
  t.action = f[2] == "buy" ? TradeAction::kBuy : TradeAction::kSell;
  static constexpr const char* kWhat[] = {"units", "price", "fee"};
  double* values[] = {&t.units, &t.price, &t.fee};
  for (size_t i = 0; i < 3; ++i) {
    const std::optional<double> v = ParseNumber(f[3 + i]);
    // Units and a price are more than nothing; a trade may be free of fees.
    if (!v || (i < 2 && !(*v > 0))) {
      return std::string("the ") + kWhat[i] + " \"" + std::string(f[3 + i]) +
             (i == 0 ? "\" are " : "\" is ") +
             (i < 2 ? "not a number above 0" : "not a number of 0 or more") + " (at most " +
             TradeNumberText(kTradeValueLimit) + ")";
    }
    *values[i] = *v;
  }
  return "";
}

// The row at bytes[pos] when it is a plain sound trade (a date, a name without quotes, an
// action and three numbers, then the line's end): put at the end of trades, and where the
// next line starts; 0 for any other row, which the careful reading takes.
size_t RowReader::Plain(std::string_view bytes, size_t pos, int line, std::vector<Trade>& trades) {
  const char* p = bytes.data() + pos;
  // Everything below stays within the line.
  const char* const eol = static_cast<const char*>(std::memchr(p, '\n', bytes.size() - pos));
  const char* const end = eol != nullptr ? eol : bytes.data() + bytes.size();
  if (end - p < 11 || p[10] != ',') return 0;
  const std::string_view date(p, 10);
  if (date != last_date_text) {
    const std::optional<PriceDateRecord> record = DateOfIso(date);
    if (!record) return 0;
    last_date_text = date;
    last_date = *record;
  }
  const char* name = p + 11;
  const char* comma =
      static_cast<const char*>(std::memchr(name, ',', static_cast<size_t>(end - name)));
  if (comma == nullptr || std::memchr(name, '"', static_cast<size_t>(comma - name)) != nullptr)
    return 0;
  const std::string_view fund(name, static_cast<size_t>(comma - name));
  if (!NameFaultOf(fund).empty()) return 0;
  const char* q = comma + 1;
  TradeAction action;
  if (end - q >= 4 && std::memcmp(q, "buy,", 4) == 0) {
    action = TradeAction::kBuy;
    q += 4;
  } else if (end - q >= 5 && std::memcmp(q, "sell,", 5) == 0) {
    action = TradeAction::kSell;
    q += 5;
  } else {
    return 0;
  }
  double values[3];
  for (int i = 0; i < 3; ++i) {
    q = NumberAt(q, end, values[i]);
    if (q == nullptr || (i < 2 && !(values[i] > 0))) return 0;
    if (i < 2 && (q == end || *q++ != ',')) return 0;
  }
  if (q < end && *q == '\r') ++q;
  if (q != end) return 0;
  Trade& t = trades.emplace_back();
  t.date = last_date;
  t.fund.assign(fund);
  t.action = action;
  t.units = values[0];
  t.price = values[1];
  t.fee = values[2];
  t.line = line;
  return static_cast<size_t>(end - bytes.data()) + 1;
}

bool RowReader::Row(const std::vector<std::string_view>& f, int line, std::vector<Trade>& trades,
                    std::string& why) {
  // Built in its place: ten thousand rows are not copied once more each.
  Trade& t = trades.emplace_back();
  t.line = line;
  why = RowFault(*this, f, t);
  if (why.empty()) return true;
  trades.pop_back();
  return false;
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

// The fields of one line, read as CSV (a name with a comma is quoted). False when its quotes
// are broken, with the fault.
bool QuotedFields(std::string_view line, int number, std::vector<std::string>& owned,
                  std::vector<std::string_view>& fields, std::vector<LoadError>& faults) {
  fields.clear();
  const CsvText csv = ReadCsv(line);
  for (const Problem& p : csv.problems)
    faults.emplace_back(kTradesFile, LineFault(number, p.message));
  if (!csv.problems.empty() || csv.records.empty()) return csv.problems.empty();
  owned.clear();
  for (const CsvField& f : csv.records[0].fields) owned.push_back(f.text);
  for (const std::string& f : owned) fields.push_back(f);
  return true;
}

// The line that starts at pos, its end of line left out, split at its commas in the same pass
// that finds its end; `quoted` tells that it holds a quote, and then the fields are not split.
// Returns where the next line starts.
size_t NextLine(std::string_view bytes, size_t pos, std::string_view& line,
                std::vector<std::string_view>& fields, bool& quoted) {
  fields.clear();
  quoted = false;
  size_t start = pos, i = pos;
  for (; i < bytes.size() && bytes[i] != '\n'; ++i) {
    if (bytes[i] == ',') {
      fields.push_back(bytes.substr(start, i - start));
      start = i + 1;
    } else if (bytes[i] == '"') {
      quoted = true;
    }
  }
  size_t end = i;
  if (end > pos && bytes[end - 1] == '\r') --end;
  line = bytes.substr(pos, end - pos);
  if (!line.empty()) fields.push_back(bytes.substr(start, end - std::min(start, end)));
  return i + 1;
}

}  // namespace

std::vector<LoadError> ParseTrades(std::string_view bytes, std::vector<Trade>& trades,
                                   bool plain_rows) {
  trades.clear();
  std::vector<LoadError> faults;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // A quoted field may not run over a line end: no name holds one.
  RowReader reader;
  trades.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  std::vector<std::string> owned;
  std::vector<std::string_view> fields;
  std::string why;
  int number = 0;
  for (size_t pos = 0; pos < bytes.size() || number == 0;) {
    if (number > 0 && plain_rows) {
      if (const size_t next = reader.Plain(bytes, pos, number + 1, trades); next > 0) {
        pos = next;
        ++number;
        continue;
      }
    }
    std::string_view line;
    bool quoted = false;
    pos = NextLine(bytes, pos, line, fields, quoted);
    ++number;
    if (quoted && !QuotedFields(line, number, owned, fields, faults)) continue;
    if (number == 1) {
      if (line != kTradesHeading) {
        faults.emplace_back(kTradesFile, LineFault(1, "the first line must be the heading " +
                                                          std::string(kTradesHeading)));
        return faults;
      }
      continue;
    }
    if (fields.empty()) continue;  // an empty line holds no trade
    if (!reader.Row(fields, number, trades, why))
      faults.emplace_back(kTradesFile, LineFault(number, why));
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

std::vector<LoadError> TradesFaults(const std::filesystem::path& dir, std::vector<Trade>* trades) {
  std::vector<Trade> read;
  std::vector<LoadError> faults = ReadTrades(dir, read);
  if (trades != nullptr) *trades = std::move(read);
  return faults;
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

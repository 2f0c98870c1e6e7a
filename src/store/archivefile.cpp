#include "store/archivefile.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/cp437.h"
#include "core/csv.h"
#include "store/archiverows.h"
#include "store/filesystem.h"
#include "store/ownfiles.h"
#include "store/recovery.h"

namespace torvex {

static_assert(std::string_view(kArchiveFile) == std::string_view(kArchiveSpec.name));
// A save keeps the old archive as it keeps a data file.
static_assert(kArchiveLimit <= kKeptLimit);

using namespace archive_rows;  // NOLINT(google-build-using-namespace): the reader's own pieces

// ---- the strict reader ----

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int LinesIn(std::string_view text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The dividends, from the first line after the price rows.
void ReadDividends(CsvCursor& cur, const Names& names, Archive& archive, Faults& faults,
                   DividendRows& info) {
  while (cur.EmptyLine()) {
  }
  if (cur.AtEnd()) {
    faults.Add(cur.line(),
               "the file ends after the price dates, without the dividends and their heading "
               "fund,date,fraction: it was cut");
    return;
  }
  const int line = cur.line();
  size_t count = 0;
  const std::vector<std::string> heading = cur.Fields(3, count);
  const std::optional<std::array<size_t, 3>> at = DividendHeading(heading, count);
  if (!at) {
    faults.Add(line, "the dividends begin with the heading fund,date,fraction");
    return;
  }
  ReadDividendRows(cur, *at, names, archive.dividends, faults, info);
}

// What the count line says against what the file holds.
void CheckCounts(const Counts& said, const Archive& archive, const PriceRows& prices,
                 const DividendRows& dividends, Faults& faults) {
  const Counts held{prices.rows, dividends.rows, archive.dividends.size(), said.checksum};
  if (held == said) return;
  const auto what = [](const Counts& c) {
    return Counted(c.dates, "price date") + " and " + Counted(c.dividends, "dividend") + " of " +
           Counted(c.funds, "fund");
  };
  faults.Add(1, "the first line counts " + what(said) + ", the file holds " + what(held) +
                    ": it was cut, or rows were taken out (where that was meant, correct the "
                    "counts of the first line)");
}

}  // namespace

ArchiveReport ParseArchive(std::string_view bytes, const Store& record, bool names_known,
                           Archive& archive) {
  archive = Archive{};
  ArchiveReport report;
  Faults faults;
  std::string_view text = bytes;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  if (text.empty()) {
    faults.Add(1, "the file is empty: it was cut, or is no archive");
  } else if (text.back() != '\n') {
    // The complete lines are read for their own faults.
    faults.Add(LinesIn(text),
               "the file ends inside this line: it was cut (every line of an "
               "archive ends with a line end)");
    text = text.substr(0, text.rfind('\n') + 1);
  }
  CsvCursor cur(text, 0, 1);
  size_t count = 0;
  std::vector<std::string> first = cur.Fields(kMostColumns + 1, count);
  const std::optional<Counts> counts = ReadCounts(first, count);
  const bool heading_missing = counts && cur.AtEnd();
  if (heading_missing) faults.Add(2, "the file ends after its first line: it was cut");
  if (counts) {
    report.changed_by_hand = ChecksumOf(text.substr(cur.at())) != counts->checksum;
    first = cur.Fields(kMostColumns + 1, count);
  }
  const Names names(record, names_known);
  const std::optional<Columns> columns =
      text.empty() || heading_missing
          ? std::nullopt
          : ReadHeading(first, count, names, counts ? 2 : 1, archive, faults);
  PriceRows prices;
  DividendRows dividends;
  if (columns) {
    ReadPriceRows(cur, columns->role, archive.funds.size(), archive.dates, faults, prices);
    if (!cur.broken()) ReadDividends(cur, names, archive, faults, dividends);
  }
  if (cur.broken()) faults.Add(cur.line(), cur.problem());
  SortNewestFirst(archive.dates);
  if (columns && !cur.broken() && counts) {
    CheckCounts(*counts, archive, prices, dividends, faults);
  }
  if (!faults.Any() && names_known) CheckAgainstRecord(record, archive, prices, dividends, faults);
  report.faults = faults.Take();
  return report;
}

// ---- the start's read: the checksum, the heading and the newest rows ----

struct RecordArchive::Unread {
  std::vector<uint8_t> bytes;
  std::vector<int> role;  // of the heading's columns
  size_t prices_at = 0, dividends_at = 0;
  int prices_line = 0, dividends_line = 0;
  std::vector<std::string> funds;      // the record's fund names
  std::vector<float> newest_dividend;  // by funds: the date value of its newest, -1 for none
  Counts counts;

  std::string_view Text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

namespace {

// Whether the heading names exactly the record's funds and, last, its index, as TORVEX writes
// it: the columns and the heading's names then.
bool ExactHeading(CsvCursor& cur, const Store& record, RecordArchive::Unread& unread,
                  Archive& heading) {
  size_t count = 0;
  const std::vector<std::string> f = cur.Fields(kMostColumns, count);
  if (count < 2 || count > kMostColumns || f[0] != "date" ||
      f[count - 1] != ArchiveNameOf(record.FundName(kIndexSeries).name)) {
    return false;
  }
  for (int s = 1; s <= record.FundCount(); ++s) {
    unread.funds.push_back(ArchiveNameOf(record.FundName(s).name));
  }
  unread.role.assign(count, 0);
  unread.role[count - 1] = kIndexColumn;
  for (size_t c = 1; c + 1 < count; ++c) {
    if (std::find(unread.funds.begin(), unread.funds.end(), f[c]) == unread.funds.end() ||
        std::find(heading.funds.begin(), heading.funds.end(), f[c]) != heading.funds.end()) {
      return false;
    }
    unread.role[c] = static_cast<int>(heading.funds.size());
    heading.funds.push_back(f[c]);
  }
  heading.index_name = f[count - 1];
  return true;
}

// Whether the newest price row (the last, as TORVEX writes them) is older than the record's.
bool PricesBeforeRecord(std::string_view text, size_t separator, const Store& record) {
  const int n = DatesInUse(record);
  if (n == 0) return true;
  const size_t start = text.rfind('\n', separator - 1) + 1;
  const std::optional<Day> newest = DayOfIso(text.substr(start, 10));
  return newest &&
         newest->record.date_value < static_cast<double>(record.PriceDate(n).date_value) - kLaterBy;
}

// Whether the newest archived dividend of each fund (its last row, as TORVEX writes them in
// date order) is older than the fund's oldest stored one: the lines from the end until every
// fund the first line counts has been seen.
bool DividendsBeforeRecord(std::string_view text, RecordArchive::Unread& unread,
                           const Store& record) {
  std::vector<bool> seen(unread.funds.size());
  unread.newest_dividend.assign(unread.funds.size(), -1.0f);
  size_t told = 0, end = text.size();
  while (told < unread.counts.funds) {
    if (end <= unread.dividends_at) return false;
    const size_t start = text.rfind('\n', end - 2) + 1;
    CsvCursor cur(text, start, 0);
    size_t count = 0;
    const std::vector<std::string> f = cur.Fields(3, count);
    end = start;
    const auto fund = std::find(unread.funds.begin(), unread.funds.end(), f[0]);
    const std::optional<Day> day = count == 3 ? DayOfIso(f[1]) : std::nullopt;
    if (fund == unread.funds.end() || !day) return false;
    const size_t i = static_cast<size_t>(fund - unread.funds.begin());
    if (seen[i]) continue;
    seen[i] = true;
    unread.newest_dividend[i] = day->record.date_value;
    ++told;
    const int slot = static_cast<int>(i) + 1;
    if (const int n = DividendsInUse(record, slot);
        n > 0 && !(day->record.date_value <
                   static_cast<double>(record.Dividend(n, slot).date_value) - kLaterBy)) {
      return false;
    }
  }
  return true;
}

// The archive as TORVEX wrote it, checked whole without parsing its rows: its checksum, its
// heading against the record's names, and its newest rows against the record's oldest. None
// when anything is otherwise: the line-by-line reader then says what.
std::shared_ptr<RecordArchive::Unread> QuickRead(std::vector<uint8_t>& bytes, const Store& record,
                                                 Archive& heading) {
  auto unread = std::make_shared<RecordArchive::Unread>();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.empty() || text.back() != '\n') return nullptr;
  CsvCursor cur(text, 0, 1);
  size_t count = 0;
  const std::vector<std::string> first = cur.Fields(4, count);
  const std::optional<Counts> counts = ReadCounts(first, count);
  if (!counts || cur.broken() || ChecksumOf(text.substr(cur.at())) != counts->checksum ||
      !ExactHeading(cur, record, *unread, heading) || cur.broken()) {
    return nullptr;
  }
  unread->counts = *counts;
  unread->prices_at = cur.at();
  unread->prices_line = 3;
  const size_t separator = text.find(kSeparator, unread->prices_at - 2);
  if (separator == std::string_view::npos ||
      (separator + 2 == unread->prices_at) != (counts->dates == 0)) {
    return nullptr;
  }
  unread->dividends_at = separator + kSeparator.size();
  unread->dividends_line = 5 + static_cast<int>(counts->dates);
  if ((unread->dividends_at == text.size()) != (counts->dividends == 0) ||
      (counts->dates > 0 && !PricesBeforeRecord(text, separator, record)) ||
      !DividendsBeforeRecord(text, *unread, record)) {
    return nullptr;
  }
  unread->bytes = std::move(bytes);
  return unread;
}

}  // namespace

RecordArchive::RecordArchive(std::shared_ptr<const Unread> unread, Archive heading)
    : parsed_(std::move(heading)),
      unread_(std::move(unread)),
      prices_unread_(true),
      dividends_unread_(true) {}

// A file whose checksum was right reads without a fault; one found now is a fault of the reader.
void RecordArchive::ParsePrices() const {
  if (!prices_unread_) return;
  Faults faults;
  PriceRows info;
  CsvCursor cur(unread_->Text(), unread_->prices_at, unread_->prices_line);
  ReadPriceRows(cur, unread_->role, parsed_.funds.size(), parsed_.dates, faults, info);
  SortNewestFirst(parsed_.dates);
  prices_unread_ = false;
  if (!dividends_unread_) unread_.reset();
  if (faults.Any()) throw faults.Take().front();
}

void RecordArchive::ParseDividends() const {
  if (!dividends_unread_) return;
  Faults faults;
  DividendRows info;
  CsvCursor cur(unread_->Text(), unread_->dividends_at, unread_->dividends_line);
  ReadDividendRows(cur, {0, 1, 2}, Names(unread_->funds), parsed_.dividends, faults, info);
  dividends_unread_ = false;
  if (!prices_unread_) unread_.reset();
  if (faults.Any()) throw faults.Take().front();
}

const Archive& RecordArchive::View() const {
  ParsePrices();
  ParseDividends();
  return parsed_;
}

const std::map<std::string, std::vector<DividendEntry>>& RecordArchive::Dividends() const {
  ParseDividends();
  return parsed_.dividends;
}

const Archive& RecordArchive::Prices() const {
  ParsePrices();
  return parsed_;
}

Archive& RecordArchive::Edit() {
  View();
  return parsed_;
}

bool RecordArchive::Empty() const { return DateCount() == 0 && DividendCount() == 0; }

std::optional<float> RecordArchive::NewestDividendValue(const std::string& fund) const {
  if (dividends_unread_) {
    const auto at = std::find(unread_->funds.begin(), unread_->funds.end(), fund);
    if (at == unread_->funds.end()) return std::nullopt;
    const float value = unread_->newest_dividend[static_cast<size_t>(at - unread_->funds.begin())];
    return value < 0 ? std::nullopt : std::optional<float>(value);
  }
  const auto list = parsed_.dividends.find(fund);
  if (list == parsed_.dividends.end() || list->second.empty()) return std::nullopt;
  return list->second.front().date_value;
}

size_t RecordArchive::DateCount() const {
  return prices_unread_ ? unread_->counts.dates : parsed_.dates.size();
}

size_t RecordArchive::DividendCount() const {
  if (dividends_unread_) return unread_->counts.dividends;
  size_t n = 0;
  for (const auto& [name, list] : parsed_.dividends) n += list.size();
  return n;
}

// ---- the writer ----

std::vector<uint8_t> EncodeArchive(const Archive& archive) {
  // A fund's column goes when no date holds a price of it any more.
  std::vector<size_t> columns;
  for (size_t c = 0; c < archive.funds.size(); ++c) {
    if (std::any_of(archive.dates.begin(), archive.dates.end(), [&](const ArchivedDate& d) {
          return c < d.prices.size() && HoldsValue(d.prices[c]);
        })) {
      columns.push_back(c);
    }
  }
  std::string body;
  body.reserve(64 + archive.dates.size() * (12 + 10 * (columns.size() + 1)));
  body += "date";
  for (size_t c : columns) body += "," + CsvQuote(archive.funds[c]);
  body += "," + CsvQuote(archive.index_name) + "\r\n";
  char number[32];
  const auto number_of = [&](float v) {
    body += ',';
    auto [end, ec] = std::to_chars(number, number + sizeof number, v);
    body.append(number, ec == std::errc() ? end : number);
  };
  // An empty cell is no price.
  const auto value = [&](float v) {
    if (HoldsValue(v)) {
      number_of(v);
    } else {
      body += ',';
    }
  };
  for (auto it = archive.dates.rbegin(); it != archive.dates.rend(); ++it) {
    body += IsoOf(it->date.date_text);
    for (size_t c : columns) value(c < it->prices.size() ? it->prices[c] : 0.0f);
    value(it->index);
    body += "\r\n";
  }
  body += "\r\nfund,date,fraction\r\n";
  // Every fund's dividends, oldest first.
  std::vector<std::pair<const std::string*, const DividendEntry*>> dividends;
  size_t funds = 0;
  for (const auto& [name, list] : archive.dividends) {
    funds += list.empty() ? 0 : 1;
    for (const DividendEntry& e : list) dividends.emplace_back(&name, &e);
  }
  std::stable_sort(dividends.begin(), dividends.end(), [](const auto& a, const auto& b) {
    return a.second->date_value < b.second->date_value;
  });
  for (const auto& [name, e] : dividends) {
    body += CsvQuote(*name) + "," + IsoOf(e->date_text);
    number_of(e->fraction);
    body += "\r\n";
  }
  const std::string head =
      CountLine({archive.dates.size(), dividends.size(), funds, ChecksumOf(body)});
  std::vector<uint8_t> out;
  out.reserve(head.size() + body.size());
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

namespace {

constexpr const char* kNotMadeText =
    " The change was not made: the record on disk is the one from before the change.";

[[noreturn]] void RefuseSave(const std::string& reason) {
  const std::string cause = std::string(kArchiveFile) + ": " + reason;
  throw SaveError(cause + "." + kNotMadeText, SaveError::Outcome::kNotMade, cause);
}

std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// The first value of the archive that the reader would refuse, as a reason; "" for none.
std::string RefusedValue(const Archive& a) {
  for (const ArchivedDate& d : a.dates) {
    for (size_t c = 0; c < d.prices.size() && c < a.funds.size(); ++c) {
      if (std::string why = PriceFault(d.prices[c]); !why.empty()) {
        return "the price " + Number(d.prices[c]) + " of " + a.funds[c] + " on " +
               d.date.date_text.Str() + " " + why;
      }
    }
    if (std::string why = PriceFault(d.index); !why.empty()) {
      return "the index value " + Number(d.index) + " on " + d.date.date_text.Str() + " " + why;
    }
  }
  for (const auto& [name, list] : a.dividends) {
    for (const DividendEntry& e : list) {
      if (std::string why = FractionFault(e.fraction); !why.empty()) {
        return "the dividend fraction " + Number(e.fraction) + " of " + name + " on " +
               e.date_text.Str() + " " + why;
      }
    }
  }
  return "";
}

// The bytes of the archive of dir; false when there is none. Throws LoadError.
bool ReadArchiveBytes(const std::filesystem::path& dir, std::vector<uint8_t>& bytes) {
  struct stat st;
  // Read as much as the file holds (one byte more tells that it grew), never more than the
  // largest archive.
  size_t limit = kArchiveLimit + 1;
  if (NameExists(dir / kArchiveFile, &st) > 0 && S_ISREG(st.st_mode)) {
    limit = std::min(limit, static_cast<size_t>(st.st_size) + 1);
  }
  const int err = ReadPlainFile(dir / kArchiveFile, limit, bytes, st);
  if (err == ENOENT) return false;  // nothing ever dropped off
  if (err == ELOOP) {
    throw LoadError(kArchiveFile,
                    "is a symbolic link; TORVEX keeps its archive as a plain file in the data "
                    "folder (put the file itself in place of the link)");
  }
  if (err == kNotPlainFile) throw LoadError(kArchiveFile, "is " + KindOfFile(st) + ", not a file");
  if (err != 0) throw LoadError(kArchiveFile, SystemMessage(err));
  if (bytes.size() > kArchiveLimit) {
    throw LoadError(kArchiveFile, "the file is larger than the " +
                                      std::to_string(kArchiveLimit >> 20) +
                                      " MiB an archive can hold");
  }
  return true;
}

std::string_view TextOf(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::vector<uint8_t> ArchiveImage(const Store& store) {
  const Archive& archive = store.archive.View();
  if (std::string why = RefusedValue(archive); !why.empty()) {
    RefuseSave(why + ", which the archive cannot keep");
  }
  std::vector<uint8_t> bytes = EncodeArchive(archive);
  if (bytes.size() > kArchiveLimit) {
    RefuseSave("the archive would take " + std::to_string(bytes.size()) + " bytes, more than the " +
               std::to_string(kArchiveLimit) + " (" + std::to_string(kArchiveLimit >> 20) +
               " MiB) an archive can hold");
  }
  return bytes;
}

void LoadArchive(Store& store) {
  std::vector<uint8_t> bytes;
  if (!ReadArchiveBytes(store.dir, bytes)) {
    store.archive = RecordArchive{};
    return;
  }
  Archive heading;
  if (std::shared_ptr<RecordArchive::Unread> unread = QuickRead(bytes, store, heading)) {
    store.archive = RecordArchive(std::move(unread), std::move(heading));
    return;
  }
  Archive archive;
  ArchiveReport report = ParseArchive(TextOf(bytes), store, true, archive);
  if (!report.faults.empty()) throw report.faults.front();
  store.archive = std::move(archive);
}

ArchiveReport ArchiveFaults(const Store& record, bool names_known) {
  std::vector<uint8_t> bytes;
  try {
    if (!ReadArchiveBytes(record.dir, bytes)) return {};
  } catch (const LoadError& e) {
    return {{e}, false};
  }
  Archive archive;
  return ParseArchive(TextOf(bytes), record, names_known, archive);
}

}  // namespace torvex

// What is said about backups: differences, the newest one, why none can be made.
#include "store/backups/words.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/cp437.h"
#include "core/shellword.h"
#include "store/backups/names.h"
#include "store/filesystem.h"
#include "store/ownfiles.h"

namespace torvex {

namespace {

// What DescribeDifference compares: each fund by its name, with its slot.
struct NamedFund {
  // In UTF-8 and without trailing spaces, as TrimmedName leaves it: the key by which the funds of
  // two records are paired.
  std::string name;
  int slot = 0;
};

// The spaces go after the conversion to UTF-8. Names that differ only in trailing spaces are then
// one fund in every comparison that goes through FundsOf.
std::string TrimmedName(const NameText& name) {
  std::string text = Cp437ToUtf8(name.Str());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Walks the display positions from 1, so the list is in the order shown and not in slot order.
// OtherWords relies on this to tell a changed order.
std::vector<NamedFund> FundsOf(const Store& store) {
  std::vector<NamedFund> funds;
  for (int p = 1; p <= store.FundCount(); ++p) {
    int slot = store.DisplayOrder(p);
    funds.push_back({TrimmedName(store.FundName(slot).name), slot});
  }
  return funds;
}

// Rows count from 1 and the first empty one ends the list. The bound is tested before the row is
// read, so row kPriceDates + 1 is never asked for when the table is full.
int DatesInUse(const Store& store) {
  int n = 0;
  while (n < kPriceDates && store.PriceDate(n + 1).date_text != kEmptyDateMarker) ++n;
  return n;
}

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The row of each price date in use, by its date text.
std::map<std::string, int> DateRows(const Store& store) {
  std::map<std::string, int> rows;
  const int dates = DatesInUse(store);
  // emplace keeps the first row of a date text that occurs twice; a later row with the same text
  // is neither counted nor compared.
  for (int d = 1; d <= dates; ++d) rows.emplace(store.PriceDate(d).date_text.Str(), d);
  return rows;
}

// The dividends of one slot as (date text, fraction bits), each one once per time it is there.
std::multiset<std::pair<std::string, uint32_t>> DividendsOf(const Store& store, int slot) {
  std::multiset<std::pair<std::string, uint32_t>> entries;
  for (int e = 1; e <= kDividendEntries; ++e) {
    const DividendEntry& d = store.Dividend(e, slot);
    // Entries are filled from the front: the first empty date ends the list, and what stands
    // behind it is not compared.
    if (d.date_text == kEmptyDateMarker) break;
    // The fraction is compared by its bits, not as a number. That gives the multiset a strict
    // order whatever the value, and any change of a stored bit counts as a difference.
    uint32_t bits;
    std::memcpy(&bits, &d.fraction, sizeof bits);
    entries.emplace(d.date_text.Str(), bits);
  }
  return entries;
}

// How many entries differ between two lists: a changed one counts once, as does one more.
template <typename Set>
size_t EntriesDiffering(const Set& a, const Set& b) {
  // With a = {A, B, C} and b = {A, X}, only_a gets B and C and only_b gets X. The larger size, 2,
  // is the answer: one entry changed and one more. Adding the sizes would count the changed entry
  // twice.
  Set only_a, only_b;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(only_a, only_a.end()));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::inserter(only_b, only_b.end()));
  return std::max(only_a.size(), only_b.size());
}

// The funds of a, each paired with the fund of b of the same name (slot 0: none).
std::vector<std::pair<NamedFund, int>> PairFunds(const std::vector<NamedFund>& a,
                                                 const std::vector<NamedFund>& b) {
  // Each fund of b serves one pair only. Where a holds a name twice and b once, the second one is
  // paired with slot 0 and so counts as missing.
  std::vector<bool> used(b.size(), false);
  std::vector<std::pair<NamedFund, int>> pairs;
  for (const NamedFund& f : a) {
    int match = 0;
    for (size_t i = 0; i < b.size() && match == 0; ++i) {
      if (!used[i] && b[i].name == f.name) {
        used[i] = true;
        match = b[i].slot;
      }
    }
    pairs.emplace_back(f, match);
  }
  return pairs;
}

// More and fewer are said of the backup. With A, B in the backup and B, C in the current record,
// the words are "1 fund more: A" and "1 fund fewer: C". A renamed fund therefore appears in both.
void FundWords(const std::vector<NamedFund>& backup, const std::vector<NamedFund>& current,
               std::vector<std::string>& words) {
  auto missing = [](const std::vector<std::pair<NamedFund, int>>& pairs) {
    std::vector<std::string> names;
    for (const auto& [fund, match] : pairs) {
      if (match == 0) names.push_back(fund.name);
    }
    return names;
  };
  auto say = [&](const std::vector<std::string>& names, const char* one, const char* many) {
    if (names.empty()) return;
    std::string text = Counted(names.size(), one, many) + ":";
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " " : ", ") + names[i];
    words.push_back(text);
  };
  say(missing(PairFunds(backup, current)), "fund more", "funds more");
  say(missing(PairFunds(current, backup)), "fund fewer", "funds fewer");
}

using DateRowMap = std::map<std::string, int>;

// The maps hold each date text once, so this counts distinct dates. As with the funds, more means
// that the backup has dates the current record lacks.
void DateWords(const DateRowMap& b, const DateRowMap& c, std::vector<std::string>& words) {
  size_t more = 0, fewer = 0;
  for (const auto& [text, row] : b) more += c.count(text) == 0 ? 1 : 0;
  for (const auto& [text, row] : c) fewer += b.count(text) == 0 ? 1 : 0;
  if (more > 0) words.push_back(Counted(more, "price date more", "price dates more"));
  if (fewer > 0) words.push_back(Counted(fewer, "price date fewer", "price dates fewer"));
}

// Prices and dividends of the funds (and the index) that both records hold.
void ValueWords(const Store& backup, const Store& current, const DateRowMap& b, const DateRowMap& c,
                std::vector<std::string>& words) {
  // The same fund may sit in another slot in each record, so both slots are carried along and each
  // Store is read with its own.
  std::vector<std::pair<int, int>> series;  // backup slot, current slot
  for (const auto& [fund, match] : PairFunds(FundsOf(backup), FundsOf(current))) {
    if (match != 0) series.emplace_back(fund.slot, match);
  }
  size_t prices = 0, dividends = 0;
  // Only dates in both records are compared. The row may differ too: a date at row 3 of the backup
  // and row 5 of the current record is read at 3 and 5. Dates on one side only are told by
  // DateWords.
  for (const auto& [text, row] : b) {
    auto other = c.find(text);
    if (other == c.end()) continue;
    for (const auto& [bs, cs] : series) {
      prices += backup.Price(row, bs) != current.Price(other->second, cs) ? 1 : 0;
    }
    // The index has no place among the funds, so it is compared here, once for each shared date.
    prices += backup.Price(row, kIndexSeries) != current.Price(other->second, kIndexSeries);
  }
  for (const auto& [bs, cs] : series) {
    // Dividends carry their own dates, so they are compared whole for each paired fund, outside
    // the loop over the price dates.
    dividends += EntriesDiffering(DividendsOf(backup, bs), DividendsOf(current, cs));
  }
  if (prices > 0) words.push_back(Counted(prices, "price differs", "prices differ"));
  if (dividends > 0) words.push_back(Counted(dividends, "dividend differs", "dividends differ"));
}

void OtherWords(const Store& backup, const Store& current, std::vector<std::string>& words) {
  if (!(backup.FundName(kIndexSeries).name == current.FundName(kIndexSeries).name)) {
    words.push_back("index name differs");
  }
  std::vector<NamedFund> b = FundsOf(backup), c = FundsOf(current);
  auto names = [](const std::vector<NamedFund>& funds) {
    std::vector<std::string> out;
    for (const NamedFund& f : funds) out.push_back(f.name);
    return out;
  };
  std::vector<std::string> bn = names(b), cn = names(c);
  // Said only when both hold the same names in another order, as A, B against B, A. Where a fund
  // is missing on one side, FundWords has told it and no order is claimed.
  if (bn != cn && std::is_permutation(bn.begin(), bn.end(), cn.begin(), cn.end())) {
    words.push_back("fund order differs");
  }
  if (EncodeFile(backup, DataFile::kTables) != EncodeFile(current, DataFile::kTables)) {
    words.push_back("table settings differ");
  }
}

}  // namespace

// The encoded files decide whether anything differs; the words are then gathered from the fields.
// A difference that none of the helpers finds still gets a sentence, never "same".
std::string DescribeDifference(const Store& backup, const Store& current) {
  const bool same = std::all_of(kDataFiles.begin(), kDataFiles.end(), [&](const auto& spec) {
    return EncodeFile(backup, spec.file) == EncodeFile(current, spec.file);
  });
  if (same) return "same";
  std::vector<std::string> words;
  FundWords(FundsOf(backup), FundsOf(current), words);
  // The rows of the dates, by their texts, for both the dates and the values.
  const DateRowMap b = DateRows(backup), c = DateRows(current);
  DateWords(b, c, words);
  ValueWords(backup, current, b, c, words);
  OtherWords(backup, current, words);
  if (words.empty()) return "the files differ in fields that no screen shows";
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
  return text;
}

// The sizes are compared first because this form of std::equal reads as many files from the second
// list as the first one has. The files must also stand in the same order in both images.
std::string DescribeDifference(const Store& backup, const RecordImage& backup_files,
                               const Store& current, const RecordImage& current_files) {
  // Each file is compared once: an archive is the larger part of a record.
  const bool data_same = backup_files.data.size() == current_files.data.size() &&
                         std::equal(backup_files.data.begin(), backup_files.data.end(),
                                    current_files.data.begin(), [](const auto& a, const auto& b) {
                                      return a.file == b.file && a.bytes == b.bytes;
                                    });
  const bool archive_same = backup_files.archive == current_files.archive;
  if (data_same && archive_same) return "same";
  std::string text = data_same ? "same" : DescribeDifference(backup, current);
  // Two files can differ in bytes and still load into stores that encode alike. The other overload
  // then says "same", which must not stand here.
  if (text == "same" && !data_same) text = "the files differ in fields that no screen shows";
  if (!archive_same) {
    // Reached only when the archives differ, so at least one side has one. Without one in the
    // backup the words are "no archive"; without one in the current record, "an archive more".
    const char* archive = !backup_files.archive    ? "no archive"
                          : !current_files.archive ? "an archive more"
                                                   : "the archive differs";
    text = text == "same" ? archive : text + ", " + archive;
  }
  // The bytes decide whether the trades differ, the loaded stores how many there are. The smaller
  // count is taken from the larger because size_t would wrap below zero: 3 against 5 gives "2
  // trades fewer".
  if (backup_files.trades != current_files.trades) {
    const size_t a = backup.trades.size(), b = current.trades.size();
    const size_t n = a > b ? a - b : b - a;
    const std::string trades =
        a == b ? "the trades differ"
               : std::to_string(n) + (n == 1 ? " trade " : " trades ") + (a > b ? "more" : "fewer");
    text = text == "same" ? trades : text + ", " + trades;
  }
  return text;
}

// Only the folder is quoted; words goes in as given, so a caller must quote what needs it.
std::string CommandLine(const std::string& words, const std::string& folder_word) {
  return "torvex-data " + words + (folder_word.empty() ? "" : " " + ShellWord(folder_word));
}

std::string NewestBackupLine(const std::filesystem::path& dir, const std::string& folder_word) {
  const std::string newest = NewestBackup(dir);
  if (newest.empty()) return "";
  return "The newest backup of the record is " + InBackupsFolder(newest) +
         "; to go back to it: torvex-data restore " +
         (folder_word.empty() ? "" : ShellWord(folder_word) + " ") + newest;
}

// With keep at 0 or less no backup is taken before a save, so there is nothing to warn of. The
// checks then go from whether the name exists, to its kind, to its permissions, and the first
// obstacle found is the one told.
std::string BackupsUnavailableNotice(const std::filesystem::path& dir, int keep) {
  if (keep <= 0) return "";
  const std::string tail =
      ", so no change can be saved (backups = 0 in torvex.ini saves without backups). You can "
      "look at everything.";
  const std::filesystem::path backups = dir / kBackupsFolder;
  struct stat st;
  int there = NameExists(backups, &st);
  if (there < 0) return "No backup can be made (backups: " + SystemMessage(-there) + ")" + tail;
  if (there == 0) return "";  // made at the first change; an unwritable folder is told apart
  if (!S_ISDIR(st.st_mode)) {
    return "No backup can be made (backups is " + KindOfFile(st) + ", not a folder)" + tail;
  }
  // Making or renaming an entry in a folder takes both write and search permission.
  if (Files().Access(backups.c_str(), W_OK | X_OK) != 0) {
    // Kept at once, since building the message may change errno. The advice to set backups = 0 is
    // given for EACCES and EPERM only; a read-only file system (EROFS), for one, gets the text
    // without it.
    const int err = errno;
    // Turning backups off helps only where they alone cannot be written.
    return "No backup can be made (the folder backups cannot be written: " + SystemMessage(err) +
           ")" +
           (err == EACCES || err == EPERM
                ? tail
                : std::string(", so no change can be saved. You can look at everything."));
  }
  return "";
}

}  // namespace torvex

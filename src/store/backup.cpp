#include "store/backup.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "core/cp437.h"
#include "store/filesystem.h"

namespace torvex {

namespace {

constexpr size_t kStampLength = 17;  // "2026-12-24_001512"
// Backups taken in one second: the name's suffix runs up to this.
constexpr int kMaxSameSecond = 999999;

constexpr const char* kNotSavedText =
    " No backup of the record could be made before the change, so the change was not saved: "
    "the record on disk is the one from before the change. To save changes without backups, "
    "set backups = 0 in torvex.ini.";

struct Original {
  std::vector<uint8_t> bytes;
  struct stat st {};
};
using Originals = std::array<Original, kDataFiles.size()>;

size_t IndexOf(DataFile file) {
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    if (kDataFiles[i].file == file) return i;
  }
  return 0;
}

[[noreturn]] void BackupFailed(const std::string& where, const std::string& reason) {
  throw SaveError(where + ": " + reason + "." + kNotSavedText, SaveError::Outcome::kNotMade);
}

std::string Relative(const std::string& name) { return std::string(kBackupsFolder) + "/" + name; }

bool Digits(const std::string& text, size_t from, size_t count) {
  if (from + count > text.size()) return false;
  return std::all_of(text.begin() + static_cast<long>(from),
                     text.begin() + static_cast<long>(from + count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a name is a backup's, and its number: "..._001512" is 1, "..._001512-2" is 2.
bool ParseName(const std::string& name, int& number) {
  if (name.size() < kStampLength || !Digits(name, 0, 4) || name[4] != '-' || !Digits(name, 5, 2) ||
      name[7] != '-' || !Digits(name, 8, 2) || name[10] != '_' || !Digits(name, 11, 6)) {
    return false;
  }
  number = 1;
  if (name.size() == kStampLength) return true;
  const size_t digits = name.size() - kStampLength - 1;
  if (name[kStampLength] != '-' || digits < 1 || digits > 6 ||
      !Digits(name, kStampLength + 1, digits) || name[kStampLength + 1] == '0') {
    return false;
  }
  number = std::stoi(name.substr(kStampLength + 1));
  return number >= 2;
}

// Newest first: by the time in the name, then by the suffix.
bool Newer(const std::string& a, const std::string& b) {
  int na = 0, nb = 0;
  ParseName(a, na);
  ParseName(b, nb);
  int by_stamp = a.compare(0, kStampLength, b, 0, kStampLength);
  return by_stamp != 0 ? by_stamp > 0 : na > nb;
}

bool IsDataFileName(const std::string& name) {
  return std::any_of(kDataFiles.begin(), kDataFiles.end(),
                     [&](const DataFileSpec& s) { return name == s.name; });
}

// The five files as they are on disk, with their modes and owners.
Originals ReadOriginals(const std::filesystem::path& dir) {
  Originals originals;
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    const DataFileSpec& spec = kDataFiles[i];
    const size_t valid = size_t{kHeaderSize} + spec.length;
    Original& o = originals[i];
    int err = ReadPlainFile(dir / spec.name, valid + 1, o.bytes, o.st);
    if (err == kNotPlainFile) BackupFailed(spec.name, "is " + KindOfFile(o.st) + " now");
    if (err != 0) BackupFailed(spec.name, SystemMessage(err));
    if (o.bytes.size() > valid) BackupFailed(spec.name, "is longer than a data file now");
  }
  return originals;
}

// Makes sure that dir/backups is a folder, creating it when it is missing.
void NeedBackupsFolder(const std::filesystem::path& dir) {
  const std::filesystem::path backups = dir / kBackupsFolder;
  struct stat st;
  int there = NameExists(backups, &st);
  if (there < 0) BackupFailed(kBackupsFolder, SystemMessage(-there));
  if (there > 0) {
    if (!S_ISDIR(st.st_mode)) {
      BackupFailed(kBackupsFolder, "is " + KindOfFile(st) +
                                       ", where TORVEX keeps its backups in a folder of that name");
    }
    return;
  }
  if (Files().Mkdir(backups.c_str(), 0777) != 0) BackupFailed(kBackupsFolder, SystemMessage(errno));
  if (int err = SyncFolder(dir); err != 0) {
    BackupFailed(kBackupsFolder, SystemMessage(err) + " (syncing the data folder)");
  }
}

std::string TempName(const std::string& name) { return "." + name + ".new"; }
std::string GoneName(const std::string& name) { return "." + name + ".old"; }
// ".NAME.new" or ".NAME.old" for a backup's name.
bool IsLeftoverName(const std::string& name) {
  return name.size() > 5 && name[0] == '.' && (name.ends_with(".new") || name.ends_with(".old")) &&
         IsBackupName(name.substr(1, name.size() - 5));
}

// The name for a backup taken at when: its local time, but never older than the newest name
// there (a clock put back, the hour that repeats in autumn), so that the names sort as the
// backups were taken; with a suffix above any that second has had.
std::string FreeName(const std::filesystem::path& backups, std::time_t when) {
  std::vector<std::string> names;
  if (Files().ListFolder(backups.c_str(), names) != 0) {
    BackupFailed(kBackupsFolder, SystemMessage(errno));
  }
  std::string stamp = BackupStamp(when);
  std::vector<std::pair<std::string, int>> taken;
  for (std::string name : names) {
    if (IsLeftoverName(name)) name = name.substr(1, name.size() - 5);
    int number = 0;
    if (!ParseName(name, number)) continue;
    taken.emplace_back(name.substr(0, kStampLength), number);
    stamp = std::max(stamp, taken.back().first);
  }
  int highest = 0;
  for (const auto& [s, n] : taken) {
    if (s == stamp) highest = std::max(highest, n);
  }
  if (highest >= kMaxSameSecond) BackupFailed(Relative(stamp), "too many backups in one second");
  return highest == 0 ? stamp : stamp + "-" + std::to_string(highest + 1);
}

// Removes a folder that holds data files only; what it cannot remove stays.
void RemoveLeftover(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (Files().ListFolder(folder.c_str(), names) != 0) return;
  for (const std::string& name : names) {
    if (IsDataFileName(name)) Files().Unlink((folder / name).c_str());
  }
  Files().Rmdir(folder.c_str());
}

// Keeps the keep newest backups, the one just made among them; an older one is renamed out of
// the list first, so that a removal cut short never leaves a listed backup with files missing.
void Prune(const std::filesystem::path& dir, const std::string& made, int keep) {
  std::vector<std::string> names;
  try {
    names = ListBackups(dir);
  } catch (const LoadError&) {
    return;  // tried again after the next backup
  }
  const std::filesystem::path backups = dir / kBackupsFolder;
  int kept = 1;
  for (const std::string& name : names) {
    if (name == made) continue;
    if (kept < keep) {
      ++kept;
      continue;
    }
    const std::filesystem::path gone = backups / GoneName(name);
    if (Files().Rename((backups / name).c_str(), gone.c_str()) != 0) continue;
    RemoveLeftover(gone);
  }
}

// Writes the five files, then syncs them, which is quicker than each in turn.
void WriteFiles(const std::filesystem::path& temp, const std::string& shown,
                const Originals& originals) {
  std::array<int, kDataFiles.size()> fds;
  fds.fill(-1);
  int err = 0;
  size_t failed = 0;
  for (size_t i = 0; i < kDataFiles.size() && err == 0; ++i) {
    err = WriteNewFileLike(temp / kDataFiles[i].name, originals[i].bytes, originals[i].st, fds[i]);
    failed = i;
  }
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    if (fds[i] < 0) continue;
    int closed = err == 0 ? SyncAndClose(fds[i]) : Files().Close(fds[i]);
    if (err == 0 && closed != 0) {
      err = closed;
      failed = i;
    }
  }
  if (err != 0) {
    RemoveLeftover(temp);
    BackupFailed(shown + "/" + kDataFiles[failed].name, SystemMessage(err));
  }
}

std::string WriteBackup(const std::filesystem::path& dir, const Originals& originals, int keep,
                        std::time_t when) {
  NeedBackupsFolder(dir);
  const std::filesystem::path backups = dir / kBackupsFolder;
  const std::string name = FreeName(backups, when);
  const std::filesystem::path temp = backups / TempName(name);
  const std::string shown = Relative(TempName(name));
  if (Files().Mkdir(temp.c_str(), 0777) != 0) BackupFailed(shown, SystemMessage(errno));
  WriteFiles(temp, shown, originals);
  if (int err = SyncFolder(temp); err != 0) {
    RemoveLeftover(temp);
    BackupFailed(shown, SystemMessage(err));
  }
  if (Files().Rename(temp.c_str(), (backups / name).c_str()) != 0) {
    int err = errno;
    RemoveLeftover(temp);
    BackupFailed(shown, SystemMessage(err));
  }
  // Whole and listed from here on; the change waits until the backup is sure to stay.
  if (int err = SyncFolder(backups); err != 0) {
    BackupFailed(Relative(name), SystemMessage(err) + " (syncing the backups folder)");
  }
  Prune(dir, name, keep);
  return name;
}

// What DescribeDifference compares: each fund by its name, with its slot.
struct NamedFund {
  std::string name;
  int slot = 0;
};

std::string TrimmedName(const NameText& name) {
  std::string text = Cp437ToUtf8(name.Str());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<NamedFund> FundsOf(const Store& store) {
  std::vector<NamedFund> funds;
  for (int p = 1; p <= store.FundCount(); ++p) {
    int slot = store.DisplayOrder(p);
    funds.push_back({TrimmedName(store.FundName(slot).name), slot});
  }
  return funds;
}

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
  for (int d = 1; d <= DatesInUse(store); ++d) rows.emplace(store.PriceDate(d).date_text.Str(), d);
  return rows;
}

// The dividends of one slot as (date text, fraction bits), each one once per time it is there.
std::multiset<std::pair<std::string, uint32_t>> DividendsOf(const Store& store, int slot) {
  std::multiset<std::pair<std::string, uint32_t>> entries;
  for (int e = 1; e <= kDividendEntries; ++e) {
    const DividendEntry& d = store.Dividend(e, slot);
    if (d.date_text == kEmptyDateMarker) break;
    uint32_t bits;
    std::memcpy(&bits, &d.fraction, sizeof bits);
    entries.emplace(d.date_text.Str(), bits);
  }
  return entries;
}

// How many entries differ between two lists: a changed one counts once, as does one more.
template <typename Set>
size_t EntriesDiffering(const Set& a, const Set& b) {
  Set only_a, only_b;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(only_a, only_a.end()));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::inserter(only_b, only_b.end()));
  return std::max(only_a.size(), only_b.size());
}

// The funds of a, each paired with the fund of b of the same name (slot 0: none).
std::vector<std::pair<NamedFund, int>> PairFunds(const std::vector<NamedFund>& a,
                                                 const std::vector<NamedFund>& b) {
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

void DateWords(const Store& backup, const Store& current, std::vector<std::string>& words) {
  const std::map<std::string, int> b = DateRows(backup), c = DateRows(current);
  size_t more = 0, fewer = 0;
  for (const auto& [text, row] : b) more += c.count(text) == 0 ? 1 : 0;
  for (const auto& [text, row] : c) fewer += b.count(text) == 0 ? 1 : 0;
  if (more > 0) words.push_back(Counted(more, "price date more", "price dates more"));
  if (fewer > 0) words.push_back(Counted(fewer, "price date fewer", "price dates fewer"));
}

// Prices and dividends of the funds (and the index) that both records hold.
void ValueWords(const Store& backup, const Store& current, std::vector<std::string>& words) {
  std::vector<std::pair<int, int>> series;  // backup slot, current slot
  for (const auto& [fund, match] : PairFunds(FundsOf(backup), FundsOf(current))) {
    if (match != 0) series.emplace_back(fund.slot, match);
  }
  const std::map<std::string, int> b = DateRows(backup), c = DateRows(current);
  size_t prices = 0, dividends = 0;
  for (const auto& [text, row] : b) {
    auto other = c.find(text);
    if (other == c.end()) continue;
    for (const auto& [bs, cs] : series) {
      prices += backup.Price(row, bs) != current.Price(other->second, cs) ? 1 : 0;
    }
    prices += backup.Price(row, kIndexSeries) != current.Price(other->second, kIndexSeries);
  }
  for (const auto& [bs, cs] : series) {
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
  if (bn != cn && std::is_permutation(bn.begin(), bn.end(), cn.begin(), cn.end())) {
    words.push_back("fund order differs");
  }
  if (EncodeFile(backup, DataFile::kTables) != EncodeFile(current, DataFile::kTables)) {
    words.push_back("table settings differ");
  }
}

}  // namespace

std::string BackupStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H%M%S", &local);
  return text;
}

std::string TakeBackup(const std::filesystem::path& dir, int keep, std::time_t when) {
  return WriteBackup(dir, ReadOriginals(dir), keep, when);
}

bool IsBackupName(const std::string& name) {
  int number = 0;
  return ParseName(name, number);
}

std::vector<std::string> ListBackups(const std::filesystem::path& dir) {
  const std::filesystem::path backups = dir / kBackupsFolder;
  struct stat st;
  int there = NameExists(backups, &st);
  if (there < 0) throw LoadError(kBackupsFolder, SystemMessage(-there));
  if (there == 0) return {};
  if (!S_ISDIR(st.st_mode)) throw LoadError(kBackupsFolder, "is " + KindOfFile(st));
  std::vector<std::string> names, found;
  if (Files().ListFolder(backups.c_str(), names) != 0) {
    throw LoadError(kBackupsFolder, SystemMessage(errno));
  }
  for (const std::string& name : names) {
    if (!IsBackupName(name)) continue;
    struct stat entry;
    if (NameExists(backups / name, &entry) == 1 && S_ISDIR(entry.st_mode)) found.push_back(name);
  }
  std::sort(found.begin(), found.end(), Newer);
  return found;
}

std::string NewestBackup(const std::filesystem::path& dir) {
  try {
    std::vector<std::string> names = ListBackups(dir);
    return names.empty() ? "" : names.front();
  } catch (const LoadError&) {
    return "";
  }
}

Store LoadBackup(const std::filesystem::path& dir, const std::string& name) {
  Store store;
  store.dir = dir / kBackupsFolder / name;
  try {
    LoadAllFiles(store);
  } catch (const LoadError& e) {
    const std::string what = e.what();
    const std::string fault = what.substr(std::min(what.size(), e.file().size() + 2));
    throw LoadError(Relative(name) + "/" + e.file(), fault);
  }
  store.dir = dir;
  return store;
}

namespace {

// The folders in backups/ that an interrupted backup or removal left.
std::vector<std::filesystem::path> Leftovers(const std::filesystem::path& dir) {
  const std::filesystem::path backups = dir / kBackupsFolder;
  std::vector<std::filesystem::path> leftovers;
  struct stat st;
  if (NameExists(backups, &st) != 1 || !S_ISDIR(st.st_mode)) return leftovers;
  std::vector<std::string> names;
  if (Files().ListFolder(backups.c_str(), names) != 0) return leftovers;
  for (const std::string& name : names) {
    struct stat entry;
    if (IsLeftoverName(name) && NameExists(backups / name, &entry) == 1 && S_ISDIR(entry.st_mode)) {
      leftovers.push_back(backups / name);
    }
  }
  return leftovers;
}

}  // namespace

void RemoveInterruptedBackups(const std::filesystem::path& dir) {
  for (const std::filesystem::path& leftover : Leftovers(dir)) RemoveLeftover(leftover);
}

bool InterruptedBackupsPresent(const std::filesystem::path& dir) { return !Leftovers(dir).empty(); }

std::string DescribeDifference(const Store& backup, const Store& current) {
  const bool same = std::all_of(kDataFiles.begin(), kDataFiles.end(), [&](const auto& spec) {
    return EncodeFile(backup, spec.file) == EncodeFile(current, spec.file);
  });
  if (same) return "same";
  std::vector<std::string> words;
  FundWords(FundsOf(backup), FundsOf(current), words);
  DateWords(backup, current, words);
  ValueWords(backup, current, words);
  OtherWords(backup, current, words);
  if (words.empty()) return "the files differ in fields that no screen shows";
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
  return text;
}

std::string NewestBackupLine(const std::filesystem::path& dir, const std::string& folder_word) {
  const std::string newest = NewestBackup(dir);
  if (newest.empty()) return "";
  return "The newest backup of the record is " + Relative(newest) +
         "; to go back to it: torvex-data restore " +
         (folder_word.empty() ? "" : folder_word + " ") + newest;
}

namespace {
BackupRun* current_run = nullptr;
}  // namespace

BackupRun::BackupRun(std::filesystem::path dir, int keep)
    : dir_(std::move(dir)), keep_(keep), previous_(current_run) {
  current_run = this;
}

BackupRun::~BackupRun() { current_run = previous_; }

BackupRun* CurrentBackupRun() { return current_run; }

void BackupRun::BeforeSave(const Store& store, const std::vector<DataFile>& files) {
  if (keep_ <= 0 || !taken_.empty()) return;
  if (store.dir.lexically_normal() != dir_.lexically_normal()) return;
  Originals originals = ReadOriginals(dir_);
  // A save that writes the bytes already there changes nothing and needs no backup.
  const bool changes = std::any_of(files.begin(), files.end(), [&](DataFile f) {
    return EncodeFile(store, f) != originals[IndexOf(f)].bytes;
  });
  if (!changes) return;
  taken_ = WriteBackup(dir_, originals, keep_, std::time(nullptr));
}

}  // namespace torvex

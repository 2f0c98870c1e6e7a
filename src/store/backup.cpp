#include "store/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "core/cp437.h"
#include "core/shellword.h"
#include "store/archive.h"
#include "store/filesystem.h"
#include "store/recovery.h"

namespace torvex {

namespace {

constexpr size_t kStampLength = 17;  // "2026-12-24_001512"
// The earlier form's suffix for backups taken in one second runs up to this.
constexpr int kMaxSameSecond = 999999;
// The sequence number is written with at least this many digits, so that the names also list
// in order where they are sorted as text.
constexpr size_t kSequenceDigits = 4;
constexpr int kMaxSequence = 99999999;
constexpr const char* kChangeHeader = "TORVEX change 1";

constexpr const char* kNotSavedText =
    " No backup of the record could be made before the change, so the change was not saved: "
    "the record on disk is the one from before the change. To save changes without backups, "
    "set backups = 0 in torvex.ini.";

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

bool IsStamp(const std::string& text, size_t from) {
  return Digits(text, from, 4) && text[from + 4] == '-' && Digits(text, from + 5, 2) &&
         text[from + 7] == '-' && Digits(text, from + 8, 2) && text[from + 10] == '_' &&
         Digits(text, from + 11, 6);
}

// A backup's place in the order they were taken: its sequence number (0 for the earlier form),
// then its time, then the earlier form's suffix.
struct Order {
  int sequence = 0;
  std::string stamp;
  int suffix = 1;
  bool operator<(const Order& o) const {
    if (sequence != o.sequence) return sequence < o.sequence;
    if (stamp != o.stamp) return stamp < o.stamp;
    return suffix < o.suffix;
  }
};

// "0042_2026-12-24_001512", or the earlier "2026-12-24_001512" and "2026-12-24_001512-2".
bool ParseName(const std::string& name, Order& order) {
  const size_t underscore = name.find('_');
  if (underscore != std::string::npos && underscore >= kSequenceDigits && underscore <= 8 &&
      Digits(name, 0, underscore) && name.size() == underscore + 1 + kStampLength &&
      IsStamp(name, underscore + 1)) {
    if (underscore > kSequenceDigits && name[0] == '0') return false;
    order.sequence = std::stoi(name.substr(0, underscore));
    order.stamp = name.substr(underscore + 1);
    order.suffix = 1;
    return order.sequence >= 1;
  }
  if (name.size() < kStampLength || !IsStamp(name, 0)) return false;
  order = {0, name.substr(0, kStampLength), 1};
  if (name.size() == kStampLength) return true;
  const size_t digits = name.size() - kStampLength - 1;
  if (name[kStampLength] != '-' || digits < 1 || digits > 6 ||
      !Digits(name, kStampLength + 1, digits) || name[kStampLength + 1] == '0') {
    return false;
  }
  order.suffix = std::stoi(name.substr(kStampLength + 1));
  return order.suffix >= 2 && order.suffix <= kMaxSameSecond;
}

Order OrderOf(const std::string& name) {
  Order order;
  ParseName(name, order);
  return order;
}

bool Newer(const std::string& a, const std::string& b) { return OrderOf(b) < OrderOf(a); }

// The names a backup folder holds: the five data files, the archive and the change's line.
bool IsBackupFileName(const std::string& name) {
  return name == kChangeFile || name == kArchiveFile ||
         std::any_of(kDataFiles.begin(), kDataFiles.end(),
                     [&](const DataFileSpec& s) { return name == s.name; });
}

// One file of the record as it lies on disk, with its mode and owner for the copy.
struct Original {
  explicit Original(std::string file) : name(std::move(file)) {}
  std::string name;
  bool there = false;
  std::vector<uint8_t> bytes;
  struct stat st {};
  std::string missing;  // why it could not be kept, when there is a reason
};

// Reads one file of the record: "" when it was read whole, else why it was not.
std::string ReadOriginal(const std::filesystem::path& path, size_t limit, Original& o) {
  int err = ReadPlainFile(path, limit + 1, o.bytes, o.st);
  if (err == ENOENT) return "is missing";
  if (err == ELOOP) return "is a symbolic link";
  if (err == kNotPlainFile) return "is " + KindOfFile(o.st);
  if (err != 0) return SystemMessage(err);
  if (o.bytes.size() > limit) return "is too large to keep";
  o.there = true;
  return "";
}

// The five files and the archive as they are on disk. A change's backup needs every data file
// (the record was loaded from them); a restore's keeps what it can and says what it could not.
std::vector<Original> ReadOriginals(const std::filesystem::path& dir, bool keep_what_can) {
  std::vector<Original> originals;
  for (const DataFileSpec& spec : kDataFiles) {
    const size_t valid = size_t{kHeaderSize} + spec.length;
    Original o(spec.name);
    std::string why = ReadOriginal(dir / spec.name, keep_what_can ? kKeptLimit : valid, o);
    // What can stand in a data file's place for a while; any other fault of reading it stops
    // the backup, as it would stop the save.
    const bool lasting = why.empty() || why.starts_with("is ") || why == SystemMessage(EACCES);
    if (!keep_what_can || !lasting) {
      if (why == "is missing") BackupFailed(spec.name, "File not found");
      if (why.starts_with("is ")) BackupFailed(spec.name, why + " now");
      if (!why.empty()) BackupFailed(spec.name, why);
      if (o.bytes.size() > valid) BackupFailed(spec.name, "is longer than a data file now");
    }
    if (!why.empty()) {
      o = Original(spec.name);
      o.missing = why;
    }
    originals.push_back(std::move(o));
  }
  Original archive(kArchiveFile);
  std::string why = ReadOriginal(dir / kArchiveFile, kArchiveLimit, archive);
  if (why == "is missing") {
    archive = Original(kArchiveFile);
  } else if (!why.empty()) {
    if (!keep_what_can || !(why.starts_with("is ") || why == SystemMessage(EACCES))) {
      BackupFailed(kArchiveFile, why);
    }
    archive = Original(kArchiveFile);
    archive.missing = why;
  }
  originals.push_back(std::move(archive));
  return originals;
}

// The mode a folder of backups takes: the data folder's, never writable by others.
struct stat FolderLike(const struct stat& data_folder) {
  struct stat like = data_folder;
  like.st_mode = data_folder.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISGID) & ~S_IWOTH;
  return like;
}

// The mode a backup's file takes: the file's own, never more than the data folder allows.
struct stat FileLike(const struct stat& file, const struct stat& data_folder) {
  struct stat like = file;
  like.st_mode = file.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO) & ~S_IWOTH &
                 (data_folder.st_mode | S_IRUSR | S_IWUSR);
  like.st_gid = data_folder.st_gid;
  return like;
}

// Gives a folder this process made the owner, group and mode of like, as far as it may.
int MatchFolder(const std::filesystem::path& folder, const struct stat& like) {
  int fd = Files().Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  int err = MatchOwnerAndMode(fd, like);
  if (Files().Close(fd) != 0 && err == 0) err = errno;
  return err;
}

// Makes a folder private first, then gives it its group and mode, whatever the umask.
int MakeFolder(const std::filesystem::path& folder, const struct stat& like) {
  if (Files().Mkdir(folder.c_str(), 0700) != 0) return errno;
  int err = MatchFolder(folder, like);
  if (err != 0) Files().Rmdir(folder.c_str());
  return err;
}

struct stat DataFolderStat(const std::filesystem::path& dir) {
  struct stat st {};
  if (Files().Lstat(dir.c_str(), &st) != 0) {
    BackupFailed(dir.string(), SystemMessage(errno));
  }
  return st;
}

// Makes sure that dir/backups is a folder, creating it when it is missing.
void NeedBackupsFolder(const std::filesystem::path& dir, const struct stat& dir_st) {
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
  if (int err = MakeFolder(backups, FolderLike(dir_st)); err != 0) {
    BackupFailed(kBackupsFolder, SystemMessage(err));
  }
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

std::string Padded(int number) {
  std::string text = std::to_string(number);
  return std::string(text.size() < kSequenceDigits ? kSequenceDigits - text.size() : 0, '0') + text;
}

// The name for a backup taken at when: the number after every one there (left-over names
// too, so that no name is used twice), and the local time.
std::string FreeName(const std::filesystem::path& backups, std::time_t when) {
  std::vector<std::string> names;
  if (Files().ListFolder(backups.c_str(), names) != 0) {
    BackupFailed(kBackupsFolder, SystemMessage(errno));
  }
  int highest = 0;
  for (std::string name : names) {
    if (IsLeftoverName(name)) name = name.substr(1, name.size() - 5);
    Order order;
    if (ParseName(name, order)) highest = std::max(highest, order.sequence);
  }
  if (highest >= kMaxSequence) BackupFailed(kBackupsFolder, "too many backups");
  return Padded(highest + 1) + "_" + BackupStamp(when);
}

// Removes a folder that holds a backup's files only; what it cannot remove stays.
void RemoveLeftover(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (Files().ListFolder(folder.c_str(), names) != 0) return;
  for (const std::string& name : names) {
    if (IsBackupFileName(name)) Files().Unlink((folder / name).c_str());
  }
  Files().Rmdir(folder.c_str());
}

// Renames a listed backup out of the list first, so that a removal cut short never leaves a
// listed backup with files missing. With spare given and empty, the folder stays under its
// new name for the next backup of the run to write over (spare names it).
void RemoveBackup(const std::filesystem::path& dir, const std::string& name,
                  std::string* spare = nullptr) {
  const std::filesystem::path backups = dir / kBackupsFolder;
  const std::filesystem::path gone = backups / GoneName(name);
  if (Files().Rename((backups / name).c_str(), gone.c_str()) != 0) return;
  if (spare != nullptr && spare->empty()) {
    *spare = GoneName(name);
    return;
  }
  RemoveLeftover(gone);
}

// Takes a spare (a backup removed earlier in the run, out of the list already) as the folder
// of a new backup at temp: its files are written over, which spares the file system a folder
// and seven files made and removed at every save. Returns the names it holds; nothing when it
// cannot serve, and then it is removed.
std::optional<std::vector<std::string>> TakeSpare(const std::filesystem::path& spare,
                                                  const std::filesystem::path& temp,
                                                  const struct stat& like) {
  std::vector<std::string> names;
  if (Files().ListFolder(spare.c_str(), names) != 0) return std::nullopt;
  if (!std::all_of(names.begin(), names.end(), IsBackupFileName) ||
      Files().Rename(spare.c_str(), temp.c_str()) != 0) {
    RemoveLeftover(spare);
    return std::nullopt;
  }
  if (MatchFolder(temp, like) != 0) {
    RemoveLeftover(temp);
    return std::nullopt;
  }
  return names;
}

// Whether a backup holds the five data files, each a plain file of a data file's size: only
// such a one counts among the backups kept.
bool Whole(const std::filesystem::path& folder) {
  return std::all_of(kDataFiles.begin(), kDataFiles.end(), [&](const DataFileSpec& spec) {
    struct stat st;
    return NameExists(folder / spec.name, &st) == 1 && S_ISREG(st.st_mode) &&
           st.st_size == off_t{kHeaderSize} + spec.length;
  });
}

// Keeps the keep newest whole backups, and every one that is not whole (it is reported by the
// listing, never removed without a word); never one of those kept. seen, when given, holds
// what the run already knows of each backup (whole or not) and learns the rest.
void Prune(const std::filesystem::path& dir, int keep, const std::set<std::string>& kept_ones,
           std::map<std::string, bool>* seen = nullptr, std::string* spare = nullptr) {
  std::vector<std::string> names;
  try {
    names = ListBackupsKnown(dir, seen);
  } catch (const LoadError&) {
    return;  // tried again after the next save
  }
  const std::filesystem::path backups = dir / kBackupsFolder;
  int whole = 0;
  for (const std::string& name : names) {
    bool is_whole;
    if (seen == nullptr) {
      is_whole = Whole(backups / name);
    } else {
      auto [known, added] = seen->try_emplace(name, false);
      if (added) known->second = Whole(backups / name);
      is_whole = known->second;
    }
    if (!is_whole) continue;
    if (++whole <= keep || kept_ones.count(name) > 0) continue;
    RemoveBackup(dir, name, spare);
    if (seen != nullptr) seen->erase(name);
  }
}

// One line of words: a line break or another control code would split change.txt.
std::string OneLine(const std::string& words) {
  std::string line;
  for (char c : words) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  return line;
}

std::string ChangeText(const SaveNote& note, const std::vector<Original>& originals) {
  const char* kind = note.kind == SaveNote::Kind::kUndo   ? "undo"
                     : note.kind == SaveNote::Kind::kRedo ? "redo"
                                                          : "change";
  std::string text = std::string(kChangeHeader) + "\n";
  text += std::string("kind ") + kind + "\n";
  if (note.target > 0) text += "target " + std::to_string(note.target) + "\n";
  text += "words " + OneLine(note.words.empty() ? "a change" : note.words) + "\n";
  for (const Original& o : originals) {
    if (!o.missing.empty()) text += "not kept " + o.name + " " + OneLine(o.missing) + "\n";
  }
  return text;
}

// Writes the files, then syncs them, which is quicker than each in turn. present: the names
// temp holds already (a spare's), written over or removed.
// Returns whether a name in temp was made or removed (then temp is to be synced).
bool WriteFiles(const std::filesystem::path& temp, const std::string& shown,
                const std::vector<Original>& originals, const std::string& change,
                const struct stat& dir_st, const std::vector<std::string>& present) {
  struct File {
    std::string name;
    const std::vector<uint8_t>* bytes;
    struct stat like;
  };
  std::vector<File> files;
  struct stat change_like = dir_st;
  change_like.st_mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
  for (const Original& o : originals) {
    if (!o.there) continue;
    files.push_back({o.name, &o.bytes, FileLike(o.st, dir_st)});
    change_like = files.back().like;
  }
  const std::vector<uint8_t> change_bytes(change.begin(), change.end());
  files.push_back({kChangeFile, &change_bytes, change_like});
  std::vector<int> fds(files.size(), -1);
  int err = 0;
  std::string failed;
  bool names_changed = false;
  std::set<std::string> left(present.begin(), present.end());
  for (size_t i = 0; i < files.size() && err == 0; ++i) {
    const std::filesystem::path path = temp / files[i].name;
    failed = files[i].name;
    // A file written over is synced below; one that held the bytes already (no descriptor)
    // was synced when its backup was made.
    err = left.erase(files[i].name) > 0
              ? RewriteFileLike(path, *files[i].bytes, files[i].like, fds[i])
              : ENOENT;
    // What cannot be written over (or is not there) is made anew.
    if (err != 0 && (err == ENOENT || Files().Unlink(path.c_str()) == 0)) {
      err = WriteNewFileLike(path, *files[i].bytes, files[i].like, fds[i]);
      names_changed = true;
    }
  }
  // A spare's file that this backup has not (the archive of a record without one).
  for (auto name = left.begin(); name != left.end() && err == 0; ++name) {
    failed = *name;
    if (Files().Unlink((temp / *name).c_str()) != 0) err = errno;
    names_changed = true;
  }
  if (err == 0) {
    for (int fd : fds) {
      if (fd >= 0) Files().StartWriteback(fd);
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (fds[i] < 0) continue;
    int closed = err == 0 ? SyncAndClose(fds[i]) : Files().Close(fds[i]);
    if (err == 0 && closed != 0) {
      err = closed;
      failed = files[i].name;
    }
  }
  if (err != 0) {
    RemoveLeftover(temp);
    BackupFailed(shown + "/" + failed, SystemMessage(err));
  }
  return names_changed;
}

// Writes a backup of originals, whole or not at all, over the spare where one is named;
// returns its name. Nothing is pruned.
std::string WriteBackupOnce(const std::filesystem::path& dir,
                            const std::vector<Original>& originals, const SaveNote& note,
                            std::time_t when, const std::string& spare) {
  const struct stat dir_st = DataFolderStat(dir);
  NeedBackupsFolder(dir, dir_st);
  const std::filesystem::path backups = dir / kBackupsFolder;
  const std::string name = FreeName(backups, when);
  const std::filesystem::path temp = backups / TempName(name);
  const std::string shown = Relative(TempName(name));
  std::optional<std::vector<std::string>> present;
  if (!spare.empty()) present = TakeSpare(backups / spare, temp, FolderLike(dir_st));
  if (!present) {
    if (int err = MakeFolder(temp, FolderLike(dir_st)); err != 0) {
      BackupFailed(shown, SystemMessage(err));
    }
    present.emplace();
  }
  // A spare whose files were all written over holds the names it held, synced before.
  const bool made_names =
      WriteFiles(temp, shown, originals, ChangeText(note, originals), dir_st, *present);
  if (int err = made_names ? SyncFolder(temp) : 0; err != 0) {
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
    RemoveBackup(dir, name);
    BackupFailed(Relative(name), SystemMessage(err) + " (syncing the backups folder)");
  }
  return name;
}

// The same, taking the run's spare when it has one (spare is "" afterwards); a spare that will
// not serve (something in it that cannot be written over) gives way to a folder of its own.
std::string WriteBackup(const std::filesystem::path& dir, const std::vector<Original>& originals,
                        const SaveNote& note, std::time_t when, std::string* spare = nullptr) {
  if (spare != nullptr && !spare->empty()) {
    const std::string taken = std::exchange(*spare, "");
    try {
      return WriteBackupOnce(dir, originals, note, when, taken);
    } catch (const SaveError&) {
      // Tried once more below, as every backup is first made.
    }
  }
  return WriteBackupOnce(dir, originals, note, when, "");
}

RecordImage ImageOf(const std::vector<Original>& originals) {
  RecordImage image;
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    if (originals[i].there) image.data.push_back({kDataFiles[i].file, originals[i].bytes});
  }
  // An archive that holds nothing is as none: a put-back writes one where a record had none.
  if (originals.back().there && originals.back().bytes != EncodeArchive(Archive{})) {
    image.archive = originals.back().bytes;
  }
  return image;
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

bool RecordImage::operator==(const RecordImage& other) const {
  if (data.size() != other.data.size() || archive != other.archive) return false;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i].file != other.data[i].file || data[i].bytes != other.data[i].bytes) return false;
  }
  return true;
}

std::vector<FileImage> FilesToPutBack(const std::filesystem::path& dir, const RecordImage& image) {
  std::vector<FileImage> files = image.data;
  if (image.archive) {
    files.push_back({DataFile::kArchive, *image.archive});
  } else if (NameExists(dir / kArchiveFile) != 0) {
    // A commit replaces files and removes none: the archive of a record that had none is
    // written empty, which holds nothing and reads as none.
    const std::vector<uint8_t> empty = EncodeArchive(Archive{});
    files.push_back({DataFile::kArchive, empty});
  }
  return files;
}

RecordImage ReadRecordImage(const std::filesystem::path& dir, std::vector<std::string>* missing) {
  std::vector<Original> originals = ReadOriginals(dir, true);
  if (missing != nullptr) {
    for (const Original& o : originals) {
      if (!o.missing.empty()) missing->push_back(o.name + " " + o.missing);
    }
  }
  return ImageOf(originals);
}

std::string BackupStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H%M%S", &local);
  return text;
}

std::string TakeBackup(const std::filesystem::path& dir, int keep, std::time_t when,
                       const SaveNote& note) {
  std::string name = WriteBackup(dir, ReadOriginals(dir, false), note, when);
  Prune(dir, keep, {name});
  return name;
}

bool IsBackupName(const std::string& name) {
  Order order;
  return ParseName(name, order);
}

std::vector<std::string> ListBackups(const std::filesystem::path& dir) {
  return ListBackupsKnown(dir, nullptr);
}

std::vector<std::string> ListBackupsKnown(const std::filesystem::path& dir,
                                          const std::map<std::string, bool>* known) {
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
    // A backup this run has looked at is a folder still: backups are only ever added and
    // renamed away, and the run holds the folder lock.
    if (known != nullptr && known->count(name) > 0) {
      found.push_back(name);
      continue;
    }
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

BackupChange ReadBackupChange(const std::filesystem::path& dir, const std::string& name) {
  BackupChange change;
  change.sequence = OrderOf(name).sequence;
  std::vector<uint8_t> bytes;
  struct stat st;
  if (ReadPlainFile(dir / kBackupsFolder / name / kChangeFile, 64 * 1024, bytes, st) != 0) {
    return change;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  if (!std::getline(in, line) || line != kChangeHeader) return change;
  while (std::getline(in, line)) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "words") {
      change.words = value;
    } else if (key == "kind") {
      change.kind = value == "undo"   ? SaveNote::Kind::kUndo
                    : value == "redo" ? SaveNote::Kind::kRedo
                                      : SaveNote::Kind::kChange;
    } else if (key == "target" && !value.empty() && value.size() <= 8 &&
               std::all_of(value.begin(), value.end(),
                           [](char c) { return c >= '0' && c <= '9'; })) {
      change.target = std::stoi(value);
    } else if (key == "not" && value.starts_with("kept ")) {
      change.not_kept.push_back(value.substr(5));
    }
  }
  return change;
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

RecordImage LoadBackupImage(const std::filesystem::path& dir, const std::string& name) {
  // The files are read once, and checked from those bytes as the loader checks them; only a
  // fault is looked up again by the loader, for its words.
  RecordImage image = ReadRecordImage(dir / kBackupsFolder / name);
  try {
    if (image.data.size() != kDataFiles.size()) throw LoadError("", "");
    Store store;
    for (const FileImage& file : image.data) LoadFileImage(store, file.file, file.bytes);
    CheckContents(store);
  } catch (const LoadError&) {
    LoadBackup(dir, name);
    throw LoadError(Relative(name), "changed while it was read");
  }
  return image;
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

std::string DescribeDifference(const Store& backup, const RecordImage& backup_files,
                               const Store& current, const RecordImage& current_files) {
  if (backup_files == current_files) return "same";
  std::string text = DescribeDifference(backup, current);
  const bool data_same = backup_files.data.size() == current_files.data.size() &&
                         std::equal(backup_files.data.begin(), backup_files.data.end(),
                                    current_files.data.begin(), [](const auto& a, const auto& b) {
                                      return a.file == b.file && a.bytes == b.bytes;
                                    });
  if (text == "same" && !data_same) text = "the files differ in fields that no screen shows";
  if (backup_files.archive != current_files.archive) {
    const char* archive = !backup_files.archive    ? "no archive"
                          : !current_files.archive ? "an archive more"
                                                   : "the archive differs";
    text = text == "same" ? archive : text + ", " + archive;
  }
  return text;
}

std::string CommandLine(const std::string& words, const std::string& folder_word) {
  return "torvex-data " + words + (folder_word.empty() ? "" : " " + ShellWord(folder_word));
}

std::string NewestBackupLine(const std::filesystem::path& dir, const std::string& folder_word) {
  const std::string newest = NewestBackup(dir);
  if (newest.empty()) return "";
  return "The newest backup of the record is " + Relative(newest) +
         "; to go back to it: torvex-data restore " +
         (folder_word.empty() ? "" : ShellWord(folder_word) + " ") + newest;
}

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
  if (Files().Access(backups.c_str(), W_OK | X_OK) != 0) {
    return "No backup can be made (the folder backups cannot be written: " + SystemMessage(errno) +
           ")" + tail;
  }
  return "";
}

namespace {

// One change of the history as the backups tell it, oldest first.
struct Event {
  std::string name;
  BackupChange change;
  std::optional<RecordImage> image;  // nothing when the backup does not load
};

// The undo history: what undo and redo would take next, from every numbered backup there.
struct History {
  std::vector<HistoryStep> done;    // undo takes the last
  std::vector<HistoryStep> undone;  // redo takes the last
};

History Replay(const std::filesystem::path& dir) {
  std::vector<std::string> names = ListBackups(dir);
  std::reverse(names.begin(), names.end());
  std::vector<Event> events;
  for (const std::string& name : names) {
    Event e{name, ReadBackupChange(dir, name), std::nullopt};
    if (e.change.sequence == 0) continue;  // taken before the record had an undo history
    try {
      e.image = LoadBackupImage(dir, name);
    } catch (const LoadError&) {
    }
    events.push_back(std::move(e));
  }
  const RecordImage current = ReadRecordImage(dir);
  History h;
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    // A backup holds the record from before its change; when the record after it is the same,
    // the change was never made (a save cut short and undone at the next start).
    const RecordImage* after =
        i + 1 < events.size() ? events[i + 1].image ? &*events[i + 1].image : nullptr : &current;
    if (e.image && after != nullptr && *e.image == *after) continue;
    const int sequence = e.change.sequence;
    switch (e.change.kind) {
      case SaveNote::Kind::kChange:
        h.done.push_back({e.name, sequence, e.change.words});
        h.undone.clear();
        break;
      case SaveNote::Kind::kUndo: {
        auto it = std::find_if(h.done.rbegin(), h.done.rend(),
                               [&](const HistoryStep& s) { return s.target == e.change.target; });
        std::string words = e.change.words;
        if (it != h.done.rend()) {
          words = it->words;
          h.done.erase(std::next(it).base(), h.done.end());
        }
        h.undone.push_back({e.name, e.change.target, words});
        break;
      }
      case SaveNote::Kind::kRedo: {
        std::string words = e.change.words;
        if (!h.undone.empty() && h.undone.back().target == e.change.target) {
          words = h.undone.back().words;
          h.undone.pop_back();
        } else {
          h.undone.clear();
        }
        // Undone again, the record goes back to this backup: the one from before the change.
        h.done.push_back({e.name, e.change.target, words});
        break;
      }
    }
  }
  return h;
}

std::optional<HistoryStep> Usable(const std::filesystem::path& dir, const HistoryStep& step,
                                  std::string& why) {
  try {
    LoadBackup(dir, step.source);
  } catch (const LoadError& e) {
    why = "the backup that holds the record for it is damaged (" + std::string(e.what()) + ")";
    return std::nullopt;
  }
  return step;
}

}  // namespace

std::optional<HistoryStep> NextUndo(const std::filesystem::path& dir, std::string& why) {
  History h = Replay(dir);
  if (h.done.empty()) {
    why = "there is no change to undo in " + Relative("") +
          " (changes made before backups were kept, or whose backups were pruned, can only be "
          "restored from a backup)";
    return std::nullopt;
  }
  return Usable(dir, h.done.back(), why);
}

std::optional<HistoryStep> NextRedo(const std::filesystem::path& dir, std::string& why) {
  History h = Replay(dir);
  if (h.undone.empty()) {
    why =
        "there is no undone change to redo (a change made after an undo ends what can be "
        "redone)";
    return std::nullopt;
  }
  return Usable(dir, h.undone.back(), why);
}

namespace {
BackupRun* current_run = nullptr;
}  // namespace

BackupRun::BackupRun(std::filesystem::path dir, int keep)
    : dir_(std::move(dir)), keep_(keep), previous_(current_run) {
  current_run = this;
}

BackupRun::~BackupRun() {
  current_run = previous_;
  if (spare_.empty()) return;
  try {
    RemoveLeftover(dir_ / kBackupsFolder / spare_);
  } catch (...) {
    // What is left is removed by the recovery of the next start, without a word.
  }
}

BackupRun* CurrentBackupRun() { return current_run; }

std::string BackupRun::BeforeSave(const std::filesystem::path& dir,
                                  const std::vector<FileImage>& images, const SaveNote& note) {
  if (keep_ <= 0) return "";
  if (dir.lexically_normal() != dir_.lexically_normal()) return "";
  // A restore, an undo or a redo replaces files that may be missing or damaged: its backup
  // keeps what can be kept and says what it could not.
  const bool puts_back = !note.source.empty();
  std::vector<Original> originals = ReadOriginals(dir_, puts_back);
  // A save that writes the bytes already there changes nothing and needs no backup.
  const bool changes = std::any_of(images.begin(), images.end(), [&](const FileImage& image) {
    for (size_t i = 0; i < kDataFiles.size(); ++i) {
      if (kDataFiles[i].file == image.file) {
        return !originals[i].there || image.bytes != originals[i].bytes;
      }
    }
    // The archive comes last among the originals.
    const Original& archive = originals.back();
    return image.file != DataFile::kArchive || !archive.there || image.bytes != archive.bytes;
  });
  if (!changes) return "";
  taken_ = WriteBackup(dir_, originals, note, std::time(nullptr), &spare_);
  return taken_;
}

void BackupRun::AfterSave(const std::string& taken, const SaveNote& note,
                          std::optional<SaveError::Outcome> failure) {
  if (!failure) {
    std::set<std::string> kept_ones{taken};
    if (!note.source.empty()) kept_ones.insert(note.source);
    Prune(dir_, keep_, kept_ones, &seen_, &spare_);
  } else if (*failure == SaveError::Outcome::kNotMade) {
    RemoveBackup(dir_, taken);
    seen_.erase(taken);
    if (taken_ == taken) taken_.clear();
  }
}

}  // namespace torvex

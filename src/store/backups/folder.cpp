// What backups/ holds: the list, a backup's change line and record, the record's own files.
#include "store/backups/folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <utility>

#include "store/archive.h"
#include "store/backups/names.h"
#include "store/filesystem.h"
#include "store/ownfiles.h"
#include "store/recovery.h"
#include "store/trades.h"

namespace torvex {

namespace {

constexpr const char* kNotSavedText =
    " No backup of the record could be made before the change, so the change was not saved: "
    "the record on disk is the one from before the change.";
// Where the backups alone cannot be written, turning them off lets changes be saved; a full
// disk or a folder that cannot be written at all would stop the save just the same.
constexpr const char* kBackupsOffText =
    " To save changes without backups, set backups = 0 in torvex.ini.";
constexpr const char* kFullDiskText = " Free some space on the disk, then make the change again.";

// Reads one file of the record: "" when it was read whole, else why it was not.
std::string ReadOriginal(const std::filesystem::path& path, size_t limit, OriginalFile& o) {
  int err = ReadPlainFile(path, limit + 1, o.bytes, o.st);
  if (err == ENOENT) return "is missing";
  if (err == ELOOP) return "is a symbolic link";
  if (err == kNotPlainFile) return "is " + KindOfFile(o.st);
  if (err != 0) return SystemMessage(err);
  if (o.bytes.size() > limit) return "is too large to keep";
  o.there = true;
  return "";
}

std::string SumText(const std::vector<uint8_t>& bytes) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(bytes.data(), bytes.size()));
  return std::to_string(bytes.size()) + " " + crc;
}

}  // namespace

RecordImage ImageOfOriginals(std::vector<OriginalFile> originals) {
  RecordImage image;
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    if (originals[i].there) {
      image.data.push_back({kDataFiles[i].file, std::move(originals[i].bytes)});
    }
  }
  // The files as they are: an empty archive or trades file is a file the record has, not none.
  OriginalFile& archive = originals[kArchiveOriginal];
  if (archive.there) image.archive = std::move(archive.bytes);
  OriginalFile& trades = originals[kTradesOriginal];
  if (trades.there) image.trades = std::move(trades.bytes);
  return image;
}

[[noreturn]] void BackupFailed(const std::string& where, const std::string& reason) {
  const bool full =
      reason.starts_with(SystemMessage(ENOSPC)) || reason.starts_with(SystemMessage(EDQUOT));
  // Only where the backups are what cannot be written does turning them off help.
  const bool backups_only = reason.starts_with(SystemMessage(EACCES)) ||
                            reason.starts_with(SystemMessage(EPERM)) || reason.starts_with("is ") ||
                            reason == "too many backups";
  throw SaveError(where + ": " + reason + "." + kNotSavedText +
                      (full           ? kFullDiskText
                       : backups_only ? kBackupsOffText
                                      : ""),
                  SaveError::Outcome::kNotMade);
}

std::vector<OriginalFile> ReadOriginals(const std::filesystem::path& dir, bool keep_what_can,
                                        const ReadFailure& read_failure) {
  const auto fail = [&](const std::string& where, const std::string& reason) {
    if (read_failure) read_failure(where, reason);
    BackupFailed(where, reason);
  };
  std::vector<OriginalFile> originals;
  for (const DataFileSpec& spec : kDataFiles) {
    const size_t valid = size_t{kHeaderSize} + spec.length;
    OriginalFile o(spec.name);
    std::string why = ReadOriginal(dir / spec.name, keep_what_can ? kKeptLimit : valid, o);
    // What can stand in a data file's place for a while; any other fault of reading it stops
    // the backup, as it would stop the save.
    const bool lasting = why.empty() || why.starts_with("is ") || why == SystemMessage(EACCES);
    if (!keep_what_can || !lasting) {
      if (why == "is missing") fail(spec.name, "File not found");
      if (why.starts_with("is ")) fail(spec.name, why + " now");
      if (!why.empty()) fail(spec.name, why);
      if (o.bytes.size() > valid) fail(spec.name, "is longer than a data file now");
    }
    if (!why.empty()) {
      o = OriginalFile(spec.name);
      o.missing = why;
    }
    originals.push_back(std::move(o));
  }
  for (const auto& [name, limit] :
       {std::pair{kArchiveFile, kArchiveLimit}, std::pair{kTradesFile, kTradesLimit}}) {
    OriginalFile text(name);
    const std::string why = ReadOriginal(dir / name, limit, text);
    if (why == "is missing") {
      text = OriginalFile(name);
    } else if (!why.empty()) {
      if (!keep_what_can || !(why.starts_with("is ") || why == SystemMessage(EACCES))) {
        fail(name, why);
      }
      text = OriginalFile(name);
      text.missing = why;
    }
    originals.push_back(std::move(text));
  }
  return originals;
}

bool RecordImage::operator==(const RecordImage& other) const {
  if (data.size() != other.data.size() || archive != other.archive || trades != other.trades)
    return false;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i].file != other.data[i].file || data[i].bytes != other.data[i].bytes) return false;
  }
  return true;
}

RecordSums SumsOf(const RecordImage& image) {
  RecordSums sums;
  for (const DataFileSpec& spec : kDataFiles) sums[spec.name] = "none";
  for (const FileImage& file : image.data) sums[SpecOf(file.file).name] = SumText(file.bytes);
  sums[kArchiveFile] = image.archive ? SumText(*image.archive) : "none";
  sums[kTradesFile] = image.trades ? SumText(*image.trades) : "none";
  return sums;
}

std::vector<FileImage> FilesToPutBack(const std::filesystem::path& dir, const RecordImage& image,
                                      bool* drop_archive, bool* drop_trades) {
  std::vector<FileImage> files = image.data;
  if (drop_archive != nullptr) *drop_archive = false;
  if (drop_trades != nullptr) *drop_trades = false;
  if (image.archive) {
    files.push_back({DataFile::kArchive, *image.archive});
  } else if (NameExists(dir / kArchiveFile) != 0) {
    // A commit replaces files and removes none: the archive of a record that had none is
    // written empty, which holds nothing and reads as none, and goes once the commit is done.
    const std::vector<uint8_t> empty = EncodeArchive(Archive{});
    files.push_back({DataFile::kArchive, empty});
    if (drop_archive != nullptr) *drop_archive = true;
  }
  if (image.trades) {
    files.push_back({DataFile::kTrades, *image.trades});
  } else if (NameExists(dir / kTradesFile) != 0) {
    // The same for the trades of a record that had none.
    files.push_back({DataFile::kTrades, EncodeTrades({})});
    if (drop_trades != nullptr) *drop_trades = true;
  }
  return files;
}

RecordImage ReadRecordImage(const std::filesystem::path& dir, std::vector<std::string>* missing,
                            const std::string& prefix) {
  std::vector<OriginalFile> originals =
      ReadOriginals(dir, true, [&](const std::string& where, const std::string& reason) {
        throw LoadError(prefix + where, reason);
      });
  if (missing != nullptr) {
    for (const OriginalFile& o : originals) {
      if (!o.missing.empty()) missing->push_back(o.name + " " + o.missing);
    }
  }
  return ImageOfOriginals(std::move(originals));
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
    const int looked = NameExists(backups / name, &entry);
    // A backup that cannot be looked at may be the newest: undo must not pass over it.
    if (looked < 0) throw LoadError(InBackupsFolder(name), SystemMessage(-looked));
    if (looked == 1 && S_ISDIR(entry.st_mode)) found.push_back(name);
  }
  std::sort(found.begin(), found.end(), NewerBackup);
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

namespace {

// One "key value" line of change.txt into change; false for a line that makes no sense.
bool ReadChangeLine(const std::string& key, const std::string& value, BackupChange& change) {
  const auto number = [](const std::string& text) {
    return !text.empty() && text.size() <= 8 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (key == "words") {
    change.words = value;
  } else if (key == "change") {
    change.change = value;
  } else if (key == "kind") {
    if (value != "change" && value != "undo" && value != "redo") return false;
    change.kind = value == "undo"   ? SaveNote::Kind::kUndo
                  : value == "redo" ? SaveNote::Kind::kRedo
                                    : SaveNote::Kind::kChange;
  } else if (key == "target") {
    if (!number(value)) return false;
    change.target = std::stoi(value);
  } else if (key == "not" && value.starts_with("kept ")) {
    change.not_kept.push_back(value.substr(5));
  } else if (key == "before" || key == "after") {
    const size_t blank = value.find(' ');
    if (blank == std::string::npos) return false;
    (key == "before" ? change.before : change.after)[value.substr(0, blank)] =
        value.substr(blank + 1);
  }
  return true;
}

}  // namespace

BackupChange ReadBackupChange(const std::filesystem::path& dir, const std::string& name) {
  BackupChange change;
  change.sequence = OrderOfBackup(name).sequence;
  const std::string shown = InBackupsFolder(name) + "/" + kChangeFile;
  std::vector<uint8_t> bytes;
  struct stat st;
  const int err = ReadPlainFile(dir / kBackupsFolder / name / kChangeFile, 64 * 1024, bytes, st);
  // A backup of the earlier form has no change line: it tells no history, and needs none.
  if (change.sequence == 0 && err == ENOENT) return change;
  if (err != 0) {
    change.fault = shown + ": " +
                   (err == ENOENT          ? std::string("is missing")
                    : err == ELOOP         ? std::string("is a symbolic link")
                    : err == kNotPlainFile ? "is " + KindOfFile(st)
                                           : SystemMessage(err));
    return change;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  bool kind = false, made_sense = std::getline(in, line) && line == kChangeHeader;
  while (made_sense && std::getline(in, line)) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    made_sense =
        ReadChangeLine(key, blank == std::string::npos ? "" : line.substr(blank + 1), change);
    kind = kind || key == "kind";
  }
  if (!made_sense || !kind || change.words.empty() ||
      (change.kind != SaveNote::Kind::kChange && change.target <= 0)) {
    change.fault = shown + ": is not a whole change line of TORVEX";
  }
  return change;
}

std::string ChangeWordsOf(const BackupChange& change) {
  if (!change.change.empty() || change.kind == SaveNote::Kind::kChange) {
    return change.change.empty() ? change.words : change.change;
  }
  std::string words = change.words;
  while (words.starts_with("undo: ") || words.starts_with("redo: ")) words.erase(0, 6);
  return words;
}

Store LoadBackup(const std::filesystem::path& dir, const std::string& name) {
  Store store;
  store.dir = dir / kBackupsFolder / name;
  try {
    LoadAllFiles(store);
  } catch (const LoadError& e) {
    const std::string what = e.what();
    const std::string fault = what.substr(std::min(what.size(), e.file().size() + 2));
    throw LoadError(InBackupsFolder(name) + "/" + e.file(), fault);
  }
  store.dir = dir;
  return store;
}

namespace {

// The five data files and the trades of an image decoded into store and checked as the loader
// checks them. Throws LoadError.
void LoadDataFilesOf(const RecordImage& image, Store& store) {
  if (image.data.size() != kDataFiles.size()) throw LoadError("", "");
  for (const FileImage& file : image.data) LoadFileImage(store, file.file, file.bytes);
  CheckContents(store);
  if (image.trades &&
      !ParseTrades(std::string_view(reinterpret_cast<const char*>(image.trades->data()),
                                    image.trades->size()),
                   store.trades)
           .empty()) {
    throw LoadError("", "");
  }
}

// What a fault found in a backup's bytes is: the loader's own words for it, from reading the
// backup again; failing that, the backup changed while it was read.
[[noreturn]] void BackupFault(const std::filesystem::path& dir, const std::string& name) {
  LoadBackup(dir, name);
  throw LoadError(InBackupsFolder(name), "changed while it was read");
}

}  // namespace

RecordImage LoadBackupImage(const std::filesystem::path& dir, const std::string& name) {
  // The files are read once, and checked from those bytes as the loader checks them; only a
  // fault is looked up again by the loader, for its words.
  RecordImage image =
      ReadRecordImage(dir / kBackupsFolder / name, nullptr, InBackupsFolder(name) + "/");
  try {
    Store store;
    LoadDataFilesOf(image, store);
  } catch (const LoadError&) {
    BackupFault(dir, name);
  }
  return image;
}

ListedBackup LoadBackupForListing(const std::filesystem::path& dir, const std::string& name) {
  std::vector<std::string> missing;
  ListedBackup backup{
      Store{}, ReadRecordImage(dir / kBackupsFolder / name, &missing, InBackupsFolder(name) + "/")};
  backup.store.dir = dir / kBackupsFolder / name;
  try {
    if (!missing.empty()) throw LoadError("", "");
    LoadDataFilesOf(backup.files, backup.store);
    backup.store.BuildDisplayOrder();
    // Checked against the backup's own record, as the loader checks it.
    if (backup.files.archive) LoadArchive(backup.store);
  } catch (const LoadError&) {
    BackupFault(dir, name);
  }
  backup.store.dir = dir;
  return backup;
}

}  // namespace torvex

// What backups/ holds: the list, a backup's change line and record, the record's own files.
#include "store/backups/folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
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
    "the record on disk is the one from before the change. To save changes without backups, "
    "set backups = 0 in torvex.ini.";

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

RecordImage ImageOf(const std::vector<OriginalFile>& originals) {
  RecordImage image;
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    if (originals[i].there) image.data.push_back({kDataFiles[i].file, originals[i].bytes});
  }
  // An archive or a trades file that holds nothing is as none: a put-back writes one where a
  // record had none.
  const OriginalFile& archive = originals[kArchiveOriginal];
  if (archive.there && archive.bytes != EncodeArchive(Archive{})) image.archive = archive.bytes;
  const OriginalFile& trades = originals[kTradesOriginal];
  if (trades.there && trades.bytes != EncodeTrades({})) image.trades = trades.bytes;
  return image;
}

}  // namespace

[[noreturn]] void BackupFailed(const std::string& where, const std::string& reason) {
  throw SaveError(where + ": " + reason + "." + kNotSavedText, SaveError::Outcome::kNotMade);
}

std::vector<OriginalFile> ReadOriginals(const std::filesystem::path& dir, bool keep_what_can) {
  std::vector<OriginalFile> originals;
  for (const DataFileSpec& spec : kDataFiles) {
    const size_t valid = size_t{kHeaderSize} + spec.length;
    OriginalFile o(spec.name);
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
        BackupFailed(name, why);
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
  if (image.trades) {
    files.push_back({DataFile::kTrades, *image.trades});
  } else if (NameExists(dir / kTradesFile) != 0) {
    files.push_back({DataFile::kTrades, EncodeTrades({})});
  }
  return files;
}

RecordImage ReadRecordImage(const std::filesystem::path& dir, std::vector<std::string>* missing) {
  std::vector<OriginalFile> originals = ReadOriginals(dir, true);
  if (missing != nullptr) {
    for (const OriginalFile& o : originals) {
      if (!o.missing.empty()) missing->push_back(o.name + " " + o.missing);
    }
  }
  return ImageOf(originals);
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

BackupChange ReadBackupChange(const std::filesystem::path& dir, const std::string& name) {
  BackupChange change;
  change.sequence = OrderOfBackup(name).sequence;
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
    throw LoadError(InBackupsFolder(name) + "/" + e.file(), fault);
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
    std::vector<Trade> trades;
    if (image.trades &&
        !ParseTrades(std::string_view(reinterpret_cast<const char*>(image.trades->data()),
                                      image.trades->size()),
                     trades)
             .empty()) {
      throw LoadError("", "");
    }
  } catch (const LoadError&) {
    LoadBackup(dir, name);
    throw LoadError(InBackupsFolder(name), "changed while it was read");
  }
  return image;
}

}  // namespace torvex

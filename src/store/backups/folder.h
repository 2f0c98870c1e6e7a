// What backups/ holds: the list of backups, what one says and holds, and the record's files.
//
// What a backup says is its change line; what it holds is its record, loaded and checked as
// the loader checks the data folder. The record's own files, as they lie on disk, are what a
// backup copies and what a restore compares and writes back.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/store.h"

namespace torvex {

// The record's files as they lie on disk: the five data files in load order, and the archive
// and the trades when the folder has them. A restore writes these bytes back as they are.
struct RecordImage {
  std::vector<FileImage> data;
  std::optional<std::vector<uint8_t>> archive;
  std::optional<std::vector<uint8_t>> trades;
  bool operator==(const RecordImage& other) const;
};

// Each file of a record by its name, with its size and checksum ("330 1a2b3c4d"), or "none"
// for a file it does not have: what a backup's change line says of the record it holds and of
// the one its save left.
using RecordSums = std::map<std::string, std::string>;
RecordSums SumsOf(const RecordImage& image);

// The files a restore, an undo or a redo writes back into dir, in one commit: the five data
// files, the archive and the trades. Where the backup has no archive and dir has one, the
// commit writes it empty (which reads as none) and drop_archive says that it is to go once the
// commit is done; drop_trades the same for the trades.
std::vector<FileImage> FilesToPutBack(const std::filesystem::path& dir, const RecordImage& image,
                                      bool* drop_archive = nullptr, bool* drop_trades = nullptr);

// The current record's files of dir, as they are (an empty archive is an archive); a file that
// cannot be read as a plain file is left out (missing says which, and why). A read that fails
// otherwise (an I/O error) throws LoadError naming the file, shown after prefix.
RecordImage ReadRecordImage(const std::filesystem::path& dir,
                            std::vector<std::string>* missing = nullptr,
                            const std::string& prefix = "");

// The names of the complete backups of dir, newest first; none without a backups folder.
// Throws LoadError when the folder cannot be read, or a name in it cannot be looked at: then
// no one can tell which backup is the newest.
std::vector<std::string> ListBackups(const std::filesystem::path& dir);
// The same, taking the names in known (backups already looked at in this run) as folders
// without looking again.
std::vector<std::string> ListBackupsKnown(const std::filesystem::path& dir,
                                          const std::map<std::string, bool>* known);
// The newest backup's name, or "" when there is none (or the folder cannot be read).
std::string NewestBackup(const std::filesystem::path& dir);

// What change.txt of a backup says; a backup of the earlier form has none (words empty).
struct BackupChange {
  int sequence = 0;  // 0: a backup of the earlier form
  std::string words;
  SaveNote::Kind kind = SaveNote::Kind::kChange;
  int target = 0;
  std::vector<std::string> not_kept;  // the files the backup could not keep, and why
  // Undo and redo: the words of the change taken back or put back ("" where not said).
  std::string change;
  // The record the backup holds, and the one its save left; empty where not said.
  RecordSums before, after;
  // Why the change line of a numbered backup cannot be read or makes no sense ("backups/NAME/
  // change.txt: ..."); "" when it can. Such a backup tells nothing of the history.
  std::string fault;
};
BackupChange ReadBackupChange(const std::filesystem::path& dir, const std::string& name);
// The words of the change that a backup's save made, took back or put back: its change line's
// words without the "undo: " and "redo: " before them, where the line does not say.
std::string ChangeWordsOf(const BackupChange& change);

// Loads backup name of dir as the loader loads the data folder, with store.dir = dir. Throws
// LoadError naming the backup's file ("backups/NAME/div.dta") and the fault.
Store LoadBackup(const std::filesystem::path& dir, const std::string& name);
// The backup's files as they are, once they load. Throws LoadError as LoadBackup does.
RecordImage LoadBackupImage(const std::filesystem::path& dir, const std::string& name);

// A backup's record and files, each data file read once, for a listing of many backups.
// Throws LoadError as LoadBackup does.
struct ListedBackup {
  Store store;
  RecordImage files;
};
ListedBackup LoadBackupForListing(const std::filesystem::path& dir, const std::string& name);

// What the writer of backups shares with the reading above.

// A backup that cannot be made: throws SaveError with the outcome kNotMade and a message that
// says where, why and how to turn backups off.
[[noreturn]] void BackupFailed(const std::string& where, const std::string& reason);

// One file of the record as it lies on disk, with its mode and owner for the copy.
struct OriginalFile {
  explicit OriginalFile(std::string file) : name(std::move(file)) {}
  std::string name;
  bool there = false;
  std::vector<uint8_t> bytes;
  struct stat st {};
  std::string missing;  // why it could not be kept, when there is a reason
};

// The five files, the archive and the trades as they are on disk, in that order. A change's
// backup needs every data file (the record was loaded from them); a restore's keeps what it can
// and says what it could not. A file that cannot be read is reported by fail (BackupFailed
// unless given), which throws.
using ReadFailure = std::function<void(const std::string& where, const std::string& reason)>;
std::vector<OriginalFile> ReadOriginals(const std::filesystem::path& dir, bool keep_what_can,
                                        const ReadFailure& fail = nullptr);
// The record the originals hold, each file as it is (an empty archive is a file the record has).
// (Taken by value: a caller done with them moves their bytes in.)
RecordImage ImageOfOriginals(std::vector<OriginalFile> originals);
// Where the archive and the trades are among the originals.
inline constexpr size_t kArchiveOriginal = 5;
inline constexpr size_t kTradesOriginal = 6;

}  // namespace torvex

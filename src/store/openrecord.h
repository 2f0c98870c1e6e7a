// Opening a record: the one way both programs get at a data folder. For reading, the folder
// lock is shared with other readers (taken for itself only while an interrupted save is
// finished or undone); for writing it is the folder's alone, and the first change is preceded
// by a backup. Either way an interrupted save is dealt with before anything is read, then the
// five files and torvex.ini are loaded and checked. What the start-up notices say (a recovery,
// the newest backup after it, a folder that cannot be written) comes back as text, for each
// program to show its own way.
//
// This is the store's front door. What a program does with the record once it is open is in
// the other files of store/, each including only files further down this list:
//   backups/history.h  what undo takes back next and what redo puts back
//   backups/words.h    what is said about backups: how one differs from the record, the
//                      newest one and how to put it back, why none can be made
//   backups/writer.h   the backups of a run, taken before each save and pruned after it
//   backups/folder.h   the list of backups, what one says and holds, and the record's files
//                      as they lie on disk (what a restore compares and writes back)
//   settings.h         torvex.ini
//   monthly.h          one month's prices and dividends put into the record
//   archive.h          the price dates and dividends that dropped off the five files
//   recovery.h         the commit record, and the recovery of an interrupted save
//   backups/names.h    how backups are named and ordered, and what an interrupted one leaves
//   ownfiles.h         the names of the files TORVEX keeps, and whether a path is one of them
//   folderlock.h, contentcheck.h, changewords.h, filesystem.h (the seam of every system call)
//   store.h            the five tables as they are on disk, and loading and saving them
// The loading and saving that store.h declares are in datafiles.cpp, which uses the archive,
// the recovery and the backups' writer (a save takes its backup first).
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/backups/writer.h"
#include "store/folderlock.h"
#include "store/settings.h"
#include "store/store.h"

namespace torvex {

// Which file each of the five data file names stands for (device, inode and change time; zero
// when the name is missing), taken before a record is read without the folder lock.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  time_t changed_s = 0;
  long changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::vector<FileIdentity> DataFileIdentities(const std::filesystem::path& dir);

inline constexpr const char* kSaveInProgress =
    "a save is in progress in this folder (TORVEX is running on it); nothing was read, try "
    "again in a moment";
// The same when a torvex-data command is the one saving.
inline constexpr const char* kCommandSaveInProgress =
    "a save is in progress in this folder (a torvex-data command is saving in it); nothing was "
    "read, try again in a moment";

// kSaveInProgress, or kCommandSaveInProgress when a torvex-data command holds dir.
std::string SaveInProgress(const std::filesystem::path& dir);

struct OpenOptions {
  // Exclusive lock, and a backup before the first change.
  bool write = false;
  // The five data files are loaded into store; off for a command that looks at them itself
  // (check) or replaces them (restore).
  bool load_files = true;
  // With the five files, the archive; off for a command that neither shows nor writes what
  // it holds (an export of the record alone).
  bool load_archive = true;
  // torvex.ini is read into settings.
  bool load_settings = true;
  // The start's notice of a folder or data file that cannot be written.
  bool unwritable_notice = false;
  // Writing: a backup before the first change (off for a command that makes a new record).
  bool backups = true;
  // How the newest-backup line names the folder: empty for the current one.
  std::string folder_word;
  // Writing: who holds the folder, as the others are told (TORVEX sets kProgram).
  LockHolder holder = LockHolder::kCommand;
};

// An open record. It holds the lock (when it could be had) for as long as it lives.
struct OpenRecord {
  std::filesystem::path dir;
  Store store;
  Settings settings;
  FolderLock lock;
  // What finishing or undoing an interrupted save did, and then the newest backup with the
  // command that puts it back; both empty when nothing was interrupted.
  std::string recovered;
  std::string newest_backup;
  // The start's notice when changes cannot be saved here; empty when they can (or when not
  // asked for). Where the files can be written but no backup can be made, changes are refused
  // all the same, and backups_unavailable says so.
  std::string unwritable;
  std::string backups_unavailable;
  // The start's notices of a disk too full for a save, and of a torvex.ini or data folder that
  // anyone can write; empty when there is none (or when not asked for).
  std::string low_space;
  std::string settings_warning;
  // Writing: the backups of this run.
  std::optional<BackupRun> backups;
  // Reading without the lock (a writer holds it): the data files as they were before reading.
  std::vector<FileIdentity> identities;

  // After reading without the lock: whether a save was made meanwhile, so that what was read
  // may be half old and half new; error then says so. Always false while the lock is held.
  bool SavedMeanwhile(std::string& error) const;
};

// Opens dir into record. Returns false with error set when the folder is no folder, is in use
// by a writer (writing; or reading while a save is under way), an interrupted save cannot be
// dealt with, or a file cannot be used. The recovery's notices are set even then.
bool OpenRecordAt(const std::filesystem::path& dir, const OpenOptions& options, OpenRecord& record,
                  std::string& error);

// Deals again with what an interrupted save left, under the lock the record holds: for a
// command that failed part way through a save of its own. Returns what was done; throws
// LoadError as the recovery at the opening does.
std::string RecoverAgain(OpenRecord& record);

// Every fault of the five files that a load would refuse, each file on its own, then the
// contents, then the archive's; on none, store holds the loaded record. For the check of a
// folder; warnings, when given, gets what is sound but worth telling (an archive changed by
// hand).
std::vector<std::string> RecordFaults(const std::filesystem::path& dir, Store& store,
                                      std::vector<std::string>* warnings = nullptr);

}  // namespace torvex

// Backups of the record: the five data files, byte for byte, in a folder of backups/ named
// after the local time it was taken, "2026-12-24_001512" (a second one in the same second is
// "2026-12-24_001512-2"). A backup is whole or absent: it is written into ".NAME.new" beside
// its place, every file synced, then renamed into place and the folder synced; a backup that
// is pruned is first renamed to ".NAME.old". Whatever such a name holds after an interrupted
// run is removed by the recovery of the next start, and is never listed.
//
// A run of the program (or of a writing command) takes one before its first save that changes
// the record, and none when it changes nothing. Every call goes through Files().
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/ownfiles.h"  // kBackupsFolder

namespace torvex {

// "YYYY-MM-DD_HHMMSS" in local time.
std::string BackupStamp(std::time_t when);

// Takes a backup of the five files of dir, named after when, then keeps the keep newest
// backups (never removing the new one). Returns the new backup's name. Throws SaveError with
// the outcome kNotMade and a message that says why and how to turn backups off.
std::string TakeBackup(const std::filesystem::path& dir, int keep, std::time_t when);

// The names of the complete backups of dir, newest first; none without a backups folder.
// Throws LoadError when the folder cannot be read.
std::vector<std::string> ListBackups(const std::filesystem::path& dir);
// The newest backup's name, or "" when there is none (or the folder cannot be read).
std::string NewestBackup(const std::filesystem::path& dir);

// Whether a word names a backup as ListBackups lists them (and so is no path).
bool IsBackupName(const std::string& name);

// Loads backup name of dir as the loader loads the data folder, with store.dir = dir. Throws
// LoadError naming the backup's file ("backups/NAME/div.dta") and the fault.
Store LoadBackup(const std::filesystem::path& dir, const std::string& name);

// What backup holds compared with the current record, in a few words: "same",
// "1 fund more: Demo Tech Fund", "2 price dates more, 17 prices differ", ...
std::string DescribeDifference(const Store& backup, const Store& current);

// Removes what interrupted backups and removals left in backups/. Run by the recovery under
// the folder lock; what it cannot remove stays for the next time, and is never listed.
void RemoveInterruptedBackups(const std::filesystem::path& dir);
// Whether an interrupted backup or removal left something there for the recovery to remove.
bool InterruptedBackupsPresent(const std::filesystem::path& dir);

// One more line for a notice that something went wrong: the newest backup and the command
// that puts it back ("" when there is none). folder_word: how the command names the folder,
// empty for the current one.
std::string NewestBackupLine(const std::filesystem::path& dir, const std::string& folder_word);

// The backups of one run. While one is in place, the first save on its folder that changes
// the record takes a backup first; when that fails, the save is refused. keep = 0 takes none.
class BackupRun {
 public:
  BackupRun(std::filesystem::path dir, int keep);
  ~BackupRun();
  BackupRun(const BackupRun&) = delete;
  BackupRun& operator=(const BackupRun&) = delete;

  // The backup this run took, or "".
  const std::string& Taken() const { return taken_; }

  // Called by every save before anything is written. Throws SaveError.
  void BeforeSave(const Store& store, const std::vector<DataFile>& files);

 private:
  std::filesystem::path dir_;
  int keep_;
  std::string taken_;
  BackupRun* previous_;
};

// The run in place, or nullptr (then saves take no backups, as in most tests).
BackupRun* CurrentBackupRun();

}  // namespace torvex

// Taking a backup before each save, over the run's spare, and pruning once the save is made.
//
// Before each save that changes the record, the files as they stand are copied byte for byte
// (the five data files, and archive.csv where the folder has one) into a folder of backups/
// with "change.txt", one line saying what the change that followed was. A backup is whole or
// absent: it is written aside, every file synced, then renamed into place and the folder
// synced. A run that saves again keeps the last backup its pruning removed (out of the list
// already), and the next backup writes over its files rather than making new ones. The oldest
// backups are pruned only once the change is saved; a save that was not made takes its backup
// with it. A backup that is not whole is never counted among the ones kept, and never removed.
// Every call goes through Files().
#pragma once

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/backups/folder.h"
#include "store/store.h"

namespace torvex {

// Takes a backup of the files of dir with the note's words, named after when, then keeps the
// keep newest whole backups (never removing the new one). Returns the new backup's name.
// Throws SaveError with the outcome kNotMade and a message that says why and how to turn
// backups off.
std::string TakeBackup(const std::filesystem::path& dir, int keep, std::time_t when,
                       const SaveNote& note = {});

// What the pruning knows of a backup: whether it is whole, and what its change line says.
struct KnownBackup {
  bool whole = false;
  BackupChange change;
};

// The backups of a run. While one is in place, every save on its folder that changes the
// record takes a backup first; when that fails, the save is refused. keep = 0 takes none.
class BackupRun {
 public:
  BackupRun(std::filesystem::path dir, int keep);
  ~BackupRun();
  BackupRun(const BackupRun&) = delete;
  BackupRun& operator=(const BackupRun&) = delete;

  // The newest backup this run took, or "".
  const std::string& Taken() const { return taken_; }
  int Keep() const { return keep_; }

  // Called by every save before anything is written: the backup taken, or "" when the save
  // changes nothing or is not on this run's folder. Throws SaveError.
  std::string BeforeSave(const std::filesystem::path& dir, const std::vector<FileImage>& images,
                         const SaveNote& note);
  // Called once the save is over: without a failure the oldest backups beyond keep go (never
  // note.source); a save that was not made removes its backup again; one whose outcome is
  // left to the next start keeps it and prunes nothing.
  void AfterSave(const std::string& taken, const SaveNote& note,
                 std::optional<SaveError::Outcome> failure);

 private:
  std::filesystem::path dir_;
  int keep_;
  std::string taken_;
  // Each backup this run has looked at, and whether it was whole: a backup in place is never
  // written again and, under the folder lock, only this run adds or removes one, so the
  // pruning after each save looks only at the backups that are new to it.
  std::map<std::string, bool> seen_;
  // What the pruning knows of each backup it has looked at: its change line, beside seen_.
  std::map<std::string, KnownBackup> known_;
  // A backup removed by the pruning, renamed out of the list (".NAME.old"): the next backup
  // writes over its files instead of making new ones; what is left of it goes with the run.
  std::string spare_;
  BackupRun* previous_;
};

// The run in place, or nullptr (then saves take no backups, as in most tests).
BackupRun* CurrentBackupRun();

}  // namespace torvex

// Backups of the record, and the undo history they make. Before each save that changes the
// record, the files as they stand are copied byte for byte (the five data files, and
// archive.csv where the folder has one) into a folder of backups/ with "change.txt", one line
// saying what the change that followed was. The folder is named "0042_2026-12-24_001512": the
// number orders the backups as they were taken, whatever the clock says; the local time tells
// the user when. Names of the earlier form ("2026-12-24_001512", "2026-12-24_001512-2") are
// still read, and are older than every numbered one.
//
// A backup is whole or absent: it is written into ".NAME.new" beside its place, every file
// synced, then renamed into place and the folder synced; a backup that is removed is first
// renamed to ".NAME.old". A run that saves again keeps the last one its pruning removed under
// that name, and the next backup writes over its files rather than making new ones. Whatever
// such a name holds after an interrupted run is removed by the recovery of the next start, and
// is never listed. The oldest backups are pruned only once the change is saved; a save that
// was not made takes its backup with it. A backup that is not whole is never counted among the
// ones kept, and never removed.
//
// Undo puts back the backup taken before the newest change not undone yet, redo the one taken
// before that undo; each is one more save, with its own backup, so the history lives in
// backups/ and survives a kill like every save. Every call goes through Files().
#pragma once

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/ownfiles.h"  // kBackupsFolder, kArchiveFile
#include "store/store.h"

namespace torvex {

// "YYYY-MM-DD_HHMMSS" in local time.
std::string BackupStamp(std::time_t when);

// The file in each backup that says what the change was.
inline constexpr const char* kChangeFile = "change.txt";

// The record's files as they lie on disk: the five data files in load order, and the archive
// when the folder has one. A restore writes these bytes back as they are.
struct RecordImage {
  std::vector<FileImage> data;
  std::optional<std::vector<uint8_t>> archive;
  bool operator==(const RecordImage& other) const;
};

// The files a restore, an undo or a redo writes back into dir, in one commit: the five data
// files and the archive (written empty where the backup has none and dir has one).
std::vector<FileImage> FilesToPutBack(const std::filesystem::path& dir, const RecordImage& image);

// The current record's files of dir; a file that cannot be read as a plain file is left out
// (missing says which, and why).
RecordImage ReadRecordImage(const std::filesystem::path& dir,
                            std::vector<std::string>* missing = nullptr);

// Takes a backup of the files of dir with the note's words, named after when, then keeps the
// keep newest whole backups (never removing the new one). Returns the new backup's name.
// Throws SaveError with the outcome kNotMade and a message that says why and how to turn
// backups off.
std::string TakeBackup(const std::filesystem::path& dir, int keep, std::time_t when,
                       const SaveNote& note = {});

// The names of the complete backups of dir, newest first; none without a backups folder.
// Throws LoadError when the folder cannot be read.
std::vector<std::string> ListBackups(const std::filesystem::path& dir);
// The same, taking the names in known (backups already looked at in this run) as folders
// without looking again.
std::vector<std::string> ListBackupsKnown(const std::filesystem::path& dir,
                                          const std::map<std::string, bool>* known);
// The newest backup's name, or "" when there is none (or the folder cannot be read).
std::string NewestBackup(const std::filesystem::path& dir);

// Whether a word names a backup as ListBackups lists them (and so is no path).
bool IsBackupName(const std::string& name);

// What change.txt of a backup says; a backup of the earlier form has none (words empty).
struct BackupChange {
  int sequence = 0;  // 0: a backup of the earlier form
  std::string words;
  SaveNote::Kind kind = SaveNote::Kind::kChange;
  int target = 0;
  std::vector<std::string> not_kept;  // the files the backup could not keep, and why
};
BackupChange ReadBackupChange(const std::filesystem::path& dir, const std::string& name);

// Loads backup name of dir as the loader loads the data folder, with store.dir = dir. Throws
// LoadError naming the backup's file ("backups/NAME/div.dta") and the fault.
Store LoadBackup(const std::filesystem::path& dir, const std::string& name);
// The backup's files as they are, once they load. Throws LoadError as LoadBackup does.
RecordImage LoadBackupImage(const std::filesystem::path& dir, const std::string& name);

// What backup holds compared with the current record, in a few words: "same",
// "1 fund more: Demo Tech Fund", "2 price dates more, 17 prices differ", ...
std::string DescribeDifference(const Store& backup, const Store& current);
// The same for files as they are: "same" only when every byte is the same.
std::string DescribeDifference(const Store& backup, const RecordImage& backup_files,
                               const Store& current, const RecordImage& current_files);

// Removes what interrupted backups and removals left in backups/. Run by the recovery under
// the folder lock; what it cannot remove stays for the next time, and is never listed.
void RemoveInterruptedBackups(const std::filesystem::path& dir);
// Whether an interrupted backup or removal left something there for the recovery to remove.
bool InterruptedBackupsPresent(const std::filesystem::path& dir);

// One more line for a notice after the record changed in a way the user did not ask for:
// the newest backup and the command that puts it back ("" when there is none). folder_word:
// how the command names the folder, empty for the current one.
std::string NewestBackupLine(const std::filesystem::path& dir, const std::string& folder_word);

// "torvex-data WORDS [DIR]" with the folder quoted for a shell (none for the current folder).
std::string CommandLine(const std::string& words, const std::string& folder_word);

// One line for the start when backups are on but none can be made (backups is a file, or a
// folder that cannot be written): then no change can be saved. Empty when they can be.
std::string BackupsUnavailableNotice(const std::filesystem::path& dir, int keep);

// One step of the undo history: the backup whose record it puts back, and the change it
// takes back (or puts back).
struct HistoryStep {
  std::string source;
  int target = 0;
  std::string words;
};
// The newest change not undone yet, or nothing with why set.
std::optional<HistoryStep> NextUndo(const std::filesystem::path& dir, std::string& why);
// The newest undone change, when no change came after its undo; or nothing with why set.
std::optional<HistoryStep> NextRedo(const std::filesystem::path& dir, std::string& why);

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
  // A backup removed by the pruning, renamed out of the list (".NAME.old"): the next backup
  // writes over its files instead of making new ones; what is left of it goes with the run.
  std::string spare_;
  BackupRun* previous_;
};

// The run in place, or nullptr (then saves take no backups, as in most tests).
BackupRun* CurrentBackupRun();

}  // namespace torvex

#include "store/openrecord.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "store/archive.h"
#include "store/backups/names.h"
#include "store/backups/words.h"
#include "store/commandtrust.h"
#include "store/contentcheck.h"
#include "store/filesystem.h"
#include "store/ownfiles.h"
#include "store/recovery.h"
#include "store/trades.h"

namespace torvex {

namespace {

// A folder that is not there, or is no folder, is one fault with the system's reason, not a
// missing-file message for each of the five files.
bool FolderUsable(const std::filesystem::path& dir, std::string& error) {
  struct stat st {};
  int reason = stat(dir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (reason == 0) return true;
  error = dir.string() + ": " + std::strerror(reason);
  return false;
}

bool Recover(OpenRecord& record, const OpenOptions& options, std::string& error) {
  try {
    record.recovered = RecoverFolder(record.dir);
  } catch (const LoadError& e) {
    error = e.what();
    return false;
  }
  if (!record.recovered.empty()) {
    record.newest_backup = NewestBackupLine(record.dir, options.folder_word);
  }
  return true;
}

// The lock for reading: shared beside other readers; for itself while an interrupted save is
// finished or undone. Without it (a writer holds it) the files are read as they stand, unless
// a save is under way.
bool LockForReading(OpenRecord& record, const OpenOptions& options, std::string& error) {
  std::string busy = record.lock.AcquireShared(record.dir);
  if (busy.empty()) {
    if (!RecoveryNeeded(record.dir)) return true;
    record.lock.Release();
    busy = record.lock.Acquire(record.dir, LockHolder::kCommand);
    if (busy.empty()) return Recover(record, options, error);
  }
  const bool in_use = busy == kFolderInUse || busy.starts_with(kFolderInUseByCommand);
  if (in_use && CommitRecordPresent(record.dir)) {
    error = SaveInProgress(record.dir);
    return false;
  }
  return true;
}

// How long a writer waits for a torvex-data command that holds the folder: torvex.ini's lock
// wait, read only when it comes to that.
int WriterWaitMs(const std::filesystem::path& dir) {
  try {
    return ReadSettings(dir).writer_wait * 1000;
  } catch (const LoadError&) {
    return kDefaultWriterWait * 1000;  // the fault is reported once the folder is had
  }
}

bool LockForWriting(OpenRecord& record, const OpenOptions& options, std::string& error) {
  const std::filesystem::path dir = record.dir;
  if (std::string busy =
          record.lock.Acquire(dir, options.holder, [&] { return WriterWaitMs(dir); });
      !busy.empty()) {
    error = busy;
    return false;
  }
  return Recover(record, options, error);
}

bool Load(OpenRecord& record, const OpenOptions& options, std::string& error) {
  record.store.dir = record.dir;
  try {
    if (options.load_files) {
      options.load_archive ? LoadAllFiles(record.store) : LoadDataFiles(record.store);
    }
    if (options.load_settings) record.settings = LoadSettings(record.dir);
  } catch (const LoadError& e) {
    error = e.what();
    return false;
  }
  if (options.unwritable_notice) {
    record.unwritable = UnwritableNotice(record.dir);
    if (record.unwritable.empty() && options.write && options.backups) {
      record.backups_unavailable = BackupsUnavailableNotice(record.dir, record.settings.backups);
    }
    if (record.unwritable.empty() && record.backups_unavailable.empty()) {
      record.low_space = LowSpaceNotice(record.dir, record.settings.backups > 0);
    }
    record.settings_warning = SettingsWarning(record.settings, record.dir);
  }
  return true;
}

}  // namespace

std::string SaveInProgress(const std::filesystem::path& dir) {
  return FolderLock::HolderOf(dir) == LockHolder::kCommand ? kCommandSaveInProgress
                                                           : kSaveInProgress;
}

std::vector<FileIdentity> DataFileIdentities(const std::filesystem::path& dir) {
  std::vector<FileIdentity> ids;
  for (const DataFileSpec& spec : kDataFiles) {
    struct stat st {};
    FileIdentity id;
    if (NameExists(dir / spec.name, &st) == 1)
      id = {st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    ids.push_back(id);
  }
  return ids;
}

bool OpenRecord::SavedMeanwhile(std::string& error) const {
  if (lock.Held()) return false;
  // A save renames new files over the old ones: a data file that is another file now, or a
  // commit record still there, means that what was read may be half old and half new.
  if (CommitRecordPresent(dir) || DataFileIdentities(dir) != identities) {
    error = SaveInProgress(dir);
    return true;
  }
  return false;
}

bool OpenRecordAt(const std::filesystem::path& dir, const OpenOptions& options, OpenRecord& record,
                  std::string& error) {
  record.dir = dir;
  record.store.dir = dir;
  // For writing, the lock's opening of the folder tells the same fault in the same words; a
  // reader goes on without the lock when a writer holds it, so it looks first.
  if (!options.write && !FolderUsable(dir, error)) return false;
  if (!(options.write ? LockForWriting(record, options, error)
                      : LockForReading(record, options, error))) {
    return false;
  }
  // Only a record read without the lock needs them (a save may run meanwhile).
  if (!record.lock.Held()) record.identities = DataFileIdentities(dir);
  const bool loaded = Load(record, options, error);
  // Read beside the running program: a save that began meanwhile may have been half seen, and
  // a fault found then may be one of the mix, not of the files.
  if (!options.write && record.SavedMeanwhile(error)) return false;
  if (!loaded) return false;
  // The first change is preceded by a backup of the record as it was loaded.
  if (options.write && options.backups) record.backups.emplace(dir, record.settings.backups);
  return true;
}

std::string RecoverAgain(OpenRecord& record) { return RecoverFolder(record.dir); }

std::vector<std::string> RecordFaults(const std::filesystem::path& dir, Store& store,
                                      std::vector<std::string>* warnings) {
  // Each file on its own first, so that every fault is reported, not only the first; then
  // every damaged value of the files that could be read (a file that could not keeps the empty
  // contents of a fresh store, which have none); then the whole load.
  std::vector<std::string> faults;
  Store scratch;
  scratch.dir = dir;
  for (const DataFileSpec& spec : kDataFiles) {
    try {
      LoadFileImage(scratch, spec.file, ReadDataFile(dir, spec.file));
    } catch (const LoadError& e) {
      faults.push_back(e.what());
    }
  }
  for (const LoadError& e : ContentFaults(scratch)) faults.push_back(e.what());
  // The archive's names and dates are checked against the record when it loaded soundly.
  const bool sound = faults.empty();
  if (sound) scratch.BuildDisplayOrder();
  const ArchiveReport archive = ArchiveFaults(scratch, sound);
  for (const LoadError& e : archive.faults) faults.push_back(e.what());
  if (archive.changed_by_hand && warnings != nullptr) {
    warnings->push_back(std::string(kArchiveFile) +
                        ": the file was changed since TORVEX wrote it (the checksum of its first "
                        "line is not the file's); every line of it was checked");
  }
  for (const LoadError& e : TradesFaults(dir)) faults.push_back(e.what());
  store.dir = dir;
  if (!faults.empty()) return faults;
  try {
    LoadAllFiles(store);
  } catch (const LoadError& e) {
    faults.push_back(e.what());
  }
  return faults;
}

}  // namespace torvex

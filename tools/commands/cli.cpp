#include "commands/cli.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/backup.h"
#include "core/filesystem.h"
#include "core/recovery.h"

namespace torvex::cli {

bool Args::Has(const std::string& name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& o) { return o.first == name; });
}

std::string Args::Value(const std::string& name, const std::string& fallback) const {
  std::string value = fallback;
  for (const auto& o : options) {
    if (o.first == name) value = o.second;
  }
  return value;
}

std::vector<std::string> Args::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& o : options) {
    if (o.first == name) values.push_back(o.second);
  }
  return values;
}

std::filesystem::path DefaultDir() {
  const char* named = std::getenv("TORVEX_DIR");
  return std::filesystem::path(named != nullptr && *named != '\0' ? named : ".");
}

std::filesystem::path DirOf(const Args& args) {
  return args.positional.empty() ? DefaultDir() : std::filesystem::path(args.positional[0]);
}

namespace {

constexpr const char* kSaveInProgress =
    "a save is in progress in this folder (TORVEX is running on it); nothing was read, try "
    "again in a moment";

// A folder that is not there, or is no folder, is one fault with the system's reason, not a
// missing-file message for each of the five files.
bool FolderUsable(const std::filesystem::path& dir, std::string& error) {
  struct stat st {};
  int reason = stat(dir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (reason == 0) return true;
  error = dir.string() + ": " + std::strerror(reason);
  return false;
}

bool Recover(const std::filesystem::path& dir, std::string& notice, std::string& error) {
  try {
    notice = RecoverFolder(dir);
  } catch (const LoadError& e) {
    error = e.what();
    return false;
  }
  return true;
}

bool LoadLocked(const std::filesystem::path& dir, const std::string& notice, Store& store,
                Settings* settings, std::string& error) {
  TellRecovery(dir, notice);
  store.dir = dir;
  try {
    LoadAllFiles(store);
    if (settings != nullptr) *settings = LoadSettings(dir);
  } catch (const LoadError& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace

void TellRecovery(const std::filesystem::path& dir, const std::string& notice) {
  if (notice.empty()) return;
  std::fprintf(stderr, "torvex-data: %s\n", notice.c_str());
  std::string line = NewestBackupLine(dir, dir == "." ? "" : dir.string());
  if (!line.empty()) std::fprintf(stderr, "torvex-data: %s\n", line.c_str());
}

bool RecoverForReading(const std::filesystem::path& dir, FolderLock& lock, std::string& notice,
                       std::string& error) {
  notice.clear();
  if (!FolderUsable(dir, error)) return false;
  // Readers share the lock, so that a start or an import beside them only waits a moment.
  std::string busy = lock.AcquireShared(dir);
  if (busy.empty()) {
    if (!RecoveryNeeded(dir)) return true;
    // Finishing an interrupted save needs the folder to itself.
    lock.Release();
    busy = lock.Acquire(dir);
    if (busy.empty()) return Recover(dir, notice, error);
  }
  if (busy == kFolderInUse && CommitRecordPresent(dir)) {
    error = kSaveInProgress;
    return false;
  }
  return true;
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

bool SavedWhileReading(const std::filesystem::path& dir, const FolderLock& lock,
                       const std::vector<FileIdentity>& before, std::string& error) {
  if (lock.Held()) return false;
  // A save renames new files over the old ones: a data file that is another file now, or a
  // commit record still there, means that what was read may be half old and half new.
  if (CommitRecordPresent(dir) || DataFileIdentities(dir) != before) {
    error = kSaveInProgress;
    return true;
  }
  return false;
}

bool LoadForReading(const std::filesystem::path& dir, Store& store, Settings* settings,
                    std::string& error) {
  FolderLock lock;
  std::string notice;
  if (!RecoverForReading(dir, lock, notice, error)) return false;
  std::vector<FileIdentity> before = DataFileIdentities(dir);
  bool loaded = LoadLocked(dir, notice, store, settings, error);
  // Read beside the running program: a save that began meanwhile may have been half seen, and
  // a fault found then may be one of the mix, not of the files.
  if (SavedWhileReading(dir, lock, before, error)) return false;
  return loaded;
}

bool PrepareForWriting(const std::filesystem::path& dir, FolderLock& lock, std::string& error) {
  if (!FolderUsable(dir, error)) return false;
  if (std::string busy = lock.Acquire(dir); !busy.empty()) {
    error = busy;
    return false;
  }
  std::string notice;
  if (!Recover(dir, notice, error)) return false;
  TellRecovery(dir, notice);
  Settings settings;
  try {
    settings = LoadSettings(dir);
  } catch (const LoadError& e) {
    error = e.what();
    return false;
  }
  // The command's first change is preceded by a backup, as a run of the program's is.
  static std::optional<BackupRun> backups;
  backups.emplace(dir, settings.backups);
  return true;
}

bool LoadForWriting(const std::filesystem::path& dir, FolderLock& lock, Store& store,
                    std::string& error) {
  if (!PrepareForWriting(dir, lock, error)) return false;
  return LoadLocked(dir, "", store, nullptr, error);
}

int Usage(const std::string& problem, const char* command) {
  const std::string help = command ? std::string(command) + " --help" : "--help";
  std::fprintf(stderr, "torvex-data: %s\n(torvex-data %s shows the usage)\n", problem.c_str(),
               help.c_str());
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "torvex-data: %s\n", message.c_str());
  return 1;
}

}  // namespace torvex::cli

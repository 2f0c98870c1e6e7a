// What every torvex-data command shares: its parsed words, the data folder and the two ways
// of failing (bad usage, exit 2; refused or failed, exit 1).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/datastore.h"
#include "core/folderlock.h"
#include "core/settings.h"

namespace torvex::cli {

struct Args {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // name, value, in typed order

  bool Has(const std::string& name) const;
  // The last value given for the option, else fallback.
  std::string Value(const std::string& name, const std::string& fallback) const;
  // Every value of an option that may be given more than once, in typed order.
  std::vector<std::string> Values(const std::string& name) const;
};

// The data folder when none is given: the one that the environment variable TORVEX_DIR names
// (hledger users know LEDGER_FILE), else the current folder.
std::filesystem::path DefaultDir();
// The data folder: the one positional word, else DefaultDir().
std::filesystem::path DirOf(const Args& args);

// Before a command reads a folder: takes the folder lock when it can (shared with other
// readers, or for itself when there is an interrupted save to finish or undo; notice says what
// was done). When another process holds the
// lock and a save is in progress there, returns false with error set: nothing may be read.
// Without the lock and without a save in progress, the files are read as they stand.
bool RecoverForReading(const std::filesystem::path& dir, FolderLock& lock, std::string& notice,
                       std::string& error);

// Prints what a recovery did (when it did anything) to standard error, with the newest backup
// and the command that puts it back.
void TellRecovery(const std::filesystem::path& dir, const std::string& notice);

// Which file each of the five data file names stands for (device, inode and change time; zero
// when the name is missing), taken before a command reads the files without the folder lock.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  time_t changed_s = 0;
  long changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::vector<FileIdentity> DataFileIdentities(const std::filesystem::path& dir);
// After reading without the lock: whether the running program saved meanwhile (a commit record
// is there, or a data file was replaced since `before`), so that what was read may be a mix;
// then error says that a save is in progress. Always false while the lock is held.
bool SavedWhileReading(const std::filesystem::path& dir, const FolderLock& lock,
                       const std::vector<FileIdentity>& before, std::string& error);

// Loads a folder's five files (and torvex.ini when settings is given) for a command that
// only reads, after RecoverForReading (its notice goes to standard error). Returns false with
// error set when they cannot be used.
bool LoadForReading(const std::filesystem::path& dir, Store& store, Settings* settings,
                    std::string& error);
// Takes the folder lock, finishes an interrupted save and loads the files and torvex.ini, for
// a command that writes; its first change is then preceded by a backup (as many are kept as
// torvex.ini says). Returns false with
// error set when the folder is in use or the files cannot be used; the lock is held on success.
bool LoadForWriting(const std::filesystem::path& dir, FolderLock& lock, Store& store,
                    std::string& error);

// LoadForWriting without loading the data files, for a command that replaces them (restore).
bool PrepareForWriting(const std::filesystem::path& dir, FolderLock& lock, std::string& error);

// Prints "torvex-data: problem" and a pointer to the command's --help (or the overview's);
// returns 2.
int Usage(const std::string& problem, const char* command = nullptr);
// Prints "torvex-data: message"; returns 1.
int Fail(const std::string& message);

}  // namespace torvex::cli

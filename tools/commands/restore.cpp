// torvex-data restore: puts a backup back as the record, as one save of the five files under
// the folder lock, after a backup of the record it replaces.
#include <algorithm>
#include <cstdio>

#include "commands/commands.h"
#include "exchange/cells.h"
#include "store/backup.h"

namespace torvex::cli {

namespace {

// The folder and the backup's name from the words: "[DIR] NAME" or "[DIR] --latest".
bool ReadWords(const Args& args, std::filesystem::path& dir, std::string& name,
               std::string& problem) {
  const bool latest = args.Has("--latest");
  const std::vector<std::string>& words = args.positional;
  if (latest) {
    if (words.size() > 1 || (words.size() == 1 && IsBackupName(words[0]))) {
      problem = "restore takes a backup's name or --latest, not both";
      return false;
    }
    dir = words.empty() ? DefaultDir() : std::filesystem::path(words[0]);
    return true;
  }
  // A folder alone: the name is missing, not wrong.
  if (words.empty() ||
      (words.size() == 1 && !IsBackupName(words[0]) && std::filesystem::is_directory(words[0]))) {
    problem = "restore needs a backup's name or --latest (torvex-data backups lists them)";
    return false;
  }
  dir = words.size() == 2 ? std::filesystem::path(words[0]) : DefaultDir();
  name = words.back();
  if (!IsBackupName(name)) {
    problem = exchange::Quoted(name) +
              " is no backup's name: they read like 2026-12-24_001512 (torvex-data backups "
              "lists them)";
    return false;
  }
  return true;
}

// The named backup, or the newest; "" with error set when there is no such one.
std::string FindBackup(const std::filesystem::path& dir, const std::string& wanted,
                       std::string& error) {
  std::vector<std::string> names;
  try {
    names = ListBackups(dir);
  } catch (const LoadError& e) {
    error = e.what();
    return "";
  }
  const std::string where = (dir / kBackupsFolder).string();
  if (names.empty()) {
    error = "there are no backups in " + where + "; nothing was restored";
    return "";
  }
  if (wanted.empty()) return names.front();
  if (std::find(names.begin(), names.end(), wanted) == names.end()) {
    error = "there is no backup " + wanted + " in " + where +
            " (torvex-data backups lists them); nothing was restored";
    return "";
  }
  return wanted;
}

// Says how the backup differs from the current record (or that the record does not load: a
// restore replaces it). Returns false when they are the same, and there is nothing to do.
bool TellDifference(const std::filesystem::path& dir, const Store& backup,
                    const std::string& name) {
  Store current;
  if (std::vector<std::string> faults = RecordFaults(dir, current); !faults.empty()) {
    std::printf("The current record does not load (%s); backup %s replaces it.\n",
                faults.front().c_str(), name.c_str());
    return true;
  }
  const std::string difference = DescribeDifference(backup, current);
  if (difference == "same") {
    std::printf("The record is already as backup %s holds it; nothing to restore.\n", name.c_str());
    return false;
  }
  std::printf("Backup %s compared with the current record: %s\n", name.c_str(), difference.c_str());
  return true;
}

// The five files of the backup as one save, after the backup of the record they replace.
int WriteBack(const std::filesystem::path& dir, const Store& backup, const std::string& name) {
  try {
    SaveFiles(backup, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                       DataFile::kDates, DataFile::kTables});
  } catch (const SaveError& e) {
    return Fail(e.what());
  }
  std::printf("Restored backup %s: the five data files are as they were then.\n", name.c_str());
  const BackupRun* run = CurrentBackupRun();
  if (run != nullptr && !run->Taken().empty()) {
    const std::string folder = dir == "." ? "" : dir.string() + " ";
    std::printf("The record from before is backup %s: torvex-data restore %s%s undoes this.\n",
                run->Taken().c_str(), folder.c_str(), run->Taken().c_str());
  }
  return 0;
}

}  // namespace

int RunRestore(const Args& args) {
  std::filesystem::path dir;
  std::string wanted, problem, error;
  if (!ReadWords(args, dir, wanted, problem)) return Usage(problem, "restore");
  const bool dry_run = args.Has("--dry-run");
  // A dry run reads beside a running program; a restore needs the folder to itself. The data
  // files are not loaded: they may be what the restore is there to replace.
  OpenRecord record;
  if (dry_run ? !OpenForReading(dir, record, error, false, false)
              : !OpenForWriting(dir, record, error, false)) {
    return Fail(error);
  }
  const std::string name = FindBackup(dir, wanted, error);
  if (name.empty()) return Fail(error);
  Store backup;
  try {
    backup = LoadBackup(dir, name);
  } catch (const LoadError& e) {
    return Fail(std::string(e.what()) + "; the backup is damaged, nothing was restored");
  }
  const bool differs = TellDifference(dir, backup, name);
  if (record.SavedMeanwhile(error)) return Fail(error);
  if (!differs) return 0;
  if (dry_run) {
    std::printf("Dry run: nothing was written.\n");
    return 0;
  }
  return WriteBack(dir, backup, name);
}

}  // namespace torvex::cli

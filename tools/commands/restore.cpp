// torvex-data restore: a backup put back as the record, byte for byte, as one save under the
// folder lock, after a backup of the record it replaces; undo and redo put their backups back
// the same way.
#include "commands/restore.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "commands/commands.h"
#include "commands/output.h"
#include "exchange/cells.h"
#include "store/backups/folder.h"
#include "store/backups/names.h"
#include "store/backups/words.h"
#include "store/backups/writer.h"
#include "store/ownfiles.h"
#include "store/settings.h"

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
              " is no backup's name: they read like 0042_2026-12-24_001512 (torvex-data "
              "backups lists them)";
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
                    const RecordImage& backup_files, const std::string& name) {
  Store current;
  std::vector<std::string> missing;
  const RecordImage current_files = ReadRecordImage(dir, &missing);
  if (std::vector<std::string> faults = RecordFaults(dir, current); !faults.empty()) {
    std::printf("The current record does not load (%s); backup %s replaces it.\n",
                faults.front().c_str(), name.c_str());
    return true;
  }
  const std::string difference = DescribeDifference(backup, backup_files, current, current_files);
  if (difference == "same") {
    std::printf("The record is already as backup %s holds it; nothing to restore.\n", name.c_str());
    return false;
  }
  std::printf("Backup %s compared with the current record: %s\n", name.c_str(), difference.c_str());
  return true;
}

}  // namespace

Settings LoadSettingsQuietly(const std::filesystem::path& dir) {
  try {
    return LoadSettings(dir);
  } catch (const LoadError&) {
    return Settings{};
  }
}

int PutBack(const std::filesystem::path& dir, const RecordImage& image, const SaveNote& note,
            const std::string& done) {
  const BackupRun* run = CurrentBackupRun();
  const std::string before = run != nullptr ? run->Taken() : "";
  SaveNote save = note;
  try {
    const std::vector<FileImage> files =
        FilesToPutBack(dir, image, &save.drop_archive, &save.drop_trades);
    SaveImages(dir, files, save);
  } catch (const SaveError& e) {
    return Fail(e.what());
  }
  Saved(done);
  const std::string folder = dir == "." ? "" : dir.string();
  if (run == nullptr || run->Keep() <= 0) {
    std::printf("Backups are off (backups = 0 in torvex.ini): this cannot be undone.\n");
  } else if (note.kind == SaveNote::Kind::kChange && run->Taken() != before &&
             !run->Taken().empty()) {
    std::printf("The record from before is backup %s: %s undoes this.\n", run->Taken().c_str(),
                CommandLine("undo", folder).c_str());
  }
  if (run != nullptr && run->Taken() != before && !run->Taken().empty()) {
    // "div.dta is missing": the file's name, then why it could not be kept.
    for (const std::string& line : ReadBackupChange(dir, run->Taken()).not_kept) {
      const size_t blank = line.find(' ');
      const std::string why = blank == std::string::npos ? "" : line.substr(blank + 1);
      std::printf("The backup of the record it replaced does not hold %s: %s%s.\n",
                  line.substr(0, blank).c_str(), why.starts_with("is ") ? "it " : "", why.c_str());
    }
  }
  return 0;
}

// The row of restore in the commands table: its help, options and examples.
const Command kRestoreCommand = {
    "restore",
    "[DIR] NAME | [DIR] --latest [--dry-run]",
    "put a backup back as the record",
    "Puts backup NAME of DIR/backups back: the data files become, byte for byte, the "
    "ones it holds. The backup is checked first as the program checks its files, and a "
    "damaged one is refused, naming the file. Then a backup of the current record is taken "
    "(of what can be read of it, when a data file is missing or damaged), so that undo can "
    "take the restore back, and the files are written as one save under the folder lock: "
    "while TORVEX runs on the folder, restore refuses. It prints how the backup differs "
    "from the record it replaces. With backups = 0 it says that the restore cannot be "
    "undone.",
    {{"--latest", 'l', nullptr, "The newest backup: the record as it was before the last change."},
     {"--dry-run", 'n', nullptr,
      "Print how the backup differs from the current record and write nothing."}},
    "torvex-data restore ~/funds --latest\n"
    "torvex-data restore ~/funds 0042_2026-12-24_001512 --dry-run",
    RunRestore,
    2,
    true};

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
  RecordImage image;
  try {
    backup = LoadBackup(dir, name);
    image = LoadBackupImage(dir, name);
  } catch (const LoadError& e) {
    return Fail(std::string(e.what()) + "; the backup is damaged, nothing was restored");
  }
  const bool differs = TellDifference(dir, backup, image, name);
  if (record.SavedMeanwhile(error)) return Fail(error);
  if (!differs) return 0;
  if (dry_run) {
    if (LoadSettingsQuietly(dir).backups <= 0) {
      std::printf(
          "Backups are off (backups = 0 in torvex.ini): the restore could not be "
          "undone.\n");
    }
    std::printf("Dry run: nothing was written.\n");
    return 0;
  }
  SaveNote note;
  note.words = "restore " + name;
  note.source = name;
  return PutBack(dir, image, note,
                 "Restored backup " + name + ": the data files are as they were then.");
}

}  // namespace torvex::cli

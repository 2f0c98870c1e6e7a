// What every torvex-data command shares: its parsed words, the data folder and the two ways
// of failing (bad usage, exit 2; refused or failed, exit 1).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "store/openrecord.h"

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

// Opens the folder for a command that only reads: the lock shared with other readers (for
// itself while an interrupted save is finished or undone), the recovery's notice on standard
// error, then the five files (unless load_files is off) and torvex.ini (unless settings is
// off). Returns false with error set when nothing may be read or the files cannot be used.
bool OpenForReading(const std::filesystem::path& dir, OpenRecord& record, std::string& error,
                    bool load_files = true, bool load_settings = true);
// Opens the folder for a command that writes: the lock for itself, the recovery's notice, the
// files (unless load_files is off, for a command that replaces them) and torvex.ini; its first
// change is then preceded by a backup (as many are kept as torvex.ini says). The lock is held
// for as long as record lives.
bool OpenForWriting(const std::filesystem::path& dir, OpenRecord& record, std::string& error,
                    bool load_files = true);
// A command that changes the record: OpenForReading for a dry run, which writes nothing, else
// OpenForWriting.
bool OpenToChange(const std::filesystem::path& dir, bool dry_run, OpenRecord& record,
                  std::string& error);

// A fault of a file of the folder, with the folder named where the file was not found: dir
// may come from TORVEX_DIR, or be the current folder ("fundnam.dta: File not found in
// /home/me/funds").
std::string NamingFolder(const std::string& fault, const std::filesystem::path& dir);

// Prints what a recovery did (when it did anything) to standard error, with the newest backup
// and the command that puts it back.
void TellRecovery(const OpenRecord& record);

// OpenForReading for a command that needs only the record (and torvex.ini when settings is
// given), and the archive and the trades unless they are left out.
bool LoadForReading(const std::filesystem::path& dir, Store& store, Settings* settings,
                    std::string& error, bool archive = true, bool trades = true);

// Prints "torvex-data: problem" and a pointer to the command's --help (or the overview's);
// returns 2.
int Usage(const std::string& problem, const char* command = nullptr);
// Prints "torvex-data: message"; returns 1.
int Fail(const std::string& message);

}  // namespace torvex::cli

// The files that TORVEX keeps in a data folder, and whether a path that someone wants written
// (a print file, an output file) is one of them. Anything appended to or written over one of
// them would damage the record, so such a path is refused before anything is created.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/store.h"

namespace torvex {

// The installation settings (store/settings.h).
inline constexpr const char* kSettingsFile = "torvex.ini";
// The commit record of a save of several files (store/recovery.h).
inline constexpr const char* kCommitRecordName = ".torvex-commit";

// The folder of backups inside a data folder; everything in it belongs to TORVEX.
inline constexpr const char* kBackupsFolder = "backups";
// What the five files cannot hold (price dates beyond 121, dividends beyond 51 a fund) is kept
// here, a CSV file beside them; a record that never dropped anything has none.
inline constexpr const char* kArchiveFile = "archive.csv";
// The user's own trades (store/trades.h); a folder without trades has none.
inline constexpr const char* kTradesFile = "trades.csv";

// The temporary file that a save of this data file writes first.
std::filesystem::path TempPathFor(const std::filesystem::path& dir, DataFile file);
std::string TempNameFor(DataFile file);
// The name under which a save of several files keeps the file it replaces until it is over.
std::filesystem::path KeptPathFor(const std::filesystem::path& dir, DataFile file);
std::string KeptNameFor(DataFile file);

// The names of the folder's own files: the five data files, torvex.ini, the commit record
// and the temporary of each data file.
std::vector<std::string> OwnFileNames();

// Which of data_dir's own files path is, as a name ("fundnam.dta", ".torvex-commit",
// "backups/"), or an empty string when it is none of them. The path need not exist. It is
// compared by identity after its links are followed: the same file under another name (a link,
// a hard link, a full path, "../data/./div.dta") counts, and so does any name that would
// become one of them when created (the commit record, a temporary), or anything inside the
// backups folder.
std::string OwnFileAt(const std::filesystem::path& data_dir, const std::filesystem::path& path);

inline bool IsOwnFile(const std::filesystem::path& data_dir, const std::filesystem::path& path) {
  return !OwnFileAt(data_dir, path).empty();
}

}  // namespace torvex

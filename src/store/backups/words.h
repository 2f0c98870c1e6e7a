// What is said about backups: differences, the newest one, and why none can be made.
//
// How a backup differs from the current record is told by the backups command and restore;
// the newest backup and the command that puts it back end a notice of a change the user did
// not ask for.
#pragma once

#include <filesystem>
#include <string>

#include "store/backups/folder.h"
#include "store/store.h"

namespace torvex {

// What backup holds compared with the current record, in a few words: "same",
// "1 fund more: Demo Tech Fund", "2 price dates more, 17 prices differ", ...
std::string DescribeDifference(const Store& backup, const Store& current);
// The same for files as they are: "same" only when every byte is the same.
std::string DescribeDifference(const Store& backup, const RecordImage& backup_files,
                               const Store& current, const RecordImage& current_files);

// One more line for a notice after the record changed in a way the user did not ask for:
// the newest backup and the command that puts it back ("" when there is none). folder_word:
// how the command names the folder, empty for the current one.
std::string NewestBackupLine(const std::filesystem::path& dir, const std::string& folder_word);

// "torvex-data WORDS [DIR]" with the folder quoted for a shell (none for the current folder).
std::string CommandLine(const std::string& words, const std::string& folder_word);

// One line for the start when backups are on but none can be made (backups is a file, or a
// folder that cannot be written): then no change can be saved. Empty when they can be.
std::string BackupsUnavailableNotice(const std::filesystem::path& dir, int keep);

}  // namespace torvex

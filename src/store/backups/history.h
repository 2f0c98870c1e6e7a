// The undo history that undo and redo replay from the backups' change lines.
//
// Undo puts back the backup taken before the newest change not undone yet, redo the one taken
// before that undo; each is one more save, with its own backup, so the history lives in
// backups/ and survives a kill like every save.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace torvex {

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

}  // namespace torvex

// The undo history that undo and redo replay from the backups' change lines.
//
// Undo puts back the backup taken before the newest change not undone yet, redo the one taken
// before that undo; each is one more save, with its own backup, so the history lives in
// backups/ and survives a kill like every save. Each change line says what the change was,
// which change an undo or a redo took back or put back, and the record the backup holds and
// the one its save left, file by file: so the history can be told from the lines alone, with
// the backups that no undo or redo needs any more pruned, and undo and redo can tell whether
// the record is still the one they would take back.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/backups/folder.h"

namespace torvex {

// One step of the undo history: the backup whose record it puts back, the change it takes
// back (or puts back), and the record the step's own save left (empty where not said).
struct HistoryStep {
  std::string source;
  int target = 0;
  std::string words;
  RecordSums after;
};

// What undo and redo would take next.
struct History {
  std::vector<HistoryStep> done;    // undo takes the last
  std::vector<HistoryStep> undone;  // redo takes the last
};

// A numbered backup with what its change line says, as the history reads it.
using HistoryEvent = std::pair<std::string, BackupChange>;

// The history that the events (oldest first) tell; never_made says of event i whether its
// change was never made (a save cut short and undone at the next start). An event whose line
// has a fault tells nothing. The backups that no undo or redo needs any more may be gone: an
// undo names the change from its own line, and a redo of a change whose undo is gone leaves
// the other undone changes as they are.
History ReplayHistory(const std::vector<HistoryEvent>& events,
                      const std::function<bool(size_t)>& never_made);

// The backups that a possible undo or redo still needs: those of the newest keep changes not
// undone, and those of every undone change.
std::set<std::string> NeededBackups(const History& history, int keep);

// The newest change not undone yet, or nothing with why set: there is none (refused false), or
// the record is not the one that change left (refused true: changed since without a backup, or
// the backup of a later change is missing). Throws LoadError when the backups cannot be
// listed or read, or a change line is damaged: then the history cannot be told.
std::optional<HistoryStep> NextUndo(const std::filesystem::path& dir, std::string& why,
                                    bool* refused = nullptr);
// The newest undone change, when the record is still the one its undo left; or nothing with
// why set, as NextUndo says. Throws LoadError as NextUndo does.
std::optional<HistoryStep> NextRedo(const std::filesystem::path& dir, std::string& why,
                                    bool* refused = nullptr);

}  // namespace torvex

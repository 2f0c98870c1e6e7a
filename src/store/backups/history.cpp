// The undo history, replayed from the backups' change lines.
#include "store/backups/history.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "store/backups/folder.h"
#include "store/backups/names.h"
#include "store/store.h"

namespace torvex {

namespace {

// One change of the history as the backups tell it, oldest first.
struct Event {
  std::string name;
  BackupChange change;
  std::optional<RecordImage> image;  // nothing when the backup does not load
};

// The undo history: what undo and redo would take next, from every numbered backup there.
struct History {
  std::vector<HistoryStep> done;    // undo takes the last
  std::vector<HistoryStep> undone;  // redo takes the last
};

History Replay(const std::filesystem::path& dir) {
  std::vector<std::string> names = ListBackups(dir);
  std::reverse(names.begin(), names.end());
  std::vector<Event> events;
  for (const std::string& name : names) {
    Event e{name, ReadBackupChange(dir, name), std::nullopt};
    if (e.change.sequence == 0) continue;  // taken before the record had an undo history
    try {
      e.image = LoadBackupImage(dir, name);
    } catch (const LoadError&) {
    }
    events.push_back(std::move(e));
  }
  const RecordImage current = ReadRecordImage(dir);
  History h;
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    // A backup holds the record from before its change; when the record after it is the same,
    // the change was never made (a save cut short and undone at the next start).
    const RecordImage* after =
        i + 1 < events.size() ? events[i + 1].image ? &*events[i + 1].image : nullptr : &current;
    if (e.image && after != nullptr && *e.image == *after) continue;
    const int sequence = e.change.sequence;
    switch (e.change.kind) {
      case SaveNote::Kind::kChange:
        h.done.push_back({e.name, sequence, e.change.words});
        h.undone.clear();
        break;
      case SaveNote::Kind::kUndo: {
        auto it = std::find_if(h.done.rbegin(), h.done.rend(),
                               [&](const HistoryStep& s) { return s.target == e.change.target; });
        std::string words = e.change.words;
        if (it != h.done.rend()) {
          words = it->words;
          h.done.erase(std::next(it).base(), h.done.end());
        }
        h.undone.push_back({e.name, e.change.target, words});
        break;
      }
      case SaveNote::Kind::kRedo: {
        std::string words = e.change.words;
        if (!h.undone.empty() && h.undone.back().target == e.change.target) {
          words = h.undone.back().words;
          h.undone.pop_back();
        } else {
          h.undone.clear();
        }
        // Undone again, the record goes back to this backup: the one from before the change.
        h.done.push_back({e.name, e.change.target, words});
        break;
      }
    }
  }
  return h;
}

std::optional<HistoryStep> Usable(const std::filesystem::path& dir, const HistoryStep& step,
                                  std::string& why) {
  try {
    LoadBackup(dir, step.source);
  } catch (const LoadError& e) {
    why = "the backup that holds the record for it is damaged (" + std::string(e.what()) + ")";
    return std::nullopt;
  }
  return step;
}

}  // namespace

std::optional<HistoryStep> NextUndo(const std::filesystem::path& dir, std::string& why) {
  History h = Replay(dir);
  if (h.done.empty()) {
    why = "there is no change to undo in " + InBackupsFolder("") +
          " (changes made before backups were kept, or whose backups were pruned, can only be "
          "restored from a backup)";
    return std::nullopt;
  }
  return Usable(dir, h.done.back(), why);
}

std::optional<HistoryStep> NextRedo(const std::filesystem::path& dir, std::string& why) {
  History h = Replay(dir);
  if (h.undone.empty()) {
    why =
        "there is no undone change to redo (a change made after an undo ends what can be "
        "redone)";
    return std::nullopt;
  }
  return Usable(dir, h.undone.back(), why);
}

}  // namespace torvex

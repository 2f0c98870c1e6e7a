// The undo history, replayed from the backups' change lines.
#include "store/backups/history.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "store/archive.h"
#include "store/backups/names.h"
#include "store/ownfiles.h"
#include "store/store.h"
#include "store/trades.h"

namespace torvex {

namespace {

// The step of an undo or redo's target in steps, or steps.end().
std::vector<HistoryStep>::iterator Find(std::vector<HistoryStep>& steps, int target) {
  auto it = std::find_if(steps.rbegin(), steps.rend(),
                         [&](const HistoryStep& s) { return s.target == target; });
  return it == steps.rend() ? steps.end() : std::next(it).base();
}

}  // namespace

History ReplayHistory(const std::vector<HistoryEvent>& events,
                      const std::function<bool(size_t)>& never_made) {
  History h;
  for (size_t i = 0; i < events.size(); ++i) {
    const auto& [name, change] = events[i];
    if (!change.fault.empty() || change.sequence == 0 || never_made(i)) continue;
    std::string words = ChangeWordsOf(change);
    switch (change.kind) {
      case SaveNote::Kind::kChange:
        h.done.push_back({name, change.sequence, words, change.after});
        h.undone.clear();
        break;
      case SaveNote::Kind::kUndo: {
        // The change undone is the newest one done; its backup may be pruned since.
        if (auto it = Find(h.done, change.target); it != h.done.end()) {
          if (change.change.empty()) words = it->words;
          h.done.erase(it, h.done.end());
        }
        h.undone.push_back({name, change.target, words, change.after});
        break;
      }
      case SaveNote::Kind::kRedo: {
        if (auto it = Find(h.undone, change.target); it != h.undone.end()) {
          if (change.change.empty()) words = it->words;
          h.undone.erase(it, h.undone.end());
        }
        // Undone again, the record goes back to this backup: the one from before the change.
        h.done.push_back({name, change.target, words, change.after});
        break;
      }
    }
  }
  return h;
}

std::set<std::string> NeededBackups(const History& history, int keep) {
  std::set<std::string> needed;
  const size_t from = history.done.size() > static_cast<size_t>(std::max(keep, 0))
                          ? history.done.size() - static_cast<size_t>(std::max(keep, 0))
                          : 0;
  for (size_t i = from; i < history.done.size(); ++i) needed.insert(history.done[i].source);
  for (const HistoryStep& step : history.undone) needed.insert(step.source);
  return needed;
}

namespace {

// An archive or trades file that holds nothing reads as none: a put-back cut short before it
// removed one.
RecordSums Normal(RecordSums sums) {
  static const RecordSums empty = SumsOf({{}, EncodeArchive(Archive{}), EncodeTrades({})});
  for (const char* name : {kArchiveFile, kTradesFile}) {
    if (sums[name] == empty.at(name)) sums[name] = "none";
  }
  return sums;
}

// The record as it is now: each file's sum, and why a file is not there as a plain file.
struct Now {
  RecordSums sums;
  std::map<std::string, std::string> missing;  // "div.dta" -> "div.dta is a socket"
};

// "div.dta and shrprc.dta differ", "div.dta is a socket": the files of now that are not as
// the step left them.
std::string Differing(const RecordSums& left, const Now& now) {
  std::vector<std::string> names, said;
  for (const auto& [name, sum] : left) {
    auto other = now.sums.find(name);
    if (other != now.sums.end() && other->second == sum) continue;
    auto why = now.missing.find(name);
    if (why != now.missing.end()) {
      said.push_back(why->second);
    } else {
      names.push_back(name);
    }
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  if (!names.empty()) text += names.size() == 1 ? " differs" : " differ";
  for (const std::string& line : said) text += (text.empty() ? "" : ", ") + line;
  return text;
}

// The history of dir's backups, and the record as it is now. Throws LoadError when the history
// cannot be told: the backups cannot be listed, a change line is damaged, or the record cannot
// be read.
History ReplayFolder(const std::filesystem::path& dir, Now& now_record) {
  RecordSums& now = now_record.sums;
  std::vector<std::string> names = ListBackups(dir);
  std::reverse(names.begin(), names.end());
  std::vector<HistoryEvent> events;
  for (const std::string& name : names) {
    BackupChange change = ReadBackupChange(dir, name);
    if (!change.fault.empty()) {
      throw LoadError(change.fault, "the history of the changes cannot be told without it");
    }
    if (change.sequence > 0) events.emplace_back(name, std::move(change));
  }
  std::vector<std::string> missing;
  const RecordImage current = ReadRecordImage(dir, &missing);
  now = Normal(SumsOf(current));
  for (const std::string& line : missing) now_record.missing[line.substr(0, line.find(' '))] = line;
  // A backup holds the record from before its change; when the record after it is the same,
  // the change was never made. The change lines say so; for those of earlier versions, which
  // do not, the backups themselves are compared.
  std::map<size_t, std::optional<RecordImage>> images;
  const auto image = [&](size_t i) -> const std::optional<RecordImage>& {
    auto [it, added] = images.try_emplace(i);
    if (added && i < events.size()) {
      try {
        it->second = LoadBackupImage(dir, events[i].first);
      } catch (const LoadError&) {
      }
    }
    if (i == events.size()) it->second = current;
    return it->second;
  };
  const auto never_made = [&](size_t i) {
    const RecordSums& before = events[i].second.before;
    const bool last = i + 1 == events.size();
    if (!before.empty() && (last || !events[i + 1].second.before.empty())) {
      return Normal(before) == (last ? now : Normal(events[i + 1].second.before));
    }
    const std::optional<RecordImage>& mine = image(i);
    const std::optional<RecordImage>& after = image(i + 1);
    return mine && after && *mine == *after;
  };
  return ReplayHistory(events, never_made);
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

std::optional<HistoryStep> NextUndo(const std::filesystem::path& dir, std::string& why,
                                    bool* refused) {
  Now now;
  History h = ReplayFolder(dir, now);
  if (h.done.empty()) {
    why = "there is no change to undo in " + InBackupsFolder("") +
          " (changes made before backups were kept, or whose backups were pruned, can only be "
          "restored from a backup)";
    return std::nullopt;
  }
  const HistoryStep& step = h.done.back();
  if (!step.after.empty() && Normal(step.after) != now.sums) {
    why = "the record is not the one that " + step.words + " left (" +
          Differing(Normal(step.after), now) +
          ": it was changed since without a backup, by hand or with backups = 0, or the backup "
          "of a later change is missing), so undo would take back more than that change; "
          "nothing was changed. torvex-data restore " +
          step.source + " puts back the record from before it all the same";
    if (refused != nullptr) *refused = true;
    return std::nullopt;
  }
  return Usable(dir, step, why);
}

std::optional<HistoryStep> NextRedo(const std::filesystem::path& dir, std::string& why,
                                    bool* refused) {
  Now now;
  History h = ReplayFolder(dir, now);
  if (h.undone.empty()) {
    why =
        "there is no undone change to redo (a change made after an undo ends what can be "
        "redone)";
    return std::nullopt;
  }
  const HistoryStep& step = h.undone.back();
  if (!step.after.empty() && Normal(step.after) != now.sums) {
    why = "the record is no longer the one that the undo of " + step.words + " left (" +
          Differing(Normal(step.after), now) +
          ": it was changed since without a backup, by hand or with backups = 0), so redo "
          "would overwrite that change; nothing was changed. torvex-data restore " +
          step.source + " puts the undone change back all the same";
    if (refused != nullptr) *refused = true;
    return std::nullopt;
  }
  return Usable(dir, step, why);
}

}  // namespace torvex

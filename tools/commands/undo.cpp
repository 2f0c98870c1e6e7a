// torvex-data undo: the newest change not undone yet taken back, by putting back the backup
// taken before it; redo runs the same step the other way.
#include "commands/undo.h"

#include <cstdio>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "commands/output.h"
#include "commands/restore.h"
#include "store/backups/folder.h"
#include "store/backups/history.h"
#include "store/backups/words.h"
#include "store/openrecord.h"

namespace torvex::cli {

int RunHistoryStep(const Args& args, bool redo) {
  const char* command = redo ? "redo" : "undo";
  const std::filesystem::path dir = DirOf(args);
  const bool dry_run = args.Has("--dry-run");
  OpenRecord record;
  std::string error;
  if (dry_run ? !OpenForReading(dir, record, error, false, false)
              : !OpenForWriting(dir, record, error, false)) {
    return Fail(error);
  }
  // Opened for writing, torvex.ini is read already; a dry run reads it without refusing.
  const int backups = dry_run ? LoadSettingsQuietly(dir).backups : record.settings.backups;
  if (backups <= 0) {
    return Fail(std::string(command) +
                " needs the backups, which backups = 0 in torvex.ini turns off; nothing was "
                "changed");
  }
  std::optional<HistoryStep> step;
  RecordImage image;
  std::string fault;
  bool refused = false;
  try {
    step = redo ? NextRedo(dir, error, &refused) : NextUndo(dir, error, &refused);
    if (step) image = LoadBackupImage(dir, step->source);
  } catch (const LoadError& e) {
    // The history cannot be told (a backup or its line unreadable, the newest one unknown):
    // never a guess at an older step, never the other command.
    fault = e.what();
    step.reset();
  }
  if (record.SavedMeanwhile(error)) return Fail(error);
  if (!fault.empty()) return Fail(fault + "; nothing was changed");
  if (!step) {
    return Fail((refused ? std::string(command) + " refused: "
                         : "nothing to " + std::string(command) + ": ") +
                error);
  }
  if (dry_run) {
    std::printf("%s %s (the record would become backup %s).\nDry run: nothing was written.\n",
                redo ? "Would redo:" : "Would undo:", step->words.c_str(), step->source.c_str());
    return 0;
  }
  SaveNote note;
  note.words = std::string(command) + ": " + step->words;
  note.kind = redo ? SaveNote::Kind::kRedo : SaveNote::Kind::kUndo;
  note.target = step->target;
  note.source = step->source;
  note.change = step->words;
  const std::string folder = dir == "." ? "" : dir.string();
  return PutBack(dir, image, note,
                 std::string(redo ? "Redone: " : "Undone: ") + step->words + " (" +
                     CommandLine(redo ? "undo" : "redo", folder) + " takes it back).");
}

// The row of undo in the commands table: its help, options and examples.
const Command kUndoCommand = {
    "undo",
    "[DIR] [--dry-run]",
    "undo the newest change not undone yet",
    "Takes back the newest change of the record that is not undone yet, whatever made it "
    "(a screen of TORVEX, import, update, restore), and says which: the record becomes, "
    "byte for byte, the backup taken before that change. Run again, it goes one change "
    "further back. The undo is one more save under the folder lock, with a backup of its "
    "own, so that redo can put the change back; the history lives in DIR/backups and "
    "survives anything that stops the program. With backups = N in torvex.ini the last N "
    "changes can be undone, whatever undos and redos come between; older ones only "
    "restored, while their backups are kept.\n\n"
    "Undo takes back one change or none: when the record is not the one the newest change "
    "left (it was changed without a backup, or that change's backup is missing), or a "
    "backup or its change line cannot be read, it says so and changes nothing; restore "
    "puts a backup back by its name all the same.",
    {{"--dry-run", 'n', nullptr, "Say what would be undone and write nothing."}},
    "torvex-data undo ~/funds\n"
    "torvex-data undo --dry-run",
    RunUndo};

int RunUndo(const Args& args) { return RunHistoryStep(args, false); }

}  // namespace torvex::cli

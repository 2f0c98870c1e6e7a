// torvex-data redo: the newest undone change put back, as long as no change came after its
// undo.
#include "commands/commands.h"
#include "commands/undo.h"

namespace torvex::cli {

// The row of redo in the commands table: its help, options and examples.
const Command kRedoCommand = {
    "redo",
    "[DIR] [--dry-run]",
    "put back the newest undone change",
    "Puts back the newest change that undo took back, and says which. Run again after "
    "several undos, it puts them back one by one. A change of the record made after an "
    "undo ends what can be redone; one made without a backup (by hand, or with backups = "
    "0) makes redo refuse, naming the files that changed, for redo would overwrite it. Like "
    "undo, redo is one save with a backup of its own.",
    {{"--dry-run", 'n', nullptr, "Say what would be redone and write nothing."}},
    "torvex-data redo ~/funds",
    RunRedo};

int RunRedo(const Args& args) { return RunHistoryStep(args, true); }

}  // namespace torvex::cli

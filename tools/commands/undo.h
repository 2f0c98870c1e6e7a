// The step of the undo history that undo takes back and redo puts back.
#pragma once

#include "commands/cli.h"

namespace torvex::cli {

// Undo (redo false) or redo: the step the history names, put back as restore puts a backup
// back. Returns the exit status.
int RunHistoryStep(const Args& args, bool redo);

}  // namespace torvex::cli

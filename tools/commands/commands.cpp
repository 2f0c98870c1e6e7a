// The commands table: each command's row, from the file that runs it, in the order --help
// lists them.
#include "commands/commands.h"

namespace torvex::cli {

const std::vector<Command>& Commands() {
  static const std::vector<Command> kCommands = {
      kInitCommand,    kCheckCommand,   kReportCommand, kExportCommand, kImportCommand,
      kBuyCommand,     kSellCommand,    kChartCommand,  kUpdateCommand, kPageCommand,
      kBackupsCommand, kRestoreCommand, kUndoCommand,   kRedoCommand,   kHelpCommand,
  };
  return kCommands;
}

}  // namespace torvex::cli

// The commands of torvex-data, one file each. Each takes its parsed words and returns the
// exit status: 0 done, 1 refused or failed, 2 bad usage.
//
// Each command is described once, by its row of the commands table, which stands in the file
// that runs it (undo.cpp holds kUndoCommand beside RunUndo): what it does, its options and
// examples. commands.cpp puts the rows in order. Both `torvex-data COMMAND --help` and the
// command's section of torvex-data(1) are made from that row, so the two cannot disagree.
#pragma once

#include <string>
#include <vector>

#include "commands/cli.h"

namespace torvex::cli {

int RunInit(const Args& args);
int RunCheck(const Args& args);
int RunReport(const Args& args);
int RunExport(const Args& args);
int RunImport(const Args& args);
int RunChart(const Args& args);
int RunBackups(const Args& args);
int RunRestore(const Args& args);
int RunUndo(const Args& args);
int RunRedo(const Args& args);
int RunUpdate(const Args& args);
int RunPage(const Args& args);
int RunHelp(const Args& args);
int RunBuy(const Args& args);
int RunSell(const Args& args);

// One option of a command.
struct OptionSpec {
  const char* name;   // the long form, "--date"
  char short_name;    // 'o' for -o, or 0
  const char* value;  // what its value is called ("DATE"), nullptr for a flag
  const char* help;   // what it does: plain sentences, wrapped when shown
  // The words its value may be, "csv|ledger", which the shell completes; nullptr for any.
  // Any other value is bad usage.
  const char* choices = nullptr;
  // For a value of another shape (a date, a number): "" when it is good, else why not
  // (starting with the value quoted); nullptr when any value will do.
  std::string (*check)(const std::string& value) = nullptr;
};

// The --help and --version that every command takes, anywhere among its words.
inline constexpr OptionSpec kHelpOption = {"--help", 'h', nullptr, "Show this help and exit."};
inline constexpr OptionSpec kVersionOption = {"--version", 'V', nullptr,
                                              "Show the version and exit."};

struct Command {
  const char* name;
  const char* synopsis;     // the words after the command's name: "[DIR] [--list]"
  const char* summary;      // one line for the list of commands
  const char* description;  // paragraphs, separated by an empty line; plain text
  std::vector<OptionSpec> options;
  const char* examples;  // command lines, one a line
  int (*run)(const Args&);
  // How many words it takes besides its options: the folder, and for restore a backup's name.
  size_t max_words = 1;
  // Whether the word after the folder is the name of one of its backups (the shell completes
  // them from the folder's backups/).
  bool takes_backup_name = false;
};

// Each command's row, in the file that runs it.
extern const Command kInitCommand;
extern const Command kCheckCommand;
extern const Command kReportCommand;
extern const Command kExportCommand;
extern const Command kImportCommand;
extern const Command kChartCommand;
extern const Command kUpdateCommand;
extern const Command kPageCommand;
extern const Command kBackupsCommand;
extern const Command kRestoreCommand;
extern const Command kUndoCommand;
extern const Command kRedoCommand;
extern const Command kHelpCommand;
extern const Command kBuyCommand;
extern const Command kSellCommand;

// Every command, in the order --help lists them. Made at the first call, from the rows above:
// not to be called before main starts.
const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// What the words after a command's name asked for.
enum class Parsed { kRun, kHelp, kVersion, kBadUsage };
// Splits the words into options and at most one folder with getopt_long: options and the
// folder in any order, "--" ends the options, a value after the option or after "=", long
// names abbreviated while they stay unambiguous, the short forms of the table. --help anywhere
// is kHelp and --version kVersion, whatever else is wrong with the words (as git's --help).
// On kBadUsage, problem says what was wrong first (an unknown or ambiguous option, with the
// nearest names; a missing or empty value, or one that is not of its choices or its shape;
// two folders).
Parsed ParseCommandLine(const Command& command, const std::vector<std::string>& words, Args& args,
                        std::string& problem);

// The command's help as --help prints it: usage, description, options, example.
std::string CommandHelp(const Command& command);
// The overview that `torvex-data --help` prints.
std::string OverviewHelp();
// What `torvex-data --version` prints: the version, the copyright and the licence.
std::string VersionText();
// The checks of the values that several commands take: a date of the command line, and a
// period of the tables in months (one of their lengths).
std::string DateProblem(const std::string& value);
std::string TableMonthsProblem(const std::string& value);
// The same, or a whole number of years up to 600 months: the long views reach into the archive.
std::string LongMonthsProblem(const std::string& value);

// The options that several commands take.
inline constexpr OptionSpec kOutputOption = {
    "--output", 'o', "FILE",
    "Write to FILE instead of the standard output (- is the standard output). The file is "
    "written aside and renamed into place, so a failed write never leaves half a file; a file "
    "it replaces keeps its permissions and, where it may, its group. A file of the data folder "
    "(its data files, torvex.ini, the commit record) is refused."};
inline constexpr OptionSpec kDateOption = {
    "--date",
    'd',
    "DATE",
    "The end date, a price date of the record (or, for the calendar years, the risk figures, "
    "chart and page, of the archive too; the performance tables take one of the record's 121), "
    "as YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY. Left out: the newest stored price date.",
    nullptr,
    DateProblem};
// The command's section of the manual page, in man(7) markup.
std::string CommandManSection(const Command& command);

}  // namespace torvex::cli

namespace torvex::cli {

// The manual page with its COMMANDS section (from ".SH COMMANDS" to the next ".SH") made anew
// from the commands' descriptions; the rest of the page as it was.
std::string WithCommandsSection(const std::string& page);

}  // namespace torvex::cli

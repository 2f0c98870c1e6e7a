// The commands of torvex-data, one file each. Each takes its parsed words and returns the
// exit status: 0 done, 1 refused or failed, 2 bad usage.
//
// Each command is described once, by its row in commands.cpp: what it does, its options and
// an example. Both `torvex-data COMMAND --help` and the command's section of torvex-data(1)
// are made from that row, so the two cannot disagree.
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

// The --help that every command takes.
inline constexpr OptionSpec kHelpOption = {"--help", 'h', nullptr, "Show this help and exit."};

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

// Every command, in the order --help lists them.
const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// What the words after a command's name asked for.
enum class Parsed { kRun, kHelp, kBadUsage };
// Splits the words into options and at most one folder with getopt_long: options and the
// folder in any order, "--" ends the options, a value after the option or after "=", long
// names abbreviated while they stay unambiguous, the short forms of the table. On kBadUsage,
// problem says what was wrong (an unknown or ambiguous option, with the nearest names; a
// missing or empty value, or one that is not of its choices or its shape; two folders).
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
// The command's section of the manual page, in man(7) markup.
std::string CommandManSection(const Command& command);

}  // namespace torvex::cli

namespace torvex::cli {

// The manual page with its COMMANDS section (from ".SH COMMANDS" to the next ".SH") made anew
// from the commands' descriptions; the rest of the page as it was.
std::string WithCommandsSection(const std::string& page);

}  // namespace torvex::cli

// torvex-data: the command-line companion of TORVEX. This file only dispatches; each command
// lives in commands/ in a file of its own.
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/output.h"
#include "core/lastword.h"
#include "core/nearwords.h"
#include "exchange/cells.h"

namespace {

int RunCommand(const torvex::cli::Command& command, const std::vector<std::string>& words) {
  using namespace torvex::cli;
  Args args;
  std::string problem;
  switch (ParseCommandLine(command, words, args, problem)) {
    case Parsed::kHelp: return WriteOutput(".", "", CommandHelp(command));
    case Parsed::kVersion: return WriteOutput(".", "", VersionText());
    case Parsed::kBadUsage: return Usage(problem, command.name);
    case Parsed::kRun: break;
  }
  return command.run(args);
}

// The options before a command: --help and --version, shortened while they stay unambiguous
// (both start with "--"), or -h and -V. Returns the long name, or "" with problem set.
std::string TopLevelOption(const std::string& word, std::string& problem) {
  const std::vector<std::string> names = {"--help", "--version"};
  if (word == "-h") return "--help";
  if (word == "-V") return "--version";
  const std::string typed = word.substr(0, word.find('='));
  if (typed.size() > 2 && typed.rfind("--", 0) == 0) {
    for (const std::string& name : names) {
      if (name.rfind(typed, 0) != 0) continue;
      if (typed != word) {
        problem = name + " takes no value";
        return "";
      }
      return name;
    }
  }
  problem = "unknown option " + typed + torvex::DidYouMean(typed, names);
  return "";
}

// Whether a word before "--" is --help (or -h, or --help shortened).
bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    std::string ignored;
    if (word.starts_with("-") && TopLevelOption(word, ignored) == "--help") return true;
  }
  return false;
}

int Dispatch(int argc, char** argv) {
  using namespace torvex::cli;
  if (argc < 2) return Usage("no command given");
  const std::string first = argv[1];
  std::vector<std::string> words(argv + 2, argv + argc);
  if (first.size() > 1 && first[0] == '-') {
    std::string problem;
    const std::string option = TopLevelOption(first, problem);
    // "torvex-data --colour --help": the help all the same, as git gives it.
    if (option.empty() && !AsksForHelp(words)) return Usage(problem);
    if (option.empty()) return RunCommand(*FindCommand("help"), {});
    if (option == "--version") return WriteOutput(".", "", VersionText());
    // "torvex-data --help report" shows that command's help, as "torvex-data help report".
    return RunCommand(*FindCommand("help"), words);
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    std::vector<std::string> names;
    for (const Command& c : Commands()) names.push_back(c.name);
    return Usage("unknown command " + torvex::exchange::Quoted(first) +
                 torvex::DidYouMean(first, names));
  }
  return RunCommand(*command, words);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit then fails (EFBIG) and is reported as any failed write is,
  // instead of ending the program on the spot with a temporary left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  torvex::KeepMemoryForTheLastWord("torvex-data");
  // A command runs for milliseconds: what it frees is kept for what it allocates next rather
  // than given back to the system and faulted in anew (a report of ten thousand trades reads
  // the file, then walks the trades, in a hundred pages fewer).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  // Whatever a command did not catch (memory running out, a file system error of the library)
  // ends it with one line and status 1 all the same, never with an abort.
  int status;
  try {
    status = Dispatch(argc, argv);
  } catch (...) {
    status = torvex::TellEscapedException("torvex-data");
  }
  // Whatever a command printed must have reached its reader: a full disk or a closed file
  // behind the standard output is a failure, not an empty success.
  try {
    return torvex::cli::FinishStandardOutput(status);
  } catch (...) {
    return torvex::TellEscapedException("torvex-data");
  }
}

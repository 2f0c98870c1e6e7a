// torvex-data: the command-line companion of TORVEX. This file only dispatches; each command
// lives in commands/ in a file of its own.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/output.h"

namespace {

constexpr const char* kVersion = "torvex-data 1.1\n";

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

int RunCommand(const torvex::cli::Command& command, const std::vector<std::string>& words) {
  using namespace torvex::cli;
  Args args;
  std::string problem;
  switch (ParseCommandLine(command, words, args, problem)) {
    case Parsed::kHelp: std::fputs(CommandHelp(command).c_str(), stdout); return 0;
    case Parsed::kBadUsage: return Usage(problem, command.name);
    case Parsed::kRun: break;
  }
  return command.run(args);
}

int Dispatch(int argc, char** argv) {
  using namespace torvex::cli;
  if (argc < 2) return Usage("no command given");
  const std::string first = argv[1];
  std::vector<std::string> words(argv + 2, argv + argc);
  if (IsHelp(first) || first == "help") {
    // "torvex-data help report" and "torvex-data --help report" show that command's help.
    if (!words.empty()) {
      const Command* command = FindCommand(words[0]);
      if (command == nullptr) return Usage("unknown command " + words[0]);
      std::fputs(CommandHelp(*command).c_str(), stdout);
      return 0;
    }
    std::fputs(OverviewHelp().c_str(), stdout);
    return 0;
  }
  if (first == "--version" || first == "-V") {
    std::fputs(kVersion, stdout);
    return 0;
  }
  if (first.size() > 1 && first[0] == '-') return Usage("unknown option " + first);
  const Command* command = FindCommand(first);
  if (command == nullptr) return Usage("unknown command " + first);
  return RunCommand(*command, words);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit then fails (EFBIG) and is reported as any failed write is,
  // instead of ending the program on the spot with a temporary left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const int status = Dispatch(argc, argv);
  // Whatever a command printed must have reached its reader: a full disk or a closed file
  // behind the standard output is a failure, not an empty success.
  return torvex::cli::FinishStandardOutput(status);
}

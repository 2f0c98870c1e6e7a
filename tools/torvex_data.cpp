// torvex-data: the command-line companion of TORVEX. This file only dispatches; each command
// lives in commands/ in a file of its own.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"

namespace {

void PrintUsage() {
  std::fputs(
      "Usage: torvex-data COMMAND [OPTIONS] [DIR]\n"
      "\n"
      "The companion tool of TORVEX. DIR is the data folder (default: the current folder).\n"
      "\n"
      "Commands:\n",
      stdout);
  for (const auto& command : torvex::cli::Commands()) std::fputs(command.usage, stdout);
  std::fputs("\nExit status: 0 done, 1 refused or failed, 2 bad usage.\n", stdout);
  std::fputs("Each command with examples, files and locking:  man torvex-data\n", stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace torvex::cli;
  // A write past the file size limit then fails (EFBIG) and is reported as any failed write is,
  // instead of ending the program on the spot with a temporary left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc < 2) return Usage("no command given");
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage();
    return 0;
  }
  if (name == "--version") {
    std::printf("torvex-data 1.1\n");
    return 0;
  }
  std::vector<std::string> words(argv + 2, argv + argc);
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") {
      PrintUsage();
      return 0;
    }
  }
  for (const Command& command : Commands()) {
    if (name != command.name) continue;
    Args args;
    std::string problem;
    if (!ParseArgs(words, command.with_value, command.flags, args, problem)) return Usage(problem);
    return command.run(args);
  }
  return Usage("unknown command " + name);
}

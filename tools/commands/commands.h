// The commands of torvex-data, one file each. Each takes its parsed words and returns the
// exit status: 0 done, 1 refused or failed, 2 bad usage.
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

struct Command {
  const char* name;
  std::vector<std::string> with_value;  // options that take a value
  std::vector<std::string> flags;       // options that stand alone
  int (*run)(const Args&);
  const char* usage;  // its lines of the --help text
};

// Every command, in the order --help lists them.
const std::vector<Command>& Commands();

}  // namespace torvex::cli

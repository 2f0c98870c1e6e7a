// The report kinds beyond the performance tables: the calendar years and the risk figures.
#pragma once

#include <string>

#include "commands/cli.h"

namespace torvex::cli {

// Whether --kind names one of these.
bool IsAnalysisKind(const std::string& kind);
// torvex-data report --kind calendar|risk: the options already parsed for report.
int RunAnalysisReport(const Args& args, const std::string& kind);

}  // namespace torvex::cli

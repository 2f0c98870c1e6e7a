// The report kinds beyond the performance tables: the calendar years and the risk figures.
#pragma once

#include <string>

#include "commands/cli.h"

namespace torvex::cli {

// Whether --kind names one of these.
bool IsAnalysisKind(const std::string& kind);
// The format of report's text: --format's, or the one the output file's name asks for.
// "" with problem set when they disagree or the name asks for none.
std::string ReportFormat(const Args& args, std::string& problem);
// torvex-data report --kind calendar|risk: the options already parsed for report.
int RunAnalysisReport(const Args& args, const std::string& kind);

}  // namespace torvex::cli

// The report kinds of the user's own money: holdings, returns and income.
#pragma once

#include <string>

#include "commands/cli.h"

namespace torvex::cli {

// Whether --kind names one of these.
bool IsHoldingsKind(const std::string& kind);
// torvex-data report --kind holdings|returns|income: the options already parsed for report.
int RunHoldingsReport(const Args& args, const std::string& kind);

}  // namespace torvex::cli

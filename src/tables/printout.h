#pragma once

#include <string>
#include <vector>

#include "ui/app.h"
#include "performance/performance.h"

namespace torvex {

// Asks for the printer to be made ready; yes only for Enter.
bool ConfirmPrint(App& app);

// The lines of the print-out of table 1 (percent), 2 (annualized) or 3 (relative), without line
// ends, in PC characters.
std::vector<std::string> PrintTableLines(const Store& store, const PerformanceResult& result,
                                         int shown_table, const std::string& title, int title_col);

// Prints the table through app.printer; a failure is shown in a message box and waits for a
// key, and the program carries on.
void PrintTable(App& app, int shown_table, const PerformanceResult& result);

}  // namespace torvex

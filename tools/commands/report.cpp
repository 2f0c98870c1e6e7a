// torvex-data report: one performance table as the program prints it, or as CSV.
#include <cstdio>

#include "commands/commands.h"
#include "core/datastore.h"
#include "core/mainmenu.h"
#include "core/settings.h"
#include "platform/printer.h"
#include "tables/printout.h"
#include "tables/report.h"

namespace torvex::cli {

int RunReport(const Args& args) {
  ReportRequest request;
  std::string table = args.Value("--table", "");
  if (table.size() != 1 || table[0] < '1' || table[0] > '5') {
    return Usage("report needs --table N with N from 1 to 5");
  }
  request.table = table[0] - '0';
  request.date_text = args.Value("--date", "");
  if (request.date_text.empty()) return Usage("report needs --date MM/DD/YY");
  std::string kind = args.Value("--kind", "percent");
  if (kind == "percent") {
    request.kind = 1;
  } else if (kind == "annual") {
    request.kind = 2;
  } else if (kind == "relative") {
    request.kind = 3;
  } else {
    return Usage("--kind is percent, annual or relative");
  }
  std::string format = args.Value("--format", "text");
  if (format != "text" && format != "csv") return Usage("--format is text or csv");

  Store store;
  Settings settings;
  if (std::string error; !LoadForReading(DirOf(args), store, &settings, error)) {
    return Fail(error);
  }
  try {
    PerformanceResult result = ComputeReport(store, request);
    if (format == "csv") {
      std::fputs(ReportCsv(store, result, request.kind).c_str(), stdout);
    } else {
      std::fputs(PrintText(PrintTableLines(store, result, request.kind, settings.title,
                                           TitleColumn(static_cast<int>(settings.title.size()))))
                     .c_str(),
                 stdout);
    }
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace torvex::cli

// torvex-data report: one performance table as the program prints it, or as CSV.
#include <cstdio>

#include "commands/analysisreport.h"
#include "commands/commands.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "core/title.h"
#include "exchange/tablereport.h"
#include "platform/printer.h"
#include "store/settings.h"
#include "store/store.h"
#include "tables/printout.h"
#include "ui/menubar.h"

namespace torvex::cli {

int RunReport(const Args& args) {
  if (IsAnalysisKind(args.Value("--kind", "")))
    return RunAnalysisReport(args, args.Value("--kind", ""));
  if (args.Has("--months")) return Usage("--months is used with --kind risk only", "report");
  if (args.Has("--years")) return Usage("--years is used with --kind calendar only", "report");
  // The parser took only the values of the options' words and shapes.
  ReportRequest request;
  request.table = args.Value("--table", "1")[0] - '0';
  const std::string kind = args.Value("--kind", "percent");
  request.kind = kind == "annual" ? 2 : kind == "relative" ? 3 : 1;
  std::string problem;
  const std::string format = ReportFormat(args, problem);
  if (format.empty()) return Usage(problem, "report");

  const std::filesystem::path dir = DirOf(args);
  Store store;
  Settings settings;
  if (std::string error; !LoadForReading(dir, store, &settings, error)) return Fail(error);
  std::string text;
  try {
    std::string error;
    std::optional<StoredDate> date = ResolveStoredDate(store, args.Value("--date", ""), error);
    if (!date) return Fail(error);
    request.date_text = date->date_text;
    PerformanceResult result = ComputeReport(store, request);
    if (format == "csv") {
      text = ReportCsv(store, result, request.kind);
    } else {
      text = PrintText(PrintTableLines(store, result, request.kind, settings.title,
                                       TitleColumn(static_cast<int>(settings.title.size()))));
    }
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return WriteOutput(dir, args.Value("--output", ""), text);
}

}  // namespace torvex::cli

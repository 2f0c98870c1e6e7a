// torvex-data report --kind calendar and --kind risk: year-by-year changes and the ups and
// downs of every fund and the index, as text like the print-outs or as CSV.
#include "commands/analysisreport.h"

#include <algorithm>

#include "analyses/calendar.h"
#include "analyses/reports.h"
#include "analyses/risk.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "core/title.h"
#include "performance/performance.h"
#include "platform/printer.h"
#include "store/settings.h"
#include "ui/menubar.h"

namespace torvex::cli {

namespace {

// The most months the risk figures and the chart reach back: fifty years of the archive.
constexpr int kLongestPeriod = 600;

// The months of --months: one of the tables' lengths, or whole years beyond them up to fifty;
// 0 when it is not.
int RiskMonths(const std::string& text) {
  if (text.empty() || text.size() > 3 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const int months = std::stoi(text);
  if (months > 120 && months <= kLongestPeriod && months % 12 == 0) return months;
  return std::find(kPeriodChoices.begin() + 1, kPeriodChoices.end(), months) == kPeriodChoices.end()
             ? 0
             : months;
}

// The years of --years: 1 to 100, or 0 for all; -1 when it is neither.
int CalendarYearCount(const std::string& text) {
  if (text == "all") return 0;
  if (text.empty() || text.size() > 3 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  const int years = std::stoi(text);
  return years >= 1 && years <= 100 ? years : -1;
}

}  // namespace

bool IsAnalysisKind(const std::string& kind) { return kind == "calendar" || kind == "risk"; }

std::string ReportFormat(const Args& args, std::string& problem) {
  return OutputFormat(args, "report", {{".csv", "csv"}, {".txt", "text"}}, "text", problem);
}

int RunAnalysisReport(const Args& args, const std::string& kind) {
  if (args.Has("--table")) return Usage("--table is not used with --kind " + kind, "report");
  const int months = RiskMonths(args.Value("--months", "36"));
  if (kind == "calendar" && args.Has("--months")) {
    return Usage("--months is used with --kind risk only", "report");
  }
  if (months == 0) {
    return Usage(
        "--months is one of the table lengths 1, 2, 3, 6, 12, 24, 36, 48, 60, 72, 84, "
        "96, 108 or 120, or a whole number of years up to 600 months",
        "report");
  }
  if (kind == "risk" && args.Has("--years")) {
    return Usage("--years is used with --kind calendar only", "report");
  }
  const int years = CalendarYearCount(args.Value("--years", "10"));
  if (years < 0) return Usage("--years is a number of years from 1 to 100, or all", "report");
  std::string problem;
  const std::string format = ReportFormat(args, problem);
  if (format.empty()) return Usage(problem, "report");

  const std::filesystem::path dir = DirOf(args);
  Store store;
  Settings settings;
  std::string error;
  const std::optional<StoredDate> date = LoadAtDate(args, store, settings, error, false);
  if (!date) return Fail(error);
  const int title_col = TitleColumn(static_cast<int>(settings.title.size()));
  std::string text;
  if (kind == "calendar") {
    const CalendarYears calendar = ComputeCalendarYears(store, date->record, years);
    text = format == "csv" ? CellsCsv(CalendarCells(store, calendar))
                           : PrintText(CalendarLines(store, calendar, settings.title, title_col));
  } else {
    const RiskFigures risk = ComputeRisk(store, date->record, months);
    if (risk.start_record == 0) {
      return Fail("no stored price date lies near enough to " + std::to_string(months) +
                  (months == 1 ? " month" : " months") + " before " + date->date_text +
                  " (the tables show no period there)");
    }
    text = format == "csv" ? CellsCsv(RiskCells(store, risk))
                           : PrintText(RiskLines(store, risk, settings.title, title_col));
  }
  return WriteOutput(dir, args.Value("--output", ""), text);
}

}  // namespace torvex::cli

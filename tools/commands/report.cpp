// torvex-data report: one performance table as the program prints it, or as CSV.
#include <cstdio>

#include "commands/analysisreport.h"
#include "commands/commands.h"
#include "commands/dates.h"
#include "commands/holdingsreport.h"
#include "commands/output.h"
#include "core/title.h"
#include "exchange/cells.h"
#include "exchange/tablereport.h"
#include "platform/printer.h"
#include "store/settings.h"
#include "store/store.h"
#include "tables/printout.h"
#include "ui/menubar.h"

namespace torvex::cli {

namespace {

std::string TableProblem(const std::string& value) {
  if (value.size() == 1 && value[0] >= '1' && value[0] <= '5') return "";
  return exchange::Quoted(value) + " is not a table's number, 1 to 5";
}

}  // namespace

// The row of report in the commands table: its help, options and examples.
const Command kReportCommand = {
    "report",
    "[DIR] [--table N] [--date DATE] [--kind K] [--months N...] [--years N|all] [--format F] "
    "[--output FILE]",
    "print a performance table, the calendar years, the risk figures or your holdings",
    "Prints performance table N for the periods that end on a stored price date, as the "
    "program prints it, or as comma-separated values.\n\n"
    "The CSV is written as export writes it (RFC 4180, UTF-8, CRLF line ends): a header row "
    "with each period's heading and its start date as YYYY-MM-DD, marked * when the start "
    "is approximate, then a row per fund in display order and one for the index; a dash of "
    "the print-out is an empty cell.\n\n"
    "--kind calendar shows a row per fund and the index and a column per calendar year, "
    "newest first (--years, archived dates included), and YTD, the year so far. A year runs "
    "from the stored price "
    "date nearest Dec 31 of the year before to the one nearest its own Dec 31; nearest means "
    "closest, within 10 days (of two equally close, the older); a year without such dates "
    "has no figure. The growth is the end price over the start price with every dividend "
    "after the start and on or before the end reinvested, as in the percent table but "
    "without its rescaling; the index is credited with its annual return r as (1 + r) to "
    "the power months / 12, months the date values' difference. YTD runs from the date "
    "nearest the last Dec 31 to the end date, and is left out when the end date is itself "
    "a year's end. Only dates up to the end date count.\n\n"
    "--kind risk covers the N months (--months) ending on the end date, starting where the "
    "percent table starts such a period (where that start is only near and the archive holds "
    "the exact month end, on that). The monthly returns are the growths between "
    "consecutive stored dates, minus 1; where months were skipped between two stored dates, "
    "one return spans them and still counts as one month's, unmarked. Volatility is their "
    "sample standard deviation times the square root of 12, in percent; the maximum drawdown "
    "is the deepest fall of the "
    "growth from the start below its highest value so far, in percent, with the dates of "
    "that peak and of the trough; best and worst month come with the dates they ended on. "
    "A series with no price on a date of the range gets no figures, with a note.\n\n"
    "Their CSV has a header row and a row per fund and the index: for calendar the years "
    "(the year so far first, as \"YTD to\" and its end date); for risk volatility, maximum "
    "drawdown, peak, trough, best month, best month ended, worst month, worst month ended, "
    "monthly returns and note. Dates are written YYYY-MM-DD.\n\n"
    "--kind holdings, returns and income show your own money, from the trades that buy, "
    "sell and import --trades record (see the README for each definition and a worked "
    "example). The end date may also be an archived price date. holdings: per fund and in "
    "total the units held at the end of the date (each dividend reinvested into the units "
    "held the day before, unless a cash dividends line of torvex.ini names the fund), the "
    "price, the value (units x price), its share of the total, the money in (purchases with "
    "their fees), the money out (sales net of their fees, and cash dividends), the gain "
    "(value + money out - money in), the money-weighted return since the first trade (the "
    "rate at which the dated flows and the value meet, actual days over 365) and that rate a "
    "year, which a holding of less than a year does not have. Its CSV columns: fund, units, "
    "price, value, share, money in, money out, gain, return, annual return, first trade, "
    "days.\n\n"
    "returns: over the periods of table N (or those of --months, each a table length or "
    "whole years up to 600 months), starting where the tables start them, each fund's and "
    "the whole holding's money-weighted return (the value at the start as money in, the "
    "money moved within, the value at the end) and the whole holding's time-weighted return "
    "(chained from price date to price date; a stretch with money moved is split at a trade "
    "date on which every fund held was traded, at the trades' prices, and measured by "
    "Modified Dietz otherwise; notes say which), percent and annual, with the index over the "
    "same period.\n\n"
    "income: the dividends the units earned (units x fraction x price) per fund and "
    "calendar year, reinvested or paid out, newest year first (--years), with the totals.",
    {{"--table", 't', "N",
      "The table, 1 to 5 (default 1); with returns, the table whose periods it shows; not "
      "with calendar, risk, holdings or income.",
      nullptr, TableProblem},
     kDateOption,
     {"--kind", 'k', "K",
      "percent (the default): the percent changes; annual: the annualized changes; "
      "relative: each fund's annualized change less the index's; calendar: the calendar "
      "years; risk: volatility, maximum drawdown, best and worst month; holdings: your units, "
      "value, money in and out, gain and return; returns: their money-weighted and "
      "time-weighted returns over periods; income: the dividends they earned each year.",
      "percent|annual|relative|calendar|risk|holdings|returns|income"},
     {"--months", 'm', "N...",
      "With --kind risk: the period, a table length (1 to 120) or whole years up to 600 "
      "(default 36). With --kind returns: the periods, each of those lengths, in place of a "
      "table's.",
      nullptr, LongMonthsProblem},
     {"--years", 'y', "N|all",
      "With --kind calendar or income: how many years, 1 to 100 (default 10), or all."},
     {"--format", 'f', "F",
      "text (the print-out) or csv. Left out, it follows the output file's name: .csv gives "
      "csv, .txt or no extension text; any other extension is refused, and so is a name "
      "that asks for the other format.",
      "text|csv"},
     kOutputOption},
    "torvex-data report ~/funds --table 2 --date 2026-11-30 --kind annual\n"
    "torvex-data report ~/funds --kind calendar --years all --format csv\n"
    "torvex-data report ~/funds --kind risk --months 60\n"
    "torvex-data report ~/funds --kind holdings -d 2025-12-31 -f csv\n"
    "torvex-data report ~/funds --kind returns --months 12 36 120",
    RunReport};

int RunReport(const Args& args) {
  if (IsAnalysisKind(args.Value("--kind", "")))
    return RunAnalysisReport(args, args.Value("--kind", ""));
  if (IsHoldingsKind(args.Value("--kind", "")))
    return RunHoldingsReport(args, args.Value("--kind", ""));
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
  // The tables show nothing of the trades: they are not read.
  if (std::string error; !LoadForReading(dir, store, &settings, error, true, false))
    return Fail(error);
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

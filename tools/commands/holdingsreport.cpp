// torvex-data report --kind holdings, returns and income: the user's own money, from the
// trades, as text or as CSV. The page shows the same cells.
#include "commands/holdingsreport.h"

#include <algorithm>

#include "analyses/holdingsreport.h"
#include "commands/analysisreport.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "commands/quoteargs.h"
#include "core/title.h"
#include "performance/holdings.h"
#include "performance/performance.h"
#include "platform/printer.h"
#include "store/archive.h"
#include "store/settings.h"

namespace torvex::cli {

namespace {

// The record of the whole history that --date names: a stored price date, or an archived one.
std::optional<int> HistoryRecordOf(const Store& store, const std::string& text,
                                   std::string& error) {
  // The stored dates are tried first. If the text names none of them, whatever ResolveStoredDate
  // put in error stays there for the caller to print, even after the archive has been searched
  // too: the parse below writes its own reason to why, which is dropped.
  if (std::optional<StoredDate> stored = ResolveStoredDate(store, text, error)) {
    return stored->record;
  }
  std::string why;
  // An empty text is never looked up in the archive, so a report without --date fails here when no
  // stored date was resolved.
  const std::optional<CalendarDate> wanted =
      text.empty() ? std::nullopt : ParseCommandDate(text, why);
  if (!wanted) return std::nullopt;
  const PriceHistory history(store);
  const DateText wanted_text = DateText::From(DateTextOf(*wanted));
  // Records count on from the stored ones into the archive, so the loop starts one past
  // StoredLength. The number returned is one of the whole history, which is what the Compute
  // functions are given.
  for (int r = history.StoredLength() + 1; r <= history.Length(); ++r) {
    // Both sides are compared in the stored text form, so it does not matter how the user spelled
    // the date.
    if (history.Date(r).date_text == wanted_text) return r;
  }
  return std::nullopt;
}

// The periods of --table N (its lengths that are not 0), or of --months; empty after a usage
// message.
std::vector<int> PeriodsOf(const Args& args, const Store& store, int& status) {
  std::vector<int> months;
  // With --months the table is not looked at, and the periods keep the order in which they were
  // given.
  if (args.Has("--months")) {
    for (const std::string& m : args.Values("--months")) months.push_back(std::stoi(m));
    return months;
  }
  // Only the first character counts: '3' - '0' is table 3, and without --table it is table 1.
  const int table = args.Value("--table", "1")[0] - '0';
  for (int16_t p : store.Tables(table).periods) {
    if (p != 0) months.push_back(p);
  }
  if (months.empty()) {
    // The caller tests status, not the empty list: for the other kinds an empty list is normal.
    status = Usage("table " + std::to_string(table) +
                       " has no period; give --months or another "
                       "--table",
                   "report");
  }
  return months;
}

// The usage problem of options that go with other kinds, or "".
std::string OptionProblem(const Args& args, const std::string& kind) {
  // This test stands first, so that giving both options is reported as a conflict whatever the
  // kind is.
  if (args.Has("--table") && args.Has("--months"))
    return "--table and --months each give the periods: give one of them";
  if (kind != "returns" && args.Has("--table"))
    return "--table goes with --kind returns (and the tables' kinds)";
  if (kind != "returns" && args.Has("--months")) return "--months goes with --kind returns or risk";
  if (kind != "income" && args.Has("--years")) return "--years goes with --kind income or calendar";
  return "";
}

// --years: 1 to 100, or all (0); -1 when it is neither.
int YearCount(const std::string& text) {
  if (text == "all") return 0;
  // At most three digits reach stoi, so it can neither throw nor overflow. A sign or a blank is
  // refused here, while "007" passes and counts as 7.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const int years = std::stoi(text);
  // A typed "0" gives -1 and not 0, so that it is not taken for all.
  return years >= 1 && years <= 100 ? years : -1;
}

}  // namespace

bool IsHoldingsKind(const std::string& kind) {
  return kind == "holdings" || kind == "returns" || kind == "income";
}

// Bad options are refused before the record is loaded; the date and the table's periods can only
// be checked after that. The report text is made in full before WriteOutput is called, so a failed
// calculation leaves no partial report.
int RunHoldingsReport(const Args& args, const std::string& kind) {
  if (std::string problem = OptionProblem(args, kind); !problem.empty())
    return Usage(problem, "report");
  // This runs for every kind: without --years the default of 10 passes, and only income uses it.
  const int years = YearCount(args.Value("--years", "10"));
  if (years < 0) return Usage("--years is a number of years from 1 to 100, or all", "report");
  std::string problem;
  const std::string format = ReportFormat(args, problem);
  if (format.empty()) return Usage(problem, "report");
  Store store;
  Settings settings;
  std::string error;
  if (!LoadForReading(DirOf(args), store, &settings, error)) return Fail(error);
  const std::optional<int> record = HistoryRecordOf(store, args.Value("--date", ""), error);
  if (!record) return Fail(error);
  int status = 0;
  const std::vector<int> months =
      kind == "returns" ? PeriodsOf(args, store, status) : std::vector<int>{};
  if (status != 0) return status;
  if (store.trades.empty()) {
    return Fail(
        "the record holds no trades yet (torvex-data buy, sell or import --trades "
        "records them)");
  }
  const Holdings holdings(store, settings.cash_dividends);
  // One trade that cannot be valued stops all three kinds, since each of them is computed from the
  // same Holdings.
  if (!holdings.Problems().empty()) {
    std::vector<std::string> lines;
    for (const HoldingProblem& p : holdings.Problems()) lines.push_back(ProblemText(p));
    PrintProblems(lines);
    return Fail("the trades cannot be valued: see check");
  }
  const int title_col = TitleColumn(static_cast<int>(settings.title.size()));
  std::string text;
  try {
    if (kind == "holdings") {
      const HoldingsTable table = ComputeHoldings(holdings, *record);
      text = format == "csv" ? CellsCsv(HoldingsCells(holdings, table))
                             : PrintText(HoldingsLines(holdings, table, settings.title, title_col));
    } else if (kind == "returns") {
      const std::vector<PeriodReturns> periods = ComputeReturns(holdings, *record, months);
      text = format == "csv"
                 ? CellsCsv(ReturnsCells(holdings, periods))
                 : PrintText(ReturnsLines(holdings, periods, *record, settings.title, title_col));
    } else {
      // This branch takes any kind that is neither holdings nor returns, so callers must ask
      // IsHoldingsKind first. A years of 0 asks for all of them.
      const IncomeTable income = ComputeIncome(holdings, *record, years);
      text = format == "csv"
                 ? CellsCsv(IncomeCells(holdings, income))
                 : PrintText(IncomeLines(holdings, income, *record, settings.title, title_col));
    }
  } catch (const std::runtime_error& e) {
    return Fail(e.what());
  }
  return WriteOutput(DirOf(args), args.Value("--output", ""), text);
}

}  // namespace torvex::cli

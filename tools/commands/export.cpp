// torvex-data export: the record as CSV tables or as the price directives of the plain-text
// accounting tools.
#include <cstdio>

#include "commands/commands.h"
#include "commands/output.h"
#include "commands/quoteargs.h"
#include "exchange/cells.h"
#include "exchange/ledger.h"
#include "exchange/records.h"
#include "exchange/trades.h"
#include "performance/holdings.h"

namespace torvex::cli {

namespace {

bool IsDirectives(const std::string& format) { return format == "ledger" || format == "beancount"; }

// The format: --format's, or the one the output file's name asks for; "" with problem set
// when they disagree or the name asks for none.
std::string FormatOf(const Args& args, std::string& problem) {
  return OutputFormat(
      args, "export",
      {{".csv", "csv"}, {".journal", "ledger"}, {".ledger", "ledger"}, {".beancount", "beancount"}},
      "csv", problem);
}

// The usage problem of the options, or "" (the parser took only --what's and --format's words).
std::string OptionProblem(const Args& args, const std::string& format) {
  const std::string what = args.Value("--what", "prices");
  if (IsDirectives(format) && what != "prices" && what != "trades") {
    // The format may be the output's name's.
    const std::string asked =
        args.Has("--format") ? "--format " + format
                             : exchange::Quoted(args.Value("--output", "")) + " (" + format + ")";
    return asked + " writes prices or trades only";
  }
  if (args.Has("--archive") && (what == "funds" || what == "trades"))
    return "--archive goes with prices or dividends";
  if (args.Has("--currency") && !IsDirectives(format)) {
    return "--currency goes with --format ledger or beancount";
  }
  if (args.Has("--currency") && !IsCurrencyCode(args.Value("--currency", ""))) {
    return "--currency " + exchange::Quoted(args.Value("--currency", "")) + ": " + kCurrencyRule;
  }
  return "";
}

// Funds may share a name, but a file that names them by name cannot tell them apart.
void WarnOfSharedNames(const Store& store) {
  for (int p = 2; p <= store.FundCount(); ++p) {
    for (int q = 1; q < p; ++q) {
      const NameText& name = store.FundName(store.DisplayOrder(p)).name;
      if (!exchange::SameName(exchange::NameOf(store.FundName(store.DisplayOrder(q)).name),
                              exchange::NameOf(name))) {
        continue;
      }
      std::fprintf(stderr,
                   "torvex-data: warning: the funds at positions %d and %d are both named \"%s\"; "
                   "import cannot tell them apart, so rename one before this file is read "
                   "back\n",
                   q, p, exchange::NameOf(name).c_str());
      break;
    }
  }
}

// The trades, with the dividends of the funds held as the units they bought (or the cash they
// paid) in the journals; empty with error set when they cannot be valued.
std::string TradesText(const Store& store, const std::string& format, const std::string& currency,
                       const Settings& settings, std::string& error) {
  if (format == "csv") return exchange::TradesCsv(store);
  const Holdings holdings(store, settings.cash_dividends);
  for (const HoldingProblem& p : holdings.Problems())
    error += (error.empty() ? "" : "; ") + ProblemText(p);
  if (!error.empty()) return "";
  return format == "ledger" ? exchange::TradesLedger(holdings, currency, settings.symbols)
                            : exchange::TradesBeancount(holdings, currency, settings.symbols);
}

std::string ExportText(const Store& store, const std::string& what, const std::string& format,
                       const std::string& currency, const exchange::SymbolNames& symbols,
                       bool archive) {
  if (format == "ledger") return exchange::PriceDirectives(store, currency, symbols, archive);
  if (format == "beancount") return exchange::BeancountPrices(store, currency, symbols, archive);
  if (what == "prices") return exchange::PricesCsv(store, archive);
  if (what == "dividends") return exchange::DividendsCsv(store, archive);
  return exchange::FundsCsv(store);
}

}  // namespace

// The row of export in the commands table: its help, options and examples.
const Command kExportCommand = {
    "export",
    "[DIR] [--what W] [--format F] [--archive] [--currency CODE] [--output FILE]",
    "write the record as CSV, price directives or journals of your trades",
    "Writes the record to the standard output or a file.",
    {{"--what", 'w', "W",
      "prices (the default): a row per stored price date, newest first, a column per fund "
      "in display order and one for the index, an empty cell where no price is stored; "
      "dividends: fund, date, fraction; funds: the fund names with the index and, after an "
      "empty line, the table periods and the index annual return; trades: your trades, as "
      "trades.csv holds them (date, fund, action, units, price, fee), or with --format "
      "ledger or beancount as a journal of a transaction per trade and per dividend of a "
      "fund held (the units it bought, or the cash it paid), which hledger and bean-check "
      "read back as the units the holdings report shows.",
      "prices|dividends|funds|trades"},
     {"--archive", 'a', nullptr,
      "Prices and dividends with the archive's (archive.csv): the dates and dividends that "
      "dropped off the record, after the stored ones (before them in ledger and beancount, "
      "which run oldest first), so that the tools see the whole history."},
     {"--format", 'f', "F",
      "csv (the default): UTF-8 with a header row, dates as YYYY-MM-DD, RFC 4180 with CRLF "
      "line ends; ledger: one market-price directive per stored price, oldest first, which "
      "plain-text accounting tools such as hledger read as a price history (prices only); "
      "beancount: the same prices as beancount's price directives, which need a currency "
      "(prices only); the names are written as beancount's commodities (capital letters, "
      "digits and hyphens, such as DEMO-GROWTH-FUND), and those that changed are listed in "
      "a comment at the top as the torvex.ini symbol lines that map them back. In both, a "
      "series that a symbol line of torvex.ini maps is written under its symbol (in "
      "beancount when it is one of beancount's commodities), so that the prices value a "
      "journal that names the tickers. Left out, the format follows the output file's name: "
      ".csv gives csv, .journal or .ledger ledger, .beancount beancount, no extension csv; "
      "any other extension is refused, and so is a name that asks for another format.",
      "csv|ledger|beancount"},
     {"--currency", 'c', "CODE",
      "The currency of the prices of ledger and beancount, 2 to 24 capital letters such as "
      "USD: each price is written as an amount of it, so that hledger bal -V values a "
      "holding. Left out: the currency line of torvex.ini; without one, ledger's prices "
      "have no currency and beancount is refused."},
     kOutputOption},
    "torvex-data export ~/funds --what prices --output prices.csv\n"
    "torvex-data export ~/funds --format ledger --currency USD\n"
    "torvex-data export ~/funds -w trades -f ledger -o trades.journal",
    RunExport};

int RunExport(const Args& args) {
  std::string problem;
  const std::string format = FormatOf(args, problem);
  if (format.empty()) return Usage(problem, "export");
  if (problem = OptionProblem(args, format); !problem.empty()) return Usage(problem, "export");
  // The directives take the symbols of torvex.ini, and its currency unless the option gives one;
  // the trades its cash dividends lines.
  const bool trades = args.Value("--what", "prices") == "trades";
  const bool from_settings = IsDirectives(format) || trades;
  Store store;
  Settings settings;
  std::string error;
  // The archive only when the export writes it, or the trades need its dividends (the units
  // they bought).
  if (!LoadForReading(DirOf(args), store, from_settings ? &settings : nullptr, error,
                      args.Has("--archive") || trades)) {
    return Fail(error);
  }
  if (const std::vector<std::string> lines = SymbolLineProblems(settings); !lines.empty()) {
    PrintProblems(lines);
    return Fail("nothing was written");
  }
  const std::string currency =
      args.Has("--currency") ? args.Value("--currency", "") : settings.currency;
  if (format == "beancount" && currency.empty()) {
    return Usage(
        std::string(trades ? "beancount's ledger needs" : "beancount's prices need") +
            " a currency: give --currency CODE, or set currency = CODE in torvex.ini",
        "export");
  }
  WarnOfSharedNames(store);
  std::string text;
  if (trades) {
    text = TradesText(store, format, currency, settings, error);
    if (!error.empty()) return Fail("the trades cannot be written: " + error);
    return WriteOutput(DirOf(args), args.Value("--output", ""), text);
  }
  try {
    text = ExportText(store, args.Value("--what", "prices"), format, currency, settings.symbols,
                      args.Has("--archive"));
  } catch (const std::runtime_error& e) {
    return Fail(e.what());
  }
  return WriteOutput(DirOf(args), args.Value("--output", ""), text);
}

}  // namespace torvex::cli

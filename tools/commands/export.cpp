// torvex-data export: the record as CSV tables or as the price directives of the plain-text
// accounting tools.
#include <cstdio>

#include "commands/commands.h"
#include "commands/output.h"
#include "exchange/cells.h"
#include "exchange/ledger.h"
#include "exchange/records.h"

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
  if (IsDirectives(format) && what != "prices") {
    // The format may be the output's name's.
    const std::string asked =
        args.Has("--format") ? "--format " + format
                             : exchange::Quoted(args.Value("--output", "")) + " (" + format + ")";
    return asked + " writes prices only";
  }
  if (args.Has("--archive") && what == "funds") return "--archive goes with prices or dividends";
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

int RunExport(const Args& args) {
  std::string problem;
  const std::string format = FormatOf(args, problem);
  if (format.empty()) return Usage(problem, "export");
  if (problem = OptionProblem(args, format); !problem.empty()) return Usage(problem, "export");
  // The directives take the symbols of torvex.ini, and its currency unless the option gives one.
  const bool from_settings = IsDirectives(format);
  Store store;
  Settings settings;
  std::string error;
  if (!LoadForReading(DirOf(args), store, from_settings ? &settings : nullptr, error)) {
    return Fail(error);
  }
  const std::string currency =
      args.Has("--currency") ? args.Value("--currency", "") : settings.currency;
  if (format == "beancount" && currency.empty()) {
    return Usage(
        "beancount's prices need a currency: give --currency CODE, or set currency = "
        "CODE in torvex.ini",
        "export");
  }
  WarnOfSharedNames(store);
  std::string text;
  try {
    text = ExportText(store, args.Value("--what", "prices"), format, currency, settings.symbols,
                      args.Has("--archive"));
  } catch (const std::runtime_error& e) {
    return Fail(e.what());
  }
  return WriteOutput(DirOf(args), args.Value("--output", ""), text);
}

}  // namespace torvex::cli

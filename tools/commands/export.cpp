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

// The usage problem of the options, or "".
std::string OptionProblem(const Args& args) {
  const std::string what = args.Value("--what", "prices");
  const std::string format = args.Value("--format", "csv");
  if (what != "prices" && what != "dividends" && what != "funds") {
    return "--what is prices, dividends or funds";
  }
  if (format != "csv" && !IsDirectives(format)) return "--format is csv, ledger or beancount";
  if (IsDirectives(format) && what != "prices") return "--format " + format + " writes prices only";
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
      if (store.FundName(store.DisplayOrder(q)).name != name) continue;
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
                       const std::string& currency, bool archive) {
  if (format == "ledger") return exchange::PriceDirectives(store, currency, archive);
  if (format == "beancount") return exchange::BeancountPrices(store, currency, archive);
  if (what == "prices") return exchange::PricesCsv(store, archive);
  if (what == "dividends") return exchange::DividendsCsv(store, archive);
  return exchange::FundsCsv(store);
}

}  // namespace

int RunExport(const Args& args) {
  if (std::string problem = OptionProblem(args); !problem.empty()) return Usage(problem, "export");
  const std::string format = args.Value("--format", "csv");
  // The currency of the directives: the option's, else torvex.ini's, which is read only then.
  const bool from_settings = IsDirectives(format) && !args.Has("--currency");
  Store store;
  Settings settings;
  std::string error;
  if (!LoadForReading(DirOf(args), store, from_settings ? &settings : nullptr, error)) {
    return Fail(error);
  }
  const std::string currency = from_settings ? settings.currency : args.Value("--currency", "");
  if (format == "beancount" && currency.empty()) {
    return Usage(
        "beancount's prices need a currency: give --currency CODE, or set currency = "
        "CODE in torvex.ini",
        "export");
  }
  WarnOfSharedNames(store);
  std::string text;
  try {
    text =
        ExportText(store, args.Value("--what", "prices"), format, currency, args.Has("--archive"));
  } catch (const std::runtime_error& e) {
    return Fail(e.what());
  }
  return WriteOutput(DirOf(args), args.Value("--output", ""), text);
}

}  // namespace torvex::cli

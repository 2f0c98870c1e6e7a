// torvex-data export: the record as CSV tables or as market-price directives.
#include <cstdio>

#include "commands/commands.h"
#include "commands/output.h"
#include "exchange/cells.h"
#include "exchange/ledger.h"
#include "exchange/records.h"

namespace torvex::cli {

int RunExport(const Args& args) {
  std::string what = args.Value("--what", "prices");
  std::string format = args.Value("--format", "csv");
  if (what != "prices" && what != "dividends" && what != "funds") {
    return Usage("--what is prices, dividends or funds", "export");
  }
  if (format != "csv" && format != "ledger") return Usage("--format is csv or ledger", "export");
  if (format == "ledger" && what != "prices") {
    return Usage("--format ledger writes prices only", "export");
  }
  Store store;
  if (std::string error; !LoadForReading(DirOf(args), store, nullptr, error)) return Fail(error);
  // Funds may share a name, but a file that names them by name cannot tell them apart.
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
  std::string text;
  try {
    if (format == "ledger") {
      text = exchange::PriceDirectives(store);
    } else if (what == "prices") {
      text = exchange::PricesCsv(store);
    } else if (what == "dividends") {
      text = exchange::DividendsCsv(store);
    } else {
      text = exchange::FundsCsv(store);
    }
  } catch (const std::runtime_error& e) {
    return Fail(e.what());
  }
  return WriteOutput(DirOf(args), args.Value("--output", ""), text);
}

}  // namespace torvex::cli

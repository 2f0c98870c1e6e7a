// torvex-data export: the record as CSV tables or as market-price directives.
#include <cstdio>
#include <fstream>

#include "commands/commands.h"
#include "exchange/cells.h"
#include "exchange/ledger.h"
#include "exchange/records.h"

namespace torvex::cli {

int RunExport(const Args& args) {
  std::string what = args.Value("--what", "prices");
  std::string format = args.Value("--format", "csv");
  if (what != "prices" && what != "dividends" && what != "funds") {
    return Usage("--what is prices, dividends or funds");
  }
  if (format != "csv" && format != "ledger") return Usage("--format is csv or ledger");
  if (format == "ledger" && what != "prices") {
    return Usage("--format ledger writes prices only");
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
  std::string output = args.Value("--output", "");
  if (output.empty() || output == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : Fail("standard output: cannot write");
  }
  // A slip of the keyboard must not overwrite the record, or its settings, with an export.
  for (const DataFileSpec& spec : kDataFiles) {
    std::error_code ec;
    if (std::filesystem::equivalent(output, DirOf(args) / spec.name, ec)) {
      return Fail(output + " is a data file of the folder; export never writes over one");
    }
  }
  if (std::error_code ec; std::filesystem::equivalent(output, DirOf(args) / kSettingsFile, ec)) {
    return Fail(output + " is the settings file of the folder; export never writes over it");
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return Fail(output + ": cannot write");
  return 0;
}

}  // namespace torvex::cli

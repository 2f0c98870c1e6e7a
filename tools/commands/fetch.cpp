// torvex-data update --fetch and import --fetch: the price fetcher of torvex.ini, run once per
// symbol without a shell, its output read as a quote file of that symbol.
#include "exchange/fetch.h"

#include <cstdio>
#include <string_view>

#include "commands/quoteargs.h"
#include "exchange/ledger.h"
#include "platform/runcommand.h"
#include "store/commandtrust.h"

namespace torvex::cli {

namespace {

// What one run of the fetcher may print: far more than the quotes of fifty years of days.
constexpr size_t kFetchOutputLimit = 8u << 20;

// A fetch line without {symbol} runs the same command for every symbol, and would give each
// of them the first one's prices.
bool NamesTheSymbol(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w.find("{symbol}") != std::string::npos) return true;
  }
  return false;
}

// The runs of the fetcher: each symbol that a symbol line maps to a series in use, once, with
// the series' name; a note for each series without one.
std::vector<std::pair<std::string, std::string>> SymbolRuns(const Store& store,
                                                            const QuoteArgs& in) {
  std::vector<std::pair<std::string, std::string>> runs;  // symbol, name
  for (int s : exchange::SeriesInUse(store)) {
    const std::string name = exchange::NameOf(store.FundName(s).name);
    const std::string symbol = exchange::SymbolOfName(name, in.symbols);
    if (symbol.empty()) {
      std::fprintf(stderr,
                   "torvex-data: note: %s has no symbol line in torvex.ini (symbol SYMBOL = "
                   "%s), so nothing is fetched for it\n",
                   name.c_str(), name.c_str());
      continue;
    }
    bool again = false;
    for (const auto& run : runs) again = again || run.first == symbol;
    if (!again) runs.emplace_back(symbol, name);
  }
  return runs;
}

// A signal that ends us came while a fetch ran: the fetch is stopped (its whole group), nothing
// was written, and we end as the signal asks.
[[noreturn]] void StopFetches(const CommandRun& run, const std::string& symbol,
                              const std::string& name) {
  // "was stopped by the user (Ctrl-C)", "was stopped by SIGTERM"
  const std::string by = RunFailure(run, {}).substr(std::string_view("was stopped ").size());
  std::fprintf(stderr,
               "torvex-data: the fetches were stopped %s during the fetch of %s (%s); nothing "
               "was written\n",
               by.c_str(), exchange::Quoted(symbol).c_str(), name.c_str());
  EndBySignal(run.signal);
}

}  // namespace

int FetchQuotes(const Settings& settings, const Store& store, const FetchDays& days,
                bool allow_missing, QuoteArgs& in) {
  if (settings.fetch.empty()) {
    return Fail(
        "--fetch needs a fetch line in torvex.ini, such as fetch = bean-price -e "
        "USD:yahoo/{symbol} -d {date}; nothing was written");
  }
  // Whoever else can write the file that names the command could have it run as this user.
  if (std::string refusal = CommandRefusal(settings, CommandSetting::kFetch); !refusal.empty()) {
    return Fail(refusal + " Nothing was fetched or written.");
  }
  std::string why;
  std::optional<std::vector<std::string>> words = exchange::FetchWords(settings.fetch, why);
  if (!words) {
    return Fail((settings.fetch_own ? settings.own_source.shown : std::string("torvex.ini")) +
                ": line " + std::to_string(settings.fetch_line) + ": fetch: " + why);
  }
  const std::vector<std::pair<std::string, std::string>> runs = SymbolRuns(store, in);
  if (runs.empty()) {
    return Fail("no fund and no index has a symbol line, so nothing was fetched or written");
  }
  if (runs.size() > 1 && !NamesTheSymbol(*words)) {
    return Fail("torvex.ini: line " + std::to_string(settings.fetch_line) +
                ": fetch: the line has no {symbol}, so each of the " + std::to_string(runs.size()) +
                " symbols would get the same prices; put {symbol} where the command takes it");
  }
  const CommandLimits limits{.timeout_ms = settings.fetch_timeout * 1000,
                             .max_output = kFetchOutputLimit};
  std::vector<std::string> failures;
  size_t fetched = 0;
  for (const auto& [symbol, name] : runs) {
    const std::vector<std::string> command =
        exchange::FetchCommand(*words, {symbol, days.date, days.start, days.end});
    // In the data folder, where everything else relative of the record is.
    CommandRun run = RunCommand(command, limits, store.dir.string());
    if (run.signal != 0) StopFetches(run, symbol, name);
    std::string failure = RunFailure(run, limits);
    if (failure.empty() &&
        exchange::ReadFetchedQuotes("the fetch of " + exchange::Quoted(symbol), run.output, symbol,
                                    name, in.quotes, failure)) {
      ++fetched;
      continue;
    }
    std::string said = exchange::MessagesShown(run.messages);
    failures.push_back("the fetch of " + exchange::Quoted(symbol) + " (" + name +
                       "): " + exchange::Quoted(command[0]) + " " + failure +
                       (said.empty() ? "" : ": " + said));
  }
  if (int status = FinishQuoteArgs(in); status != 0) return status;
  if (failures.empty()) return 0;
  PrintProblems(failures);
  if (fetched == 0) return Fail("nothing was fetched, no file was written");
  if (!allow_missing) {
    return Fail("no file was written; --allow-missing goes on without the prices that failed");
  }
  return 0;
}

}  // namespace torvex::cli

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "benchdata.h"
#include "core/datevalue.h"
#include "exchange/cells.h"
#include "exchange/ledger.h"
#include "exchange/quotefill.h"
#include "exchange/quotes.h"
#include "exchange/records.h"

namespace torvex {
namespace {

// The full data set: every dividend has a date of its own, as in a record the program keeps.
Store FullRecord() {
  Store store;
  FillFull(store);
  return store;
}

// Export: the prices, dividends and funds tables and the price directives.
void BM_ExportFullRecord(benchmark::State& state) {
  const Store store = FullRecord();
  for (auto _ : state) {
    std::string prices = exchange::PricesCsv(store);
    std::string dividends = exchange::DividendsCsv(store);
    std::string funds = exchange::FundsCsv(store);
    std::string ledger = exchange::PriceDirectives(store);
    benchmark::DoNotOptimize(prices.size() + dividends.size() + funds.size() + ledger.size());
  }
}
BENCHMARK(BM_ExportFullRecord)->Unit(benchmark::kMicrosecond);

// Import: the three tables read and merged into a fresh record, one after the other.
void BM_ImportFullRecord(benchmark::State& state) {
  const Store full = FullRecord();
  const std::string funds = exchange::FundsCsv(full);
  const std::string prices = exchange::PricesCsv(full);
  const std::string dividends = exchange::DividendsCsv(full);
  Store fresh;
  FillInitial(fresh);
  for (auto _ : state) {
    exchange::ImportResult a = exchange::ImportFunds(fresh, funds);
    exchange::ImportResult b = exchange::ImportPrices(a.store, prices, false);
    exchange::ImportResult c = exchange::ImportDividends(b.store, dividends);
    if (!c.problems.empty()) state.SkipWithError(c.problems[0].message.c_str());
    benchmark::DoNotOptimize(c.store.FundCount());
  }
}
BENCHMARK(BM_ImportFullRecord)->Unit(benchmark::kMicrosecond);

// Import of the same tables into the record that already holds them: nothing changes.
void BM_ReimportFullRecord(benchmark::State& state) {
  const Store full = FullRecord();
  const std::string prices = exchange::PricesCsv(full);
  const std::string dividends = exchange::DividendsCsv(full);
  for (auto _ : state) {
    exchange::ImportResult b = exchange::ImportPrices(full, prices, false);
    exchange::ImportResult c = exchange::ImportDividends(b.store, dividends);
    if (!c.summary.Empty()) state.SkipWithError("the re-import changed the record");
    benchmark::DoNotOptimize(c.store.FundCount());
  }
}
BENCHMARK(BM_ReimportFullRecord)->Unit(benchmark::kMicrosecond);

// Ten years of daily closes (weekdays) for the 16 funds and the index of the full record, as
// price directives: about 43,000 lines.
std::string DailyQuotes(const Store& store) {
  std::string out;
  const int first = exchange::DayNumber(2016, 12, 1), last = exchange::DayNumber(2026, 11, 30);
  for (int day = first; day <= last; ++day) {
    if (exchange::Weekday(day) >= 5) continue;
    int y = 0, m = 0, d = 0;
    exchange::CivilDate(day, y, m, d);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
    for (int s = 1; s <= kSeries; ++s) {
      out += std::string("P ") + date + " \"" + exchange::NameOf(store.FundName(s).name) + "\" " +
             std::to_string(10 + s + (day - first) % 97) + ".25 USD\n";
    }
  }
  return out;
}

// Each turn reads the quote files, matches them to the record and replaces every price that
// has a quote: what import --quotes --replace does after reading its files.
void ReadAndFill(benchmark::State& state, const Store& full,
                 const std::vector<std::pair<std::string, std::string>>& files) {
  size_t lines = 0;
  for (auto _ : state) {
    exchange::Quotes quotes;
    for (const auto& [name, text] : files) exchange::ReadQuoteFile(name, text, quotes);
    exchange::FinishQuotes(quotes);
    exchange::QuoteMatch match = exchange::MatchSymbols(full, quotes, {});
    exchange::ImportResult r = exchange::FillFromQuotes(full, match, true, 0);
    if (!quotes.problems.empty()) state.SkipWithError(quotes.problems[0].c_str());
    lines = quotes.lines;
    benchmark::DoNotOptimize(r.summary.values_changed.size());
  }
  state.counters["lines"] = static_cast<double>(lines);
}

// The quotes read, matched to the funds and every stored price replaced from them.
void BM_QuotesReadAndApplied(benchmark::State& state) {
  const Store full = FullRecord();
  const std::string text = DailyQuotes(full);
  ReadAndFill(state, full, {{"daily.journal", text}});
}
BENCHMARK(BM_QuotesReadAndApplied)->Unit(benchmark::kMillisecond);

// The quote reader alone, without the matching and the filling after it: per line, what the
// forms cost to read.
void BM_QuotesReadOnly(benchmark::State& state) {
  const Store full = FullRecord();
  const std::string text = DailyQuotes(full);
  size_t lines = 0;
  for (auto _ : state) {
    exchange::Quotes quotes;
    exchange::ReadQuoteFile("daily.journal", text, quotes);
    exchange::FinishQuotes(quotes);
    lines = quotes.lines;
    benchmark::DoNotOptimize(quotes.series.size());
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_QuotesReadOnly)->Unit(benchmark::kMillisecond);

// The same ten years as 17 quote-site downloads, one file per series named by its symbol.
void BM_QuoteDownloadsRead(benchmark::State& state) {
  const Store full = FullRecord();
  std::vector<std::pair<std::string, std::string>> files;
  const int first = exchange::DayNumber(2016, 12, 1), last = exchange::DayNumber(2026, 11, 30);
  for (int s = 1; s <= kSeries; ++s) {
    std::string text = "Date,Open,High,Low,Close,Adj Close,Volume\n";
    for (int day = first; day <= last; ++day) {
      if (exchange::Weekday(day) >= 5) continue;
      int y = 0, m = 0, d = 0;
      exchange::CivilDate(day, y, m, d);
      char line[128];
      std::snprintf(line, sizeof line, "%04d-%02d-%02d,1.5,2.5,1.25,%d.25,%d.10,1000\n", y, m, d,
                    10 + s + (day - first) % 97, 9 + s);
      text += line;
    }
    files.emplace_back(exchange::NameOf(full.FundName(s).name) + ".csv", std::move(text));
  }
  ReadAndFill(state, full, files);
}
BENCHMARK(BM_QuoteDownloadsRead)->Unit(benchmark::kMillisecond);

// A journal of daily prices as a long-kept main journal has them, of 40 MB: every day of the
// hundred years the record holds, the record's 17 series and 17 other commodities, in
// dir/daily.journal.
std::filesystem::path DailyJournal(const std::filesystem::path& dir, const Store& store) {
  const std::filesystem::path path = dir / "daily.journal";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) std::abort();
  const int first = exchange::DayNumber(1980, 1, 1), last = exchange::DayNumber(2079, 12, 31);
  for (int day = first; day <= last; ++day) {
    const std::string date = exchange::IsoOfDay(day);
    for (int c = 0; c < 2 * kSeries; ++c) {
      const std::string name = c < kSeries ? exchange::NameOf(store.FundName(c + 1).name)
                                           : "Other commodity " + std::to_string(c);
      std::fprintf(out, "P %s \"%s\" %d.%02d USD\n", date.c_str(), name.c_str(),
                   10 + c + (day - first) % 97, (day + c) % 100);
    }
  }
  std::fclose(out);
  return path;
}

// Seconds that a command takes, its output to /dev/null; 0 when it fails or is not there.
double SecondsOf(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return 0.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The 40 MB journal read from its file a piece at a time and its quotes kept for the record's
// series, against `hledger prices` on the same file, timed once (times_faster: hledger's
// seconds over ours; at least 10 is the aim). Peak memory stays what the record can use.
void BM_FortyMegabyteJournal(benchmark::State& state) {
  const Store full = FullRecord();
  const std::filesystem::path dir = FullDataFolder("torvex-bench-journal");
  const std::filesystem::path journal = DailyJournal(dir, full);
  const double hledger = SecondsOf("hledger -f '" + journal.string() + "' prices");
  std::vector<std::string> names;
  for (int s = 1; s <= kSeries; ++s) names.push_back(exchange::NameOf(full.FundName(s).name));
  double ours = 0.0;
  size_t lines = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    exchange::Quotes quotes;
    quotes.keep = [&names](std::string_view symbol) {
      return std::find(names.begin(), names.end(), symbol) != names.end();
    };
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    exchange::ReadQuoteStream(
        journal.string(),
        [fd](char* buffer, size_t size, std::string&) {
          return static_cast<long>(::read(fd, buffer, size));
        },
        quotes);
    ::close(fd);
    exchange::FinishQuotes(quotes, "USD");
    if (!quotes.problems.empty()) state.SkipWithError(quotes.problems[0].c_str());
    lines = quotes.lines;
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double each = ours / static_cast<double>(state.iterations());
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(journal)) / 1e6;
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["hledger_s"] = hledger;
  state.counters["times_faster"] = hledger > 0.0 ? hledger / each : 0.0;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FortyMegabyteJournal)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace torvex

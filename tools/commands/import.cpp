// torvex-data import: price history, dividends or the fund list from CSV merged into the
// record, or the stored dates filled from quote files. Every problem of the file is listed and then
// nothing is written; otherwise every changed file is written in one save, under the folder lock.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "commands/commands.h"
#include "commands/output.h"
#include "commands/quoteargs.h"
#include "core/datevalue.h"
#include "exchange/cells.h"
#include "exchange/records.h"

namespace torvex::cli {

namespace {

constexpr size_t kDetailsShown = 20;
constexpr size_t kDatesShown = 12;

std::string Where(const std::string& file, const Problem& p) {
  std::string where = file;
  if (p.line > 0) where += ":" + std::to_string(p.line);
  if (p.line > 0 && p.column > 0) where += ":" + std::to_string(p.column);
  return where + ": " + p.message;
}

void PrintDates(const char* what, const std::vector<std::string>& dates) {
  if (dates.empty()) return;
  std::string line = std::string("  ") + what + ": " + std::to_string(dates.size()) + " (";
  for (size_t i = 0; i < dates.size() && i < kDatesShown; ++i) {
    line += (i > 0 ? ", " : "") + dates[i];
  }
  if (dates.size() > kDatesShown) line += ", ...";
  std::printf("%s)\n", line.c_str());
}

void PrintValues(const char* what, const std::vector<exchange::ValueChange>& changes,
                 bool details) {
  if (changes.empty()) return;
  std::printf("  %s: %zu\n", what, changes.size());
  if (!details) return;
  for (size_t i = 0; i < changes.size() && i < kDetailsShown; ++i) {
    const auto& c = changes[i];
    std::printf("    %s %s: %s -> %s\n", c.date.c_str(), c.name.c_str(),
                exchange::NumberText(c.before).c_str(), exchange::NumberText(c.after).c_str());
  }
  if (changes.size() > kDetailsShown) {
    std::printf("    ... and %zu more\n", changes.size() - kDetailsShown);
  }
}

// What quotes left alone: the series that no quote is for, the stored dates without one.
void PrintQuoteSummary(const exchange::ImportSummary& s) {
  if (!s.series_unquoted.empty()) {
    std::string names;
    for (const std::string& n : s.series_unquoted) names += (names.empty() ? "" : ", ") + n;
    std::printf("  series without quotes: %s\n", names.c_str());
  }
  if (s.prices_unquoted > 0) {
    std::printf("  empty prices without a quote within 7 days: %d\n", s.prices_unquoted);
  }
}

void PrintSummary(const exchange::ImportSummary& s) {
  for (const std::string& name : s.funds_added) std::printf("  fund added: %s\n", name.c_str());
  if (!s.index_named.empty()) std::printf("  index named: %s\n", s.index_named.c_str());
  for (const std::string& line : s.funds_moved) std::printf("  moved: %s\n", line.c_str());
  for (const std::string& line : s.settings_changed) std::printf("  setting %s\n", line.c_str());
  PrintDates("dates added", s.dates_added);
  if (!s.months_from.empty()) {
    std::printf("  month ends from %s: %zu of the %d asked for, as no quote is older\n",
                s.months_from.c_str(), s.dates_added.size(), s.months_asked);
  }
  PrintDates("dates archived", s.dates_archived);
  PrintValues("values changed", s.values_changed, true);
  PrintValues("dividends added", s.dividends_added, false);
  PrintValues("dividends changed", s.dividends_changed, true);
  PrintValues("dividends archived", s.dividends_archived, false);
  PrintValues("prices filled", s.values_filled, false);
  if (!s.cash.empty()) std::printf("  cash dividends: %zu\n", s.cash.size());
  for (size_t i = 0; i < s.cash.size() && i < kDetailsShown; ++i) {
    const auto& c = s.cash[i];
    std::printf("    %s %s: %s / %s (%s) = %s\n", c.date.c_str(), c.name.c_str(),
                exchange::NumberText(c.amount).c_str(), exchange::NumberText(c.price).c_str(),
                c.stored ? "the stored price" : "the quote",
                exchange::NumberText(c.fraction).c_str());
  }
  if (s.cash.size() > kDetailsShown)
    std::printf("    ... and %zu more\n", s.cash.size() - kDetailsShown);
  PrintQuoteSummary(s);
}

// How many values an import changes, for the line its backup keeps.
size_t ValuesChanged(const exchange::ImportSummary& s) {
  return s.funds_added.size() + (s.index_named.empty() ? 0 : 1) + s.dates_added.size() +
         s.dates_archived.size() + s.dividends_archived.size() + s.values_changed.size() +
         s.dividends_added.size() + s.dividends_changed.size() + s.funds_moved.size() +
         s.settings_changed.size() + s.values_filled.size();
}

}  // namespace

namespace {

// What the options asked for: one kind of CSV, or quotes alone (which fill the stored dates).
struct ImportRequest {
  std::string kind;  // "--prices", "--dividends", "--funds" or "--quotes"
  std::string file;  // the CSV file; "quotes" for quotes alone
  bool dry_run = false;
  bool drop_oldest = false;
  bool replace = false;
  bool with_quotes = false;
  bool fetch = false;
  int months = 0;
};

// The days of an import's fetch: with --months, from the month end the oldest of them could
// be (when the newest is last month's) to today; else the stored dates.
FetchDays ImportFetchDays(const Store& store, int months) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int today = exchange::DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  int start = today, end = today;
  if (months > 0) {
    const int m = (local.tm_year + 1900) * 12 + local.tm_mon - months;
    start = exchange::DayNumber(m / 12, m % 12 + 1, MonthLength(m / 12, m % 12 + 1));
  } else if (const int dates = exchange::PriceDatesInUse(store); dates > 0) {
    start = exchange::DayOfDateText(store.PriceDate(dates).date_text.View()).value_or(today);
    end = exchange::DayOfDateText(store.PriceDate(1).date_text.View()).value_or(today);
  }
  start -= exchange::kQuoteWindowDays;
  return {exchange::IsoOfDay(end), exchange::IsoOfDay(start), exchange::IsoOfDay(end)};
}

// 0 and the request, or the usage status.
int ReadRequest(const Args& args, ImportRequest& r) {
  for (const char* k : {"--prices", "--dividends", "--funds"}) {
    if (!args.Has(k)) continue;
    if (!r.kind.empty()) {
      return Usage("import takes one of --prices, --dividends and --funds", "import");
    }
    r.kind = k;
    r.file = args.Value(k, "");
  }
  const bool quotes = args.Has("--quotes") || args.Has("--fetch");
  if (r.kind.empty() && !quotes) {
    return Usage("import needs --prices FILE, --dividends FILE, --funds FILE or --quotes FILE",
                 "import");
  }
  if (args.Has("--fetch") && !r.kind.empty()) {
    return Usage(
        "--fetch fills the stored dates (or makes them with --months); it goes with "
        "--quotes alone",
        "import");
  }
  if (quotes && !r.kind.empty() && r.kind != "--dividends") {
    return Usage("--quotes goes alone or with --dividends", "import");
  }
  if (r.kind.empty()) r = {"--quotes", "quotes"};
  r.with_quotes = quotes;
  r.dry_run = args.Has("--dry-run");
  r.drop_oldest = args.Has("--drop-oldest");
  r.replace = args.Has("--replace");
  if (r.drop_oldest && r.kind != "--prices") {
    return Usage("--drop-oldest goes with --prices", "import");
  }
  if ((r.replace || args.Has("--months")) && r.kind != "--quotes") {
    return Usage("--replace and --months go with --quotes alone", "import");
  }
  if (args.Has("--symbol") && !quotes) {
    return Usage("--symbol goes with --quotes or --fetch", "import");
  }
  r.fetch = args.Has("--fetch");
  if (args.Has("--months")) {
    const std::string months = args.Value("--months", "");
    r.months = months.size() <= 3 && months.find_first_not_of("0123456789") == std::string::npos
                   ? std::atoi(months.c_str())
                   : 0;
    // The newest 121 are the record's; older month ends go to the archive.
    if (r.months < 1 || r.months > exchange::kMaxQuoteMonths) {
      return Usage("--months takes a number of month ends from 1 to " +
                       std::to_string(exchange::kMaxQuoteMonths),
                   "import");
    }
  }
  return 0;
}

// The merge that the request asks for, over the loaded record.
exchange::ImportResult Merge(const ImportRequest& r, const Store& store, const std::string& text,
                             const QuoteArgs& quotes, const exchange::QuoteMatch& match) {
  if (r.kind == "--prices") return exchange::ImportPrices(store, text, r.drop_oldest);
  if (r.kind == "--funds") return exchange::ImportFunds(store, text);
  if (r.kind == "--quotes") return exchange::FillFromQuotes(store, match, r.replace, r.months);
  exchange::CashDividends cash{r.file, r.with_quotes ? &quotes.quotes : nullptr, &quotes.symbols};
  return exchange::ImportDividends(store, text, cash);
}

// The warnings and problems by file, line and column; false when there were problems.
bool ReportProblems(const std::string& file, const exchange::ImportResult& result) {
  for (const Problem& w : result.warnings) {
    std::fprintf(stderr, "torvex-data: warning: %s\n", Where(file, w).c_str());
  }
  if (result.problems.empty()) return true;
  std::vector<std::string> lines;
  for (const Problem& p : result.problems) lines.push_back(Where(file, p));
  PrintProblems(lines);
  return false;
}

// Writes the files that changed, in one save.
int SaveResult(const ImportRequest& r, const Store& store, const exchange::ImportResult& result) {
  std::vector<DataFile> changed;
  for (const DataFileSpec& spec : kDataFiles) {
    if (EncodeTable(store, spec.file) != EncodeTable(result.store, spec.file)) {
      changed.push_back(spec.file);
    }
  }
  if (store.archive != result.store.archive) changed.push_back(DataFile::kArchive);
  if (changed.empty()) {
    std::printf("%s: nothing to change\n", r.file.c_str());
    PrintQuoteSummary(result.summary);
    return 0;
  }
  std::printf("%s%s:\n", r.file.c_str(),
              r.dry_run ? " would change (dry run, nothing written)" : "");
  PrintSummary(result.summary);
  if (r.dry_run) return 0;
  const size_t values = ValuesChanged(result.summary);
  SaveNote note;
  note.words = "import " + r.kind + (r.kind == "--quotes" ? "" : " " + r.file) + ": " +
               std::to_string(values) + (values == 1 ? " value" : " values");
  try {
    SaveFileList(result.store, changed, note);
  } catch (const SaveError& e) {
    return Fail(e.what());
  }
  std::string names;
  for (DataFile f : changed) names += std::string(names.empty() ? "" : ", ") + SpecOf(f).name;
  return Saved("Wrote " + names);
}

}  // namespace

int RunImport(const Args& args) {
  ImportRequest r;
  if (int status = ReadRequest(args, r); status != 0) return status;
  std::string text;
  if (r.kind != "--quotes") {
    if (std::string error; !ReadInput(r.file, text, error)) return Fail(error);
    if (r.file == "-") r.file = "standard input";
  }
  QuoteArgs quotes;
  if (int status = ReadQuoteArgs(args, "import", quotes); status != 0) return status;

  const std::filesystem::path dir = DirOf(args);
  OpenRecord record;
  std::string error;
  if (!LoadForQuotes(dir, r.dry_run, record, error)) return Fail(error);
  Store& store = record.store;
  const Settings& settings = record.settings;
  AddSettingsSymbols(settings, store, quotes);
  if (r.fetch) {
    if (int status = FetchQuotes(settings, store, ImportFetchDays(store, r.months),
                                 args.Has("--allow-missing"), quotes);
        status != 0) {
      return status;
    }
  }
  exchange::QuoteMatch match;
  if (r.kind == "--quotes" && !MatchQuotes(store, quotes, match)) {
    return Fail("nothing was imported, no file was written");
  }
  exchange::ImportResult result = Merge(r, store, text, quotes, match);
  if (!ReportProblems(r.file, result)) {
    return Fail(r.file + ": nothing was imported, no file was written");
  }
  return SaveResult(r, store, result);
}

}  // namespace torvex::cli

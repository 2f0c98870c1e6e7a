// torvex-data import: price history, dividends or the fund list from CSV merged into the
// record, or the stored dates filled from quote files. Every problem of the file is listed and then
// nothing is written; otherwise every changed file is written in one save, under the folder lock.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "commands/commands.h"
#include "commands/importtrades.h"
#include "commands/output.h"
#include "commands/quoteargs.h"
#include "core/datevalue.h"
#include "exchange/cells.h"
#include "exchange/quotefill.h"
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
  PrintDates("dates archived", s.dates_archived);
  if (s.months_made > 0) {
    std::printf("  month ends made: %d (%zu in the record, %zu in the archive)\n", s.months_made,
                s.dates_added.size(), s.dates_archived.size());
  }
  if (!s.months_from.empty()) {
    std::printf("  month ends from %s: %d of the %d asked for, as no quote is older\n",
                s.months_from.c_str(), s.months_made, s.months_asked);
  }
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
  if (r.dry_run) {
    std::printf("%s would change (dry run, nothing written):\n", r.file.c_str());
    PrintSummary(result.summary);
    return 0;
  }
  const size_t values = ValuesChanged(result.summary);
  SaveNote note;
  note.words = "import " + r.kind + (r.kind == "--quotes" ? "" : " " + r.file) + ": " +
               std::to_string(values) + (values == 1 ? " value" : " values");
  try {
    SaveFileList(result.store, changed, note);
  } catch (const SaveError& e) {
    return NotSaved(r.file, e);
  }
  // What changed is told once it is saved.
  std::printf("%s:\n", r.file.c_str());
  PrintSummary(result.summary);
  std::string names;
  for (DataFile f : changed) names += std::string(names.empty() ? "" : ", ") + SpecOf(f).name;
  return Saved("Wrote " + names);
}

}  // namespace

namespace {

std::string ImportMonthsProblem(const std::string& value) {
  const bool digits = !value.empty() && value.size() <= 3 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const int months = digits ? std::stoi(value) : 0;
  if (months >= 1 && months <= exchange::kMaxQuoteMonths) return "";
  return exchange::Quoted(value) + " is not a number of month ends from 1 to " +
         std::to_string(exchange::kMaxQuoteMonths);
}

}  // namespace

// The row of import in the commands table: its help, options and examples.
const Command kImportCommand = {
    "import",
    "[DIR] --prices FILE | --dividends FILE | --funds FILE | --quotes FILE... | --fetch "
    "[--symbol S=NAME]... [--replace] [--months N] [--allow-missing] [--dry-run] "
    "[--drop-oldest] | --trades FILE...",
    "merge prices, dividends or the fund list from CSV, fill prices from quotes, or add trades",
    "Merges prices, dividends or the fund list with the table settings from CSV of the form "
    "that export writes into the record, under the folder lock, as one multi-file save. "
    "Dates may be written as export writes them (YYYY-MM-DD) or as --date takes them "
    "(YYYY/MM/DD, MM/DD/YY, MM/DD/YYYY, with a month or day of one digit too, as "
    "spreadsheets write 1/31/26). FILE - is the standard input.\n\n"
    "A date already stored takes the new values of the columns present; new dates and "
    "dividends go in their place in date order; a column named after no fund adds the fund "
    "when a slot is free. The record keeps every rule of the program (the limits of the entry "
    "screens): a file that breaks one is refused with every problem listed by file, line and "
    "column, and nothing is written. Beyond the 121 dates and a fund's 51 dividends the "
    "record holds, the oldest go to the archive (archive.csv), and a date or dividend of the "
    "archive that the file gives again takes the file's values. A summary of the changes is "
    "printed, with how many dates and dividends were archived.\n\n"
    "With --quotes alone, the stored price dates are filled from quote files (see update for "
    "their forms, the symbols and the 7-day rule): an empty price takes the quote for its "
    "date; with --replace every stored price that has a quote takes it. With --months N, a "
    "record without price dates first gets N month-end dates ending at the last month end "
    "that the quotes cover, so that ten years come from one download; beyond the newest 121 "
    "they go to the archive. A month counts as "
    "covered when the last quote lies within the 7 days before its end (a month may end on "
    "a holiday), and no month end is made before the first one that a quote covers: the "
    "summary then says from which one. With --fetch the quotes come from the fetch line of "
    "torvex.ini (see update), run once per symbol for the stored dates, or with --months "
    "from the oldest month end asked for to today.\n\n"
    "A dividends file may give the cash per share in an amount column in place of fraction, "
    "or be a quote site's dividend download (Date,Dividends, or Date,Dividends,Stock Splits "
    "whose rows of splits are left aside; one fund, named by the file as a quote download "
    "is, or as VTSAX-dividends.csv or VTSAX (1).csv): the fraction stored is the amount "
    "divided by the fund's price on that date, rounded as the dividend field would store "
    "it. That price is the quoted one of --quotes, else the record's own on a stored price "
    "date (so that no quotes are needed there); a dividend without either is refused. The "
    "summary shows each amount, the "
    "price and the fraction.\n\n"
    "With --trades, the trades of the files are added to trades.csv in one save: the CSV "
    "that export --what trades writes, a broker's download with headings such as Date, "
    "Action or Type, Symbol or Fund, Quantity or Shares, Price, Fee or Commission (rows of "
    "other actions, such as dividends, are left aside and counted), hledger and ledger "
    "journals (a posting of a quantity of a fund's commodity at a price, 10 \"Demo Growth "
    "Fund\" @ $51.50 or @@ a total, the postings of the transaction to an expense account "
    "being the fee) and beancount ledgers (10 VTSAX {51.50 USD}, sold as -10 VTSAX {} @ "
    "60.00 USD). A fund is named by its name or by a symbol of a symbol line. Every other "
    "line of a journal is left aside, and so are the units bought with income (reinvested "
    "dividends, which the dividend record counts). A trade equal to one already recorded "
    "is not added again, so that a download read again adds nothing. Refusals name the file "
    "and the line, a sale of more units than are held on its date among them; nothing is "
    "written then.",
    {{"--prices", 'p', "FILE", "Prices: a date column, then a column per fund or index."},
     {"--dividends", 0, "FILE",
      "Dividends: fund, date, fraction; or fund, date, amount (cash per share) with "
      "--quotes."},
     {"--funds", 0, "FILE",
      "The fund list and the table settings, as export writes them. A fund with an empty "
      "position is added after the others when it is not there yet, and keeps its place "
      "when it is: a file of two such rows adds two funds without listing the rest."},
     {"--dry-run", 'n', nullptr, "Print what would change and write nothing."},
     {"--drop-oldest", 0, nullptr,
      "With --prices: kept for older scripts; the dates beyond 121 go to the archive in any "
      "case."},
     {"--quotes", 'q', "FILE...",
      "Quote files, - the standard input; the words after it up to the next option or a folder "
      "are files too."},
     {"--symbol", 's', "S=NAME",
      "Read the quotes of symbol S as those of the fund or index NAME, for this run; may be "
      "given more than once."},
     {"--fetch", 0, nullptr,
      "Run the fetch line of torvex.ini once for each symbol that a symbol line maps to a "
      "fund or the index, and read what it prints as quotes (with or in place of --quotes)."},
     {"--replace", 0, nullptr,
      "With --quotes alone: replace every stored price that has a quote, not only the empty "
      "ones."},
     {"--months", 'm', "N",
      "With --quotes alone, on a record without price dates: first make N month-end dates "
      "(1 to 600; 121 make the ten years of the tables' longest period, and beyond the newest "
      "121 they go to the archive).",
      nullptr, ImportMonthsProblem},
     {"--allow-missing", 0, nullptr,
      "With --fetch: go on without the prices of a fetch that failed, instead of writing "
      "nothing."},
     kTradesOption},
    "torvex-data import ~/funds --prices prices.csv --dry-run\n"
    "torvex-data import ~/funds --months 121 --quotes quotes/*.csv\n"
    "torvex-data import ~/funds --months 121 --fetch\n"
    "torvex-data import ~/funds --dividends divs.csv --quotes VTSAX.csv\n"
    "torvex-data import ~/funds --trades broker-2026.csv --dry-run",
    RunImport};

int RunImport(const Args& args) {
  if (args.Has("--trades")) return RunImportTrades(args);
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
  if (int status = ReadQuotes(settings, store, quotes); status != 0) return status;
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

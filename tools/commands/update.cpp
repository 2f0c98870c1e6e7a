// torvex-data update: the monthly update without typing. The new date follows the rules of
// the update screen, every fund in use and the index take their price from quote files, and
// the history shifts as the screen shifts it, in one save under the folder lock.
#include <cstdio>
#include <ctime>

#include "commands/commands.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "commands/quoteargs.h"
#include "store/archive.h"
#include "store/monthly.h"
#include "store/ownfiles.h"

namespace torvex::cli {

namespace {

void PrintNewRow(const Store& before, const exchange::QuoteUpdate& u, const std::string& date,
                 bool dry_run) {
  std::printf("%s%s:\n", date.c_str(), dry_run ? " (dry run, nothing written)" : "");
  const std::optional<int> day = exchange::DayOfDateText(date);
  for (int s : exchange::SeriesInUse(before)) {
    const float price = u.prices[s - 1];
    const std::string name = exchange::NameOf(before.FundName(s).name);
    if (price == 0.0f) {
      std::printf("  %-17s  no price\n", name.c_str());
    } else if (day && u.quote_days[s - 1] < *day) {
      // A quote of an earlier day: the month ended on a weekend or a holiday, or it is stale.
      std::printf("  %-17s  %-14s quote of %s\n", name.c_str(), exchange::NumberText(price).c_str(),
                  exchange::IsoOfDay(u.quote_days[s - 1]).c_str());
    } else {
      std::printf("  %-17s  %s\n", name.c_str(), exchange::NumberText(price).c_str());
    }
  }
  if (!u.dropped.empty()) {
    std::printf("The oldest price date, %s, %s to the archive (%s).\n", u.dropped.c_str(),
                dry_run ? "would go" : "went", kArchiveFile);
  }
}

std::optional<exchange::CellDate> NewDate(const Args& args, std::string& why) {
  std::optional<CalendarDate> d = ParseCommandDate(args.Value("--date", ""), why);
  if (!d) return std::nullopt;
  return exchange::CellDate{DateTextOf(*d),
                            DateValue(FourDigitYear(d->two_digit_year), d->month, d->day)};
}

// A date later than today by this machine's clock is most often a slip of the keys (2062 for
// 2026): it takes --yes. "" when the date is not later or --yes is given.
std::string FutureDateProblem(const Args& args, const exchange::CellDate& date) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (args.Has("--yes") || ::localtime_r(&now, &local) == nullptr) return "";
  const int today = exchange::DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  if (exchange::DayOfDateText(date.text).value_or(today) <= today) return "";
  return "--date " + exchange::Quoted(args.Value("--date", "")) + " is later than today, " +
         exchange::IsoOfDay(today) + " by this machine's clock; --yes uses it";
}

// What the new date must pass before any quote is read or fetched.
std::string NewDateProblem(const Args& args, const Store& store, const exchange::CellDate& date) {
  std::string problem = FutureDateProblem(args, date);
  if (problem.empty()) {
    problem =
        exchange::RefusedUpdateDate(store, date, {.off_interval_confirmed = args.Has("--yes")});
  }
  return problem;
}

}  // namespace

// The row of update in the commands table: its help, options and examples.
const Command kUpdateCommand = {
    "update",
    "[DIR] --date DATE --quotes FILE... | --fetch [--symbol S=NAME]... [--dry-run] [--yes] "
    "[--allow-missing]",
    "the monthly update, with the prices taken from quote files or a price fetcher",
    "Does what the monthly update screen does, with the prices taken from quote files: the "
    "new date must be later than the newest stored date, and a date more than two weeks "
    "off one month after it needs --yes, where the screen asks; so does a date later than "
    "today by the machine's clock, most often a slip of the keys. The date is checked before "
    "any quote is read or fetched. The history moves one date "
    "older; when 121 dates are stored, the oldest goes to the archive (archive.csv), and a "
    "line names it. Every "
    "fund in use and the index take the quote for the date; a series without one is listed "
    "and the update refused, unless --allow-missing stores no price for it, as the screen "
    "does for a line left empty; when no fund and no index has a quote for the date (a "
    "renamed ticker, a failed fetch), the update is refused all the same. The new row shows "
    "the day of each quote that is older than the date. shrprc.dta and shrdts.dta (and "
    "the archive) are written in one save, under the folder lock.\n\n"
    "Quote files are told by their content, and read as they come, whatever their size: a "
    "price fetcher's CSV with the header date,base,quote,amount,source,type; price "
    "directives as ledger and hledger write them (P 2026-11-30 VTSAX 112.34 USD, with the "
    "commodity quoted or bare, an optional time, a currency before or after the price, ; and "
    "# comments) and the lines ledger prices prints (2026/11/30 VTSAX $112.34); beancount's "
    "(2026-11-30 price VTSAX 112.34 USD); or a quote site's download of one symbol whose "
    "header holds a date and a close (Date and Close, Close/Last, Price, timestamp and close, "
    "Datum and Schluss, yfinance's three header rows), the symbol being yfinance's ticker or "
    "the file's name without its extension (VTSAX.csv, or VTSAX (1).csv as a browser names a "
    "second one). Its close is taken, not its Adj Close: dividends are recorded apart, and "
    "the adjusted close would count them twice. A download may be separated by commas, "
    "semicolons or tabs, with decimal points or commas, and dated as YYYY-MM-DD, MM/DD/YYYY "
    "or M/D/YY, DD.MM.YYYY or DD/MM/YYYY: the file's own cells and dates decide, and a file "
    "that could be read two ways is refused with the cells that decide. A whole journal or "
    "ledger serves: its lines that are no price directives (transactions, other directives, "
    "comment blocks, metadata) are left aside, and the files its include lines name are read "
    "too (a glob in sorted order), relative to it, each once. It is read as hledger reads it: "
    "decimal-mark holds for the rest of its file and the files included after it, a "
    "commodity's format (commodity 1.000,00 EUR) for that commodity from there on, D for "
    "amounts without a commodity; 1E3, +5 and blank digit groups (1 234,56) are read, and "
    "1,234 alone, which could be either, is refused. A price that cannot be read is listed by "
    "file and line, and nothing is written.\n\n"
    "Two quotes of one series and day that differ are refused with both named, whatever "
    "files, fetches or symbols they come from. With currency = CODE in torvex.ini only quotes "
    "in that currency are taken ($, the euro and pound signs stand for USD, EUR and GBP, and "
    "a quote without a currency goes with any), the others are listed as left aside; "
    "without it, a series quoted in two currencies is refused.\n\n"
    "A symbol belongs to the fund or index of the same name (case and blanks at the ends do "
    "not matter), so an export with --format ledger reads back. Lines symbol SYMBOL = NAME "
    "in torvex.ini, and --symbol for one run, name the fund or index of other symbols (a "
    "symbol may hold =: symbol GBPUSD=X = NAME); export writes such a series under its "
    "symbol. A series quoted under its name and under its symbol takes the quotes of both, "
    "and is refused only when they give two prices for one day. Symbols that belong to "
    "nothing are listed as a note.\n\n"
    "A stored date takes the latest quote dated on it or up to 7 days before it, since "
    "month ends fall on weekends and holidays.\n\n"
    "With --fetch the quotes come from a price fetcher: the line fetch = COMMAND of "
    "torvex.ini, such as fetch = bean-price -e USD:yahoo/{symbol} -d {date} or fetch = "
    "pricehist fetch yahoo {symbol} -s {start} -e {end} -o ledger, is run once for each "
    "symbol that a symbol line (or --symbol) maps to a fund in use or the index, with "
    "{symbol} the symbol, {date} the date, {start} 7 days before it and {end} the date, each "
    "put in as it stands within its word; a line without {symbol} is refused when more than "
    "one symbol would run it. It is run without a shell, with no input, in the data folder, "
    "which is its working folder and where a relative command (./fetch.sh) is found, and "
    "stopped when it takes longer than the fetch timeout line says (fetch timeout = 60, in "
    "seconds, by default). What it prints is read as a quote file, of which only the quotes "
    "of its symbol (or of the series' own name) count. A run that fails, is stopped or prints "
    "none of them is named with its status and its messages, and then nothing is written, "
    "unless --allow-missing goes on without its prices; never when not one run gave quotes. "
    "Ctrl-C, or a signal that ends torvex-data, stops the fetcher and all it started, and "
    "nothing is written. The fetch line is run only from a file that you (or root) own and "
    "no one else can write, in a folder no one else can write; in a shared folder, put it "
    "in your own ~/.config/torvex/torvex.ini, whose fetch line takes the place of the "
    "folder's.",
    {{"--date", 'd', "DATE",
      "The new price date, as YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY.", nullptr,
      DateProblem},
     {"--quotes", 'q', "FILE...",
      "Quote files, - the standard input; the words after it up to the next option or a folder "
      "are files too."},
     {"--fetch", 0, nullptr,
      "Take the quotes from the fetch line of torvex.ini, run once for each mapped symbol "
      "(with or in place of --quotes)."},
     {"--symbol", 's', "S=NAME",
      "Read the quotes of symbol S as those of the fund or index NAME, for this run; may be "
      "given more than once. A symbol may hold = (GBPUSD=X=NAME)."},
     {"--dry-run", 'n', nullptr, "Print the new row and write nothing."},
     {"--yes", 'y', nullptr,
      "Use a date more than two weeks off the one-month interval, or later than today."},
     {"--allow-missing", 0, nullptr,
      "Store no price (0) for a series without a quote, instead of refusing; with --fetch, "
      "also go on when a fetch fails."}},
    "torvex-data update ~/funds --date 2026-12-31 --quotes prices.journal\n"
    "torvex-data update ~/funds --date 2026-12-31 --fetch\n"
    "torvex-data update ~/funds -d 2026-12-31 -s SPX=Stocks -q dl/*.csv",
    RunUpdate};

int RunUpdate(const Args& args) {
  if (!args.Has("--date")) return Usage("update needs --date DATE", "update");
  if (!args.Has("--quotes") && !args.Has("--fetch")) {
    return Usage("update needs --quotes FILE... or --fetch", "update");
  }
  std::string why;
  std::optional<exchange::CellDate> date = NewDate(args, why);
  if (!date) return Usage("--date: " + why, "update");
  QuoteArgs in;
  if (int status = ReadQuoteArgs(args, "update", in); status != 0) return status;

  const bool dry_run = args.Has("--dry-run");
  const std::filesystem::path dir = DirOf(args);
  OpenRecord record;
  std::string error;
  if (!LoadForQuotes(dir, dry_run, record, error)) return Fail(error);
  Store& store = record.store;
  const Settings& settings = record.settings;
  // The date is checked before any quote is read or fetched: fetches may take minutes.
  if (const std::string problem = NewDateProblem(args, store, *date); !problem.empty()) {
    PrintProblems({problem});
    return Fail("nothing was written");
  }
  if (int status = ReadQuotes(settings, store, in); status != 0) return status;
  if (args.Has("--fetch")) {
    // The quotes of the 7 days up to the date, of which the update takes the latest.
    const int day = exchange::DayOfDateText(date->text).value_or(0);
    const FetchDays days{exchange::IsoOfDay(day),
                         exchange::IsoOfDay(day - exchange::kQuoteWindowDays),
                         exchange::IsoOfDay(day)};
    if (int status = FetchQuotes(settings, store, days, args.Has("--allow-missing"), in);
        status != 0) {
      return status;
    }
  }
  exchange::QuoteMatch match;
  if (!MatchQuotes(store, in, match)) return Fail("nothing was written");

  exchange::QuoteUpdate u = exchange::UpdateFromQuotes(
      store, *date, match,
      {.off_interval_confirmed = args.Has("--yes"), .allow_missing = args.Has("--allow-missing")});
  if (!u.problems.empty()) {
    PrintProblems(u.problems);
    return Fail("nothing was written");
  }
  if (dry_run) {
    PrintNewRow(store, u, date->text, dry_run);
    return 0;
  }
  const bool archived = !u.dropped.empty();
  try {
    SaveFileList(u.store, WithArchive({DataFile::kSharePrices, DataFile::kDates}, archived),
                 {.words = "monthly update " + date->text + " from quotes"});
  } catch (const SaveError& e) {
    return NotSaved(date->text, e);
  }
  // The new row is told once it is saved.
  PrintNewRow(store, u, date->text, dry_run);
  return Saved(std::string("Wrote shrprc.dta, shrdts.dta") + (archived ? ", archive.csv" : ""));
}

}  // namespace torvex::cli

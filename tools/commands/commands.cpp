#include "commands/commands.h"

#include "commands/init.h"
#include "exchange/cells.h"
#include "exchange/quotefill.h"

namespace torvex::cli {

namespace {

constexpr OptionSpec kOutput = {
    "--output", 'o', "FILE",
    "Write to FILE instead of the standard output (- is the standard output). The file is "
    "written aside and renamed into place, so a failed write never leaves half a file; a file "
    "it replaces keeps its permissions and, where it may, its group. A file of the data folder "
    "(its data files, torvex.ini, the commit record) is refused."};

constexpr OptionSpec kDate = {
    "--date",
    'd',
    "DATE",
    "The end date, a stored price date, as YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY. Left "
    "out: the newest stored price date.",
    nullptr,
    DateProblem};

std::string TableProblem(const std::string& value) {
  if (value.size() == 1 && value[0] >= '1' && value[0] <= '5') return "";
  return exchange::Quoted(value) + " is not a table's number, 1 to 5";
}

std::string ImportMonthsProblem(const std::string& value) {
  const bool digits = !value.empty() && value.size() <= 3 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const int months = digits ? std::stoi(value) : 0;
  if (months >= 1 && months <= exchange::kMaxQuoteMonths) return "";
  return exchange::Quoted(value) + " is not a number of month ends from 1 to " +
         std::to_string(exchange::kMaxQuoteMonths);
}

}  // namespace

const std::vector<Command>& Commands() {
  static const std::vector<Command> kCommands = {
      {"init",
       "[DIR] [--title TEXT] [--demo]",
       "create the five data files and torvex.ini",
       "Creates the five data files and torvex.ini in DIR (made when missing): no funds, no "
       "prices, the default table periods and colours, an index annual return of 0. It never "
       "overwrites an existing data file.",
       {{"--title", 't', "TEXT", "The title written to torvex.ini, up to 72 characters.", nullptr,
         TitleProblem},
        {"--demo", 0, nullptr,
         "Fill in a clearly labelled sample instead: eight funds and an index with ten years of "
         "monthly prices to 11/30/26, quarterly dividends, and an index annual return of 4 %."}},
       "torvex-data init ~/funds --title \"Smith family funds\"",
       RunInit},
      {"check",
       "[DIR] [--list]",
       "load the files as TORVEX does and report every fault",
       "Loads the five files and torvex.ini as the program does, and prints a summary (funds, "
       "price dates in use, the newest), or every fault found, each with its file, record and "
       "reason. Exits with 1 when there is a fault. A title in torvex.ini that will not show as "
       "written (control codes, or characters the PC character set lacks), and a symbol line "
       "that names no fund or index of the record (after a fund was renamed, say), are listed "
       "as warnings with their lines, which alone leave the exit status 0.",
       {{"--list", 'l', nullptr,
         "Also print a line per fund in display order: its position, name and slot, the number "
         "of its dividends with the newest one, and its price on the newest date; then the "
         "index name."}},
       "torvex-data check ~/funds --list",
       RunCheck},
      {"report",
       "[DIR] [--table N] [--date DATE] [--kind K] [--months N] [--years N|all] [--format F] "
       "[--output FILE]",
       "print a performance table, the calendar years or the risk figures",
       "Prints performance table N for the periods that end on a stored price date, as the "
       "program prints it, or as comma-separated values.\n\n"
       "The CSV is written as export writes it (RFC 4180, UTF-8, CRLF line ends): a header row "
       "with each period's heading and its start date as YYYY-MM-DD, marked * when the start "
       "is approximate, then a row per fund in display order and one for the index; a dash of "
       "the print-out is an empty cell.\n\n"
       "--kind calendar shows a row per fund and the index and a column per calendar year, "
       "newest first (--years, archived dates included), and YTD, the year so far. A year runs "
       "from the stored price "
       "date nearest Dec 31 of the year before to the one nearest its own Dec 31; nearest means "
       "closest, within 10 days (of two equally close, the older); a year without such dates "
       "has no figure. The growth is the end price over the start price with every dividend "
       "after the start and on or before the end reinvested, as in the percent table but "
       "without its rescaling; the index is credited with its annual return r as (1 + r) to "
       "the power months / 12, months the date values' difference. YTD runs from the date "
       "nearest the last Dec 31 to the end date, and is left out when the end date is itself "
       "a year's end. Only dates up to the end date count.\n\n"
       "--kind risk covers the N months (--months) ending on the end date, starting where the "
       "percent table starts such a period. The monthly returns are the growths between "
       "consecutive stored dates, minus 1. Volatility is their sample standard deviation times "
       "the square root of 12, in percent; the maximum drawdown is the deepest fall of the "
       "growth from the start below its highest value so far, in percent, with the dates of "
       "that peak and of the trough; best and worst month come with the dates they ended on. "
       "A series with no price on a date of the range gets no figures, with a note.\n\n"
       "Their CSV has a header row and a row per fund and the index: for calendar the years "
       "(the year so far first, as \"YTD to\" and its end date); for risk volatility, maximum "
       "drawdown, peak, trough, best month, best month ended, worst month, worst month ended, "
       "monthly returns and note. Dates are written YYYY-MM-DD.",
       {{"--table", 't', "N", "The table, 1 to 5 (default 1); not with calendar or risk.", nullptr,
         TableProblem},
        kDate,
        {"--kind", 'k', "K",
         "percent (the default): the percent changes; annual: the annualized changes; "
         "relative: each fund's annualized change less the index's; calendar: the calendar "
         "years; risk: volatility, maximum drawdown, best and worst month.",
         "percent|annual|relative|calendar|risk"},
        {"--months", 'm', "N",
         "With --kind risk: the period, a table length (1 to 120) or whole years up to 600 "
         "(default 36).",
         nullptr, LongMonthsProblem},
        {"--years", 'y', "N|all",
         "With --kind calendar: how many years, 1 to 100 (default 10), or all."},
        {"--format", 'f', "F",
         "text (the print-out) or csv. Left out, it follows the output file's name: .csv gives "
         "csv, .txt or no extension text; any other extension is refused, and so is a name "
         "that asks for the other format.",
         "text|csv"},
        kOutput},
       "torvex-data report ~/funds --table 2 --date 2026-11-30 --kind annual\n"
       "torvex-data report ~/funds --kind calendar --years all --format csv\n"
       "torvex-data report ~/funds --kind risk --months 60",
       RunReport},
      {"export",
       "[DIR] [--what W] [--format F] [--archive] [--currency CODE] [--output FILE]",
       "write the record as CSV or price directives",
       "Writes the record to the standard output or a file.",
       {{"--what", 'w', "W",
         "prices (the default): a row per stored price date, newest first, a column per fund "
         "in display order and one for the index, an empty cell where no price is stored; "
         "dividends: fund, date, fraction; funds: the fund names with the index and, after an "
         "empty line, the table periods and the index annual return.",
         "prices|dividends|funds"},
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
        kOutput},
       "torvex-data export ~/funds --what prices --output prices.csv\n"
       "torvex-data export ~/funds --format ledger --currency USD",
       RunExport},
      {"import",
       "[DIR] --prices FILE | --dividends FILE | --funds FILE | --quotes FILE... | --fetch "
       "[--symbol S=NAME]... [--replace] [--months N] [--allow-missing] [--dry-run] "
       "[--drop-oldest]",
       "merge prices, dividends or the fund list from CSV, or fill prices from quotes",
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
       "price and the fraction.",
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
         "nothing."}},
       "torvex-data import ~/funds --prices prices.csv --dry-run\n"
       "torvex-data import ~/funds --months 121 --quotes quotes/*.csv\n"
       "torvex-data import ~/funds --months 121 --fetch\n"
       "torvex-data import ~/funds --dividends divs.csv --quotes VTSAX.csv",
       RunImport},
      {"chart",
       "[DIR] --months N [--date DATE] [--fund NAME|POSITION]... [--index] [--format F] "
       "[--scale S] [--output FILE] [--ascii]",
       "draw the growth of 10,000 as SVG or text",
       "Draws how 10,000 invested at the start of a period grew, one point per stored price "
       "date, with dividends reinvested exactly as the percent table counts them.\n\n"
       "The period ends on the stored price date given and starts on the date the tables "
       "choose for a period of N months, so the last point of each line is 10,000 times one "
       "plus the percent table's figure, except for a series without a price on the start or "
       "the end date: it has no such figure and is left out, with a note (as is one whose "
       "growth is too large to draw, the percent table's \"overflow\"). When that start is not "
       "exact, a note names it.",
       {kDate,
        {"--months", 'm', "N",
         "The period: one of the table lengths 1, 2, 3, 6, 12, 24, 36, 48, 60, 72, 84, 96, 108 "
         "or 120, or whole years up to 600 months, reaching back into the archive.",
         nullptr, LongMonthsProblem},
        {"--fund", 0, "NAME|POSITION",
         "A fund to draw, by its name (case does not matter) or its display position; may be "
         "given more than once. Without it every fund is drawn, in display order."},
        {"--index", 'i', nullptr,
         "Also draw the market index, as a black dashed line, credited with its annual return "
         "as in the tables."},
        {"--format", 'f', "F",
         "svg: one self-contained SVG picture (title, date and value axes, a line per series, "
         "a legend with each final value); text: the chart in 80 columns with a letter per fund "
         "and a legend below. Left out, it follows the output file's name: .svg gives svg, "
         ".txt or no extension text; any other extension is refused, and so is a name that "
         "asks for the other format.",
         "svg|text"},
        {"--scale", 0, "S",
         "The value axis: log, linear, or auto (the default), which is logarithmic when the "
         "largest final value is at least 10 times the smallest, so that one fund's long growth "
         "does not flatten the others.",
         "log|linear|auto"},
        kOutput,
        {"--ascii", 0, nullptr,
         "Text without line-drawing characters; letters beyond ASCII in names become ?."}},
       "torvex-data chart ~/funds --months 60 --index -o growth.svg\n"
       "torvex-data chart ~/funds -d 2026-11-30 -m 12 --fund 1 --index",
       RunChart},
      {"update",
       "[DIR] --date DATE --quotes FILE... | --fetch [--symbol S=NAME]... [--dry-run] [--yes] "
       "[--allow-missing]",
       "the monthly update, with the prices taken from quote files or a price fetcher",
       "Does what the monthly update screen does, with the prices taken from quote files: the "
       "new date must be later than the newest stored date, and a date more than two weeks "
       "off one month after it needs --yes, where the screen asks. The history moves one date "
       "older; when 121 dates are stored, the oldest goes to the archive (archive.csv), and a "
       "line names it. Every "
       "fund in use and the index take the quote for the date; a series without one is listed "
       "and the update refused, unless --allow-missing stores no price for it, as the screen "
       "does for a line left empty; when no fund and no index has a quote for the date (a "
       "renamed ticker, a failed fetch), the update is refused all the same. The new row shows "
       "the day of each quote that is older than the date. shrprc.dta and shrdts.dta (and "
       "the archive) are written in one save, under the folder lock.\n\n"
       "Quote files are told by their content: a price fetcher's CSV with the header "
       "date,base,quote,amount,source,type; price directives as ledger and hledger write them "
       "(P 2026-11-30 VTSAX 112.34 USD, with the commodity quoted or bare, an optional time, a "
       "currency before or after the price, ; and # comments); beancount's (2026-11-30 price "
       "VTSAX 112.34 USD); or a quote site's download of one symbol with a header holding Date "
       "and Close, the symbol being the file's name without its extension (VTSAX.csv, or "
       "VTSAX (1).csv as a browser names a second one). Its Close is taken, not its Adj Close: "
       "dividends are recorded apart, and the adjusted close would count them twice. A whole "
       "journal or ledger serves: its lines that are no price directives (transactions, other "
       "directives, comment blocks, metadata) are left aside, and the files its include lines "
       "name are read too, relative to it, each once, 8 MiB in all. Dates are YYYY-MM-DD or "
       "YYYY/MM/DD, a time after them (with a zone or not) is left aside; prices may have digit "
       "groups (4,769.83), and a decimal comma where the journal declares it (decimal-mark , or "
       "commodity 1.000,00 EUR). A price directive that cannot be read is listed by file and "
       "line, and nothing is written.\n\n"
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
       "put in as it stands within its word. It is run without a shell, with no input, and "
       "stopped when it takes longer than the fetch timeout line says (fetch timeout = 60, in "
       "seconds, by default). What it prints is read as a quote file of that symbol. A run "
       "that fails, is stopped or prints no quote is named with its status and its messages, "
       "and then nothing is written, unless --allow-missing goes on without its prices; never "
       "when not one run gave quotes.",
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
        {"--yes", 'y', nullptr, "Use a date more than two weeks off the one-month interval."},
        {"--allow-missing", 0, nullptr,
         "Store no price (0) for a series without a quote, instead of refusing; with --fetch, "
         "also go on when a fetch fails."}},
       "torvex-data update ~/funds --date 2026-12-31 --quotes prices.journal\n"
       "torvex-data update ~/funds --date 2026-12-31 --fetch\n"
       "torvex-data update ~/funds -d 2026-12-31 -s SPX=Stocks -q dl/*.csv",
       RunUpdate},
      {"page",
       "[DIR] [--date DATE] [--format html] [--output FILE]",
       "write the whole record as one HTML page",
       "Writes one self-contained HTML5 page (UTF-8, inline style and SVG, no scripts, nothing "
       "fetched from elsewhere) with the title from torvex.ini, the end date, the index annual "
       "return and a contents list; then the growth chart of table 1's longest period with "
       "the index (logarithmic when the final values lie ten times apart); the five "
       "performance tables, each in its three kinds with the digits, stars and captions of "
       "the print-outs (a column without a period left out); the calendar years; the risk "
       "figures over 12, 36 and 60 months, as report --kind calendar and --kind risk define "
       "them; and a folded section per fund and the index with its monthly returns as a grid "
       "of years by months with each year's total, its prices and its dividends. Every table "
       "cell of the tables, the calendar and the risk figures reads as report --format csv "
       "writes it. The page reads on a phone (the names stay in view while the figures scroll "
       "sideways) and a wide screen, names every table and the chart for screen readers, and "
       "prints on A4 or Letter without cutting a table, the folded sections open.",
       {kDate,
        {"--format", 'f', "F",
         "html, the only one; needed only to write a file whose name ends in neither .html nor "
         ".htm, which is refused without it.",
         "html"},
        kOutput},
       "torvex-data page ~/funds --output funds.html",
       RunPage},
      {"backups",
       "[DIR] [--format F]",
       "list the backups of the record, newest first",
       "Lists the backups in DIR/backups, newest first, one line each: its name (its number "
       "in the order taken and the local time, 0042_2026-12-24_001512), what the change "
       "that followed it was, in words (\"erased fund Demo Tech Fund\", \"undo: monthly "
       "update 12/31/26\"), the number of funds and of price dates it holds, its newest price "
       "date, and in a few words what it holds that the current record does not, for example "
       "\"same\", \"2 price dates fewer, 17 prices differ\" or \"4 dividends differ\", and for "
       "a fund that the backup holds and the record does not, \"1 fund more\" with the fund's "
       "name. \"same\" means the same bytes. A backup that does not load is listed as damaged; "
       "it is never counted among those kept, and never removed.\n\n"
       "TORVEX, and each command that writes the record, takes a backup before every change "
       "of the record; a save that changes nothing takes none, and a save that fails leaves "
       "none. The line backups = N of torvex.ini says how many are kept: 100 without such a "
       "line, and 0 takes none; the oldest go once the change is saved.",
       {{"--format", 'f', "F",
         "text (the default) or csv: name, funds, price_dates, newest (YYYY-MM-DD), "
         "difference and change, RFC 4180 with CRLF line ends.",
         "text|csv"}},
       "torvex-data backups ~/funds",
       RunBackups},
      {"restore",
       "[DIR] NAME | [DIR] --latest [--dry-run]",
       "put a backup back as the record",
       "Puts backup NAME of DIR/backups back: the data files become, byte for byte, the "
       "ones it holds. The backup is checked first as the program checks its files, and a "
       "damaged one is refused, naming the file. Then a backup of the current record is taken "
       "(of what can be read of it, when a data file is missing or damaged), so that undo can "
       "take the restore back, and the files are written as one save under the folder lock: "
       "while TORVEX runs on the folder, restore refuses. It prints how the backup differs "
       "from the record it replaces. With backups = 0 it says that the restore cannot be "
       "undone.",
       {{"--latest", 'l', nullptr,
         "The newest backup: the record as it was before the last change."},
        {"--dry-run", 'n', nullptr,
         "Print how the backup differs from the current record and write nothing."}},
       "torvex-data restore ~/funds --latest\n"
       "torvex-data restore ~/funds 0042_2026-12-24_001512 --dry-run",
       RunRestore,
       2,
       true},
      {"undo",
       "[DIR] [--dry-run]",
       "undo the newest change not undone yet",
       "Takes back the newest change of the record that is not undone yet, whatever made it "
       "(a screen of TORVEX, import, update, restore), and says which: the record becomes, "
       "byte for byte, the backup taken before that change. Run again, it goes one change "
       "further back. The undo is one more save under the folder lock, with a backup of its "
       "own, so that redo can put the change back; the history lives in DIR/backups and "
       "survives anything that stops the program. Changes older than the oldest backup kept "
       "cannot be undone.",
       {{"--dry-run", 'n', nullptr, "Say what would be undone and write nothing."}},
       "torvex-data undo ~/funds\n"
       "torvex-data undo --dry-run",
       RunUndo},
      {"redo",
       "[DIR] [--dry-run]",
       "put back the newest undone change",
       "Puts back the newest change that undo took back, and says which. Run again after "
       "several undos, it puts them back one by one. A change of the record made after an "
       "undo ends what can be redone. Like undo, redo is one save with a backup of its own.",
       {{"--dry-run", 'n', nullptr, "Say what would be redone and write nothing."}},
       "torvex-data redo ~/funds",
       RunRedo},
      {"help",
       "[COMMAND]",
       "show the list of commands, or one command's help",
       "Prints the list of commands, or with COMMAND that command's help, as torvex-data "
       "COMMAND --help (or -h) does. torvex-data --help (or -h) alone prints the list, and "
       "torvex-data --version (or -V) the version, the copyright and the licence. These two "
       "may be shortened as every long option may (--vers).",
       {},
       "torvex-data help report",
       RunHelp},
  };
  return kCommands;
}

}  // namespace torvex::cli

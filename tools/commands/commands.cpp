#include "commands/commands.h"

namespace torvex::cli {

namespace {

constexpr OptionSpec kOutput = {
    "--output", 'o', "FILE",
    "Write to FILE instead of the standard output (- is the standard output). The file is "
    "written aside and renamed into place, so a failed write never leaves half a file. A file "
    "of the data folder (its data files, torvex.ini, the commit record) is refused."};

constexpr OptionSpec kDate = {
    "--date", 'd', "DATE",
    "The end date, a stored price date, as YYYY-MM-DD, MM/DD/YY or MM/DD/YYYY. Left out: the "
    "newest stored price date."};

}  // namespace

const std::vector<Command>& Commands() {
  static const std::vector<Command> kCommands = {
      {"init",
       "[DIR] [--title TEXT] [--demo]",
       "create the five data files and torvex.ini",
       "Creates the five data files and torvex.ini in DIR (made when missing): no funds, no "
       "prices, the default table periods and colours, an index annual return of 0. It never "
       "overwrites an existing data file.",
       {{"--title", 't', "TEXT", "The title written to torvex.ini."},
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
       "written (control codes, or characters the PC character set lacks) is listed as a "
       "warning with its line, which alone leaves the exit status 0.",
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
       "newest first (--years, archived dates included), and YTD, the year so far. A year runs from the stored price "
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
       {{"--table", 't', "N", "The table, 1 to 5 (default 1); not with calendar or risk."},
        kDate,
        {"--kind", 'k', "K",
         "percent (the default): the percent changes; annual: the annualized changes; "
         "relative: each fund's annualized change less the index's; calendar: the calendar "
         "years; risk: volatility, maximum drawdown, best and worst month.",
         "percent|annual|relative|calendar|risk"},
        {"--months", 'm', "N",
         "With --kind risk: the period, a table length (1 to 120) or whole years up to 600 "
         "(default 36)."},
        {"--years", 'y', "N|all",
         "With --kind calendar: how many years, 1 to 100 (default 10), or all."},
        {"--format", 'f', "F", "text (the print-out, the default) or csv.", "text|csv"},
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
         "a comment at the top as the torvex.ini symbol lines that map them back.",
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
       "[DIR] --prices FILE | --dividends FILE | --funds FILE | --quotes FILE... "
       "[--symbol S=NAME]... [--replace] [--months N] [--dry-run] [--drop-oldest]",
       "merge prices, dividends or the fund list from CSV, or fill prices from quotes",
       "Merges prices, dividends or the fund list with the table settings from CSV of the form "
       "that export writes (dates as YYYY-MM-DD or MM/DD/YY) into the record, under the folder "
       "lock, as one multi-file save. FILE - is the standard input.\n\n"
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
       "they go to the archive.\n\n"
       "With --dividends and --quotes, a dividends file may give the cash per share in an "
       "amount column in place of fraction, or be a quote site's dividend download "
       "(Date,Dividends, one fund, named by the file as a quote download is): the fraction "
       "stored is the amount divided by the fund's quoted price on that date, rounded as the "
       "dividend field would store it. A dividend without a price for its date is refused.",
       {{"--prices", 'p', "FILE", "Prices: a date column, then a column per fund or index."},
        {"--dividends", 0, "FILE",
         "Dividends: fund, date, fraction; or fund, date, amount (cash per share) with "
         "--quotes."},
        {"--funds", 0, "FILE", "The fund list and the table settings, as export writes them."},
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
        {"--replace", 0, nullptr,
         "With --quotes alone: replace every stored price that has a quote, not only the empty "
         "ones."},
        {"--months", 'm', "N",
         "With --quotes alone, on a record without price dates: first make N month-end dates "
         "(1 to 600; beyond the newest 121 they go to the archive)."}},
       "torvex-data import ~/funds --prices prices.csv --dry-run\n"
       "torvex-data import ~/funds --months 120 --quotes quotes/*.csv\n"
       "torvex-data import ~/funds --dividends divs.csv --quotes VTSAX.csv",
       RunImport},
      {"chart",
       "[DIR] --months N [--date DATE] [--fund NAME|POSITION]... [--index] [--format F] "
       "[--output FILE] [--ascii]",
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
         "or 120, or whole years up to 600 months, reaching back into the archive."},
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
         ".txt or no extension text; any other extension is refused.",
         "svg|text"},
        kOutput,
        {"--ascii", 0, nullptr,
         "Text without line-drawing characters; letters beyond ASCII in names become ?."}},
       "torvex-data chart ~/funds --months 60 --index -o growth.svg\n"
       "torvex-data chart ~/funds -d 2026-11-30 -m 12 --fund 1 --index",
       RunChart},
      {"update",
       "[DIR] --date DATE --quotes FILE... [--symbol S=NAME]... [--dry-run] [--yes] "
       "[--allow-missing]",
       "the monthly update, with the prices taken from quote files",
       "Does what the monthly update screen does, with the prices taken from quote files: the "
       "new date must be later than the newest stored date, and a date more than two weeks "
       "off one month after it needs --yes, where the screen asks. The history moves one date "
       "older; when 121 dates are stored, the oldest goes to the archive (archive.csv), and a "
       "line names it. Every "
       "fund in use and the index take the quote for the date; a series without one is listed "
       "and the update refused, unless --allow-missing stores no price for it, as the screen "
       "does for a line left empty. shrprc.dta and shrdts.dta (and the archive) are written in "
       "one save, under the folder lock.\n\n"
       "Quote files are told by their content: a price fetcher's CSV with the header "
       "date,base,quote,amount,source,type; price directives as ledger and hledger write them "
       "(P 2026-11-30 VTSAX 112.34 USD, with the commodity quoted or bare, an optional time, a "
       "currency before or after the price, ; and # comments); beancount's (2026-11-30 price "
       "VTSAX 112.34 USD); or a quote site's download of one symbol with a header holding Date "
       "and Close, the symbol being the file's name without its extension (VTSAX.csv). Its "
       "Close is taken, not its Adj Close: dividends are recorded apart, and the adjusted "
       "close would count them twice. Dates are YYYY-MM-DD or YYYY/MM/DD, prices have a "
       "decimal point and no thousands separators. Every line that is none of these is listed "
       "by file and line, and nothing is written.\n\n"
       "A symbol belongs to the fund or index of the same name (case and blanks at the ends do "
       "not matter), so an export with --format ledger reads back. Lines symbol SYMBOL = NAME "
       "in torvex.ini, and --symbol for one run, name the fund or index of other symbols. "
       "Symbols that belong to nothing are listed as a note.\n\n"
       "A stored date takes the latest quote dated on it or up to 7 days before it, since "
       "month ends fall on weekends and holidays.",
       {{"--date", 'd', "DATE", "The new price date, as YYYY-MM-DD, MM/DD/YY or MM/DD/YYYY."},
        {"--quotes", 'q', "FILE...",
         "Quote files, - the standard input; the words after it up to the next option or a folder "
         "are files too."},
        {"--symbol", 's', "S=NAME",
         "Read the quotes of symbol S as those of the fund or index NAME, for this run; may be "
         "given more than once."},
        {"--dry-run", 'n', nullptr, "Print the new row and write nothing."},
        {"--yes", 'y', nullptr, "Use a date more than two weeks off the one-month interval."},
        {"--allow-missing", 0, nullptr,
         "Store no price (0) for a series without a quote, instead of refusing."}},
       "torvex-data update ~/funds --date 2026-12-31 --quotes prices.journal\n"
       "torvex-data update ~/funds -d 2026-12-31 -s SPX=Stocks -q dl/*.csv",
       RunUpdate},
      {"page",
       "[DIR] [--date DATE] [--output FILE]",
       "write the whole record as one HTML page",
       "Writes one self-contained HTML5 page (UTF-8, inline style and SVG, no scripts, nothing "
       "fetched from elsewhere) with the title from torvex.ini and the end date: the five "
       "performance tables, each in its three kinds with the digits, stars and captions of "
       "the print-outs; the growth chart of table 1's longest period with the index; the "
       "calendar years; and the risk figures over 12, 36 and 60 months, as report --kind "
       "calendar and --kind risk define them. Every table cell reads as report --format csv "
       "writes it. The page reads on a phone and a wide screen, and prints on A4 or Letter "
       "without cutting a table.",
       {kDate, kOutput},
       "torvex-data page ~/funds --output funds.html",
       RunPage},
      {"backups",
       "[DIR] [--format F]",
       "list the backups of the record, newest first",
       "Lists the backups in DIR/backups, newest first: the name of each (the local time it "
       "was taken, YYYY-MM-DD_HHMMSS, with -2, -3, ... for more in the same second), the number "
       "of funds and of price dates it holds, its newest price date, and in a few words what "
       "it holds that the current record does not, for example \"same\", \"2 price dates "
       "fewer, 17 prices differ\" or \"4 dividends differ\", and for a fund that the backup "
       "holds and the record does not, \"1 fund more\" with the fund's name. A backup that does "
       "not load is listed as damaged.\n\n"
       "TORVEX, and each command that writes the record, takes a backup before its first "
       "change of the record; a run that changes nothing takes none. The line backups = N of "
       "torvex.ini says how many are kept: 20 without such a line, and 0 takes none.",
       {{"--format", 'f', "F",
         "text (the default) or csv: name, funds, price_dates, newest (YYYY-MM-DD) and "
         "difference, RFC 4180 with CRLF line ends.",
         "text|csv"}},
       "torvex-data backups ~/funds",
       RunBackups},
      {"restore",
       "[DIR] NAME | [DIR] --latest [--dry-run]",
       "put a backup back as the record",
       "Puts backup NAME of DIR/backups back: the five data files become, byte for byte, the "
       "ones it holds. The backup is checked first as the program checks its files, and a "
       "damaged one is refused, naming the file. Then a backup of the current record is taken, "
       "so that the restore itself can be undone, and the five files are written as one save "
       "under the folder lock: while TORVEX runs on the folder, restore refuses. It prints how "
       "the backup differs from the record it replaces.",
       {{"--latest", 'l', nullptr,
         "The newest backup: the record as it was before the last run that changed it."},
        {"--dry-run", 'n', nullptr,
         "Print how the backup differs from the current record and write nothing."}},
       "torvex-data restore ~/funds --latest\n"
       "torvex-data restore ~/funds 2026-12-24_001512 --dry-run",
       RunRestore,
       2},
  };
  return kCommands;
}

}  // namespace torvex::cli

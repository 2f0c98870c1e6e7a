// torvex-data page: the whole record on one self-contained HTML page.
#include "page/page.h"

#include <cctype>

#include "commands/commands.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "core/cp437.h"
#include "store/ownfiles.h"
#include "store/settings.h"

namespace torvex::cli {

// The row of page in the commands table: its help, options and examples.
const Command kPageCommand = {
    "page",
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
    {kDateOption,
     {"--format", 'f', "F",
      "html, the only one; needed only to write a file whose name ends in neither .html nor "
      ".htm, which is refused without it.",
      "html"},
     kOutputOption},
    "torvex-data page ~/funds --output funds.html",
    RunPage};

int RunPage(const Args& args) {
  const std::filesystem::path dir = DirOf(args);
  const std::string output = args.Value("--output", "-");
  const std::string format = args.Value("--format", "");
  if (output != "-" && IsOwnFile(dir, output)) {
    return Fail(output + " is one of the data folder's own files; choose another --output");
  }
  if (!format.empty() && format != "html") return Usage("--format is html", "page");
  if (format.empty() && output != "-") {
    // A name that promises another kind of file (page.png, page.pdf) would hold HTML.
    const std::string extension = std::filesystem::path(output).extension().string();
    std::string lower;
    for (char c : extension)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != ".html" && lower != ".htm") {
      return Usage(
          output + ": page writes HTML; name the file .html or .htm, or give --format html",
          "page");
    }
  }
  Store store;
  Settings settings;
  std::string error;
  // The page shows the holdings when there are trades.
  const std::optional<StoredDate> date = LoadAtDate(args, store, settings, error, true);
  if (!date) return Fail(error);
  return WriteOutput(
      dir, output,
      PerformancePage(store, Cp437ToUtf8(settings.title), date->record, settings.cash_dividends));
}

}  // namespace torvex::cli

#include "commands/commands.h"

namespace torvex::cli {

const std::vector<Command>& Commands() {
  static const std::vector<Command> kCommands = {
      {"init",
       {"--title"},
       {"--demo"},
       RunInit,
       "  init [DIR] [--title TEXT] [--demo]\n"
       "      Create the five data files and torvex.ini in DIR (made if missing). Existing\n"
       "      data files are never overwritten. --demo fills in a labelled sample of eight\n"
       "      funds with ten years of prices and dividends.\n"},
      {"check",
       {},
       {"--list"},
       RunCheck,
       "  check [DIR] [--list]\n"
       "      Load the files as TORVEX does and print a summary, or every fault found.\n"
       "      --list also prints each fund with its prices and dividends.\n"},
      {"report",
       {"--table", "--date", "--kind", "--format"},
       {},
       RunReport,
       "  report --table N --date MM/DD/YY [--kind percent|annual|relative]\n"
       "         [--format text|csv] [DIR]\n"
       "      Print performance table N (1-5) for the periods ending on a stored price date,\n"
       "      as the program prints it (text) or as comma-separated values (csv).\n"},
      {"export",
       {"--what", "--format", "--output"},
       {},
       RunExport,
       "  export [DIR] [--what prices|dividends|funds] [--format csv|ledger] [--output FILE]\n"
       "      Write the record as CSV (prices: a date column, one column per fund and the\n"
       "      index; dividends: fund,date,fraction; funds: position,name with the index and,\n"
       "      after an empty line, the table periods and the index annual return), or the\n"
       "      prices as market-price directives (--format ledger), to standard output or FILE.\n"},
      {"import",
       {"--prices", "--dividends", "--funds"},
       {"--dry-run", "--drop-oldest"},
       RunImport,
       "  import [DIR] --prices FILE | --dividends FILE | --funds FILE [--dry-run]\n"
       "         [--drop-oldest]\n"
       "      Merge a CSV file of the forms export writes into the record. A file with any\n"
       "      problem is refused as a whole, with every problem listed. --dry-run shows what\n"
       "      would change and writes nothing; --drop-oldest lets the oldest price dates go\n"
       "      when the record would hold more than 121.\n"},
      {"chart",
       {"--date", "--months", "--fund", "--format", "--output"},
       {"--index", "--ascii"},
       RunChart,
       "  chart [DIR] --date MM/DD/YY --months N [--fund NAME|POSITION]... [--index]\n"
       "        [--format svg|text] [--output FILE] [--ascii]\n"
       "      Draw how 10,000 invested N months before a stored price date grew, dividends\n"
       "      reinvested as in the tables: the named funds (all when none is named) and,\n"
       "      with --index, the market index. svg when FILE ends in .svg, else 80-column\n"
       "      text (--ascii: no line characters).\n"},
  };
  return kCommands;
}

}  // namespace torvex::cli

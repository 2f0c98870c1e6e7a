// What update and import share for quote files: the files of --quotes read, the symbol lines
// of torvex.ini and --symbol, the quotes matched to the funds, and the problems printed.
#pragma once

#include <string>
#include <vector>

#include "commands/cli.h"
#include "exchange/quotefill.h"
#include "exchange/quotes.h"

namespace torvex::cli {

struct QuoteArgs {
  exchange::Quotes quotes;
  std::vector<std::string> files;        // of --quotes, "-" the standard input
  std::string currency;                  // torvex.ini's: quotes in another one are left aside
  exchange::SymbolNames symbols;         // torvex.ini's, then --symbol's
  std::vector<std::string> symbol_args;  // the values of --symbol, SYMBOL=NAME
};

// Takes the files of --quotes and the --symbol pairs (SYMBOL=NAME). Returns 0, or the exit
// status after the usage is printed (2 for a --symbol without "=").
int ReadQuoteArgs(const Args& args, const char* command, QuoteArgs& in);

// The folder's files and torvex.ini for a command that fills prices from quotes: read beside
// the program for a dry run, else opened for writing (the lock held while record lives). False
// with error set when they cannot be used, torvex.ini's symbol lines among them.
bool LoadForQuotes(const std::filesystem::path& dir, bool dry_run, OpenRecord& record,
                   std::string& error);

// A symbol given a second symbol line in torvex.ini, which would move its quotes to another
// fund without a word: "torvex.ini: line 7: ..." naming both lines, for each such line.
std::vector<std::string> SymbolLineProblems(const Settings& settings);

// torvex.ini's symbol lines go before those of the command line, which win. A --symbol whose
// symbol holds "=" (GBPUSD=X=Alpha) is split where the rest is the name of a fund or the index.
// Then every file of --quotes is read, in pieces whatever its size, keeping the quotes of the
// funds in use and the index alone, and finished in torvex.ini's currency. Returns 0, or 1
// after the problems are printed (unreadable files, lines that are no quotes, two quotes of a
// day that differ: every one is listed).
int ReadQuotes(const Settings& settings, const Store& store, QuoteArgs& in);
// The quotes finished again after more were added (a fetch's), the notes and problems printed:
// 0, or 1 when they are refused.
int FinishQuoteArgs(QuoteArgs& in);

// Matches the quotes to the funds in use and the index; the notes go to standard error.
// Returns false after printing the problems (two symbols for one series).
bool MatchQuotes(const Store& store, const QuoteArgs& in, exchange::QuoteMatch& match);

// The days a fetch is for, as YYYY-MM-DD: {date}, {start} and {end} of the fetch line.
struct FetchDays {
  std::string date, start, end;
};

// Runs torvex.ini's fetch line once for each symbol that a symbol line (or --symbol) maps to a
// fund in use or the index, each within the fetch timeout, and reads what each prints as a
// quote file of that symbol. A run that fails, stops on its time limit or prints no quote is
// named with its symbol, what became of it and its messages; then the command stops (status 1)
// unless allow_missing lets it go on without those prices, and it always stops when not one
// run gave quotes. Returns 0 when the quotes of in may be used.
int FetchQuotes(const Settings& settings, const Store& store, const FetchDays& days,
                bool allow_missing, QuoteArgs& in);

// "torvex-data: " and each problem, the first 20 of them and then how many more.
void PrintProblems(const std::vector<std::string>& problems);

}  // namespace torvex::cli

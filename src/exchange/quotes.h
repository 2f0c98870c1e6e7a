// Quote files: a daily (or any) series of prices for one or more symbols, in the forms that
// price fetchers, the plain-text accounting tools and quote sites write. The form is told by
// the content, never by the file's name:
//   date,base,quote,amount,source,type          a price fetcher's CSV: symbol base, price amount
//   P 2026-11-30 VTSAX 112.34 USD               price directives as ledger and hledger write
//   P 2026/11/30 00:00:00 "Demo Growth" $18.40    them: an optional time, the commodity quoted
//                                               or bare, a currency before or after the price
//   2026-11-30 price VTSAX 112.34 USD           beancount's price directives
//   Date,Open,High,Low,Close,Adj Close,Volume   a quote site's download of one symbol, named
//                                               by the file (VTSAX.csv gives VTSAX): its Close
// A journal or a ledger may hold anything else besides (transactions, other directives, comment
// blocks, metadata): only its price directives are read, and the files it includes with them.
// Journals are read with hledger's rules (decimal-mark, commodity formats, D, include with
// globs); a CSV may be separated by commas or semicolons, with decimal points or commas, and
// dated as ISO, US or European dates, each told per file. See quotes/ for each form.
//
// This is the entry point of the quote forms; each form is read in a file of its own below
// quotes/ over one shared reader:
//   quotes/quotefile.cpp  ReadQuoteFile: tells the form by the content and hands the file on
//   quotes/journal        ledger's and hledger's journals: price directives, includes, marks
//   quotes/beancount      beancount's price directives
//   quotes/fetcher        a price fetcher's CSV
//   quotes/download       a quote site's download of one symbol, and the symbol of its file
//   quotes/reader         the reader of series they share: words, days, amounts, CSV rows
//   quotes/monthend.cpp   the month-end rule: PriceOn and QuoteOn
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex::exchange {

// Days counted from 1970-01-01, so that quotes and stored dates can be told apart in days.
int DayNumber(int year, int month, int day);
// 0 Monday .. 6 Sunday.
int Weekday(int day);
// The calendar date of a day number.
void CivilDate(int day, int& year, int& month, int& mday);
// The day of a stored date text "MM/DD/YY"; nothing when the text is no date.
std::optional<int> DayOfDateText(std::string_view date_text);
// YYYY-MM-DD or YYYY/MM/DD (a month or day may have one digit), a real calendar day.
std::optional<int> ReadIsoDay(std::string_view text);
// The same with a time after a "T" or a blank (2026-11-30T16:00:00-05:00): the day as written.
std::optional<int> ReadQuoteDay(std::string_view text);
// The YYYY-MM-DD text of a day number.
std::string IsoOfDay(int day);

// The symbol of a one-symbol download: the file's name without its folder and extension, and
// without the " (2)" that a browser adds to a second download of the same name.
std::string SymbolOfFile(const std::string& file);
// The same for a download of dividends, which may also end in "-dividends" (VTSAX-dividends.csv).
std::string SymbolOfDividendFile(const std::string& file);

// Symbol -> the name of a fund or of the index (UTF-8): torvex.ini's symbol lines, then
// those given for one run; a later line for the same symbol wins.
using SymbolNames = std::vector<std::pair<std::string, std::string>>;

struct DatedPrice {
  int day = 0;
  float price = 0.0f;
  uint32_t line = 0;      // of the file it was read from; 0: none (a fetch's output)
  uint16_t file = 0;      // Quotes::files
  uint16_t currency = 0;  // Quotes::currencies; 0: none given
};

struct QuoteSeries {
  std::string symbol;              // as the file writes it, UTF-8
  std::vector<DatedPrice> prices;  // oldest first after FinishQuotes, one per day
  bool kept = true;                // false: it belongs to nothing, its prices are not kept
};

struct Quotes {
  std::vector<QuoteSeries> series;    // in the order in which each symbol first appears
  std::vector<std::string> problems;  // "FILE:LINE: why", every one found
  std::vector<std::string> notes;     // what was left aside: quotes in another currency
  size_t lines = 0;                   // quotes read
  std::map<std::string, size_t, std::less<>> index_of;  // symbol -> series
  std::vector<std::string> files = {""};                // the sources of DatedPrice::file
  std::vector<std::string> currencies = {""};           // of DatedPrice::currency
  // Whether the quotes of a symbol may be used (a fund's or the index's): the others are
  // counted but not kept, so that a file of any size holds only what a record can use.
  std::function<bool(std::string_view symbol)> keep;

  // "prices.journal:12", or the fetch's name, for a message.
  std::string SourceOf(const DatedPrice& p) const;
  const std::string& CurrencyOf(const DatedPrice& p) const { return currencies[p.currency]; }
};

// A quote file's bytes, read in pieces: puts up to size bytes into buffer and returns how many
// (0 at the end of the file), or -1 with why set. Files of any size are read so, a piece at a
// time.
using QuoteSource = std::function<long(char* buffer, size_t size, std::string& why)>;
// A source over a text held in memory (which must outlive it).
QuoteSource TextSource(std::string_view text);

// What a journal's include lines are read by: open gives a path's source and an identity that
// every path of one file shares (so that a file included twice is read once), false with why
// when it cannot be read; glob gives the files that a pattern (*, ? or [...]) matches, sorted
// as hledger sorts them, or none with why. Without open an include line is a problem.
struct IncludedFile {
  QuoteSource source;
  std::string identity;
  std::string why;
};
struct QuoteFiles {
  std::function<bool(const std::string& path, IncludedFile& file)> open;
  std::function<std::vector<std::string>(const std::string& pattern, std::string& why)> glob;
};

// Reads one file's quotes into quotes (its problems included), with the files it includes.
// identity is the file's own, so that it is not read again through an include. FinishQuotes
// orders every series once all files are read: with a currency, a quote in another one is left
// aside (a note says how many); without one, a series quoted in two currencies is refused; two
// quotes of one series and day that differ are refused with both sources, whatever files or
// fetches they came from.
void ReadQuoteStream(const std::string& file, const QuoteSource& source, Quotes& quotes,
                     const QuoteFiles& files = {}, const std::string& identity = "");
void ReadQuoteFile(const std::string& file, std::string_view text, Quotes& quotes,
                   const QuoteFiles& files = {}, const std::string& identity = "");
void FinishQuotes(Quotes& quotes, std::string_view currency = "");

// What a price fetcher printed when run for symbol (the series of name): its quotes of that
// symbol, or of the series' own name, go into into as the symbol's, from the source named
// source; the quotes of other commodities are left aside. False with why when it printed none
// of them, or what is no quote.
bool ReadFetchedQuotes(const std::string& source, std::string_view output,
                       const std::string& symbol, std::string_view name, Quotes& into,
                       std::string& why);

// Month ends fall on weekends and holidays: a stored date takes the latest quote dated on it or
// up to this many days before it.
inline constexpr int kQuoteWindowDays = 7;
std::optional<float> PriceOn(const QuoteSeries& series, int day);
// The same quote with the day it is of.
std::optional<DatedPrice> QuoteOn(const QuoteSeries& series, int day);

}  // namespace torvex::exchange

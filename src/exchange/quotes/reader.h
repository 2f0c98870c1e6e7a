// The reader of series that every quote form shares.
//
// The words of a line, an amount with its currency and decimal mark, the days quotes are
// dated by, the cells of one quote checked and added to its series with the problems told by
// file and line, and the rows of a CSV form.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/csv.h"
#include "exchange/quotes.h"

namespace torvex::exchange {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The text without blanks at its ends, its capital letters (A to Z) made small.
std::string Lowered(std::string_view text);
// The next word of a line (up to a blank), and the line after it.
std::string_view NextWord(std::string_view& rest);
// The text without the double quotes around it, and without blanks at the ends.
std::string_view Unquoted(std::string_view text);

// A time zone: Z, or an offset +HH, +HHMM, +HH:MM (or with a minus).
bool IsZone(std::string_view word);
// HH:MM[:SS[.fff]] with an optional zone right after it (16:00:00-05:00, 16:00Z).
bool IsTime(std::string_view word);

// The line without an inline comment: from a ";" outside quotes, or a "#" after a blank.
std::string_view WithoutComment(std::string_view line);
// A line of a comment or of blanks alone.
bool IsCommentOrBlank(std::string_view line);

// The decimal marks that a journal declares: its own "decimal-mark" line, and a commodity's
// sample amount (commodity 1.000,00 EUR); 0 where none is declared.
struct DecimalMarks {
  char file = 0;
  char bare = 0;  // of amounts without a commodity: the default commodity's (D 1.000,00 EUR)
  std::map<std::string, char, std::less<>> of_commodity;

  char For(std::string_view commodity) const {
    if (commodity.empty() && bare != 0) return bare;
    if (auto found = of_commodity.find(commodity); found != of_commodity.end()) {
      return found->second;
    }
    return file;
  }
};

// What the reading of one file and the files it includes shares.
struct Reading {
  Quotes& quotes;
  const IncludeOpener& open;
  std::set<std::string> files_read;  // identities
  size_t bytes = 0;                  // of every file read
  DecimalMarks marks;                // the commodities' marks hold for every file after them
};

// One file's reading: its quotes go into their series, its problems are told as
// "FILE:LINE: why".
class Reader {
 public:
  Reader(const std::string& file, Reading& reading) : file_(file), reading_(reading) {}

  void Problem(int line, const std::string& why);
  // One quote of symbol, added to its series (a new one when the symbol is new).
  void Add(std::string_view symbol, int day, float price);
  // One quote from its cells; false (and a problem) when a cell cannot be read.
  bool Take(int line, std::string_view symbol, std::string_view date, std::string_view price,
            const DecimalMarks& marks);

  const std::string& file() const { return file_; }
  Reading& reading() { return reading_; }
  // Quote lines read from this file (its includes apart).
  size_t taken() const { return taken_; }

 private:
  const std::string& file_;
  Reading& reading_;
  size_t taken_ = 0;
};

// After a directive's date: the commodity, quoted or bare, and its price, taken as one quote.
void ReadCommodityPrice(Reader& reader, int line, std::string_view date, std::string_view rest,
                        const DecimalMarks& marks);

// The column of each named header cell, or -1.
struct CsvColumns {
  int date = -1, base = -1, amount = -1, close = -1, dividends = -1;
};
CsvColumns ColumnsOf(const CsvRecord& header);

// The rows of a CSV form: the symbol in one column (symbol_column >= 0) or the file's own.
void ReadCsvRows(Reader& reader, const CsvText& csv, size_t header, int date_column,
                 int price_column, int symbol_column, const std::string& own_symbol);

}  // namespace torvex::exchange

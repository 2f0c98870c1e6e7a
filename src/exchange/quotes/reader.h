// The reader of series that every quote form shares.
//
// The lines of a file read in pieces, the words of a line, an amount with its currency and
// decimal mark, the days quotes are dated by, and the cells of one quote checked and added to
// its series with the problems told by file and line.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

// The longest line read; a longer one ends the file's reading with a problem.
inline constexpr size_t kLongestLine = 1 << 20;

// The lines of a file read from its source a piece at a time, each without its end: a line
// ends at \n, \r\n or a \r alone (as old spreadsheets on the Mac write them). Only the piece
// being read is held, so a file of any size is read in the same memory.
class LineReader {
 public:
  explicit LineReader(const QuoteSource& source);
  // The next line, valid until the next call; false at the end of the file, or when the
  // source fails or a line is too long (why() says which).
  bool Next(std::string_view& line);
  int number() const { return number_; }
  const std::string& why() const { return why_; }

 private:
  bool Fill();
  const QuoteSource& source_;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool at_end_ = false, skip_newline_ = false;
  int number_ = 0;
  std::string why_;
};

// The decimal mark an amount is read with: the one declared for all amounts (a journal's
// decimal-mark line, a CSV's own), for its commodity (commodity 1.000,00 EUR), or for amounts
// of the default commodity and those without one (D 1.000,00 EUR); 0 where none is declared
// and the number shows it.
struct DecimalMarks {
  char all = 0;
  const std::map<std::string, char, std::less<>>* of_commodity = nullptr;
  char bare = 0;
  std::string_view bare_commodity;  // D's, the currency of amounts without one

  char For(std::string_view commodity) const;
};

// A price with its currency before or after it: "$18.40", "18.40 USD", "USD 18.40", "18.40",
// "$4,769.83", "1.234,56 EUR", "1 234,56 EUR", "1E3", "+5". The currency goes to currency
// (empty when none is written); nothing with why when the text is no price.
std::optional<float> ReadAmount(std::string_view text, const DecimalMarks& marks,
                                std::string_view& currency, std::string& why);
// A number alone, as a CSV cell holds it, with its decimal mark (0: the number shows it).
std::optional<float> ReadCellNumber(std::string_view text, char mark, std::string& why);
// The decimal mark that a number's spelling shows for certain: '.' or ',' when it can be but
// one (12.5, 1.234,5, 1 234,5), 0 when it shows none or could be either (1,234, 1.234, 12).
char MarkShown(std::string_view number);

// One file's reading: its quotes go into their series, its problems are told as
// "FILE:LINE: why".
class Reader {
 public:
  Reader(const std::string& file, Quotes& quotes);

  void Problem(int line, const std::string& why);
  // One quote of symbol (a new series when the symbol is new), in currency ("" for none).
  void Add(std::string_view symbol, int day, float price, int line, std::string_view currency);
  // One quote from its cells; false (and a problem) when a cell cannot be read.
  bool Take(int line, std::string_view symbol, std::string_view date, std::string_view price,
            const DecimalMarks& marks);

  const std::string& file() const { return file_; }
  Quotes& quotes() { return quotes_; }
  // Quote lines read from this file (its includes apart).
  size_t taken() const { return taken_; }

 private:
  uint16_t CurrencyIndex(std::string_view currency);
  std::string file_;
  Quotes& quotes_;
  uint16_t file_index_ = 0;
  size_t taken_ = 0;
  size_t last_series_ = 0;    // the series of the last quote
  std::vector<size_t> next_;  // by series: the one whose quote came after it last, tried first
};

// After a directive's date: the commodity, quoted or bare, and its price, taken as one quote.
void ReadCommodityPrice(Reader& reader, int line, std::string_view date, std::string_view rest,
                        const DecimalMarks& marks);
// The commodity of a directive, quoted or bare; rest moves past it. Nothing when a quote is
// never closed.
std::optional<std::string_view> Commodity(std::string_view& rest);

// The limits of the price field, as import --prices applies them; a quote of 0 is no price.
std::optional<float> CheckedPrice(std::optional<float> value, std::string_view cell,
                                  std::string& why);

}  // namespace torvex::exchange

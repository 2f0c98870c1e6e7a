// The cells of the exchange files: dates, numbers and names, as the files write them and as
// the store holds them. Each reader says why it refused a cell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/datevalue.h"
#include "store/store.h"

namespace torvex::exchange {

std::string_view TrimBlanks(std::string_view text);

// A cell as a message quotes it: control codes and bytes that are not UTF-8 written as \xNN,
// and a long cell cut to its first 40 characters and "...", so that a hostile file can neither
// send codes to the terminal nor flood it.
std::string Quoted(std::string_view cell);

struct CellDate {
  std::string text;  // "MM/DD/YY", as the store holds it
  float value = 0.0f;
};

// A date as spreadsheets and people write it: YYYY-MM-DD or YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY
// (a month or day of one digit, 1/31/26, too), in the years 1980 to 2079; the value is the
// date entry field's. The one reader of the dates of files and of the command line.
std::optional<CellDate> ReadDate(std::string_view cell, std::string& why);

// A number as typed: digits with at most one point, or the exponent form that spreadsheets
// write; never negative, never beyond what a 32-bit float holds. Rounded once to a float.
std::optional<float> ReadNumber(std::string_view cell, std::string& why);
// The shortest decimal text that reads back to the same float, never with an exponent.
std::string NumberText(float value);

// A UTF-8 name -> the PC character set, trailing blanks dropped; refused when empty, longer
// than 17 characters or holding a character the PC set lacks.
std::optional<NameText> ReadName(std::string_view cell, std::string& why);
// A stored name in UTF-8, trailing blanks dropped.
std::string NameOf(const NameText& name);

// Names and symbols are equal when they are equal ignoring case and blanks at either end: so a
// file names a fund, and a quote symbol the fund or index of its name. The full-width quotation
// mark and semicolon (U+FF02, U+FF1B), which no stored name can hold, are the " and ; of a name
// that the price directives of ledger and hledger write in their place.
bool SameName(std::string_view a, std::string_view b);
inline constexpr std::string_view kCommodityQuote = "\xEF\xBC\x82";
inline constexpr std::string_view kCommoditySemicolon = "\xEF\xBC\x9B";

}  // namespace torvex::exchange

#include "exchange/quotes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/csv.h"
#include "core/datevalue.h"
#include "exchange/cells.h"
#include "exchange/records.h"

namespace torvex::exchange {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// A run of one to max digits at text[i], as a number; i moves past it.
std::optional<int> DigitRun(std::string_view text, size_t& i, size_t min, size_t max) {
  size_t start = i;
  int n = 0;
  while (i < text.size() && IsDigit(text[i]) && i - start < max) n = n * 10 + (text[i++] - '0');
  if (i - start < min || (i < text.size() && IsDigit(text[i]))) return std::nullopt;
  return n;
}

std::string Lowered(std::string_view text) {
  std::string out(TrimBlanks(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The next word of a line (up to a blank), and the line after it.
std::string_view NextWord(std::string_view& rest) {
  rest = TrimBlanks(rest);
  size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// A currency or commodity beside a price: quoted, or a word without digits, signs or points.
bool IsCurrency(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.find('"', 1) == text.size() - 1;
  }
  for (char c : text) {
    if (IsDigit(c) || IsBlank(c) || c == '-' || c == '+' || c == '.' || c == ',' || c == '"') {
      return false;
    }
  }
  return true;
}

std::string_view Unquoted(std::string_view text) {
  text = TrimBlanks(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

constexpr const char* kPriceForm =
    " is not a price (a number such as 1234.56 or 1,234.56, a currency before or after it)";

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

// A number with digit groups as plain digits and a decimal point ("4,769.83" -> "4769.83"),
// the decimal mark being `mark`, or when none is declared the one the number shows: the last
// of a point and a comma when both are there, one that comes once (a comma followed by exactly
// three digits says nothing: 1,234 may be either), never one that comes more than once.
std::optional<std::string> PlainNumber(std::string_view number, char mark, std::string& why) {
  if (number.find_first_of("eE") != std::string_view::npos) return std::string(number);
  const size_t points = std::count(number.begin(), number.end(), '.');
  const size_t commas = std::count(number.begin(), number.end(), ',');
  if (mark == 0) {
    if (points > 0 && commas > 0) {
      mark = number.find_last_of(".,") == number.rfind('.') ? '.' : ',';
    } else if (points == 1) {
      mark = '.';
    } else if (commas == 1) {
      const size_t at = number.find(',');
      if (number.size() - at - 1 == 3) {
        const std::string digits =
            std::string(number.substr(0, at)) + std::string(number.substr(at + 1));
        why = Quoted(number) + " could be " + digits + " or " + std::string(number.substr(0, at)) +
              "." + std::string(number.substr(at + 1)) +
              ": a decimal-mark line or a commodity directive in the journal says which";
        return std::nullopt;
      }
      mark = ',';
    } else {
      mark = points > 1 ? ',' : '.';
    }
  }
  const char group = mark == '.' ? ',' : '.';
  const size_t decimal = number.find(mark);
  if (decimal != std::string_view::npos &&
      number.find(mark, decimal + 1) != std::string_view::npos) {
    why = Quoted(number) + kPriceForm;
    return std::nullopt;
  }
  std::string_view whole = number.substr(0, decimal);
  std::string_view fraction =
      decimal == std::string_view::npos ? std::string_view() : number.substr(decimal + 1);
  if (fraction.find(group) != std::string_view::npos) {
    why = Quoted(number) + kPriceForm;
    return std::nullopt;
  }
  std::string plain;
  // Groups of three digits after the first of one to three.
  size_t first = whole.find(group);
  if (first != std::string_view::npos) {
    bool grouped = first >= 1 && first <= 3;
    for (size_t at = first; grouped && at < whole.size(); at += 4) {
      grouped = whole[at] == group && at + 4 <= whole.size() &&
                (at + 4 == whole.size() || whole[at + 4] == group);
    }
    if (!grouped) {
      why = Quoted(number) + kPriceForm;
      return std::nullopt;
    }
  }
  for (char c : whole) {
    if (c != group) plain += c;
  }
  if (decimal != std::string_view::npos) plain += "." + std::string(fraction);
  return plain;
}

// A price with a currency before or after it: "$18.40", "18.40 USD", "USD 18.40", "18.40",
// "$4,769.83", "1.234,56 EUR" (with the comma declared).
std::optional<float> ReadAmount(std::string_view text, const DecimalMarks& marks,
                                std::string& why) {
  text = TrimBlanks(text);
  size_t start = 0;
  if (!text.empty() && text[0] == '"') {
    start = text.find('"', 1);
    start = start == std::string_view::npos ? text.size() : start + 1;
  }
  while (start < text.size() && !IsDigit(text[start]) && text[start] != '.' && text[start] != '-') {
    ++start;
  }
  size_t end = start;
  while (end < text.size() && (IsDigit(text[end]) || text[end] == '.' || text[end] == ',')) ++end;
  std::string_view before = TrimBlanks(text.substr(0, start));
  std::string_view number = text.substr(start, end - start);
  std::string_view after = TrimBlanks(text.substr(end));
  if (start < text.size() && text[start] == '-') {
    why = Quoted(text) + " is negative; a price is never negative";
    return std::nullopt;
  }
  if (number.empty() || !IsCurrency(before) || !IsCurrency(after) ||
      (!before.empty() && !after.empty())) {
    why = Quoted(text) + kPriceForm;
    return std::nullopt;
  }
  std::optional<std::string> plain =
      PlainNumber(number, marks.For(Unquoted(before.empty() ? after : before)), why);
  if (!plain) return std::nullopt;
  std::optional<float> value = ReadNumber(*plain, why);
  if (!value) why = Quoted(text) + kPriceForm;
  return value;
}

// The limits of the price field, as import --prices applies them; a quote of 0 is no price.
std::optional<float> CheckedPrice(std::optional<float> value, std::string_view cell,
                                  std::string& why) {
  if (!value) return value;
  if (*value == 0.0f) {
    why = "a price of 0 means no price to the program; leave the line out";
  } else if (*value > kLargestPrice) {
    why = Quoted(TrimBlanks(cell)) +
          " is too large for a price: the price field takes 11 digits at most (99999999999)";
  } else if (*value < kSmallestPrice) {
    why = Quoted(TrimBlanks(cell)) +
          " is too small for a price: the price field takes 10 decimals at most (.0000000001)";
  } else {
    return value;
  }
  return std::nullopt;
}

// What the reading of one file and the files it includes shares.
struct Reading {
  Quotes& quotes;
  const IncludeOpener& open;
  std::set<std::string> files_read;  // identities
  size_t bytes = 0;                  // of every file read
  DecimalMarks marks;                // the commodities' marks hold for every file after them
};

class Reader {
 public:
  Reader(const std::string& file, Reading& reading) : file_(file), reading_(reading) {}

  void Problem(int line, const std::string& why) {
    reading_.quotes.problems.push_back(file_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                                       why);
  }

  void Add(std::string_view symbol, int day, float price) {
    Quotes& quotes = reading_.quotes;
    auto found = quotes.index_of.find(symbol);
    if (found == quotes.index_of.end()) {
      found = quotes.index_of.emplace(std::string(symbol), quotes.series.size()).first;
      quotes.series.push_back({std::string(symbol), {}});
    }
    quotes.series[found->second].prices.push_back({day, price});
    ++quotes.lines;
    ++taken_;
  }

  // One quote from its cells; false (and a problem) when a cell cannot be read.
  bool Take(int line, std::string_view symbol, std::string_view date, std::string_view price,
            const DecimalMarks& marks) {
    std::optional<int> day = ReadQuoteDay(TrimBlanks(date));
    if (!day) {
      Problem(line, Quoted(TrimBlanks(date)) + " is not a date (YYYY-MM-DD or YYYY/MM/DD)");
      return false;
    }
    if (symbol.empty()) {
      Problem(line, "the line names no symbol");
      return false;
    }
    std::string why;
    std::optional<float> value = CheckedPrice(ReadAmount(price, marks, why), price, why);
    if (!value) {
      Problem(line, why);
      return false;
    }
    Add(symbol, *day, *value);
    return true;
  }

  const std::string& file() const { return file_; }
  Reading& reading() { return reading_; }
  // Quote lines read from this file (its includes apart).
  size_t taken() const { return taken_; }

 private:
  const std::string& file_;
  Reading& reading_;
  size_t taken_ = 0;
};

// The commodity of a directive, quoted or bare; rest moves past it.
std::optional<std::string_view> Commodity(std::string_view& rest) {
  rest = TrimBlanks(rest);
  if (rest.empty() || rest[0] != '"') return NextWord(rest);
  size_t close = rest.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view name = rest.substr(1, close - 1);
  rest.remove_prefix(close + 1);
  return name;
}

// A time zone: Z, or an offset +HH, +HHMM, +HH:MM (or with a minus).
bool IsZone(std::string_view word) {
  if (word == "Z") return true;
  if (word.size() < 3 || (word[0] != '+' && word[0] != '-')) return false;
  word.remove_prefix(1);
  if (word.size() == 5 && word[2] == ':') {
    return IsDigit(word[0]) && IsDigit(word[1]) && IsDigit(word[3]) && IsDigit(word[4]);
  }
  return (word.size() == 2 || word.size() == 4) &&
         word.find_first_not_of("0123456789") == std::string_view::npos;
}

// HH:MM[:SS[.fff]] with an optional zone right after it (16:00:00-05:00, 16:00Z).
bool IsTime(std::string_view word) {
  size_t end = 0;
  while (end < word.size() && (IsDigit(word[end]) || word[end] == ':' || word[end] == '.')) ++end;
  std::string_view time = word.substr(0, end);
  if (time.empty() || !IsDigit(time[0]) || time.find(':') == std::string_view::npos) return false;
  return end == word.size() || IsZone(word.substr(end));
}

// The line without an inline comment: from a ";" outside quotes, or a "#" after a blank.
std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (quoted) continue;
    if (line[i] == ';' || (line[i] == '#' && (i == 0 || IsBlank(line[i - 1])))) {
      return line.substr(0, i);
    }
  }
  return line;
}

bool IsCommentOrBlank(std::string_view line) {
  std::string_view t = TrimBlanks(line);
  return t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '*' || t[0] == '%' || t[0] == '|';
}

// "DATE price COMMODITY PRICE": beancount's form, or not.
bool IsBeancountPrice(std::string_view line) {
  std::string_view rest = line;
  return ReadIsoDay(NextWord(rest)) && NextWord(rest) == "price";
}

// "P DATE [TIME [ZONE]] COMMODITY PRICE" or "DATE price COMMODITY PRICE".
void ReadDirective(Reader& reader, int line, std::string_view text, const DecimalMarks& marks) {
  std::string_view rest = TrimBlanks(WithoutComment(text));
  std::string_view first = NextWord(rest);
  std::string_view date;
  if (first == "P") {
    date = NextWord(rest);
    std::string_view probe = rest;
    if (IsTime(NextWord(probe))) {
      rest = probe;
      if (IsZone(NextWord(probe))) rest = probe;
    }
  } else {
    date = first;
    NextWord(rest);  // "price"
  }
  std::optional<std::string_view> commodity = Commodity(rest);
  if (!commodity) {
    reader.Problem(line, "the quoted commodity is never closed (a quote is missing)");
    return;
  }
  if (TrimBlanks(rest).empty()) {
    reader.Problem(line, "the directive gives no price");
    return;
  }
  reader.Take(line, TrimBlanks(*commodity), date, rest, marks);
}

// The decimal mark that a sample amount shows (1.000,00 EUR: the comma), or 0.
char MarkOfSample(std::string_view number) {
  const size_t last = number.find_last_of(".,");
  if (last == std::string_view::npos) return 0;
  const char c = number[last];
  if (std::count(number.begin(), number.end(), c) > 1) return c == '.' ? ',' : '.';
  return c;
}

// "commodity 1.000,00 EUR", "commodity $1,000.00", "D 1.000,00 EUR": the commodity and its
// mark; false when the text holds no number.
bool ReadSample(std::string_view text, std::string& commodity, char& mark) {
  text = TrimBlanks(text);
  const size_t start = text.find_first_of("0123456789.,");
  if (start == std::string_view::npos) return false;
  size_t end = start;
  while (end < text.size() && (IsDigit(text[end]) || text[end] == '.' || text[end] == ',')) ++end;
  const std::string_view before = TrimBlanks(text.substr(0, start));
  const std::string_view after = TrimBlanks(text.substr(end));
  commodity = std::string(Unquoted(before.empty() ? after : before));
  if (!commodity.empty() && commodity.front() == '-') commodity.erase(0, 1);
  mark = MarkOfSample(text.substr(start, end - start));
  return true;
}

void ReadJournal(Reader& reader, std::string_view text);

// An include line: the file, relative to the including one, read once.
void ReadInclude(Reader& reader, int line, std::string_view target) {
  target = Unquoted(TrimBlanks(WithoutComment(target)));
  if (target.empty()) {
    reader.Problem(line, "the include names no file");
    return;
  }
  Reading& reading = reader.reading();
  if (!reading.open) {
    reader.Problem(line, "an include is read only from a file on disk");
    return;
  }
  std::filesystem::path path(target);
  if (target.substr(0, 2) == "~/" && std::getenv("HOME") != nullptr) {
    path = std::filesystem::path(std::getenv("HOME")) / std::string(target.substr(2));
  } else if (path.is_relative()) {
    path = std::filesystem::path(reader.file()).parent_path() / path;
  }
  IncludedFile included;
  const size_t left = kQuoteBytesLimit - std::min(kQuoteBytesLimit, reading.bytes);
  if (!reading.open(path.string(), left, included)) {
    reader.Problem(line, "include " + Quoted(target) + ": " + included.why);
    return;
  }
  if (!reading.files_read.insert(included.identity).second) return;
  reading.bytes += included.text.size();
  if (reading.bytes > kQuoteBytesLimit) {
    reader.Problem(line, "include " + Quoted(target) +
                             ": the file and those it includes come to more than 8 MiB");
    return;
  }
  const std::string name = path.string();
  Reader inner(name, reading);
  std::string_view inner_text = included.text;
  if (inner_text.substr(0, 3) == "\xEF\xBB\xBF") inner_text.remove_prefix(3);
  ReadJournal(inner, inner_text);
}

// Every price directive of a journal or ledger; the rest of it is left aside: transactions and
// their postings, metadata, other directives and comment blocks.
void ReadJournal(Reader& reader, std::string_view text) {
  Reading& reading = reader.reading();
  DecimalMarks& marks = reading.marks;
  const char outer_mark = marks.file;
  marks.file = 0;  // a decimal-mark line holds for its own file
  int line = 0;
  bool in_block = false;
  std::string commodity;  // of a commodity directive whose format may follow, indented
  while (!text.empty()) {
    ++line;
    size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    std::string_view rest = WithoutComment(one);
    if (in_block) {
      const std::string_view word = NextWord(rest);
      const std::string_view what = NextWord(rest);
      in_block = !(word == "end" && (what == "comment" || what == "test"));
      continue;
    }
    if (!one.empty() && IsBlank(one[0])) {
      // A posting, metadata, or the format of a commodity declared just before.
      if (!commodity.empty() && NextWord(rest) == "format") {
        std::string sample_commodity;
        char mark = 0;
        if (ReadSample(rest, sample_commodity, mark) && mark != 0) {
          marks.of_commodity[commodity] = mark;
        }
      }
      continue;
    }
    commodity.clear();
    if (IsCommentOrBlank(one)) continue;
    std::string_view probe = rest;
    const std::string_view word = NextWord(probe);
    if (word == "P" || IsBeancountPrice(one)) {
      ReadDirective(reader, line, one, marks);
    } else if (word == "comment" || word == "test") {
      in_block = true;
    } else if (word == "include" || word == "!include") {
      ReadInclude(reader, line, probe);
    } else if (word == "decimal-mark") {
      const std::string_view mark = TrimBlanks(probe);
      if (mark == "," || mark == ".") marks.file = mark[0];
    } else if (word == "commodity" || word == "D") {
      std::string name;
      char mark = 0;
      if (ReadSample(probe, name, mark)) {
        if (mark != 0) marks.of_commodity[name] = mark;
        if (word == "D") marks.bare = mark;
      } else if (word == "commodity") {
        commodity = std::string(Unquoted(probe));
      }
    }
  }
  marks.file = outer_mark;
}

// The column of each named header cell, or -1.
struct CsvColumns {
  int date = -1, base = -1, amount = -1, close = -1, dividends = -1;
};

CsvColumns ColumnsOf(const CsvRecord& header) {
  CsvColumns c;
  for (size_t i = 0; i < header.fields.size(); ++i) {
    std::string name = Lowered(header.fields[i].text);
    int at = static_cast<int>(i);
    if (name == "date") c.date = at;
    if (name == "base") c.base = at;
    if (name == "amount") c.amount = at;
    if (name == "close") c.close = at;
    if (name == "dividends") c.dividends = at;
  }
  return c;
}

// The rows of a CSV form: the symbol in one column (symbol_column >= 0) or the file's own.
void ReadCsvRows(Reader& reader, const CsvText& csv, size_t header, int date_column,
                 int price_column, int symbol_column) {
  const std::string own_symbol = symbol_column < 0 ? SymbolOfFile(reader.file()) : "";
  const size_t needed = static_cast<size_t>(std::max({date_column, price_column, symbol_column}));
  const DecimalMarks none;
  for (size_t i = header + 1; i < csv.records.size(); ++i) {
    const CsvRecord& record = csv.records[i];
    if (record.fields.empty()) continue;
    if (record.fields.size() <= needed) {
      reader.Problem(record.line, "the row has " + std::to_string(record.fields.size()) +
                                      " fields, too few for the header's columns");
      continue;
    }
    const std::string& price = record.fields[price_column].text;
    // Quote sites write "null" for a day without a close.
    std::string lowered = Lowered(price);
    if (symbol_column < 0 && (lowered.empty() || lowered == "null")) continue;
    std::string_view symbol = symbol_column < 0 ? std::string_view(own_symbol)
                                                : TrimBlanks(record.fields[symbol_column].text);
    reader.Take(record.line, symbol, record.fields[date_column].text, price, none);
  }
}

// The lines of a text, each without its line end.
template <class Each>
void EachLine(std::string_view text, Each each) {
  int line = 0;
  while (!text.empty()) {
    ++line;
    size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (!each(line, one)) return;
  }
}

// Whether the first line that is no comment is a CSV header with a date column.
bool LooksLikeCsv(std::string_view text) {
  bool csv = false;
  EachLine(text, [&](int, std::string_view one) {
    if (IsCommentOrBlank(one)) return true;
    if (one.find(',') != std::string_view::npos) {
      CsvText first = ReadCsv(one);
      for (const CsvRecord& r : first.records) {
        for (const CsvField& f : r.fields) csv = csv || Lowered(f.text) == "date";
      }
    }
    return false;
  });
  return csv;
}

void ReadCsvForm(Reader& reader, std::string_view text) {
  // Comment lines before the header are left out, so that every line keeps its number.
  std::string body;
  std::string_view rest = text;
  EachLine(text, [&](int, std::string_view one) {
    if (!IsCommentOrBlank(one)) return false;
    body += '\n';
    const size_t end = rest.find('\n');
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return true;
  });
  body += rest;
  CsvText csv = ReadCsv(body);
  for (const Problem& p : csv.problems) reader.Problem(p.line, p.message);
  if (!csv.problems.empty()) return;
  size_t header = 0;
  while (header < csv.records.size() && csv.records[header].fields.empty()) ++header;
  if (header == csv.records.size()) {
    reader.Problem(0, "the file holds no quotes");
    return;
  }
  const CsvColumns c = ColumnsOf(csv.records[header]);
  const int line = csv.records[header].line;
  if (c.date >= 0 && c.base >= 0 && c.amount >= 0) {
    ReadCsvRows(reader, csv, header, c.date, c.amount, c.base);
  } else if (c.date >= 0 && c.close >= 0) {
    ReadCsvRows(reader, csv, header, c.date, c.close, -1);
  } else if (c.date >= 0 && c.dividends >= 0) {
    reader.Problem(line, "a download of dividends (Date,Dividends): it goes with --dividends");
  } else {
    reader.Problem(line,
                   "not a quote file: the first line is no price directive and no header "
                   "of date,base,quote,amount,... or Date,...,Close,...");
  }
}

}  // namespace

int DayNumber(int year, int month, int day) {
  // Days from civil: March-based years make the leap day the last of the year.
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int Weekday(int day) { return ((day % 7) + 7 + 3) % 7; }  // 1970-01-01 was a Thursday

void CivilDate(int day, int& year, int& month, int& mday) {
  day += 719468;
  const int era = (day >= 0 ? day : day - 146096) / 146097;
  const int doe = day - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  mday = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yoe + era * 400 + (month <= 2);
}

std::optional<int> DayOfDateText(std::string_view date_text) {
  std::optional<CalendarDate> d = ParseDateText(date_text);
  if (!d) return std::nullopt;
  return DayNumber(FourDigitYear(d->two_digit_year), d->month, d->day);
}

std::optional<int> ReadIsoDay(std::string_view text) {
  size_t i = 0;
  std::optional<int> year = DigitRun(text, i, 4, 4);
  if (!year || i >= text.size() || (text[i] != '-' && text[i] != '/')) return std::nullopt;
  const char separator = text[i++];
  std::optional<int> month = DigitRun(text, i, 1, 2);
  if (!month || i >= text.size() || text[i++] != separator) return std::nullopt;
  std::optional<int> day = DigitRun(text, i, 1, 2);
  if (!day || i != text.size() || *month < 1 || *month > 12 || *day < 1 ||
      *day > DaysIn(*year, *month)) {
    return std::nullopt;
  }
  return DayNumber(*year, *month, *day);
}

std::optional<int> ReadQuoteDay(std::string_view text) {
  const size_t split = text.find_first_of("T \t");
  if (split == std::string_view::npos) return ReadIsoDay(text);
  std::string_view rest = text.substr(split + 1);
  std::string_view time = NextWord(rest);
  if (!IsTime(time)) return std::nullopt;
  rest = TrimBlanks(rest);
  if (!rest.empty() && !IsZone(rest)) return std::nullopt;
  return ReadIsoDay(text.substr(0, split));
}

std::string IsoOfDay(int day) {
  int year = 0, month = 0, mday = 0;
  CivilDate(day, year, month, mday);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, mday);
  return text;
}

namespace {

// "VTSAX (2)" -> "VTSAX": a browser's name for a second download of VTSAX.csv.
std::string WithoutCopyNumber(std::string stem) {
  if (stem.size() >= 4 && stem.back() == ')') {
    const size_t open = stem.rfind(" (");
    if (open != std::string::npos && open + 3 < stem.size() &&
        stem.find_first_not_of("0123456789", open + 2) == stem.size() - 1) {
      stem.resize(open);
    }
  }
  return stem;
}

}  // namespace

std::string SymbolOfFile(const std::string& file) {
  return WithoutCopyNumber(std::filesystem::path(file).stem().string());
}

std::string SymbolOfDividendFile(const std::string& file) {
  std::string symbol = SymbolOfFile(file);
  for (const char* ending : {"-dividends", "_dividends", " dividends", ".dividends"}) {
    const size_t n = std::char_traits<char>::length(ending);
    if (symbol.size() > n && Lowered(symbol.substr(symbol.size() - n)) == ending) {
      symbol.resize(symbol.size() - n);
      break;
    }
  }
  return symbol;
}

void ReadQuoteFile(const std::string& file, std::string_view text, Quotes& quotes,
                   const IncludeOpener& open, const std::string& identity) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    quotes.problems.push_back(file + ": the file is empty");
    return;
  }
  Reading reading{quotes, open, {}, text.size(), {}};
  if (!identity.empty()) reading.files_read.insert(identity);
  Reader reader(file, reading);
  if (LooksLikeCsv(text)) {
    ReadCsvForm(reader, text);
    return;
  }
  const size_t before = quotes.lines, problems = quotes.problems.size();
  ReadJournal(reader, text);
  if (quotes.lines == before && quotes.problems.size() == problems) {
    reader.Problem(0,
                   "not a quote file: it holds no price directive (P DATE COMMODITY PRICE, or "
                   "DATE price COMMODITY PRICE) and no header of date,base,quote,amount,... or "
                   "Date,...,Close,...");
  }
}

void FinishQuotes(Quotes& quotes) {
  for (QuoteSeries& s : quotes.series) {
    std::stable_sort(s.prices.begin(), s.prices.end(),
                     [](const DatedPrice& a, const DatedPrice& b) { return a.day < b.day; });
    // Of the quotes of one day the last read stays.
    std::vector<DatedPrice> kept;
    kept.reserve(s.prices.size());
    for (const DatedPrice& p : s.prices) {
      if (!kept.empty() && kept.back().day == p.day) {
        kept.back() = p;
      } else {
        kept.push_back(p);
      }
    }
    s.prices = std::move(kept);
  }
}

std::optional<DatedPrice> QuoteOn(const QuoteSeries& series, int day) {
  auto after = std::upper_bound(series.prices.begin(), series.prices.end(), day,
                                [](int d, const DatedPrice& p) { return d < p.day; });
  if (after == series.prices.begin()) return std::nullopt;
  const DatedPrice& latest = *(after - 1);
  if (day - latest.day > kQuoteWindowDays) return std::nullopt;
  return latest;
}

std::optional<float> PriceOn(const QuoteSeries& series, int day) {
  std::optional<DatedPrice> quote = QuoteOn(series, day);
  if (!quote) return std::nullopt;
  return quote->price;
}

}  // namespace torvex::exchange

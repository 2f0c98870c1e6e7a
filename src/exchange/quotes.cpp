#include "exchange/quotes.h"

#include <algorithm>
#include <filesystem>

#include "core/datevalue.h"
#include "exchange/cells.h"
#include "exchange/csv.h"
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

constexpr const char* kPriceForm =
    " is not a price (a number with a decimal point and no thousands separators, a currency "
    "before or after it)";

// A price with a currency before or after it: "$18.40", "18.40 USD", "USD 18.40", "18.40".
std::optional<float> ReadAmount(std::string_view text, std::string& why) {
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
  while (end < text.size() && (IsDigit(text[end]) || text[end] == '.')) ++end;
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
  std::optional<float> value = ReadNumber(number, why);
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

class Reader {
 public:
  Reader(const std::string& file, Quotes& quotes) : file_(file), quotes_(quotes) {}

  void Problem(int line, const std::string& why) {
    quotes_.problems.push_back(file_ + ":" + std::to_string(line) + ": " + why);
  }

  void Add(std::string_view symbol, int day, float price) {
    auto found = quotes_.index_of.find(symbol);
    if (found == quotes_.index_of.end()) {
      found = quotes_.index_of.emplace(std::string(symbol), quotes_.series.size()).first;
      quotes_.series.push_back({std::string(symbol), {}});
    }
    quotes_.series[found->second].prices.push_back({day, price});
    ++quotes_.lines;
  }

  // One quote from its cells; false (and a problem) when a cell cannot be read.
  bool Take(int line, std::string_view symbol, std::string_view date, std::string_view price,
            bool with_currency) {
    std::optional<int> day = ReadIsoDay(TrimBlanks(date));
    if (!day) {
      Problem(line, Quoted(TrimBlanks(date)) + " is not a date (YYYY-MM-DD or YYYY/MM/DD)");
      return false;
    }
    if (symbol.empty()) {
      Problem(line, "the line names no symbol");
      return false;
    }
    std::string why;
    std::optional<float> value = with_currency ? ReadAmount(price, why) : ReadNumber(price, why);
    if (!with_currency && !value) why = Quoted(TrimBlanks(price)) + kPriceForm;
    value = CheckedPrice(value, price, why);
    if (!value) {
      Problem(line, why);
      return false;
    }
    Add(symbol, *day, *value);
    return true;
  }

  const std::string& file() const { return file_; }

 private:
  const std::string& file_;
  Quotes& quotes_;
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

bool IsTime(std::string_view word) {
  return !word.empty() && IsDigit(word[0]) && word.find(':') != std::string_view::npos &&
         word.find_first_not_of("0123456789:.") == std::string_view::npos;
}

// The line without an inline comment (from a ";" outside quotes).
std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

bool IsCommentOrBlank(std::string_view line) {
  std::string_view t = TrimBlanks(line);
  return t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '*';
}

// "P DATE [TIME] COMMODITY PRICE" or "DATE price COMMODITY PRICE".
void ReadDirective(Reader& reader, int line, std::string_view text) {
  std::string_view rest = TrimBlanks(WithoutComment(text));
  std::string_view first = NextWord(rest);
  std::string_view date;
  if (first == "P") {
    date = NextWord(rest);
    std::string_view probe = rest;
    if (IsTime(NextWord(probe))) rest = probe;
  } else if (std::string_view probe = rest; ReadIsoDay(first) && NextWord(probe) == "price") {
    date = first;
    rest = probe;
  } else {
    reader.Problem(line,
                   "not a price directive (P DATE COMMODITY PRICE, or DATE price "
                   "COMMODITY PRICE), nor a comment");
    return;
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
  reader.Take(line, TrimBlanks(*commodity), date, rest, true);
}

void ReadDirectives(Reader& reader, std::string_view text) {
  int line = 0;
  while (!text.empty()) {
    ++line;
    size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (!IsCommentOrBlank(one)) ReadDirective(reader, line, one);
  }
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
    reader.Take(record.line, symbol, record.fields[date_column].text, price, false);
  }
}

bool LooksLikeDirectives(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (IsCommentOrBlank(one)) continue;
    std::string_view rest = one;
    std::string_view first = NextWord(rest);
    return first == "P" || (ReadIsoDay(first) && NextWord(rest) == "price");
  }
  return false;
}

void ReadCsvForm(Reader& reader, std::string_view text) {
  CsvText csv = ReadCsv(text);
  for (const Problem& p : csv.problems) reader.Problem(p.line, p.message);
  if (!csv.problems.empty()) return;
  size_t header = 0;
  while (header < csv.records.size() && csv.records[header].fields.empty()) ++header;
  if (header == csv.records.size()) {
    reader.Problem(1, "the file holds no quotes");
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

std::string SymbolOfFile(const std::string& file) {
  return std::filesystem::path(file).stem().string();
}

void ReadQuoteFile(const std::string& file, std::string_view text, Quotes& quotes) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Reader reader(file, quotes);
  if (LooksLikeDirectives(text)) {
    ReadDirectives(reader, text);
  } else {
    ReadCsvForm(reader, text);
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

std::optional<float> PriceOn(const QuoteSeries& series, int day) {
  auto after = std::upper_bound(series.prices.begin(), series.prices.end(), day,
                                [](int d, const DatedPrice& p) { return d < p.day; });
  if (after == series.prices.begin()) return std::nullopt;
  const DatedPrice& latest = *(after - 1);
  if (day - latest.day > kQuoteWindowDays) return std::nullopt;
  return latest.price;
}

}  // namespace torvex::exchange

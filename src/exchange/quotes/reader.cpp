// The reader of series that every quote form shares.
#include "exchange/quotes/reader.h"

#include <algorithm>
#include <cstdio>

#include "core/datevalue.h"
#include "exchange/cells.h"
#include "exchange/records.h"

namespace torvex::exchange {

namespace {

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
    " is not a price (a number such as 1234.56 or 1,234.56, a currency before or after it)";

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

}  // namespace

std::string Lowered(std::string_view text) {
  std::string out(TrimBlanks(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view NextWord(std::string_view& rest) {
  rest = TrimBlanks(rest);
  size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

std::string_view Unquoted(std::string_view text) {
  text = TrimBlanks(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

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

bool IsTime(std::string_view word) {
  size_t end = 0;
  while (end < word.size() && (IsDigit(word[end]) || word[end] == ':' || word[end] == '.')) ++end;
  std::string_view time = word.substr(0, end);
  if (time.empty() || !IsDigit(time[0]) || time.find(':') == std::string_view::npos) return false;
  return end == word.size() || IsZone(word.substr(end));
}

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

void Reader::Problem(int line, const std::string& why) {
  reading_.quotes.problems.push_back(file_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                                     why);
}

void Reader::Add(std::string_view symbol, int day, float price) {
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

bool Reader::Take(int line, std::string_view symbol, std::string_view date, std::string_view price,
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

void ReadCommodityPrice(Reader& reader, int line, std::string_view date, std::string_view rest,
                        const DecimalMarks& marks) {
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

void ReadCsvRows(Reader& reader, const CsvText& csv, size_t header, int date_column,
                 int price_column, int symbol_column, const std::string& own_symbol) {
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

}  // namespace torvex::exchange

// The reader of series that every quote form shares.
#include "exchange/quotes/reader.h"

#include <algorithm>
#include <cstring>

#include "exchange/cells.h"
#include "exchange/records.h"

namespace torvex::exchange {

namespace {

constexpr const char* kPriceForm =
    " is not a price (a number such as 1234.56 or 1,234.56, a currency before or after it)";

// A currency or commodity beside a price: quoted, or a word without digits, signs or points.
bool IsCurrency(std::string_view text) {
  // No text is accepted too, since an amount may have no currency, or one on a single side.
  if (text.empty()) return true;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    // The first quote after the opening one must be the last character, so two quoted names in a
    // row are refused.
    return text.find('"', 1) == text.size() - 1;
  }
  for (char c : text) {
    if (IsDigit(c) || IsBlank(c) || c == '-' || c == '+' || c == '.' || c == ',' || c == '"') {
      return false;
    }
  }
  return true;
}

bool IsMark(char c) { return c == '.' || c == ',' || c == ' '; }

// The end of a number at text[i]: digits with points, commas and single blanks between digits
// (1 234,56), then an exponent (1E3, 1.5e-2).
size_t NumberEnd(std::string_view text, size_t i) {
  // A blank counts only with a digit on both sides: 1 234,56 is taken whole, while 112.34 USD ends
  // before its blank.
  while (i < text.size() && (IsDigit(text[i]) || text[i] == '.' || text[i] == ',' ||
                             (text[i] == ' ' && i > 0 && IsDigit(text[i - 1]) &&
                              i + 1 < text.size() && IsDigit(text[i + 1])))) {
    ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // Without a digit after it the e is no exponent, and i stays in front of it: 5EUR ends after
    // the 5 and leaves EUR to be the currency.
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// The decimal mark of a number whose mark is not declared: the one it shows, else a point for
// a number with no mark; '?' when a lone comma before three digits could be either.
char InferredMark(std::string_view number) {
  const char shown = MarkShown(number);
  if (shown != 0) return shown;
  const size_t points = std::count(number.begin(), number.end(), '.');
  const size_t commas = std::count(number.begin(), number.end(), ',');
  // MarkShown has settled 12,5 and 1 234,567 by now, so a single comma left here is the 1,234
  // case. A single point, as in 1.234, is taken as the decimal mark below.
  if (commas == 1 && points == 0) return '?';
  return '.';
}

// The mantissa (digits and marks) as plain digits with a decimal point into out (4,769.83 ->
// 4769.83), read with the decimal mark; false when the other marks do not make digit groups
// (one to three digits, then three after each group mark) or it holds no digit.
bool PlainDigits(std::string_view number, char mark, char* out, size_t room) {
  // The group mark is whichever comes first and must stay the same to the end. With the comma as
  // decimal mark, 1.234,5 sets group to the point, counts three digits up to the comma and gives
  // 1234.5.
  char group = 0;
  size_t n = 0, digits = 0;  // digits since the start or the last group mark
  bool decimal = false, any = false;
  for (char c : number) {
    // One place is kept for the closing zero, so overlong input is refused and never cut short.
    if (n + 2 >= room) return false;
    if (IsDigit(c)) {
      out[n++] = c;
      ++digits;
      any = true;
      continue;
    }
    if (decimal) return false;  // only digits after the decimal mark
    if (c == mark) {
      // The decimal mark also closes the last group: 1,23.4 fails here with two digits since the
      // comma.
      if (group != 0 && digits != 3) return false;
      decimal = true;
      out[n++] = '.';
      continue;
    }
    if (!IsMark(c) || (group != 0 && c != group)) return false;
    // Before the first group mark one to three digits may stand, between two of them exactly
    // three: 1234,567.8 fails with four.
    if (group != 0 ? digits != 3 : (digits < 1 || digits > 3)) return false;
    group = c;
    digits = 0;
  }
  // A number that ends without a decimal mark still has its last group to check; 1,23 read with a
  // decimal point is refused.
  if (group != 0 && !decimal && digits != 3) return false;
  out[n] = 0;
  return any;
}

}  // namespace

// Only A to Z change, whatever the locale, so the bytes of UTF-8 letters stay as they are. Blanks
// around the text are dropped.
std::string Lowered(std::string_view text) {
  std::string out(TrimBlanks(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Both the word and what is left in rest are views of the caller's text. At the end of the text
// the word is empty, which callers take as a missing field.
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
  // The length check keeps a lone quote, which is both first and last character, from being taken
  // for a pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// Takes Z, +01, +0100 and +01:00. Only the shape is checked, not the range of hours or minutes.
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

// The colon is required so that a plain number such as 112.34 is not taken for a time. In
// 16:00:00+01:00 the scan stops at the plus, and IsZone judges the rest.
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
    // A semicolon starts a comment anywhere outside quotes, a # only at the start or after a
    // blank, so that a name with # inside it stays whole.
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

LineReader::LineReader(const QuoteSource& source) : source_(source), buffer_(256 * 1024) {}

// Makes room and asks the source for more. Unread bytes move to the front and the buffer may be
// reallocated, so a line that Next gave earlier is no longer valid afterwards.
bool LineReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) {
    // The buffer is full of one unfinished line here, as the bytes already handed out were moved
    // away above. It doubles up to kLongestLine, then reading stops with a reason.
    if (buffer_.size() >= kLongestLine) {
      why_ = "line " + std::to_string(number_ + 1) + " is longer than 1 MiB";
      return false;
    }
    buffer_.resize(std::min(buffer_.size() * 2, kLongestLine));
  }
  const long got = source_(buffer_.data() + end_, buffer_.size() - end_, why_);
  if (got < 0) return false;
  if (got == 0) at_end_ = true;
  end_ += static_cast<size_t>(got);
  return true;
}

// Lines end in \n, \r\n or a lone \r. False means the end or a failure, and only why() tells them
// apart, so callers must check it after their loop.
bool LineReader::Next(std::string_view& line) {
  for (;;) {
    // The \n of a \r\n may arrive only with the next Fill, so skipping it waits until a byte is
    // there. Without this, such a pair would count as two lines and shift the line numbers.
    if (skip_newline_ && begin_ < end_) {
      skip_newline_ = false;
      if (buffer_[begin_] == '\n') ++begin_;
    }
    const char* start = buffer_.data() + begin_;
    const size_t size = end_ - begin_;
    const void* newline = std::memchr(start, '\n', size);
    const size_t upto = newline ? static_cast<const char*>(newline) - start : size;
    // The search for \r stops at the \n, so the earlier of the two ends the line.
    const void* cr = std::memchr(start, '\r', upto);
    if (cr != nullptr || newline != nullptr) {
      const size_t length = cr ? static_cast<const char*>(cr) - start : upto;
      line = std::string_view(start, length);
      begin_ += length + 1;
      skip_newline_ = cr != nullptr;
      ++number_;
      return true;
    }
    // The last line may lack a newline; what remains is given once, and the next call finds
    // nothing.
    if (at_end_) {
      if (size == 0) return false;
      line = std::string_view(start, size);
      begin_ = end_;
      ++number_;
      return true;
    }
    if (!Fill()) return false;
  }
}

// The file's decimal-mark comes first, then the commodity's own declaration, then the default's
// format for amounts that are bare or in the default commodity. 0 means nothing is declared, and
// ReadAmount infers the mark.
char DecimalMarks::For(std::string_view commodity) const {
  if (all != 0) return all;
  if (of_commodity != nullptr) {
    if (auto found = of_commodity->find(commodity); found != of_commodity->end()) {
      return found->second;
    }
  }
  if (bare != 0 && (commodity.empty() || commodity == bare_commodity)) return bare;
  return 0;
}

char MarkShown(std::string_view number) {
  const size_t points = std::count(number.begin(), number.end(), '.');
  const size_t commas = std::count(number.begin(), number.end(), ',');
  const bool blanks = number.find(' ') != std::string_view::npos;
  // With both marks present the later one is decimal: the point in 1,234.56, the comma in
  // 1.234,56.
  if (points > 0 && commas > 0) return number[number.find_last_of(".,")];
  if (points + commas == 0) return 0;
  const char c = points > 0 ? '.' : ',';
  // A mark that repeats can only separate groups, so 1.234.567 shows the comma as decimal mark. If
  // blanks group the digits as well, the number shows nothing usable.
  if (points + commas > 1) return blanks ? 0 : (c == '.' ? ',' : '.');
  // Blanks already separate the groups, so the single mark is decimal even before three digits: 1
  // 234,567.
  if (blanks) return c;
  // A lone mark before exactly three digits may be a digit group's.
  const size_t after = number.size() - number.find(c) - 1;
  // 12,5 has one digit after the comma and shows it as decimal; 1,234 has three and stays
  // undecided.
  return after == 3 ? 0 : c;
}

// The mark goes in as the one for all commodities, so it wins over inference unless it is 0. A
// currency sign in the cell is accepted and dropped.
std::optional<float> ReadCellNumber(std::string_view text, char mark, std::string& why) {
  std::string_view currency;
  DecimalMarks marks;
  marks.all = mark;
  return ReadAmount(text, marks, currency, why);
}

// Splits the text into what stands before the number, the number and what stands after it; one
// side at most may hold a currency. The currency given back is a view into text, and why is set
// when no value is returned.
std::optional<float> ReadAmount(std::string_view text, const DecimalMarks& marks,
                                std::string_view& currency, std::string& why) {
  text = TrimBlanks(text);
  size_t start = 0;
  // A quoted name is stepped over first, so that digits inside it are not taken for the price. One
  // that never closes leaves no number, and the amount is refused below.
  if (!text.empty() && text[0] == '"') {
    start = text.find('"', 1);
    start = start == std::string_view::npos ? text.size() : start + 1;
  }
  while (start < text.size() && !IsDigit(text[start]) && text[start] != '.' && text[start] != '-' &&
         text[start] != '+') {
    ++start;
  }
  std::string_view before = TrimBlanks(text.substr(0, start));
  if (start < text.size() && text[start] == '-') {
    why = Quoted(text) + " is negative; a price is never negative";
    return std::nullopt;
  }
  if (start < text.size() && text[start] == '+') ++start;
  const size_t end = NumberEnd(text, start);
  const std::string_view number = text.substr(start, end - start);
  const std::string_view after = TrimBlanks(text.substr(end));
  if (number.empty() || !IsCurrency(before) || !IsCurrency(after) ||
      (!before.empty() && !after.empty())) {
    why = Quoted(text) + kPriceForm;
    return std::nullopt;
  }
  // The currency has to be known before the mark, because a mark may be declared for that
  // commodity alone.
  currency = Unquoted(before.empty() ? after : before);
  const size_t exponent = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, exponent);
  char mark = marks.For(currency);
  if (mark == 0) mark = InferredMark(mantissa);
  if (mark == '?') {
    const size_t at = mantissa.find(',');
    why = Quoted(mantissa) + " could be " + std::string(mantissa.substr(0, at)) +
          std::string(mantissa.substr(at + 1)) + " or " + std::string(mantissa.substr(0, at)) +
          "." + std::string(mantissa.substr(at + 1)) +
          ": a decimal-mark line or a commodity directive in the journal says which";
    return std::nullopt;
  }
  char plain[96];
  // The 24 bytes held back are for the exponent: up to 70 characters of mantissa, 20 of exponent
  // and the closing zero make 91 of the 96.
  if (!PlainDigits(mantissa, mark, plain, sizeof plain - 24)) {
    why = Quoted(text) + kPriceForm;
    return std::nullopt;
  }
  if (exponent != std::string_view::npos) {
    // The length is bounded by what is left of number, since the view is not closed by a zero.
    std::strncat(plain, number.data() + exponent, std::min<size_t>(number.size() - exponent, 20));
  }
  std::optional<float> value = ReadNumber(plain, why);
  if (!value) why = Quoted(text) + kPriceForm;
  return value;
}

std::optional<float> CheckedPrice(std::optional<float> value, std::string_view cell,
                                  std::string& why) {
  // A value already missing passes through with why untouched, so the reason from ReadAmount is
  // the one reported.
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

// Takes the commodity off the front of rest. Nothing is returned only for a quote that never
// closes; a missing name comes back as an empty one, which the callers check.
std::optional<std::string_view> Commodity(std::string_view& rest) {
  rest = TrimBlanks(rest);
  if (rest.empty() || rest[0] != '"') return NextWord(rest);
  size_t close = rest.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view name = rest.substr(1, close - 1);
  rest.remove_prefix(close + 1);
  return name;
}

Reader::Reader(const std::string& file, Quotes& quotes) : file_(file), quotes_(quotes) {
  // A file read again (a journal and its include both named) keeps its one index.
  auto at = std::find(quotes_.files.begin(), quotes_.files.end(), file);
  if (at == quotes_.files.end() && quotes_.files.size() < 0xFFFF) {
    // Adding a name can move the vector's storage, so the iterator is taken afresh.
    quotes_.files.push_back(file);
    at = quotes_.files.end() - 1;
  }
  file_index_ = at == quotes_.files.end() ? 0 : static_cast<uint16_t>(at - quotes_.files.begin());
}

void Reader::Problem(int line, const std::string& why) {
  quotes_.problems.push_back(file_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " + why);
}

uint16_t Reader::CurrencyIndex(std::string_view currency) {
  if (currency.empty()) return 0;
  // Slot 0 stands for no currency and is never compared: with three entries the loop tries 2, then
  // 1. Going backwards finds the latest added first.
  for (size_t i = quotes_.currencies.size(); i-- > 1;) {
    if (quotes_.currencies[i] == currency) return static_cast<uint16_t>(i);
  }
  if (quotes_.currencies.size() >= 0xFFFF) return 0;
  quotes_.currencies.emplace_back(currency);
  return static_cast<uint16_t>(quotes_.currencies.size() - 1);
}

void Reader::Add(std::string_view symbol, int day, float price, int line,
                 std::string_view currency) {
  // Counted even when the series is not kept, so a file that quotes only unwanted symbols is still
  // recognised as a quote file.
  ++quotes_.lines;
  ++taken_;
  std::vector<QuoteSeries>& series = quotes_.series;
  // A journal gives its commodities in the same order day after day: the series that came
  // after this one's last time is tried before the index.
  size_t at = last_series_ < next_.size() ? next_[last_series_] : series.size();
  // The guess is used only if its symbol matches, so a stale one costs just a lookup. After A, B,
  // A the links A to B and B to A stand, and the next B is found without the index.
  if (at >= series.size() || series[at].symbol != symbol) {
    auto found = quotes_.index_of.find(symbol);
    if (found == quotes_.index_of.end()) {
      found = quotes_.index_of.emplace(std::string(symbol), series.size()).first;
      // keep is asked once, at a symbol's first quote. An unwanted series stays in the list
      // without prices, so its later lines find the answer there.
      series.push_back({std::string(symbol), {}, !quotes_.keep || quotes_.keep(symbol)});
    }
    at = found->second;
    if (next_.size() < series.size()) next_.resize(series.size(), series.size());
    if (last_series_ < next_.size()) next_[last_series_] = at;
  }
  last_series_ = at;
  QuoteSeries& s = series[at];
  if (!s.kept) return;
  s.prices.push_back(
      {day, price, static_cast<uint32_t>(line), file_index_, CurrencyIndex(currency)});
}

// Stops at the first fault, so a bad line reports one problem and adds no quote.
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
  std::string_view currency;
  std::optional<float> value = CheckedPrice(ReadAmount(price, marks, currency, why), price, why);
  if (!value) {
    Problem(line, why);
    return false;
  }
  // An amount without a currency takes the default commodity, if one is declared; otherwise the
  // empty text becomes index 0.
  Add(symbol, *day, *value, line, currency.empty() ? marks.bare_commodity : currency);
  return true;
}

void ReadCommodityPrice(Reader& reader, int line, std::string_view date, std::string_view rest,
                        const DecimalMarks& marks) {
  std::optional<std::string_view> commodity = Commodity(rest);
  if (!commodity) {
    reader.Problem(line, "the quoted commodity is never closed (a quote is missing)");
    return;
  }
  // Checked here so that a missing price gets its own message, not the one for a malformed number.
  if (TrimBlanks(rest).empty()) {
    reader.Problem(line, "the directive gives no price");
    return;
  }
  reader.Take(line, TrimBlanks(*commodity), date, rest, marks);
}

}  // namespace torvex::exchange

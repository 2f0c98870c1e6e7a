#include "exchange/cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/cp437.h"
#include "core/datevalue.h"
#include "core/utf8.h"

namespace torvex::exchange {

namespace {

char FoldedCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

namespace {

bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int Number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

std::string Quoted(std::string_view cell) {
  constexpr int kShown = 40;
  std::string out = "\"";
  int shown = 0;
  size_t i = 0;
  for (; i < cell.size() && shown < kShown; ++shown) {
    const size_t n = DecodeUtf8(cell.substr(i)).length;
    const auto b = static_cast<unsigned char>(cell[i]);
    // C0 codes, DEL and the C1 codes (U+0080 to U+009F) can all steer a terminal.
    const bool control =
        n == 1 ? b < 0x20 || b == 0x7F
               : n == 2 && b == 0xC2 && static_cast<unsigned char>(cell[i + 1]) < 0xA0;
    if (n == 0 || control) {
      for (size_t k = 0; k < std::max<size_t>(n, 1); ++k) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(cell[i + k]));
        out += code;
      }
      i += std::max<size_t>(n, 1);
      continue;
    }
    out.append(cell.substr(i, n));
    i += n;
  }
  if (i < cell.size()) out += "...";
  return out + "\"";
}

std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

namespace {

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

// The number at the start of text, of min to max digits, followed by the separator (or by
// the end when it is 0); text moves past both.
std::optional<int> TakeNumber(std::string_view& text, size_t min, size_t max, char separator) {
  size_t n = 0;
  while (n < text.size() && n < max && text[n] >= '0' && text[n] <= '9') ++n;
  if (n < min) return std::nullopt;
  const int value = Number(text.substr(0, n));
  text.remove_prefix(n);
  if (separator == 0) {
    if (!text.empty()) return std::nullopt;
  } else {
    if (text.empty() || text[0] != separator) return std::nullopt;
    text.remove_prefix(1);
  }
  return value;
}

struct DateParts {
  int year = 0, month = 0, day = 0;
};

// YYYY-MM-DD or YYYY/MM/DD, and MM/DD/YY or MM/DD/YYYY, months and days of one or two digits.
std::optional<DateParts> SplitDate(std::string_view t) {
  if (t.size() > 4 && Digits(t.substr(0, 4)) && (t[4] == '-' || t[4] == '/')) {
    const char separator = t[4];
    auto y = TakeNumber(t, 4, 4, separator);
    auto m = y ? TakeNumber(t, 1, 2, separator) : std::nullopt;
    auto d = m ? TakeNumber(t, 1, 2, 0) : std::nullopt;
    if (!d) return std::nullopt;
    return DateParts{*y, *m, *d};
  }
  auto m = TakeNumber(t, 1, 2, '/');
  auto d = m ? TakeNumber(t, 1, 2, '/') : std::nullopt;
  if (!d || (t.size() != 2 && t.size() != 4)) return std::nullopt;
  const bool short_year = t.size() == 2;
  auto y = TakeNumber(t, t.size(), t.size(), 0);
  if (!y) return std::nullopt;
  return DateParts{short_year ? FourDigitYear(*y) : *y, *m, *d};
}

}  // namespace

std::optional<CellDate> ReadDate(std::string_view cell, std::string& why) {
  std::string_view t = TrimBlanks(cell);
  const std::optional<DateParts> p = SplitDate(t);
  if (!p) {
    why = Quoted(t) + " is not a date (YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY)";
    return std::nullopt;
  }
  if (p->month < 1 || p->month > 12) {
    why = Quoted(t) + " is not a date: there is no month " + std::to_string(p->month);
    return std::nullopt;
  }
  if (p->year < 1980 || p->year > 2079) {
    why = Quoted(t) + " is outside the years 1980 to 2079 that the program holds";
    return std::nullopt;
  }
  const int length = MonthLength(p->year, p->month);
  if (p->day < 1 || p->day > length) {
    why = Quoted(t) + " is not a date: " + kMonthNames[p->month - 1] + " " +
          std::to_string(p->year) + " has " + std::to_string(length) + " days";
    return std::nullopt;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", p->month, p->day, p->year % 100);
  return CellDate{text, DateValue(p->year, p->month, p->day)};
}

std::optional<float> ReadNumber(std::string_view cell, std::string& why) {
  std::string_view t = TrimBlanks(cell);
  if (!t.empty() && t[0] == '-') {
    why = Quoted(t) + " is negative; the program stores no negative numbers";
    return std::nullopt;
  }
  // Digits with at most one point, then an optional exponent: nothing else (no "inf", no hex,
  // no thousands separators) reads as a number.
  size_t i = 0, mantissa_digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissa_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissa_digits;
  }
  bool ok = mantissa_digits > 0;
  if (ok && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exponent_digits;
    ok = exponent_digits > 0;
  }
  if (!ok || i != t.size()) {
    why = Quoted(t) + " is not a number";
    return std::nullopt;
  }
  float value = 0.0f;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec == std::errc::result_out_of_range || !std::isfinite(value)) {
    why = Quoted(t) + " is beyond what the program can hold";
    return std::nullopt;
  }
  if (ec != std::errc() || end != t.data() + t.size()) {
    why = Quoted(t) + " is not a number";
    return std::nullopt;
  }
  return value;
}

namespace {

// The character of a name at text[i], case folded, with the stand-ins of the price directives
// read as what they stand for; i moves past it.
char NameUnit(std::string_view text, size_t& i) {
  for (const auto& [stand_in, c] :
       {std::pair{kCommodityQuote, '"'}, std::pair{kCommoditySemicolon, ';'}}) {
    if (text.compare(i, stand_in.size(), stand_in) == 0) {
      i += stand_in.size();
      return c;
    }
  }
  return FoldedCase(text[i++]);
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (NameUnit(a, i) != NameUnit(b, j)) return false;
  }
  return i == a.size() && j == b.size();
}

std::string NumberText(float value) {
  char text[128];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(text, end);
}

std::optional<NameText> ReadName(std::string_view cell, std::string& why) {
  std::string_view utf8 = cell.substr(0, cell.find_last_not_of(' ') + 1);
  if (cell.find_first_not_of(' ') == std::string_view::npos) {
    why = "the name is empty";
    return std::nullopt;
  }
  std::string pc = Utf8ToCp437(utf8);
  // The name entry field takes no control code either, and the printer must never get one.
  bool control = false;
  for (char c : pc) control = control || static_cast<unsigned char>(c) < 32;
  if (control || Cp437ToUtf8(pc) != utf8) {
    why = Quoted(utf8) + " has characters that the PC character set cannot hold";
    return std::nullopt;
  }
  if (pc.size() > static_cast<size_t>(kNameLength)) {
    why =
        Quoted(utf8) + " has " + std::to_string(pc.size()) + " characters; a name holds at most 17";
    return std::nullopt;
  }
  return NameText::From(pc);
}

std::string NameOf(const NameText& name) {
  std::string_view v = name.View();
  return Cp437ToUtf8(v.substr(0, v.find_last_not_of(' ') + 1));
}

}  // namespace torvex::exchange

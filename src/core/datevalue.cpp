#include "core/datevalue.h"

#include <cstdint>

namespace torvex {

int FourDigitYear(int two_digit_year) {
  return two_digit_year > 79 ? two_digit_year + 1900 : two_digit_year + 2000;
}

bool IsLeapYear(int year) { return year % 4 == 0; }

int MonthLength(int year, int month) {
  static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kLengths[month - 1];
}

float DateValue(int year, int month, int day) {
  // 12 x 1980 + 1 = 23761; the bracket stays within 16 bits for the years handled.
  int16_t whole = static_cast<int16_t>(12 * year + month - 23761);
  double value = whole + static_cast<double>(day) / MonthLength(year, month);
  return static_cast<float>(value);
}

std::optional<CalendarDate> ParseDateText(std::string_view text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    char a = text[3 * i], b = text[3 * i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    parts[i] = (a - '0') * 10 + (b - '0');
  }
  CalendarDate d{parts[0], parts[1], parts[2]};
  if (d.month < 1 || d.month > 12) return std::nullopt;
  if (d.day < 1 || d.day > MonthLength(FourDigitYear(d.two_digit_year), d.month)) {
    return std::nullopt;
  }
  return d;
}

std::optional<float> DateValueOfText(std::string_view text) {
  auto d = ParseDateText(text);
  if (!d) return std::nullopt;
  return DateValue(FourDigitYear(d->two_digit_year), d->month, d->day);
}

std::string IsoDate(std::string_view date_text) {
  auto d = ParseDateText(date_text);
  if (!d) return {};
  // Written digit by digit: an archive writes thousands of these at every save.
  const int year = FourDigitYear(d->two_digit_year);
  const char text[10] = {static_cast<char>('0' + year / 1000),
                         static_cast<char>('0' + year / 100 % 10),
                         static_cast<char>('0' + year / 10 % 10),
                         static_cast<char>('0' + year % 10),
                         '-',
                         static_cast<char>('0' + d->month / 10),
                         static_cast<char>('0' + d->month % 10),
                         '-',
                         static_cast<char>('0' + d->day / 10),
                         static_cast<char>('0' + d->day % 10)};
  return std::string(text, sizeof text);
}

}  // namespace torvex

// Dates are counted in months from the start of 1980: the last day of a month has a whole
// value (01/31/80 is 1.0), and one unit is one month.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvex {

// Two typed year digits: 80..99 are 1980..1999, 00..79 are 2000..2079.
int FourDigitYear(int two_digit_year);
bool IsLeapYear(int year);  // divisible by 4; exact within 1980..2079
int MonthLength(int year, int month);

// 12 x (Y - 1980) + (M - 1) + D / L, the whole part in 16-bit arithmetic, rounded once to float.
float DateValue(int year, int month, int day);

struct CalendarDate {
  int month = 0;
  int day = 0;
  int two_digit_year = 0;
};

// "MM/DD/YY" -> its parts, when the text is six digits with slashes and a real date.
std::optional<CalendarDate> ParseDateText(std::string_view text);
// "MM/DD/YY" -> "YYYY-MM-DD"; empty when the text is no date.
std::string IsoDate(std::string_view date_text);
// The date value of a valid "MM/DD/YY" text.
std::optional<float> DateValueOfText(std::string_view text);

}  // namespace torvex

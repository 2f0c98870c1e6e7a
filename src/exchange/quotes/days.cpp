// The days that quotes are dated by.
#include "exchange/quotes/days.h"

#include <cstdio>
#include <string>

#include "core/datevalue.h"
#include "exchange/cells.h"
#include "exchange/quotes.h"
#include "exchange/quotes/reader.h"

namespace torvex::exchange {

namespace {

// Turns written dates into day numbers and back, refusing what is no calendar day. ISO dates go
// straight from ReadIsoDay to DayNumber. Dates with the year last take two steps, because one date
// may not tell its order: ReadDateParts splits the text, OrderShown says what it proves, and
// DayInOrder makes the day once the caller knows the order.
bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so callers must check that it is 1 to 12 first; both do so earlier
// in the same condition.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// A run of one to max digits at text[i], as a number; i moves past it.
std::optional<int> DigitRun(std::string_view text, size_t& i, size_t min, size_t max) {
  size_t start = i;
  int n = 0;
  while (i < text.size() && IsDigit(text[i]) && i - start < max) n = n * 10 + (text[i++] - '0');
  // A digit right after the run refuses it: with max 2, "123" is no number rather than 12 with a 3
  // left over.
  if (i - start < min || (i < text.size() && IsDigit(text[i]))) return std::nullopt;
  return n;
}

}  // namespace

int DayNumber(int year, int month, int day) {
  // Days from civil: March-based years make the leap day the last of the year.
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  // Days since March 1: the months from March on repeat a pattern of 153 days in five months,
  // which the division reproduces. January 1 is month 10 there, (1530 + 2) / 5 = 306.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The constant makes 1970-01-01 day 0: era 4 and year 369 of it give 584388 + 135080 = 719468.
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
  // January and February close the March-based year, so they belong to the next calendar year;
  // this undoes the first step of DayNumber.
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
  if (!year || i >= text.size() || (text[i] != '-' && text[i] != '/' && text[i] != '.')) {
    return std::nullopt;
  }
  const char separator = text[i++];
  std::optional<int> month = DigitRun(text, i, 1, 2);
  if (!month || i >= text.size() || text[i++] != separator) return std::nullopt;
  std::optional<int> day = DigitRun(text, i, 1, 2);
  // The month's range is tested before DaysIn looks it up.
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
  // Whatever follows the date must be a time, with at most a zone after it, or the whole text is
  // no date. The zone does not shift the day.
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

std::optional<DateParts> ReadDateParts(std::string_view text) {
  size_t i = 0;
  DateParts parts;
  // An ISO date fails here, as its four-digit year is longer than the two digits allowed.
  std::optional<int> first = DigitRun(text, i, 1, 2);
  if (!first || i >= text.size()) return std::nullopt;
  parts.separator = text[i++];
  if (parts.separator != '/' && parts.separator != '.' && parts.separator != '-') {
    return std::nullopt;
  }
  std::optional<int> second = DigitRun(text, i, 1, 2);
  if (!second || i >= text.size() || text[i++] != parts.separator) return std::nullopt;
  const size_t year_at = i;
  std::optional<int> year = DigitRun(text, i, 2, 4);
  // The year has two digits or four: 1/31/22 gives 2022, and three digits are refused.
  if (!year || i != text.size() || i - year_at == 3) return std::nullopt;
  parts.first = *first;
  parts.second = *second;
  parts.year = i - year_at == 2 ? FourDigitYear(*year) : *year;
  return parts;
}

// The first part is tested first, so 13/13/2026 shows day first; DayInOrder then refuses its month
// 13.
DateOrder OrderShown(const DateParts& parts) {
  if (parts.separator == '.' || parts.first > 12) return DateOrder::kDayFirst;
  if (parts.second > 12) return DateOrder::kMonthFirst;
  return DateOrder::kUnknown;
}

std::optional<int> DayInOrder(const DateParts& parts, DateOrder order) {
  const int month = order == DateOrder::kDayFirst ? parts.second : parts.first;
  const int day = order == DateOrder::kDayFirst ? parts.first : parts.second;
  if (order == DateOrder::kUnknown || month < 1 || month > 12 || day < 1 ||
      day > DaysIn(parts.year, month)) {
    return std::nullopt;
  }
  return DayNumber(parts.year, month, day);
}

}  // namespace torvex::exchange

// The days that quotes are dated by: ISO dates (2026-11-30, 2026/11/30, hledger's 2026.11.30)
// and the dates of spreadsheets and quote sites in other orders (12/31/2026 and 1/31/22 month
// first, as in the US; 31.12.2026 day first, as in Europe; 31/12/2026 either), whose order a
// file's own dates decide.
#pragma once

#include <optional>
#include <string_view>

namespace torvex::exchange {

enum class DateOrder { kUnknown, kMonthFirst, kDayFirst };

// A date whose year comes last: the two parts before it as written, and the year (two digits
// read as 1980 to 2079).
struct DateParts {
  int first = 0, second = 0, year = 0;
  char separator = 0;
};
std::optional<DateParts> ReadDateParts(std::string_view text);

// The order a date shows by itself: day first with dots, or when its first part is no month
// (31/12/2026); month first when its second part is no month (12/31/2026); else unknown.
DateOrder OrderShown(const DateParts& parts);
// The day in that order; nothing when it is no calendar day.
std::optional<int> DayInOrder(const DateParts& parts, DateOrder order);

}  // namespace torvex::exchange

#include "commands/dates.h"

#include <cstdio>
#include <string_view>

#include "commands/cli.h"
#include "exchange/cells.h"

namespace torvex::cli {

namespace {

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

// The digits of text from start up to (not including) the separator, at least min and at most
// max of them; pos moves past the separator.
std::optional<int> Number(std::string_view text, size_t& pos, size_t min, size_t max,
                          char separator) {
  size_t start = pos;
  int value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < max) {
    value = value * 10 + (text[pos++] - '0');
  }
  if (pos - start < min) return std::nullopt;
  if (separator != 0) {
    if (pos >= text.size() || text[pos] != separator) return std::nullopt;
    ++pos;
  } else if (pos != text.size()) {
    return std::nullopt;
  }
  return value;
}

struct Parts {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
};

std::optional<Parts> SplitDate(std::string_view text) {
  size_t pos = 0;
  if (text.find('-') != std::string_view::npos) {
    auto y = Number(text, pos, 4, 4, '-');
    auto m = y ? Number(text, pos, 1, 2, '-') : std::nullopt;
    auto d = m ? Number(text, pos, 1, 2, 0) : std::nullopt;
    if (!d) return std::nullopt;
    return Parts{*y, *m, *d};
  }
  auto m = Number(text, pos, 1, 2, '/');
  auto d = m ? Number(text, pos, 1, 2, '/') : std::nullopt;
  if (!d) return std::nullopt;
  size_t year_start = pos;
  auto y = Number(text, pos, 2, 4, 0);
  if (!y || (pos - year_start != 2 && pos - year_start != 4)) return std::nullopt;
  int year = pos - year_start == 2 ? FourDigitYear(*y) : *y;
  return Parts{year, *m, *d};
}

float ValueOf(const CalendarDate& d) {
  return DateValue(FourDigitYear(d.two_digit_year), d.month, d.day);
}

}  // namespace

std::optional<CalendarDate> ParseCommandDate(const std::string& text, std::string& why) {
  std::optional<Parts> p = SplitDate(text);
  if (!p) {
    why = text + " is not a date; write it as YYYY-MM-DD, MM/DD/YY or MM/DD/YYYY";
    return std::nullopt;
  }
  if (p->month < 1 || p->month > 12) {
    why = text + " is not a date: there is no month " + std::to_string(p->month);
    return std::nullopt;
  }
  if (p->year < 1980 || p->year > 2079) {
    why = text + ": the data files hold the years 1980 to 2079 only";
    return std::nullopt;
  }
  const int length = MonthLength(p->year, p->month);
  if (p->day < 1 || p->day > length) {
    why = text + " is not a date: " + kMonthNames[p->month - 1] + " " + std::to_string(p->year) +
          " has " + std::to_string(length) + " days";
    return std::nullopt;
  }
  return CalendarDate{p->month, p->day, p->year % 100};
}

std::string DateTextOf(const CalendarDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", d.month, d.day, d.two_digit_year);
  return text;
}

std::string IsoDateOf(const CalendarDate& d) { return exchange::IsoDate(DateTextOf(d)); }

std::optional<StoredDate> ResolveStoredDate(const Store& store, const std::string& text,
                                            std::string& error) {
  int stored = 0;
  while (stored < kPriceDates && store.PriceDate(stored + 1).date_text != kEmptyDateMarker) {
    ++stored;
  }
  if (stored == 0) {
    error = "no share prices are stored yet";
    return std::nullopt;
  }
  if (text.empty()) return StoredDate{1, store.PriceDate(1).date_text.Str()};
  std::optional<CalendarDate> wanted = ParseCommandDate(text, error);
  if (!wanted) return std::nullopt;
  const std::string wanted_text = DateTextOf(*wanted);
  // Stored dates run newest first: the first one older than the date is the one before it.
  int before = 0, after = 0;
  for (int d = 1; d <= stored; ++d) {
    const std::string date_text = store.PriceDate(d).date_text.Str();
    if (date_text == wanted_text) return StoredDate{d, date_text};
    std::optional<CalendarDate> date = ParseDateText(date_text);
    if (!date) continue;
    if (ValueOf(*date) > ValueOf(*wanted)) {
      after = d;
    } else if (before == 0) {
      before = d;
    }
  }
  auto iso = [&](int d) { return exchange::IsoDate(store.PriceDate(d).date_text.View()); };
  error = "no share prices are stored for " + IsoDateOf(*wanted);
  if (before != 0 && after != 0) {
    error += "; the nearest stored dates are " + iso(before) + " and " + iso(after);
  } else if (before != 0) {
    error += "; the newest stored date is " + iso(before);
  } else if (after != 0) {
    error += "; the oldest stored date is " + iso(after);
  }
  return std::nullopt;
}

std::optional<StoredDate> LoadAtDate(const Args& args, Store& store, Settings& settings,
                                     std::string& error) {
  if (!LoadForReading(DirOf(args), store, &settings, error)) return std::nullopt;
  return ResolveStoredDate(store, args.Value("--date", ""), error);
}

}  // namespace torvex::cli

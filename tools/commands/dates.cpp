#include "commands/dates.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "commands/cli.h"
#include "commands/commands.h"
#include "exchange/cells.h"
#include "performance/performance.h"

namespace torvex::cli {

namespace {

float ValueOf(const CalendarDate& d) {
  return DateValue(FourDigitYear(d.two_digit_year), d.month, d.day);
}

}  // namespace

std::optional<CalendarDate> ParseCommandDate(const std::string& text, std::string& why) {
  // The dates of the command line are read as those of the files are.
  std::optional<exchange::CellDate> date = exchange::ReadDate(text, why);
  if (!date) return std::nullopt;
  return ParseDateText(date->text);
}

std::string DateProblem(const std::string& value) {
  std::string why;
  return ParseCommandDate(value, why) ? "" : why;
}

std::string TableMonthsProblem(const std::string& value) {
  const bool digits = !value.empty() && value.size() <= 3 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const int months = digits ? std::stoi(value) : 0;
  if (std::find(kPeriodChoices.begin() + 1, kPeriodChoices.end(), months) != kPeriodChoices.end()) {
    return "";
  }
  return exchange::Quoted(value) +
         " is not one of the table lengths 1, 2, 3, 6, 12, 24, 36, 48, 60, 72, 84, 96, 108 or "
         "120 (months)";
}

std::string LongMonthsProblem(const std::string& value) {
  if (TableMonthsProblem(value).empty()) return "";
  const bool digits = !value.empty() && value.size() <= 3 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const int months = digits ? std::stoi(value) : 0;
  if (months > 0 && months <= 600 && months % 12 == 0) return "";
  return exchange::Quoted(value) +
         " is not one of the table lengths 1, 2, 3, 6, 12, 24, 36, 48, 60, 72, 84, 96, 108 or "
         "120, nor a whole number of years up to 600 months";
}

std::string DateTextOf(const CalendarDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", d.month, d.day, d.two_digit_year);
  return text;
}

std::string IsoDateOf(const CalendarDate& d) { return IsoDate(DateTextOf(d)); }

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
  auto iso = [&](int d) { return IsoDate(store.PriceDate(d).date_text.View()); };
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

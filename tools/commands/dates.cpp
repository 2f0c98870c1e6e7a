#include "commands/dates.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "commands/cli.h"
#include "commands/commands.h"
#include "exchange/cells.h"
#include "performance/performance.h"
#include "store/archive.h"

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

namespace {

// The dates before and after one that is not there, for the message.
std::string NearestDates(const PriceHistory& history, int dates, const CalendarDate& wanted) {
  // The dates run newest first: the first one older than the date is the one before it.
  int before = 0, after = 0;
  for (int d = 1; d <= dates; ++d) {
    std::optional<CalendarDate> date = ParseDateText(history.Date(d).date_text.View());
    if (!date) continue;
    if (ValueOf(*date) > ValueOf(wanted)) {
      after = d;
    } else if (before == 0) {
      before = d;
    }
  }
  auto iso = [&](int d) { return IsoDate(history.Date(d).date_text.View()); };
  if (before != 0 && after != 0) {
    return "; the nearest stored dates are " + iso(before) + " and " + iso(after);
  }
  if (before != 0) return "; the newest stored date is " + iso(before);
  if (after != 0) return "; the oldest stored date is " + iso(after);
  return "";
}

}  // namespace

std::optional<StoredDate> ResolveStoredDate(const Store& store, const std::string& text,
                                            std::string& error, DateReach reach) {
  if (store.PriceDate(1).date_text == kEmptyDateMarker) {
    error = "no share prices are stored yet";
    return std::nullopt;
  }
  if (text.empty()) return StoredDate{1, store.PriceDate(1).date_text.Str()};
  std::optional<CalendarDate> wanted = ParseCommandDate(text, error);
  if (!wanted) return std::nullopt;
  const std::string wanted_text = DateTextOf(*wanted);
  for (int d = 1; d <= kPriceDates; ++d) {
    if (store.PriceDate(d).date_text == wanted_text) return StoredDate{d, wanted_text};
  }
  // Only a date the record does not hold needs the archive's dates read.
  const PriceHistory history(store);
  for (int d = history.StoredLength() + 1; d <= history.Length(); ++d) {
    if (history.Date(d).date_text != wanted_text) continue;
    if (reach == DateReach::kHistory) return StoredDate{d, wanted_text};
    error = IsoDateOf(*wanted) +
            " is an archived price date: the performance tables start from the record's 121 "
            "stored dates (report --kind calendar or risk, chart and page reach the archive)";
    return std::nullopt;
  }
  const int dates = reach == DateReach::kHistory ? history.Length() : history.StoredLength();
  error = "no share prices are stored for " + IsoDateOf(*wanted) +
          NearestDates(history, dates, *wanted);
  return std::nullopt;
}

std::optional<StoredDate> LoadAtDate(const Args& args, Store& store, Settings& settings,
                                     std::string& error, bool trades) {
  if (!LoadForReading(DirOf(args), store, &settings, error, true, trades)) return std::nullopt;
  return ResolveStoredDate(store, args.Value("--date", ""), error, DateReach::kHistory);
}

}  // namespace torvex::cli

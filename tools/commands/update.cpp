// torvex-data update: the monthly update without typing. The new date follows the rules of
// the update screen, every fund in use and the index take their price from quote files, and
// the history shifts as the screen shifts it, in one save under the folder lock.
#include <cstdio>

#include "commands/commands.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "commands/quoteargs.h"
#include "store/archive.h"
#include "store/monthly.h"
#include "store/ownfiles.h"

namespace torvex::cli {

namespace {

void PrintNewRow(const Store& before, const exchange::QuoteUpdate& u, const std::string& date,
                 bool dry_run) {
  std::printf("%s%s:\n", date.c_str(), dry_run ? " (dry run, nothing written)" : "");
  const std::optional<int> day = exchange::DayOfDateText(date);
  for (int s : exchange::SeriesInUse(before)) {
    const float price = u.prices[s - 1];
    const std::string name = exchange::NameOf(before.FundName(s).name);
    if (price == 0.0f) {
      std::printf("  %-17s  no price\n", name.c_str());
    } else if (day && u.quote_days[s - 1] < *day) {
      // A quote of an earlier day: the month ended on a weekend or a holiday, or it is stale.
      std::printf("  %-17s  %-14s quote of %s\n", name.c_str(), exchange::NumberText(price).c_str(),
                  exchange::IsoOfDay(u.quote_days[s - 1]).c_str());
    } else {
      std::printf("  %-17s  %s\n", name.c_str(), exchange::NumberText(price).c_str());
    }
  }
  if (!u.dropped.empty()) {
    std::printf("The oldest price date, %s, %s to the archive (%s).\n", u.dropped.c_str(),
                dry_run ? "would go" : "went", kArchiveFile);
  }
}

std::optional<exchange::CellDate> NewDate(const Args& args, std::string& why) {
  std::optional<CalendarDate> d = ParseCommandDate(args.Value("--date", ""), why);
  if (!d) return std::nullopt;
  return exchange::CellDate{DateTextOf(*d),
                            DateValue(FourDigitYear(d->two_digit_year), d->month, d->day)};
}

}  // namespace

int RunUpdate(const Args& args) {
  if (!args.Has("--date")) return Usage("update needs --date DATE", "update");
  if (!args.Has("--quotes") && !args.Has("--fetch")) {
    return Usage("update needs --quotes FILE... or --fetch", "update");
  }
  std::string why;
  std::optional<exchange::CellDate> date = NewDate(args, why);
  if (!date) return Usage("--date: " + why, "update");
  QuoteArgs in;
  if (int status = ReadQuoteArgs(args, "update", in); status != 0) return status;

  const bool dry_run = args.Has("--dry-run");
  const std::filesystem::path dir = DirOf(args);
  OpenRecord record;
  std::string error;
  if (!LoadForQuotes(dir, dry_run, record, error)) return Fail(error);
  Store& store = record.store;
  const Settings& settings = record.settings;
  AddSettingsSymbols(settings, store, in);
  if (args.Has("--fetch")) {
    // The quotes of the 7 days up to the date, of which the update takes the latest.
    const int day = exchange::DayOfDateText(date->text).value_or(0);
    const FetchDays days{exchange::IsoOfDay(day),
                         exchange::IsoOfDay(day - exchange::kQuoteWindowDays),
                         exchange::IsoOfDay(day)};
    if (int status = FetchQuotes(settings, store, days, args.Has("--allow-missing"), in);
        status != 0) {
      return status;
    }
  }
  exchange::QuoteMatch match;
  if (!MatchQuotes(store, in, match)) return Fail("nothing was written");

  exchange::QuoteUpdate u = exchange::UpdateFromQuotes(
      store, *date, match,
      {.off_interval_confirmed = args.Has("--yes"), .allow_missing = args.Has("--allow-missing")});
  if (!u.problems.empty()) {
    PrintProblems(u.problems);
    return Fail("nothing was written");
  }
  PrintNewRow(store, u, date->text, dry_run);
  if (dry_run) return 0;
  const bool archived = !u.dropped.empty();
  try {
    SaveFileList(u.store, WithArchive({DataFile::kSharePrices, DataFile::kDates}, archived),
                 {.words = "monthly update " + date->text + " from quotes"});
  } catch (const SaveError& e) {
    return Fail(e.what());
  }
  return Saved(std::string("Wrote shrprc.dta, shrdts.dta") + (archived ? ", archive.csv" : ""));
}

}  // namespace torvex::cli

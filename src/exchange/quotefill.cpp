#include "exchange/quotefill.h"

#include <algorithm>
#include <cstdio>

#include "core/datevalue.h"
#include "store/archive.h"
#include "store/monthly.h"

namespace torvex::exchange {

namespace {

std::string NameOfSeries(const Store& store, int s) { return NameOf(store.FundName(s).name); }

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The date record of a calendar day within the program's years.
PriceDateRecord RecordOfDay(int day) {
  int year = 0, month = 0, mday = 0;
  CivilDate(day, year, month, mday);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, mday, year % 100);
  return {DateValue(year, month, mday), DateText::From(text)};
}

int MonthEndOf(int year, int month) { return DayNumber(year, month, MonthLength(year, month)); }

// How many month ends there are from the month end first to the month end last, both counted.
int MonthsFromTo(int first, int last) {
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  CivilDate(first, y1, m1, d1);
  CivilDate(last, y2, m2, d2);
  return (y2 * 12 + m2) - (y1 * 12 + m1) + 1;
}

// `months` month ends, newest first, ending at the month end `last`; refused before 1980.
bool MakeMonthEnds(Store& store, int last, int months, ImportResult& r) {
  int year = 0, month = 0, mday = 0;
  CivilDate(last, year, month, mday);
  const int newest = year * 12 + month - 1;
  const int oldest = newest - (months - 1);
  if (oldest < 1980 * 12 || year > 2079) {
    r.problems.push_back({0, 0,
                          std::to_string(months) + " month ends up to " +
                              RecordOfDay(last).date_text.Str() +
                              " do not fit the years 1980 to 2079 that the program holds"});
    return false;
  }
  for (int d = 1; d <= std::min(months, kPriceDates); ++d) {
    const int m = newest - (d - 1);
    store.PriceDate(d) = RecordOfDay(MonthEndOf(m / 12, m % 12 + 1));
    r.summary.dates_added.push_back(store.PriceDate(d).date_text.Str());
  }
  return true;
}

// The month ends beyond the newest 121 go to the archive with their quotes.
void ArchiveMonthEnds(Store& store, const QuoteMatch& match, int last, int months,
                      ImportSummary& summary) {
  int year = 0, month = 0, mday = 0;
  CivilDate(last, year, month, mday);
  const int newest = year * 12 + month - 1;
  for (int d = kPriceDates + 1; d <= months; ++d) {
    const int m = newest - (d - 1);
    const int day = MonthEndOf(m / 12, m % 12 + 1);
    std::array<float, kSeries> prices{};
    for (int s : SeriesInUse(store)) {
      if (const QuoteSeries* q = match.of_series[s - 1]) {
        prices[s - 1] = PriceOn(*q, day).value_or(0.0f);
      }
    }
    const PriceDateRecord date = RecordOfDay(day);
    ArchivePrices(store, date, prices);
    summary.dates_archived.push_back(date.date_text.Str());
  }
}

// One stored price from its quote; counts what was filled, replaced or left.
void FillOne(Store& store, int d, int s, const QuoteSeries& quotes, bool replace,
             ImportSummary& summary) {
  std::optional<int> day = DayOfDateText(store.PriceDate(d).date_text.View());
  // A quote is never 0: the reader refuses one.
  const float quote = day ? PriceOn(quotes, *day).value_or(0.0f) : 0.0f;
  float& stored = store.Price(d, s);
  if (quote == 0.0f) {
    summary.prices_unquoted += stored == 0.0f;
    return;
  }
  ValueChange change{store.PriceDate(d).date_text.Str(), NameOfSeries(store, s), stored, quote};
  if (stored == 0.0f) {
    summary.values_filled.push_back(change);
  } else if (replace && stored != quote) {
    summary.values_changed.push_back(change);
  } else {
    return;
  }
  stored = quote;
}

// The quotes of two symbols of one series in one; differ names the first day on which they give
// two prices, and their prices.
QuoteSeries JoinedSeries(const Quotes& quotes, const QuoteSeries& a, const QuoteSeries& b,
                         std::string& differ) {
  QuoteSeries out{a.symbol, {}};
  out.prices.reserve(a.prices.size() + b.prices.size());
  size_t i = 0, j = 0;
  while (i < a.prices.size() || j < b.prices.size()) {
    if (j == b.prices.size() || (i < a.prices.size() && a.prices[i].day < b.prices[j].day)) {
      out.prices.push_back(a.prices[i++]);
    } else if (i == a.prices.size() || b.prices[j].day < a.prices[i].day) {
      out.prices.push_back(b.prices[j++]);
    } else {
      if (a.prices[i].price != b.prices[j].price && differ.empty()) {
        differ = IsoOfDay(a.prices[i].day) + " (" + NumberText(a.prices[i].price) + ", " +
                 quotes.SourceOf(a.prices[i]) + ", and " + NumberText(b.prices[j].price) + ", " +
                 quotes.SourceOf(b.prices[j]) + ")";
      }
      out.prices.push_back(a.prices[i++]);
      ++j;
    }
  }
  return out;
}

}  // namespace

std::string_view NameOfSymbol(const std::string& symbol, const SymbolNames& symbols) {
  for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) {
    if (SameName(it->first, symbol)) return it->second;
  }
  return symbol;
}

const QuoteSeries* QuotesOfName(const Quotes& quotes, const SymbolNames& symbols,
                                std::string_view name) {
  for (const QuoteSeries& q : quotes.series) {
    if (SameName(NameOfSymbol(q.symbol, symbols), name)) return &q;
  }
  return nullptr;
}

std::vector<int> SeriesInUse(const Store& store) {
  std::vector<int> series;
  for (int p = 1; p <= store.FundCount(); ++p) series.push_back(store.DisplayOrder(p));
  series.push_back(kIndexSeries);
  return series;
}

QuoteMatch MatchSymbols(const Store& store, const Quotes& quotes, const SymbolNames& symbols) {
  QuoteMatch match;
  const std::vector<int> in_use = SeriesInUse(store);
  for (const QuoteSeries& q : quotes.series) {
    const std::string_view target = NameOfSymbol(q.symbol, symbols);
    int found = 0;
    for (int s : in_use) {
      if (found == 0 && SameName(NameOfSeries(store, s), target)) found = s;
    }
    if (found == 0) {
      match.notes.push_back(
          target == q.symbol
              ? Quoted(q.symbol) + ": no fund or index has this name (a line symbol " + q.symbol +
                    " = NAME in torvex.ini, or --symbol, maps it)"
              : Quoted(q.symbol) + " = " + Quoted(target) + ": no fund or index has this name");
      continue;
    }
    const QuoteSeries*& slot = match.of_series[found - 1];
    if (slot == nullptr) {
      slot = &q;
      continue;
    }
    std::string differ;
    auto joined = std::make_shared<QuoteSeries>(JoinedSeries(quotes, *slot, q, differ));
    if (!differ.empty()) {
      match.problems.push_back("both " + Quoted(slot->symbol) + " and " + Quoted(q.symbol) +
                               " give the prices of " + Quoted(NameOfSeries(store, found)) +
                               ", and they differ on " + differ +
                               "; leave one out or give it a symbol line of its own");
      continue;
    }
    slot = joined.get();
    match.joined.push_back(std::move(joined));
  }
  return match;
}

std::string RefusedUpdateDate(const Store& store, const CellDate& date, UpdateChoices choices) {
  const std::string newest = store.PriceDate(1).date_text.Str();
  switch (CheckUpdateInterval(store, date.value)) {
    case UpdateInterval::kNotLater:
      return date.text + " is not later than the last update, " + newest +
             ": the date must be later than the last entry";
    case UpdateInterval::kOffInterval:
      if (choices.off_interval_confirmed) return "";
      return date.text + " is more than two weeks off the preferred interval of one month after " +
             newest + "; --yes uses this date";
    default: return "";
  }
}

QuoteUpdate UpdateFromQuotes(const Store& input, const CellDate& date, const QuoteMatch& match,
                             UpdateChoices choices) {
  QuoteUpdate u;
  u.store = input;
  if (std::string refused = RefusedUpdateDate(input, date, choices); !refused.empty()) {
    u.problems.push_back(refused);
    return u;
  }
  std::optional<int> day = DayOfDateText(date.text);
  const std::vector<int> in_use = SeriesInUse(input);
  std::optional<int> newest_quote;  // of every quote matched
  for (int s : in_use) {
    const QuoteSeries* q = match.of_series[s - 1];
    if (q != nullptr && !q->prices.empty()) {
      newest_quote = std::max(newest_quote.value_or(q->prices.back().day), q->prices.back().day);
    }
    std::optional<DatedPrice> quote = q && day ? QuoteOn(*q, *day) : std::nullopt;
    if (quote) {
      u.prices[s - 1] = quote->price;
      u.quote_days[s - 1] = quote->day;
    } else {
      u.missing.push_back(NameOfSeries(input, s));
    }
  }
  if (u.missing.size() == in_use.size()) {
    u.problems.push_back("no fund and no index has a quote within 7 days up to " + date.text +
                         (newest_quote ? " (the newest quote of any is of " +
                                             RecordOfDay(*newest_quote).date_text.Str() + ")"
                                       : " (no quote read belongs to any of them)") +
                         ": the update needs the prices of the month, even with --allow-missing");
    return u;
  }
  if (!u.missing.empty() && !choices.allow_missing) {
    u.problems.push_back("no quote within 7 days up to " + date.text + " for " + Joined(u.missing) +
                         "; --allow-missing stores no price for them");
    return u;
  }
  if (input.PriceDate(kPriceDates).date_text != kEmptyDateMarker) {
    u.dropped = input.PriceDate(kPriceDates).date_text.Str();
  }
  StoreMonthlyUpdate(u.store, u.prices, {date.value, DateText::From(date.text)});
  return u;
}

namespace {

// The oldest and the newest quote of the matched series.
std::optional<std::pair<int, int>> QuotedDays(const QuoteMatch& match) {
  std::optional<std::pair<int, int>> days;
  for (const QuoteSeries* q : match.of_series) {
    if (q == nullptr || q->prices.empty()) continue;
    if (!days) days = {q->prices.front().day, q->prices.back().day};
    days->first = std::min(days->first, q->prices.front().day);
    days->second = std::max(days->second, q->prices.back().day);
  }
  return days;
}

int MonthEndOfDay(int day) {
  int year = 0, month = 0, mday = 0;
  CivilDate(day, year, month, mday);
  return MonthEndOf(year, month);
}

// The month end before the one of day's month.
int MonthEndBefore(int day) {
  int year = 0, month = 0, mday = 0;
  CivilDate(day, year, month, mday);
  return DayNumber(year, month, 1) - 1;
}

}  // namespace

std::optional<int> LastMonthEndCovered(const QuoteMatch& match) {
  std::optional<std::pair<int, int>> days = QuotedDays(match);
  if (!days) return std::nullopt;
  const int end = MonthEndOfDay(days->second);
  return end - days->second <= kQuoteWindowDays ? end : MonthEndBefore(days->second);
}

std::optional<int> FirstMonthEndCovered(const QuoteMatch& match) {
  std::optional<std::pair<int, int>> days = QuotedDays(match);
  if (!days) return std::nullopt;
  for (int end = MonthEndOfDay(days->first); end <= MonthEndOfDay(days->second);
       end = MonthEndOfDay(end + 1)) {
    for (const QuoteSeries* q : match.of_series) {
      if (q != nullptr && PriceOn(*q, end)) return end;
    }
  }
  return std::nullopt;
}

ImportResult FillFromQuotes(const Store& input, const QuoteMatch& match, bool replace, int months) {
  ImportResult r;
  r.store = input;
  if (months > 0) {
    const int stored = PriceDatesInUse(input);
    std::optional<int> last = LastMonthEndCovered(match);
    std::optional<int> first = FirstMonthEndCovered(match);
    if (stored > 0) {
      r.problems.push_back({0, 0,
                            "--months makes the price dates of a record that has none, and "
                            "this one holds " +
                                std::to_string(stored)});
    } else if (!last) {
      r.problems.push_back({0, 0, "no quote belongs to a fund or the index"});
    } else if (!first || *first > *last) {
      r.problems.push_back(
          {0, 0, "no quote of a fund or the index lies within 7 days before a month end"});
    } else {
      const int covered = MonthsFromTo(*first, *last);
      if (covered < months) {
        r.summary.months_from = RecordOfDay(*first).date_text.Str();
        r.summary.months_asked = months;
        months = covered;
      }
    }
    if (!r.problems.empty() || !MakeMonthEnds(r.store, *last, months, r)) {
      r.store = input;
      r.summary = {};
      return r;
    }
    r.summary.months_made = months;
  }
  const int dates = PriceDatesInUse(r.store);
  for (int s : SeriesInUse(r.store)) {
    const QuoteSeries* q = match.of_series[s - 1];
    if (q == nullptr) {
      r.summary.series_unquoted.push_back(NameOfSeries(r.store, s));
      continue;
    }
    for (int d = 1; d <= dates; ++d) FillOne(r.store, d, s, *q, replace, r.summary);
  }
  if (months > kPriceDates) {
    ArchiveMonthEnds(r.store, match, *LastMonthEndCovered(match), months, r.summary);
  }
  return r;
}

}  // namespace torvex::exchange

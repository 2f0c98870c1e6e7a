#include "exchange/quotefill.h"

#include <algorithm>
#include <cstdio>

#include "core/datevalue.h"
#include "store/archive.h"
#include "store/monthly.h"

namespace torvex::exchange {

namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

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
    if (slot != nullptr) {
      match.problems.push_back("both " + Quoted(slot->symbol) + " and " + Quoted(q.symbol) +
                               " give the prices of " + Quoted(NameOfSeries(store, found)) +
                               "; leave one out or give it a symbol line of its own");
      continue;
    }
    slot = &q;
  }
  return match;
}

QuoteUpdate UpdateFromQuotes(const Store& input, const CellDate& date, const QuoteMatch& match,
                             UpdateChoices choices) {
  QuoteUpdate u;
  u.store = input;
  const std::string newest = input.PriceDate(1).date_text.Str();
  switch (CheckUpdateInterval(input, date.value)) {
    case UpdateInterval::kNotLater:
      u.problems.push_back(date.text + " is not later than the last update, " + newest +
                           ": the date must be later than the last entry");
      return u;
    case UpdateInterval::kOffInterval:
      if (!choices.off_interval_confirmed) {
        u.problems.push_back(date.text +
                             " is more than two weeks off the preferred interval of "
                             "one month after " +
                             newest + "; --yes uses this date");
        return u;
      }
      break;
    default: break;
  }
  std::optional<int> day = DayOfDateText(date.text);
  for (int s : SeriesInUse(input)) {
    const QuoteSeries* q = match.of_series[s - 1];
    std::optional<float> price = q && day ? PriceOn(*q, *day) : std::nullopt;
    if (price) {
      u.prices[s - 1] = *price;
    } else {
      u.missing.push_back(NameOfSeries(input, s));
    }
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

std::optional<int> LastMonthEndCovered(const QuoteMatch& match) {
  std::optional<int> newest;
  for (const QuoteSeries* q : match.of_series) {
    if (q != nullptr && !q->prices.empty()) {
      newest = std::max(newest.value_or(q->prices.back().day), q->prices.back().day);
    }
  }
  if (!newest) return std::nullopt;
  int year = 0, month = 0, mday = 0;
  CivilDate(*newest, year, month, mday);
  const int end = MonthEndOf(year, month);
  bool weekend_only = true;
  for (int d = *newest + 1; d <= end; ++d) weekend_only = weekend_only && Weekday(d) >= 5;
  if (weekend_only) return end;
  return DayNumber(year, month, 1) - 1;
}

ImportResult FillFromQuotes(const Store& input, const QuoteMatch& match, bool replace, int months) {
  ImportResult r;
  r.store = input;
  if (months > 0) {
    const int stored = PriceDatesInUse(input);
    std::optional<int> last = LastMonthEndCovered(match);
    if (stored > 0) {
      r.problems.push_back({0, 0,
                            "--months makes the price dates of a record that has none, and "
                            "this one holds " +
                                std::to_string(stored)});
    } else if (!last) {
      r.problems.push_back({0, 0, "no quote belongs to a fund or the index"});
    }
    if (!r.problems.empty() || !MakeMonthEnds(r.store, *last, months, r)) {
      r.store = input;
      r.summary = {};
      return r;
    }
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

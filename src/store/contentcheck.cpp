#include "store/contentcheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "core/cp437.h"
#include "core/datevalue.h"

namespace torvex {

namespace {

// A date value may differ from the value of its text by rounding only: far less than the
// 1/31 month between two days.
constexpr double kDateValueSlack = 0.001;
// Two dates in use must differ by more than this, as every screen that stores a date demands.
constexpr double kLaterBy = 0.01;

const char* const kNamesFile = "fundnam.dta";
const char* const kDividendsFile = "div.dta";
const char* const kPricesFile = "shrprc.dta";
const char* const kDatesFile = "shrdts.dta";
const char* const kTablesFile = "tables.dta";

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// "is not a finite number (NaN)", or empty for a finite value.
std::string NotFinite(float v) {
  if (std::isfinite(v)) return "";
  return std::string("is not a finite number (") + (std::isnan(v) ? "NaN" : "infinite") + ")";
}

// A date text as a message shows it: quoted, control codes as "?".
std::string Quoted(const DateText& text) {
  std::string shown;
  for (char c : text.View()) {
    auto code = static_cast<unsigned char>(c);
    shown += code < 32 || code == 127 ? '?' : c;
  }
  return "\"" + Cp437ToUtf8(shown) + "\"";
}

// The dates of one list in use: price dates, or one fund's dividends. Entry 1 is the newest.
struct DatedList {
  const char* file;
  std::string (*name)(int entry, int owner);  // "price date 3", "fund slot 2, dividend 3"
  int owner;
  int size;
  const float& (*value)(const Store&, int entry, int owner);
  const DateText& (*text)(const Store&, int entry, int owner);
};

std::string PriceDateName(int d, int) { return "price date " + std::to_string(d); }
std::string DividendName(int k, int slot) {
  return "fund slot " + std::to_string(slot) + ", dividend " + std::to_string(k);
}

void CheckDatedList(const Store& store, const DatedList& list, std::vector<LoadError>& faults) {
  int first_unused = 0;
  bool gap_told = false;
  int newer = 0;  // the previous entry in use with a good date, 0 for none
  for (int n = 1; n <= list.size; ++n) {
    const float value = list.value(store, n, list.owner);
    const DateText& text = list.text(store, n, list.owner);
    // The names are made only for a message: a whole record would otherwise build a thousand
    // of them at every start.
    auto record = [&] { return list.name(n, list.owner); };
    auto named = [&] { return record() + " (" + Quoted(text) + ")"; };
    if (std::string bad = NotFinite(value); !bad.empty()) {
      faults.emplace_back(list.file, record() + ": the date value " + bad);
    }
    if (text == kEmptyDateMarker) {
      if (first_unused == 0) first_unused = n;
      continue;
    }
    if (first_unused != 0 && !gap_told) {
      // Once for the list: every later record in use is after the gap too.
      faults.emplace_back(list.file, named() + " is in use after the unused " +
                                         list.name(first_unused, list.owner) +
                                         "; the dates in use must have no gap");
      gap_told = true;
    }
    std::optional<float> expected = DateValueOfText(text.View());
    if (!expected) {
      faults.emplace_back(list.file, named() + ": the date text is not a calendar date MM/DD/YY");
      continue;
    }
    if (!std::isfinite(value)) continue;
    if (std::fabs(static_cast<double>(value) - *expected) > kDateValueSlack) {
      faults.emplace_back(list.file, named() + ": the date value " + Number(value) +
                                         " does not agree with its text (" + Number(*expected) +
                                         ")");
      continue;
    }
    if (newer != 0) {
      const DateText& newer_text = list.text(store, newer, list.owner);
      double newer_value = list.value(store, newer, list.owner);
      if (!(newer_value - value > kLaterBy)) {
        const std::string other = list.name(newer, list.owner) + " (" + Quoted(newer_text) + ")";
        faults.emplace_back(
            list.file, named() +
                           (newer_text == text ? " is the same date as " : " is not older than ") +
                           other + "; dates must be newest first");
      }
    }
    newer = n;
  }
}

// fundnam.dta. The leading records with a positive position are the funds; their positions
// must be exactly 1..count, or the display order would hand out a stale or impossible slot.
// Gives the count.
int CheckFundPositions(const Store& store, std::vector<LoadError>& faults) {
  int count = 0;
  while (count < kMaxFunds && store.FundName(count + 1).position > 0) ++count;
  std::array<bool, kMaxFunds + 1> seen{};
  for (int n = 1; n <= count; ++n) {
    int pos = store.FundName(n).position;
    if (pos > count || seen[pos]) {
      faults.emplace_back(kNamesFile, "the display positions of funds 1 to " +
                                          std::to_string(count) + " are not the numbers 1 to " +
                                          std::to_string(count) + ", each once (fund " +
                                          std::to_string(n) + " has position " +
                                          std::to_string(pos) + ")");
      continue;
    }
    seen[pos] = true;
  }
  return count;
}

// div.dta: the funds' dividends in full, the entries of slots not in use for finite numbers.
void CheckDividends(const Store& store, int count, std::vector<LoadError>& faults) {
  for (int s = 1; s <= kMaxFunds; ++s) {
    for (int k = 1; k <= kDividendEntries; ++k) {
      if (std::string bad = NotFinite(store.Dividend(k, s).fraction); !bad.empty()) {
        faults.emplace_back(kDividendsFile, DividendName(k, s) + ": the fraction " + bad);
      }
    }
    if (s > count) {
      for (int k = 1; k <= kDividendEntries; ++k) {
        if (std::string bad = NotFinite(store.Dividend(k, s).date_value); !bad.empty()) {
          faults.emplace_back(kDividendsFile, DividendName(k, s) + ": the date value " + bad);
        }
      }
      continue;
    }
    CheckDatedList(store,
                   {kDividendsFile, DividendName, s, kDividendEntries,
                    [](const Store& st, int k, int slot) -> const float& {
                      return st.Dividend(k, slot).date_value;
                    },
                    [](const Store& st, int k, int slot) -> const DateText& {
                      return st.Dividend(k, slot).date_text;
                    }},
                   faults);
  }
}

// shrprc.dta: every price and index value, in use or not, must be a finite number.
void CheckPrices(const Store& store, std::vector<LoadError>& faults) {
  for (int d = 1; d <= kPriceDates; ++d) {
    for (int s = 1; s <= kSeries; ++s) {
      std::string bad = NotFinite(store.Price(d, s));
      if (bad.empty()) continue;
      faults.emplace_back(
          kPricesFile, "price row " + std::to_string(d) + ", " +
                           (s == kIndexSeries ? std::string("market index: the index value ")
                                              : "fund slot " + std::to_string(s) + ": the price ") +
                           bad);
    }
  }
}

// shrdts.dta.
void CheckPriceDates(const Store& store, std::vector<LoadError>& faults) {
  CheckDatedList(
      store,
      {kDatesFile, PriceDateName, 0, kPriceDates,
       [](const Store& st, int d, int) -> const float& { return st.PriceDate(d).date_value; },
       [](const Store& st, int d, int) -> const DateText& { return st.PriceDate(d).date_text; }},
      faults);
}

}  // namespace

std::vector<LoadError> ContentFaults(const Store& store) {
  std::vector<LoadError> faults;
  const int count = CheckFundPositions(store, faults);
  CheckDividends(store, count, faults);
  CheckPrices(store, faults);
  CheckPriceDates(store, faults);
  for (LoadError& e : TablesFaults(store)) faults.push_back(std::move(e));
  return faults;
}

std::vector<LoadError> TablesFaults(const Store& store) {
  std::vector<LoadError> faults;
  for (int j = 1; j <= kTablesRecords; ++j) {
    for (int c = 0; c < kPeriodsPerTable; ++c) {
      int p = store.Tables(j).periods[c];
      if (p < 0 || p > 120) {
        faults.emplace_back(kTablesFile, "table " + std::to_string(j) + " column " +
                                             std::to_string(c + 1) + " has a period of " +
                                             std::to_string(p) + " months (0 to 120 allowed)");
      }
    }
  }
  static const char* const kRoles[] = {"normal text", "hi-lite bar", "help box"};
  for (int j = 1; j <= 3; ++j) {
    const TablesRecord& t = store.Tables(j);
    if (t.foreground < 0 || t.foreground > 15 || t.background < 0 || t.background > 7) {
      faults.emplace_back(kTablesFile, std::string("the colours of the ") + kRoles[j - 1] +
                                           " are " + std::to_string(t.foreground) + " on " +
                                           std::to_string(t.background) +
                                           " (foreground 0 to 15, background 0 to 7 allowed)");
    }
  }
  // Bytes 12-15 of records 2 to 5 are not used and are kept as read, whatever they hold.
  if (std::string bad = NotFinite(store.Tables(1).index_annual_return); !bad.empty()) {
    faults.emplace_back(kTablesFile, "record 1: the index annual return " + bad);
  }
  return faults;
}

void CheckContents(const Store& store) {
  std::vector<LoadError> faults = ContentFaults(store);
  if (faults.empty()) return;
  if (faults.size() == 1) throw faults.front();
  const LoadError& first = faults.front();
  std::string what = first.what();
  std::string fault = what.substr(first.file().size() + 2);
  throw LoadError(first.file(), fault + " (and " + std::to_string(faults.size() - 1) +
                                    " more faults; torvex-data check lists them all)");
}

}  // namespace torvex

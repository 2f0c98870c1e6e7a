#include "demodata.h"

#include <cmath>
#include <cstdint>

#include "core/datevalue.h"

namespace torvex {

namespace {

constexpr std::array<std::array<int16_t, 4>, 5> kDefaultPeriods = {{
    {1, 3, 6, 12},
    {12, 24, 36, 60},
    {3, 12, 60, 120},
    {1, 2, 3, 6},
    {6, 12, 24, 48},
}};

// A small generator of our own, so the sample is the same on every machine.
class Sequence {
 public:
  explicit Sequence(uint32_t seed) : state_(seed) {}
  // A number in [0, 1).
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 16777216.0;
  }

 private:
  uint32_t state_;
};

std::string DateTextOf(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
  return text;
}

float Cents(double price) { return static_cast<float>(std::round(price * 100.0) / 100.0); }

struct DemoFund {
  const char* name;
  double start_price;
  double drift;     // mean monthly change
  double swing;     // spread of the monthly change
  double dividend;  // typical quarterly fraction, 0 for none
};

constexpr DemoFund kFunds[] = {
    {"Demo Growth Fund", 18.40, 0.0085, 0.090, 0.0020},
    {"Demo Income Fund", 11.25, 0.0030, 0.030, 0.0110},
    {"Demo Value Fund", 24.10, 0.0065, 0.070, 0.0045},
    {"Demo Intl Equity", 15.75, 0.0045, 0.080, 0.0050},
    {"Demo Bond Fund", 10.05, 0.0012, 0.015, 0.0085},
    {"Demo Small Cap", 31.60, 0.0080, 0.110, 0.0015},
    {"Demo Tech Fund", 42.30, 0.0120, 0.130, 0.0},
    {"Demo Balanced", 20.80, 0.0050, 0.045, 0.0060},
};

}  // namespace

void FillInitial(Store& store) {
  std::filesystem::path dir = store.dir;
  store = Store{};
  store.dir = dir;
  for (int n = 1; n <= kMaxFunds; ++n) store.FundName(n) = {NameText::From(""), 0};
  store.FundName(kIndexSeries) = {NameText::From(kDefaultIndexName), 0};
  for (int j = 1; j <= kTablesRecords; ++j) store.Tables(j).periods = kDefaultPeriods[j - 1];
  // White on Blue, Black on Cyan, Blue on White: three of the colour choices.
  store.Tables(1).foreground = 7;
  store.Tables(1).background = 1;
  store.Tables(2).foreground = 0;
  store.Tables(2).background = 3;
  store.Tables(3).foreground = 1;
  store.Tables(3).background = 7;
  store.Tables(1).index_annual_return = 0.0f;
  store.BuildDisplayOrder();
}

void FillDemo(Store& store) {
  FillInitial(store);
  const int funds = static_cast<int>(std::size(kFunds));
  for (int s = 1; s <= funds; ++s) {
    store.FundName(s) = {NameText::From(kFunds[s - 1].name), static_cast<int16_t>(s)};
  }
  store.FundName(kIndexSeries).name = NameText::From("Demo Stock Index");
  store.Tables(1).index_annual_return = 0.04f;

  // Month ends from 11/30/16 (record 121) to 11/30/26 (record 1); one price date fell on a
  // Friday before the month end, as happens around holidays.
  const int newest = 2026 * 12 + 10;  // November 2026, months counted from year 0
  for (int d = 1; d <= kPriceDates; ++d) {
    int m = newest - (d - 1);
    int year = m / 12, month = m % 12 + 1;
    int day = MonthLength(year, month);
    if (year == 2024 && month == 6) day = 28;
    store.PriceDate(d) = {DateValue(year, month, day),
                          DateText::From(DateTextOf(year, month, day))};
  }

  Sequence random(19800131u);
  std::array<double, kSeries> price{};
  for (int s = 1; s <= funds; ++s) price[s - 1] = kFunds[s - 1].start_price;
  price[kIndexSeries - 1] = 2150.0;
  for (int d = kPriceDates; d >= 1; --d) {
    double market = random.Next() - 0.5;
    for (int s = 1; s <= funds; ++s) {
      const DemoFund& f = kFunds[s - 1];
      if (d < kPriceDates) {
        double own = random.Next() - 0.5;
        price[s - 1] *= 1.0 + f.drift + f.swing * (0.6 * market + 0.4 * own);
      }
      store.Price(d, s) = Cents(price[s - 1]);
    }
    if (d < kPriceDates) price[kIndexSeries - 1] *= 1.0 + 0.004 + 0.07 * market;
    store.Price(d, kIndexSeries) = Cents(price[kIndexSeries - 1]);
  }

  // Quarterly dividends on the 15th of March, June, September and December, newest first.
  for (int s = 1; s <= funds; ++s) {
    const DemoFund& f = kFunds[s - 1];
    if (f.dividend == 0.0) continue;
    int entry = 1;
    for (int m = newest; m > newest - 120 && entry <= kDividendEntries; --m) {
      int year = m / 12, month = m % 12 + 1;
      if (month % 3 != 0) continue;
      double fraction = f.dividend * (0.8 + 0.4 * random.Next());
      store.Dividend(entry++, s) = {static_cast<float>(std::round(fraction * 1e5) / 1e5),
                                    DateValue(year, month, 15),
                                    DateText::From(DateTextOf(year, month, 15))};
    }
  }
  store.BuildDisplayOrder();
}

std::string SettingsFileText(const std::string& title) {
  return "# TORVEX installation settings for the data files in this folder.\n"
         "# A line that starts with # is a comment; anywhere else # belongs to the value.\n"
         "# title: shown under the heading of the menu and on every print-out (72 characters).\n"
         "title = " +
         title +
         "\n"
         "# printer: a file in this folder that print-outs are added to, or |command to send\n"
         "# them to a command's input, for example: printer = |lp\n"
         "printer = printout.txt\n"
         "# backups: how many backups of the record are kept in backups/; one is taken before\n"
         "# each change, so that torvex-data undo can take it back (0: none are taken).\n"
         "backups = 100\n";
}

}  // namespace torvex

// The records the page's browser tests draw and print, and the headless browser's command line.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/datevalue.h"
#include "demodata.h"
#include "store/archive.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex::testing {

// 16 funds of 17 characters (the widest letters, characters HTML escapes, one beyond ASCII),
// ten years of month ends, one fund up 6,281 % so that the chart is logarithmic, dividends.
inline Store FullRecord() {
  Store store;
  AddFunds(store, 16);
  MonthEndDates(store, 121, 2026, 11);
  store.FundName(1).name = NameText::From("WWWWWWWWWWWWWWWWW");
  store.FundName(2).name = NameText::From("Z\x81rich & <Income>");
  for (int slot = 3; slot <= 16; ++slot) {
    store.FundName(slot).name = NameText::From("Wide Fund Name " + std::to_string(10 + slot));
  }
  store.FundName(kIndexSeries).name = NameText::From("Market Index 2026");
  for (int d = 1; d <= 121; ++d) {
    const double months = 121 - d;
    for (int s = 1; s <= kSeries; ++s) {
      const double yearly = s == 1 ? std::pow(63.81, 12.0 / 120) : 1.02 + 0.01 * (s % 9);
      const double wiggle = 1.0 + 0.03 * std::sin(d * 0.7 + s);
      store.Price(d, s) = static_cast<float>(10.0 * std::pow(yearly, months / 12) * wiggle);
    }
  }
  for (int slot = 1; slot <= 16; ++slot) {
    for (int k = 1; k <= 8; ++k) {
      const PriceDateRecord date = store.PriceDate(3 * k);
      store.Dividend(k, slot) = {0.005f, date.date_value, date.date_text};
    }
  }
  store.Tables(1).index_annual_return = 0.04f;
  store.Tables(1).periods = {1, 12, 60, 120};
  store.Tables(2).periods = {3, 6, 24, 36};
  return store;
}

inline Store DemoRecord() {
  Store store;
  FillDemo(store);
  return store;
}

// The demo's eight funds over fifty years: the ten of the record up to 11/30/30 and forty in
// the archive from 12/31/80, every month's end with prices of up to five digits, and
// dividends of the fractions whose last digits a cut column loses (0.005, 0.00432, 0.0123)
// every quarter, the older ones archived.
inline Store LongRecord() {
  Store store;
  FillDemo(store);
  MonthEndDates(store, 121, 2030, 11);
  for (int d = 1; d <= kPriceDates; ++d) {
    for (int s = 1; s <= kSeries; ++s) {
      store.Price(d, s) =
          static_cast<float>(std::round(100.0 * (20.0 + 3 * s + 2 * std::sin(d + s)))) / 100;
    }
  }
  const std::array<float, 4> fractions = {0.005f, 0.00432f, 0.0123f, 0.0041f};
  auto dividend = [&](int year, int month, int k) {
    const PriceDateRecord day = DateRecord(year, month, 15);
    return DividendEntry{fractions[static_cast<size_t>(k) % 4], day.date_value, day.date_text};
  };
  const Store blank;
  for (int slot = 1; slot <= store.FundCount(); ++slot) {
    for (int k = 1; k <= kDividendEntries; ++k) store.Dividend(k, slot) = blank.Dividend(k, slot);
    for (int k = 1; k <= 40; ++k) {
      const int m = 12 * 2030 + 10 - 3 * (k - 1);  // 11/15/30, then every quarter back
      store.Dividend(k, slot) = dividend(m / 12, m % 12 + 1, k);
    }
  }
  for (int s = 1; s <= kMaxFunds; ++s) {
    if (s <= store.FundCount())
      store.archive.Edit().funds.push_back(ArchiveNameOf(store.FundName(s).name));
  }
  store.archive.Edit().index_name = ArchiveNameOf(store.FundName(kIndexSeries).name);
  const int oldest_stored = 12 * 2020 + 11;  // 12/31/20
  for (int i = 1; i <= 480; ++i) {
    const int m = oldest_stored - i, year = m / 12, month = m % 12 + 1;
    ArchivedDate d;
    d.date = DateRecord(year, month, MonthLength(year, month));
    for (int s = 1; s <= store.FundCount(); ++s) {
      d.prices.push_back(
          static_cast<float>(std::round(100.0 * (5 + 0.2 * i + s + std::sin(i + s)))) / 100);
    }
    d.index = 10000.0f + 7.0f * static_cast<float>(i);
    store.archive.Edit().dates.push_back(std::move(d));
  }
  for (int s = 1; s <= store.FundCount(); ++s) {
    auto& list = store.archive.Edit().dividends[ArchiveNameOf(store.FundName(s).name)];
    for (int k = 0; k < 160; ++k) {
      const int m = 12 * 2020 + 7 - 3 * k;  // 08/15/20, then every quarter back
      list.push_back(dividend(m / 12, m % 12 + 1, k));
    }
  }
  return store;
}

// The browser's command line: headless, nothing fetched or synced, a fresh profile; the
// sandbox is left out only where it cannot run, as root.
inline std::string BrowserCommand(const std::filesystem::path& dir) {
  static int profiles = 0;
  return "timeout 120 " + Quote(Browser()) +
         " --headless --disable-gpu --no-first-run --no-default-browser-check "
         "--disable-background-networking --disable-component-update --disable-sync "
         "--hide-scrollbars " +
         (geteuid() == 0 ? "--no-sandbox " : "") +
         "--user-data-dir=" + Quote((dir / ("profile" + std::to_string(++profiles))).string()) +
         " ";
}

}  // namespace torvex::testing

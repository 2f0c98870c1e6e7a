// Ten thousand trades of 16 funds over the full record's ten years, in trades.csv and as an
// hledger journal of the same trades with the month ends' prices, for the figures of the
// holdings reports against /bin/true and against hledger's roi.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "store/archive.h"
#include "store/store.h"
#include "store/trades.h"

namespace torvex {

inline constexpr int kBenchTrades = 10000;

// "YYYY-MM-DD" and "MM/DD/YY" of a day counted from 1970-01-01.
inline void BenchDateOf(int day, std::string& iso, std::string& mdy) {
  using namespace std::chrono;
  const year_month_day d{sys_days{days{day}}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  iso = text;
  std::snprintf(text, sizeof text, "%02u/%02u/%02d", static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()), static_cast<int>(d.year()) % 100);
  mdy = text;
}

// Writes trades.csv into dir (whose record is the full one) and returns the journal's text.
// A sale never takes more than a third of what the purchases before it left, so none sells
// more than is held, dividends or not.
inline std::string WriteBenchTrades(const std::filesystem::path& dir, const Store& store) {
  using namespace std::chrono;
  const int first = static_cast<int>(sys_days{year{2016} / 12 / 1}.time_since_epoch().count());
  std::mt19937 random(10000);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> held(kMaxFunds, 0.0);
  std::vector<Trade> trades;
  std::string journal;
  const PriceHistory history(store);
  for (int r = history.StoredLength(); r >= 1; --r) {
    const std::string iso = IsoDate(history.Date(r).date_text.View());
    for (int s = 1; s <= store.FundCount(); ++s) {
      journal += "P " + iso + " \"Fund " + std::to_string(s) + "\" " +
                 std::to_string(history.Price(r, s)) + " USD\n";
    }
  }
  for (int i = 0; i < kBenchTrades; ++i) {
    Trade t;
    std::string iso, mdy;
    BenchDateOf(first + i * 3620 / kBenchTrades, iso, mdy);
    t.date = {*DateValueOfText(mdy), DateText::From(mdy)};
    const int slot = 1 + i % kMaxFunds;
    t.fund = "Fund " + std::to_string(slot);
    t.price = std::round((10.0 + slot + 2.0 * uniform(random)) * 100) / 100;
    t.fee = i % 3 == 0 ? 4.95 : 0.0;
    const bool sell = held[slot - 1] > 30 && uniform(random) < 0.3;
    t.action = sell ? TradeAction::kSell : TradeAction::kBuy;
    t.units = sell ? std::floor(held[slot - 1] / 3 * 1000) / 1000
                   : std::round((1 + 50 * uniform(random)) * 1000) / 1000;
    held[slot - 1] += sell ? -t.units : t.units;
    trades.push_back(t);
    char posting[256];
    std::snprintf(posting, sizeof posting,
                  "\n%s trade\n    assets:inv:%s    %s%.3f \"%s\" @ %.2f USD\n%s    assets:cash\n",
                  iso.c_str(), t.fund.c_str(), sell ? "-" : "", t.units, t.fund.c_str(), t.price,
                  t.fee > 0 ? "    expenses:fees    4.95 USD\n" : "");
    journal += posting;
  }
  const std::vector<uint8_t> bytes = EncodeTrades(trades);
  std::ofstream(dir / kTradesFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return journal;
}

}  // namespace torvex

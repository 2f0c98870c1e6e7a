// A hidden set of trades for the tests of the holdings: two funds over ten years of month
// ends, bought and sold on month ends and between them with fees, the second paying a dividend
// every month, reinvested; and the figures of that set computed here, on their own, from the
// rules as the README writes them (calendar days from the standard library, every flow its own
// term of the rate, the rate found by halving), so that the program's computation is checked
// against a second one that shares no code with it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/datevalue.h"
#include "store/store.h"

namespace torvex::testing {

struct SetDate {
  int year = 0, month = 0, day = 0;
  int Days() const {
    using namespace std::chrono;
    return static_cast<int>(
        sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                 std::chrono::day(static_cast<unsigned>(day)))
            .time_since_epoch()
            .count());
  }
  std::string Iso() const {
    char t[32];
    std::snprintf(t, sizeof t, "%04d-%02d-%02d", year, month, day);
    return t;
  }
  std::string Mdy() const {
    char t[32];
    std::snprintf(t, sizeof t, "%02d/%02d/%02d", month, day, year % 100);
    return t;
  }
};

inline int LastDay(int year, int month) {
  static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && year % 4 == 0 ? 29 : kLength[month - 1];
}

struct SetTrade {
  SetDate date;
  int fund = 0;  // 0 or 1
  bool sell = false;
  double units = 0, price = 0, fee = 0;
};

struct SetDividend {
  SetDate date;
  double fraction = 0;  // six decimals, as typed
};

struct TradeSet {
  std::vector<std::string> names{"Demo Growth Fund", "Demo Income Fund"};
  std::vector<SetDate> month_ends;          // oldest first
  std::vector<std::vector<double>> prices;  // [fund][month] in cents; fund 2 is the index
  std::vector<SetDividend> dividends;       // of fund 1, oldest first
  std::vector<SetTrade> trades;             // oldest first
};

// The price of a fund on a day: that month end's, else the latest month end before it.
inline double SetPriceOn(const TradeSet& set, int fund, int days) {
  double price = 0;
  for (size_t m = 0; m < set.month_ends.size() && set.month_ends[m].Days() <= days; ++m) {
    price = set.prices[fund][m];
  }
  return price;
}

// The units held at the end of each day, walked from the first event: a dividend multiplies
// what was held at the end of the day before, so on its own day it comes before the trades.
inline double SetUnits(const TradeSet& set, int fund, int days) {
  struct Event {
    int days, order;
    const SetTrade* trade;
    double fraction;
  };
  std::vector<Event> events;
  for (size_t i = 0; i < set.trades.size(); ++i) {
    if (set.trades[i].fund == fund)
      events.push_back({set.trades[i].date.Days(), 1 + static_cast<int>(i), &set.trades[i], 0});
  }
  if (fund == 1) {
    for (const SetDividend& d : set.dividends)
      events.push_back({d.date.Days(), 0, nullptr, d.fraction});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.days != b.days ? a.days < b.days : a.order < b.order;
  });
  double units = 0;
  for (const Event& e : events) {
    if (e.days > days) break;
    if (e.trade == nullptr) {
      units = units * (1.0 + e.fraction);
    } else {
      units += e.trade->sell ? -e.trade->units : e.trade->units;
    }
  }
  return units;
}

inline TradeSet MakeTradeSet(unsigned seed) {
  TradeSet set;
  std::mt19937 rng(seed);
  std::normal_distribution<double> move_a(0.007, 0.04), move_b(0.002, 0.02), move_x(0.005, 0.03);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  double level[3] = {20.0, 10.0, 2000.0};
  set.prices.assign(3, {});
  for (int m = 0; m < 121; ++m) {
    const int year = 2016 + (10 + m) / 12, month = (10 + m) % 12 + 1;
    set.month_ends.push_back({year, month, LastDay(year, month)});
    if (m > 0) {
      level[0] *= std::exp(move_a(rng));
      level[1] *= std::exp(move_b(rng));
      level[2] *= std::exp(move_x(rng));
    }
    for (int f = 0; f < 3; ++f) set.prices[f].push_back(std::round(level[f] * 100) / 100);
    if (m > 0) {
      set.dividends.push_back(
          {{year, month, 15}, std::round((0.002 + 0.002 * uniform(rng)) * 1e6) / 1e6});
    }
  }
  static const double kFees[] = {0.0, 4.95, 9.99};
  set.trades.push_back({set.month_ends[0], 0, false, 150.0, set.prices[0][0], 4.95});
  set.trades.push_back({{2016, 12, 5}, 1, false, 300.125, 10.07, 0.0});
  for (int m = 1; m < 121; ++m) {
    for (int fund = 0; fund < 2; ++fund) {
      if (uniform(rng) < 0.45) continue;
      const SetDate& end = set.month_ends[m];
      const bool on_month_end = uniform(rng) < 0.4;
      SetDate date = on_month_end
                         ? end
                         : SetDate{end.year, end.month, 1 + static_cast<int>(uniform(rng) * 27)};
      // A month's dividend date stays free of trades half the time, and takes one the other.
      const double base = on_month_end ? set.prices[fund][m] : set.prices[fund][m - 1];
      const double price =
          on_month_end ? base : std::round(base * (0.97 + 0.06 * uniform(rng)) * 100) / 100;
      const double held = SetUnits(set, fund, date.Days());
      const bool sell = held > 20 && uniform(rng) < 0.3;
      double units = sell ? std::floor(held * (0.1 + 0.4 * uniform(rng)) * 1000) / 1000
                          : std::round((1 + 99 * uniform(rng)) * 1000) / 1000;
      set.trades.push_back(
          {date, fund, sell, units, price, kFees[static_cast<int>(uniform(rng) * 3) % 3]});
      std::stable_sort(
          set.trades.begin(), set.trades.end(),
          [](const SetTrade& a, const SetTrade& b) { return a.date.Days() < b.date.Days(); });
    }
  }
  return set;
}

// The figures of one fund (0, 1) or of both (-1) at the end of a month end.
struct SetFigures {
  double units = 0, value = 0, money_in = 0, money_out = 0, gain = 0, rate = 0;
};

// The annual rate r at which the flows, each on its own day, sum to 0: halving an interval in
// which the sum changes sign, 200 times.
inline double SetRate(const std::vector<std::pair<int, double>>& flows) {
  const int first = flows.front().first;
  auto sum = [&](double r) {
    double s = 0;
    for (const auto& [days, amount] : flows)
      s += amount / std::pow(1.0 + r, (days - first) / 365.0);
    return s;
  };
  double lo = -0.99, hi = 10.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    ((sum(mid) > 0) == (sum(lo) > 0) ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

inline SetFigures SetFiguresAt(const TradeSet& set, int fund, const SetDate& end) {
  SetFigures f;
  std::vector<std::pair<int, double>> flows;
  for (const SetTrade& t : set.trades) {
    if (t.date.Days() > end.Days() || (fund >= 0 && t.fund != fund)) continue;
    const double amount = t.units * t.price;
    if (t.sell) {
      f.money_out += amount - t.fee;
      flows.emplace_back(t.date.Days(), amount - t.fee);
    } else {
      f.money_in += amount + t.fee;
      flows.emplace_back(t.date.Days(), -(amount + t.fee));
    }
  }
  for (int g = 0; g < 2; ++g) {
    if (fund >= 0 && g != fund) continue;
    const double units = SetUnits(set, g, end.Days());
    if (fund >= 0) f.units = units;
    f.value += units * SetPriceOn(set, g, end.Days());
  }
  f.gain = f.value + f.money_out - f.money_in;
  flows.emplace_back(end.Days(), f.value);
  f.rate = SetRate(flows);
  return f;
}

// The set as the record holds it: the two funds, 121 month ends (newest first), the index,
// and the dividends, the newest 51 in the record and the older ones in the archive. No trades:
// they come in through the trades file or an import.
inline void FillSetStore(const TradeSet& set, Store& s) {
  for (int f = 0; f < 2; ++f)
    s.FundName(f + 1) = {NameText::From(set.names[f]), static_cast<int16_t>(f + 1)};
  s.FundName(kIndexSeries).name = NameText::From("Demo Stock Index");
  s.BuildDisplayOrder();
  const int n = static_cast<int>(set.month_ends.size());
  for (int m = 0; m < n; ++m) {
    const SetDate& d = set.month_ends[static_cast<size_t>(m)];
    s.PriceDate(n - m) = {DateValue(d.year, d.month, d.day), DateText::From(d.Mdy())};
    s.Price(n - m, 1) = static_cast<float>(set.prices[0][static_cast<size_t>(m)]);
    s.Price(n - m, 2) = static_cast<float>(set.prices[1][static_cast<size_t>(m)]);
    s.Price(n - m, kIndexSeries) = static_cast<float>(set.prices[2][static_cast<size_t>(m)]);
  }
  const int count = static_cast<int>(set.dividends.size());
  for (int i = 0; i < count; ++i) {
    const SetDividend& d = set.dividends[static_cast<size_t>(count - 1 - i)];  // newest first
    DividendEntry e{static_cast<float>(d.fraction),
                    DateValue(d.date.year, d.date.month, d.date.day), DateText::From(d.date.Mdy())};
    if (i < kDividendEntries) {
      s.Dividend(i + 1, 2) = e;
    } else {
      s.archive.Edit().dividends[set.names[1]].push_back(e);
    }
  }
}

// The trades in the CSV of trades.csv and export --what trades.
inline std::string SetTradesCsv(const TradeSet& set) {
  std::string out = "date,fund,action,units,price,fee\r\n";
  char line[160];
  for (const SetTrade& t : set.trades) {
    std::snprintf(line, sizeof line, "%s,%s,%s,%.3f,%.2f,%.2f\r\n", t.date.Iso().c_str(),
                  set.names[static_cast<size_t>(t.fund)].c_str(), t.sell ? "sell" : "buy", t.units,
                  t.price, t.fee);
    out += line;
  }
  return out;
}

// The same trades as an hledger journal: the month ends' prices, each trade with its fee as
// an expense and the cash it took or gave, and each dividend reinvested as units from income.
inline std::string SetJournal(const TradeSet& set) {
  std::string out;
  char line[256];
  for (size_t m = 0; m < set.month_ends.size(); ++m) {
    for (int f = 0; f < 2; ++f) {
      std::snprintf(line, sizeof line, "P %s \"%s\" %.2f USD\n", set.month_ends[m].Iso().c_str(),
                    set.names[static_cast<size_t>(f)].c_str(),
                    set.prices[static_cast<size_t>(f)][m]);
      out += line;
    }
  }
  for (const SetTrade& t : set.trades) {
    const std::string& name = set.names[static_cast<size_t>(t.fund)];
    std::snprintf(line, sizeof line, "\n%s %s %s\n    assets:inv:%s    %s%.3f \"%s\" @ %.2f USD\n",
                  t.date.Iso().c_str(), t.sell ? "sold" : "bought", name.c_str(), name.c_str(),
                  t.sell ? "-" : "", t.units, name.c_str(), t.price);
    out += line;
    if (t.fee > 0) {
      std::snprintf(line, sizeof line, "    expenses:fees    %.2f USD\n", t.fee);
      out += line;
    }
    out += "    assets:cash\n";
  }
  for (const SetDividend& d : set.dividends) {
    const double units = SetUnits(set, 1, d.date.Days() - 1) * d.fraction;
    if (units <= 0) continue;
    std::snprintf(
        line, sizeof line,
        "\n%s dividend\n    assets:inv:%s    %.10f \"%s\" @ %.2f USD\n    income:dividends\n",
        d.date.Iso().c_str(), set.names[1].c_str(), units, set.names[1].c_str(),
        SetPriceOn(set, 1, d.date.Days()));
    out += line;
  }
  return out;
}

// The units held before the trades of a day: at the end of the day before, grown by a
// dividend of the day.
inline double SetUnitsBeforeTrades(const TradeSet& set, int fund, int days) {
  double units = SetUnits(set, fund, days - 1);
  if (fund == 1) {
    for (const SetDividend& d : set.dividends) {
      if (d.date.Days() == days) units *= 1.0 + d.fraction;
    }
  }
  return units;
}

// The money a trade moves: in positive (with its fee), out negative (net of its fee).
inline double SetMoney(const SetTrade& t) {
  return t.sell ? -(t.units * t.price - t.fee) : t.units * t.price + t.fee;
}

// The time-weighted growth of both funds together from month end `from` to month end `to`
// (indices of month_ends): month by month; in a month, a day of trades on which every fund
// held was traded ends a stretch at the trades' prices, and the money of other days is
// weighted by the part of the stretch it was there for (Modified Dietz).
inline double SetTimeWeighted(const TradeSet& set, size_t from, size_t to) {
  auto value_at_month_end = [&](size_t m, bool before_trades) {
    double v = 0;
    const int days = set.month_ends[m].Days();
    for (int f = 0; f < 2; ++f) {
      const double units =
          before_trades ? SetUnitsBeforeTrades(set, f, days) : SetUnits(set, f, days);
      v += units * set.prices[static_cast<size_t>(f)][m];
    }
    return v;
  };
  double growth = 1.0, base = value_at_month_end(from, false);
  for (size_t m = from + 1; m <= to; ++m) {
    int start = set.month_ends[m - 1].Days();
    const int end = set.month_ends[m].Days();
    std::vector<std::pair<int, double>> inside;
    auto close = [&](int stop, double closing) {
      double moved = 0, weighted = 0;
      for (const auto& [day, amount] : inside) {
        moved += amount;
        weighted += amount * (stop - day) / static_cast<double>(stop - start);
      }
      if (inside.empty()) {
        growth *= base > 0 ? closing / base : 1.0;
      } else {
        growth *= 1.0 + (closing - base - moved) / (base + weighted);
      }
      inside.clear();
      start = stop;
    };
    for (int day = start + 1; day <= end; ++day) {
      double moved = 0, at_trades = 0;
      double price[2] = {0, 0};
      bool any = false;
      for (const SetTrade& t : set.trades) {
        if (t.date.Days() != day) continue;
        moved += SetMoney(t);
        price[t.fund] = t.price;
        any = true;
      }
      if (!any && day != end) continue;
      bool priced = true;
      for (int f = 0; f < 2; ++f) {
        const double units = SetUnitsBeforeTrades(set, f, day);
        if (units > 0 && price[f] == 0) priced = false;
        at_trades += units * price[f];
      }
      if (day == end) {
        close(end, value_at_month_end(m, true));
        base = value_at_month_end(m, true) + moved;
      } else if (priced) {
        close(day, at_trades);
        base = at_trades + moved;
      } else {
        inside.emplace_back(day, moved);
      }
    }
  }
  return growth;
}

// The worth of the dividends of each calendar year: units held before x fraction x price.
inline std::map<int, double> SetIncome(const TradeSet& set, const SetDate& end) {
  std::map<int, double> by_year;
  for (const SetDividend& d : set.dividends) {
    if (d.date.Days() > end.Days()) continue;
    by_year[d.date.year] +=
        SetUnits(set, 1, d.date.Days() - 1) * d.fraction * SetPriceOn(set, 1, d.date.Days());
  }
  return by_year;
}

}  // namespace torvex::testing

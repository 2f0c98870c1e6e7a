// The returns of the holdings over the periods of a table: money-weighted per fund and for the
// whole holding, time-weighted for the whole holding, with the index beside them.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "performance/holdings.h"
#include "performance/performance.h"

namespace torvex {

namespace {

constexpr double kDaysPerYear = 365.0;

PeriodRate RateOfGrowth(double growth, int days) {
  PeriodRate r;
  if (!(growth > 0)) return r;
  r.percent = growth - 1.0;
  if (days > 0) r.annual = std::pow(growth, kDaysPerYear / days) - 1.0;
  return r;
}

PeriodRate RateOfFlows(const std::vector<DatedFlow>& flows, int days) {
  PeriodRate r;
  const std::optional<double> annual = MoneyWeightedRate(flows);
  if (!annual) return r;
  r.annual = *annual;
  r.percent = RateOverSpan(*annual, days);
  return r;
}

// The value of the fund's units at the end of a day at its price on it.
double ValueOn(const Holdings& h, int slot, int day) {
  const double units = h.UnitsAt(slot, day);
  if (!(units > 0)) return 0.0;
  const double price = h.PriceOn(slot, day);
  if (!(price > 0)) {
    throw std::runtime_error(ArchiveNameOf(h.store().FundName(slot).name) +
                             " has no price on or before a price date it is held on");
  }
  return units * price;
}

// The money-weighted return of a fund (slot) or of all (0) from start to end: the value at the
// start as money in, the flows after it, the value at the end as money out.
FundReturn MoneyWeighted(const Holdings& h, int slot, int start, int end, bool& held) {
  FundReturn r;
  r.slot = slot;
  double v0 = 0.0, v1 = 0.0;
  for (int s : h.Slots()) {
    if (slot != 0 && s != slot) continue;
    v0 += ValueOn(h, s, start);
    v1 += ValueOn(h, s, end);
  }
  std::vector<DatedFlow> flows;
  if (v0 > 0) flows.push_back({start, -v0});
  bool traded = false;
  auto take = [&](const HoldingEvent& e) {
    if (e.kind == HoldingEvent::Kind::kTrade) {
      flows.push_back({e.day, -e.money});
      traded = true;
    } else if (e.paid_out) {
      flows.push_back({e.day, e.money});
    }
  };
  // From the first event after the start: the events of one fund, or all of them.
  const std::vector<HoldingEvent>& events = h.Events();
  if (slot == 0) {
    auto e = std::upper_bound(events.begin(), events.end(), start,
                              [](int day, const HoldingEvent& x) { return day < x.day; });
    for (; e != events.end() && e->day <= end; ++e) take(*e);
  } else {
    const std::vector<uint32_t>& of_fund = h.EventsOf(slot);
    auto i = std::upper_bound(of_fund.begin(), of_fund.end(), start,
                              [&](int day, uint32_t x) { return day < events[x].day; });
    for (; i != of_fund.end() && events[*i].day <= end; ++i) take(events[*i]);
  }
  held = v0 > 0 || traded;
  if (!held) return r;
  r.from_day = v0 > 0 ? start : flows.front().day;
  flows.push_back({end, v1});
  r.money_weighted = RateOfFlows(flows, end - r.from_day);
  return r;
}

// One stretch of the time-weighted chain: from a value (after the money moved at its start)
// to a value (before the money moved at its end), with the money moved in between: in
// positive, out negative, by day.
struct Stretch {
  int start = 0, end = 0;
  double base = 0.0, closing = 0.0;
  std::vector<DatedFlow> inside;
};

// The growth of a stretch: the plain ratio without money moved inside, else Modified Dietz
// (each amount weighted by the part of the stretch it was there for). None when it has none.
std::optional<double> GrowthOf(const Stretch& s, bool& dietz) {
  if (s.inside.empty()) {
    if (s.base > 0) return s.closing / s.base;
    return s.closing == 0 ? std::optional<double>(1.0) : std::nullopt;
  }
  dietz = true;
  const double length = s.end - s.start;
  double moved = 0.0, weighted = 0.0;
  for (const DatedFlow& f : s.inside) {
    moved += f.amount;
    weighted += f.amount * (s.end - f.day) / length;
  }
  const double denominator = s.base + weighted;
  if (!(denominator > 0)) return std::nullopt;
  const double growth = 1.0 + (s.closing - s.base - moved) / denominator;
  if (!(growth > 0)) return std::nullopt;
  return growth;
}

// Walks the events of one day after the others: its dividends, then its trades. Before the
// trades, units[] are the units held before them and paid[] the cash dividends of the day;
// traded[] (the last price of each fund traded that day, 0 none) and moved (the trades' money)
// are known once the day is over.
struct Day {
  int day = 0;
  double paid = 0.0, moved = 0.0;
  std::vector<double> units_before;
  std::vector<double> traded;
};

class Walk {
 public:
  Walk(const Holdings& h, int start) : h_(h), units_(kMaxFunds, 0.0) {
    for (int s : h.Slots()) units_[s - 1] = h.UnitsAt(s, start);
    const auto& ev = h.Events();
    next_ = static_cast<size_t>(
        std::upper_bound(ev.begin(), ev.end(), start,
                         [](int d, const HoldingEvent& e) { return d < e.day; }) -
        ev.begin());
  }
  // The next day with events up to and including `until`, or nothing.
  std::optional<Day> Next(int until) {
    const auto& ev = h_.Events();
    if (next_ >= ev.size() || ev[next_].day > until) return std::nullopt;
    Day d;
    d.day = ev[next_].day;
    d.traded.assign(kMaxFunds, 0.0);
    for (; next_ < ev.size() && ev[next_].day == d.day &&
           ev[next_].kind == HoldingEvent::Kind::kDividend;
         ++next_) {
      units_[ev[next_].slot - 1] = ev[next_].units_after;
      if (ev[next_].paid_out) d.paid += ev[next_].money;
    }
    d.units_before = units_;
    for (; next_ < ev.size() && ev[next_].day == d.day; ++next_) {
      units_[ev[next_].slot - 1] = ev[next_].units_after;
      d.traded[ev[next_].slot - 1] = ev[next_].price;
      d.moved += ev[next_].money;
    }
    return d;
  }

 private:
  const Holdings& h_;
  std::vector<double> units_;
  size_t next_ = 0;
};

// The holding's value before a day's trades, at the trades' prices; nothing when a fund held
// then was not traded that day (its price is not known).
std::optional<double> ValueAtTrades(const Day& d) {
  double value = 0.0;
  for (int s = 1; s <= kMaxFunds; ++s) {
    if (!(d.units_before[s - 1] > 0)) continue;
    if (!(d.traded[s - 1] > 0)) return std::nullopt;
    value += d.units_before[s - 1] * d.traded[s - 1];
  }
  return value;
}

double ValueAtPrices(const Holdings& h, const std::vector<double>& units, int day) {
  double value = 0.0;
  for (int s : h.Slots()) {
    if (!(units[s - 1] > 0)) continue;
    const double price = h.PriceOn(s, day);
    if (!(price > 0)) {
      throw std::runtime_error(ArchiveNameOf(h.store().FundName(s).name) +
                               " has no price on or before a price date it is held on");
    }
    value += units[s - 1] * price;
  }
  return value;
}

// The time-weighted growth of the whole holding from the first to the last of the records
// (oldest first), chained over the stretches between them.
std::optional<double> TimeWeighted(const Holdings& h, const std::vector<int>& records,
                                   PeriodReturns& out) {
  const int start = h.DayOfRecord(records.front());
  Walk walk(h, start);
  Stretch s{start, start, 0.0, 0.0, {}};
  for (int st : h.Slots()) s.base += ValueOn(h, st, start);
  double growth = 1.0;
  for (size_t k = 1; k < records.size(); ++k) {
    const int stop = h.DayOfRecord(records[k]);
    bool dietz = false;
    while (std::optional<Day> d = walk.Next(stop)) {
      const std::optional<double> at_trades = d->day == stop ? std::nullopt : ValueAtTrades(*d);
      if (d->day != stop && !at_trades) {
        // No price for every fund held: the day's money stays inside the stretch.
        if (d->moved != 0) s.inside.push_back({d->day, d->moved});
        if (d->paid != 0) s.inside.push_back({d->day, -d->paid});
        continue;
      }
      const double before = d->day == stop ? ValueAtPrices(h, d->units_before, stop) : *at_trades;
      s.end = d->day;
      s.closing = before + d->paid;
      const std::optional<double> g = GrowthOf(s, dietz);
      if (!g) return std::nullopt;
      growth *= *g;
      if (d->day != stop) ++out.split_days;
      s = Stretch{d->day, d->day, before + d->moved, 0.0, {}};
    }
    if (s.start != stop) {
      // Nothing happened on the price date itself: the stretch ends at its prices.
      std::vector<double> units(kMaxFunds, 0.0);
      for (int st : h.Slots()) units[st - 1] = h.UnitsAt(st, stop);
      s.end = stop;
      s.closing = ValueAtPrices(h, units, stop);
      const std::optional<double> g = GrowthOf(s, dietz);
      if (!g) return std::nullopt;
      growth *= *g;
      s = Stretch{stop, stop, s.closing, 0.0, {}};
    }
    if (dietz) ++out.dietz_months;
  }
  return growth;
}

PeriodReturns ReturnsOver(const Holdings& h, int start_record, int end_record) {
  PeriodReturns p;
  p.start_record = start_record;
  p.start_day = h.DayOfRecord(start_record);
  p.end_day = h.DayOfRecord(end_record);
  for (int slot : h.Slots()) {
    bool held = false;
    FundReturn r = MoneyWeighted(h, slot, p.start_day, p.end_day, held);
    if (held) p.funds.push_back(r);
  }
  bool held = false;
  p.total = MoneyWeighted(h, 0, p.start_day, p.end_day, held);
  if (held) {
    const std::optional<double> growth =
        TimeWeighted(h, h.RecordsBetween(start_record, end_record), p);
    if (growth) p.time_weighted = RateOfGrowth(*growth, p.end_day - p.total.from_day);
  }
  const PriceHistory& history = h.history();
  const float x0 = history.Price(start_record, kIndexSeries);
  const float x1 = history.Price(end_record, kIndexSeries);
  if (x0 > 0 && x1 > 0) {
    const double months = static_cast<double>(history.Date(end_record).date_value) -
                          history.Date(start_record).date_value;
    const float credited = CreditedIndexValue(h.store().Tables(1).index_annual_return, months, x1);
    p.index = RateOfGrowth(static_cast<double>(credited) / x0, p.end_day - p.start_day);
  }
  return p;
}

}  // namespace

std::vector<PeriodReturns> ComputeReturns(const Holdings& h, int end_record,
                                          const std::vector<int>& months) {
  std::vector<PeriodReturns> out;
  for (int m : months) {
    const PeriodStart start = MatchPeriodStart(h.history(), end_record, m);
    PeriodReturns p;
    if (start.record != 0) p = ReturnsOver(h, start.record, end_record);
    p.months = m;
    p.approx = start.approx;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace torvex

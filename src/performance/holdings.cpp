#include "performance/holdings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "core/datevalue.h"
#include "performance/performance.h"

namespace torvex {

namespace {

constexpr double kDaysPerYear = 365.0;

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names are the same fund's when they are equal ignoring case and blanks at the ends, as every
// file that names a fund takes them.
bool SameFundName(std::string_view a, std::string_view b) {
  auto trim = [](std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  };
  a = trim(a);
  b = trim(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

// Units as a message gives them: up to six decimals, without trailing zeros.
std::string UnitsText(double units) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", units);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// A stored price or fraction as the decimal that was typed (the shortest one that reads back
// as the same float): 51.37 rather than 51.369998931884766, so that 10,000 units are worth
// 513,700.00 and not a cent less.
double Decimal(float v) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  double d = v;
  if (ec == std::errc()) std::from_chars(text, end, d);
  return d;
}

// A fund's dividends as AllDividendsOf gives them (newest first), the archive's left out when
// it holds none dated after `after`: a dividend before the fund's first trade finds no units
// to grow, and the archive's dividends are then not parsed at all.
std::vector<DividendEntry> DividendsAfter(const Store& store, int slot, float after) {
  if (ArchivedDividendsAfter(store, slot, after)) return AllDividendsOf(store, slot);
  std::vector<DividendEntry> stored;
  for (int k = 1; k <= kDividendEntries; ++k) {
    const DividendEntry& e = store.Dividend(k, slot);
    if (e.date_text == kEmptyDateMarker) break;
    stored.push_back(e);
  }
  std::stable_sort(
      stored.begin(), stored.end(),
      [](const DividendEntry& x, const DividendEntry& y) { return x.date_value > y.date_value; });
  return stored;
}

}  // namespace

std::string ProblemText(const HoldingProblem& problem) {
  if (problem.trade == nullptr || problem.trade->line == 0) return problem.what;
  return std::string("trades.csv: line ") + std::to_string(problem.trade->line) + ": " +
         problem.what;
}

std::string HoldingIsoOfDay(int day) {
  int year = 1980;
  while (day >= (IsLeapYear(year) ? 366 : 365)) day -= IsLeapYear(year++) ? 366 : 365;
  int month = 1;
  while (day >= MonthLength(year, month)) day -= MonthLength(year, month++);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day + 1);
  return text;
}

int HoldingDayOf(const DateText& text) {
  // "MM/DD/YY", read here rather than through a parse that builds texts: ten thousand trades
  // and their dividends ask for it many times.
  const std::string_view v = text.View();
  auto digit = [&](size_t i) { return v[i] >= '0' && v[i] <= '9' ? v[i] - '0' : -100; };
  if (v[2] != '/' || v[5] != '/') return -1;
  const int month = digit(0) * 10 + digit(1), day = digit(3) * 10 + digit(4);
  const int two = digit(6) * 10 + digit(7);
  if (month < 1 || month > 12 || two < 0 || day < 1) return -1;
  const int year = FourDigitYear(two);
  if (day > MonthLength(year, month)) return -1;
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Every fourth year from 1980 is a leap year, within the years the dates can take.
  return 365 * (year - 1980) + (year - 1977) / 4 + kDaysBefore[month - 1] +
         (month > 2 && IsLeapYear(year) ? 1 : 0) + day - 1;
}

Holdings::Holdings(const Store& store, const std::vector<std::string>& cash_funds)
    : store_(&store),
      history_(store),
      paid_out_(kMaxFunds, false),
      by_fund_(kMaxFunds),
      priced_days_(kMaxFunds) {
  const int length = history_.Length();
  record_days_.resize(static_cast<size_t>(length));
  for (int r = 1; r <= length; ++r) record_days_[r - 1] = HoldingDayOf(history_.Date(r).date_text);
  for (int slot = 1; slot <= store.FundCount(); ++slot) {
    const std::string name = ArchiveNameOf(store.FundName(slot).name);
    for (const std::string& cash : cash_funds) {
      if (SameFundName(cash, name)) paid_out_[slot - 1] = true;
    }
  }
  // The trades of the record's funds, oldest first (the trades of a day in the order they were
  // made), each with its fund's slot.
  std::vector<std::string> names;
  for (int slot = 1; slot <= store.FundCount(); ++slot)
    names.push_back(ArchiveNameOf(store.FundName(slot).name));
  std::unordered_map<std::string_view, int> slot_of;  // 0: no fund of the record
  std::vector<Traded> trades;
  trades.reserve(store.trades.size());
  std::vector<bool> traded(kMaxFunds, false);
  for (const Trade& t : store.trades) {
    auto [at, added] = slot_of.try_emplace(t.fund, 0);
    if (added) {
      auto named = std::find(names.begin(), names.end(), t.fund);
      if (named != names.end()) at->second = static_cast<int>(named - names.begin()) + 1;
    }
    if (at->second == 0) continue;
    trades.push_back({static_cast<uint32_t>(&t - store.trades.data()), at->second});
    traded[at->second - 1] = true;
  }
  auto older = [&](const Traded& a, const Traded& b) {
    return store.trades[a.index].date.date_value < store.trades[b.index].date.date_value;
  };
  if (!std::is_sorted(trades.begin(), trades.end(), older))
    std::stable_sort(trades.begin(), trades.end(), older);
  for (int position = 1; position <= store.FundCount(); ++position) {
    if (traded[store.DisplayOrder(position) - 1]) slots_.push_back(store.DisplayOrder(position));
  }
  std::vector<int> first_day(kMaxFunds, -1);
  for (auto t = trades.rbegin(); t != trades.rend(); ++t)
    first_day[t->slot - 1] = HoldingDayOf(store.trades[t->index].date.date_text);
  for (int slot : slots_) PriceDays(slot, first_day[slot - 1]);
  Walk(trades);
}

void Holdings::PriceDays(int slot, int first_day) {
  // From the last price on or before the fund's first trade: no earlier day is asked for, as
  // no units are held before it.
  const int length = history_.Length();
  int from = length;
  for (int r = length; r >= 1; --r) {
    if (record_days_[r - 1] < 0 || !(history_.Price(r, slot) > 0)) continue;
    if (record_days_[r - 1] > first_day) break;
    from = r;
  }
  auto& priced = priced_days_[slot - 1];
  for (int r = from; r >= 1; --r) {
    const float price = history_.Price(r, slot);
    if (price > 0 && record_days_[r - 1] >= 0)
      priced.emplace_back(record_days_[r - 1], Decimal(price));
  }
}

void Holdings::Walk(const std::vector<Traded>& trades) {
  // Every dividend of a fund traded, by day, those of one day in display order.
  struct Due {
    int day;
    size_t order;
    int slot;
    DividendEntry entry;
  };
  std::vector<Due> dues;
  std::vector<float> first_trade(kMaxFunds, 0.0f);
  for (auto t = trades.rbegin(); t != trades.rend(); ++t)
    first_trade[t->slot - 1] = store_->trades[t->index].date.date_value;
  for (size_t i = 0; i < slots_.size(); ++i) {
    for (const DividendEntry& d : DividendsAfter(*store_, slots_[i], first_trade[slots_[i] - 1]))
      dues.push_back({HoldingDayOf(d.date_text), i, slots_[i], d});
  }
  std::sort(dues.begin(), dues.end(), [](const Due& a, const Due& b) {
    return a.day != b.day ? a.day < b.day : a.order < b.order;
  });
  events_.reserve(trades.size() + dues.size());
  std::vector<double> units(kMaxFunds, 0.0);
  auto push = [&](const HoldingEvent& e) {
    by_fund_[e.slot - 1].push_back(static_cast<uint32_t>(events_.size()));
    events_.push_back(e);
  };
  auto dividend = [&](const Due& d) {
    HoldingEvent e;
    if (Dividend(d.slot, d.entry, units[d.slot - 1], e)) push(e);
  };
  // A dividend comes before the trades of its day; those after a fund's last trade still make
  // its units grow.
  size_t j = 0;
  for (const auto& [index, slot] : trades) {
    const Trade& t = store_->trades[index];
    const int day = HoldingDayOf(t.date.date_text);
    for (; j < dues.size() && dues[j].day <= day; ++j) dividend(dues[j]);
    push(TradeEvent(slot, t, day, units[slot - 1]));
  }
  for (; j < dues.size(); ++j) dividend(dues[j]);
}

bool Holdings::Dividend(int slot, const DividendEntry& entry, double& units, HoldingEvent& e) {
  e.slot = static_cast<int16_t>(slot);
  e.kind = HoldingEvent::Kind::kDividend;
  e.day = HoldingDayOf(entry.date_text);
  // The units held at the end of the day before grow by the fraction, or earn it in cash.
  if (!(units > 0) || e.day < 0) return false;
  e.fraction = Decimal(entry.fraction);
  e.paid_out = paid_out_[slot - 1];
  e.price = PriceOn(slot, e.day);
  if (!(e.price > 0)) {
    problems_.push_back({nullptr, ArchiveNameOf(store_->FundName(slot).name) +
                                      " has no price on or before " + HoldingIsoOfDay(e.day) +
                                      " to value its dividend of that date"});
  }
  e.money = units * e.fraction * e.price;
  if (!e.paid_out) units *= 1.0 + e.fraction;
  e.units_after = units;
  return true;
}

HoldingEvent Holdings::TradeEvent(int slot, const Trade& t, int day, double& units) {
  HoldingEvent e;
  e.slot = static_cast<int16_t>(slot);
  e.kind = HoldingEvent::Kind::kTrade;
  e.day = day;
  e.trade = &t;
  e.price = t.price;
  const double slack = 1e-9 * std::max(1.0, units);
  if (t.action == TradeAction::kBuy) {
    units += t.units;
    e.money = t.units * t.price + t.fee;
  } else {
    if (t.units > units + slack) {
      problems_.push_back({&t, "sells " + UnitsText(t.units) + " units of " + t.fund + " on " +
                                   HoldingIsoOfDay(e.day) + ", when " + UnitsText(units) +
                                   " are held"});
    }
    units -= t.units;
    if (units < slack) units = 0.0;
    e.money = -(t.units * t.price - t.fee);
  }
  e.units_after = units;
  return e;
}

double Holdings::UnitsAt(int slot, int day) const {
  const std::vector<uint32_t>& of_fund = by_fund_.at(static_cast<size_t>(slot - 1));
  auto after = std::upper_bound(of_fund.begin(), of_fund.end(), day,
                                [&](int d, uint32_t i) { return d < events_[i].day; });
  return after == of_fund.begin() ? 0.0 : events_[*std::prev(after)].units_after;
}

double Holdings::PriceOn(int slot, int day) const {
  const auto& priced = priced_days_.at(static_cast<size_t>(slot - 1));
  auto after = std::upper_bound(priced.begin(), priced.end(), day,
                                [](int d, const std::pair<int, double>& p) { return d < p.first; });
  return after == priced.begin() ? 0.0 : std::prev(after)->second;
}

std::vector<int> Holdings::RecordsBetween(int start_record, int end_record) const {
  std::vector<int> records;
  for (int r = start_record; r >= end_record; --r) records.push_back(r);
  return records;
}

namespace {

// The flows of a rate, one amount a day, oldest first: days from the first flow.
struct Term {
  int days = 0;
  double amount = 0.0;
};

// The sum of the flows at rate e^x - 1, and its slope in x.
struct Npv {
  double value = 0.0, slope = 0.0;
};

// Each term's discount is the one before times q^gap, q = e^(-x / 365): the powers of q up to
// a month's gap are made once for each x, so that a sum of thousands of terms takes one
// multiplication each rather than an exponential.
Npv NpvAt(const std::vector<Term>& terms, double x) {
  constexpr int kGaps = 64;
  double powers[kGaps + 1];
  powers[0] = 1.0;
  const double q = std::exp(-x / kDaysPerYear);
  for (int g = 1; g <= kGaps; ++g) powers[g] = powers[g - 1] * q;
  Npv n;
  double discount = 1.0;
  int at = 0;
  for (const Term& t : terms) {
    const int gap = t.days - at;
    discount = gap <= kGaps ? discount * powers[gap] : std::exp(-x * t.days / kDaysPerYear);
    at = t.days;
    const double v = t.amount * discount;
    n.value += v;
    n.slope -= t.days / kDaysPerYear * v;
  }
  return n;
}

// A root of the sum in [lo, hi], where it changes sign: Newton's steps kept inside the
// bracket, which shrinks around the root, halving it where a step would leave it.
double RootBetween(const std::vector<Term>& terms, double lo, double hi) {
  double f_lo = NpvAt(terms, lo).value;
  double x = 0.5 * (lo + hi);
  for (int i = 0; i < 100; ++i) {
    const Npv n = NpvAt(terms, x);
    if (n.value == 0) return x;
    if ((n.value < 0) == (f_lo < 0)) {
      lo = x;
      f_lo = n.value;
    } else {
      hi = x;
    }
    double next = n.slope != 0 ? x - n.value / n.slope : lo;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - x) < 1e-13) return next;
    x = next;
  }
  return x;
}

bool SignChange(double a, double b) { return (a < 0) != (b < 0) || b == 0; }

// One term a day, however many trades there were, oldest first; none for a day whose flows
// cancel out.
std::vector<Term> TermsOf(const std::vector<DatedFlow>& flows) {
  auto earlier = [](const DatedFlow& x, const DatedFlow& y) { return x.day < y.day; };
  // The holdings give their flows in order of their days: no copy to sort then.
  std::vector<DatedFlow> sorted;
  const std::vector<DatedFlow>* by_day = &flows;
  if (!std::is_sorted(flows.begin(), flows.end(), earlier)) {
    sorted = flows;
    std::stable_sort(sorted.begin(), sorted.end(), earlier);
    by_day = &sorted;
  }
  std::vector<Term> terms;
  const int first = by_day->front().day;
  for (size_t i = 0; i < by_day->size();) {
    const int day = (*by_day)[i].day;
    double amount = 0;
    for (; i < by_day->size() && (*by_day)[i].day == day; ++i) amount += (*by_day)[i].amount;
    if (amount != 0) terms.push_back({day - first, amount});
  }
  return terms;
}

}  // namespace

std::optional<double> MoneyWeightedRate(const std::vector<DatedFlow>& flows) {
  if (flows.empty()) return std::nullopt;
  const std::vector<Term> terms = TermsOf(flows);
  const bool in =
      std::any_of(terms.begin(), terms.end(), [](const Term& t) { return t.amount < 0; });
  const bool out =
      std::any_of(terms.begin(), terms.end(), [](const Term& t) { return t.amount > 0; });
  if (!in || !out || terms.back().days == 0) return std::nullopt;
  // The sign change nearest to a rate of 0, searched outward in x = ln(1 + r), as far as the
  // powers stay finite.
  const double reach = std::min(8.0, 700.0 / (terms.back().days / kDaysPerYear));
  const double f0 = NpvAt(terms, 0).value;
  if (f0 == 0) return 0.0;
  double up = 0, f_up = f0, down = 0, f_down = f0;
  for (double step = 1.0 / 64; step <= reach; step *= 2) {
    const double f_next_up = NpvAt(terms, step).value;
    if (SignChange(f_up, f_next_up)) return std::expm1(RootBetween(terms, up, step));
    const double f_next_down = NpvAt(terms, -step).value;
    if (SignChange(f_down, f_next_down)) return std::expm1(RootBetween(terms, -step, down));
    up = step;
    f_up = f_next_up;
    down = -step;
    f_down = f_next_down;
  }
  return std::nullopt;
}

double RateOverSpan(double annual, int days) {
  return std::expm1(std::log1p(annual) * days / kDaysPerYear);
}

namespace {

int YearOfDay(int day) {
  int year = 1980;
  while (day >= (IsLeapYear(year) ? 366 : 365)) day -= IsLeapYear(year++) ? 366 : 365;
  return year;
}

// What the trades of one fund (or of all) add up to by a date.
struct Sums {
  double money_in = 0.0, money_out = 0.0;
  std::vector<DatedFlow> flows;  // money in negative, money out positive
  int first_day = -1;
};

void AddEvent(Sums& sums, const HoldingEvent& e) {
  if (e.kind == HoldingEvent::Kind::kTrade) {
    if (sums.first_day < 0) sums.first_day = e.day;
    (e.trade->action == TradeAction::kBuy ? sums.money_in : sums.money_out) +=
        e.trade->action == TradeAction::kBuy ? e.money : -e.money;
    sums.flows.push_back({e.day, -e.money});
  } else if (e.paid_out) {
    sums.money_out += e.money;
    sums.flows.push_back({e.day, e.money});
  }
}

// The figures of one fund or of all from their sums and their value on the day.
HoldingFigures FiguresOf(Sums& sums, double value, int day) {
  HoldingFigures f;
  f.value = value;
  f.money_in = sums.money_in;
  f.money_out = sums.money_out;
  f.gain = value + sums.money_out - sums.money_in;
  f.first_day = sums.first_day;
  f.days = day - sums.first_day;
  if (f.days == 0) {
    // Bought on the day itself: what the value says of the money, over no time at all.
    f.annualized = false;
    if (f.money_in > 0) f.rate = (value + f.money_out) / f.money_in - 1.0;
    return f;
  }
  sums.flows.push_back({day, value});
  const std::optional<double> rate = MoneyWeightedRate(sums.flows);
  sums.flows.pop_back();
  if (!rate) return f;
  f.annualized = f.days >= kDaysPerYear;
  f.rate = f.annualized ? *rate : RateOverSpan(*rate, f.days);
  return f;
}

std::string NameOfSlot(const Holdings& h, int slot) {
  return ArchiveNameOf(h.store().FundName(slot).name);
}

}  // namespace

HoldingsTable ComputeHoldings(const Holdings& h, int record) {
  HoldingsTable table;
  table.record = record;
  table.day = h.DayOfRecord(record);
  std::vector<Sums> sums(kMaxFunds);
  Sums all;
  for (const HoldingEvent& e : h.Events()) {
    if (e.day > table.day) break;
    AddEvent(sums[e.slot - 1], e);
    AddEvent(all, e);
  }
  double total_value = 0.0;
  for (int slot : h.Slots()) {
    Sums& s = sums[slot - 1];
    if (s.first_day < 0) continue;  // its first trade is later
    const double units = h.UnitsAt(slot, table.day);
    const double price = h.PriceOn(slot, table.day);
    if (units > 0 && !(price > 0)) {
      throw std::runtime_error(NameOfSlot(h, slot) + " has no price on or before " +
                               HoldingIsoOfDay(table.day) + " to value its " + UnitsText(units) +
                               " units");
    }
    HoldingFigures f = FiguresOf(s, units * price, table.day);
    f.slot = slot;
    f.units = units;
    f.price = price;
    total_value += f.value;
    table.funds.push_back(f);
  }
  if (all.first_day >= 0) table.total = FiguresOf(all, total_value, table.day);
  for (HoldingFigures& f : table.funds) f.share = total_value > 0 ? f.value / total_value : 0.0;
  table.total.share = total_value > 0 ? 1.0 : 0.0;
  return table;
}

std::vector<ValuePoint> ValuesOverTime(const Holdings& h, int end_record) {
  std::vector<ValuePoint> points;
  if (h.Events().empty()) return points;
  const int first = h.Events().front().day;
  const int end = h.DayOfRecord(end_record);
  Sums sums;
  size_t next = 0;
  const auto& events = h.Events();
  for (int record = h.history().Length(); record >= end_record; --record) {
    const int day = h.DayOfRecord(record);
    if (day < first || day > end) continue;
    for (; next < events.size() && events[next].day <= day; ++next) AddEvent(sums, events[next]);
    ValuePoint p{record, day, 0.0, sums.money_in, sums.money_out};
    for (int slot : h.Slots()) p.value += h.UnitsAt(slot, day) * h.PriceOn(slot, day);
    points.push_back(p);
  }
  return points;
}

IncomeTable ComputeIncome(const Holdings& h, int end_record, int max_years) {
  const int end = h.DayOfRecord(end_record);
  std::map<int, std::map<int, double>> by_slot;  // slot -> year -> money
  std::map<int, double, std::greater<>> by_year;
  for (const HoldingEvent& e : h.Events()) {
    if (e.day > end) break;
    if (e.kind != HoldingEvent::Kind::kDividend) continue;
    const int year = YearOfDay(e.day);
    by_slot[e.slot][year] += e.money;
    by_year[year] += e.money;
  }
  IncomeTable table;
  for (const auto& [year, money] : by_year) {
    if (max_years > 0 && static_cast<int>(table.years.size()) == max_years) break;
    table.years.push_back(year);
    table.total_by_year.push_back(money);
    table.total += money;
  }
  for (int slot : h.Slots()) {
    auto it = by_slot.find(slot);
    if (it == by_slot.end()) continue;
    IncomeRow row;
    row.slot = slot;
    row.paid_out = h.PaidOut(slot);
    bool any = false;
    for (int year : table.years) {
      auto at = it->second.find(year);
      row.by_year.push_back(at == it->second.end() ? 0.0 : at->second);
      row.total += row.by_year.back();
      any = any || at != it->second.end();
    }
    if (any) table.funds.push_back(std::move(row));
  }
  return table;
}

}  // namespace torvex

// The user's own money: the units of each fund held through the trades and the fund's
// dividends, their value on a price date, the money put in and taken out, the gain, and what
// the money earned, money-weighted and time-weighted. Pure: reads the store (its trades, its
// prices and dividends, archived ones included) and nothing else.
//
//   units     bought minus sold; each dividend a fund records (a fraction of the price, as the
//             tables use it) makes the units held at the end of the day before it grow by that
//             fraction, unless the fund's dividends are paid out (torvex.ini's "cash dividends
//             = NAME"): then it pays units x fraction x the price on that date
//   price on a date   the fund's stored (or archived) price of that date, else the nearest one
//             before it; a stored price or fraction counts as the decimal that was typed
//   value     units held at the end of the date x the price on it
//   money in  purchases with their fees; money out: sales net of their fees, and cash dividends
//   gain      value + money out - money in
//   money-weighted return   the annual rate r at which the dated flows and the value meet:
//             the sum of flow x (1 + r)^(-days / 365) is 0, days counted from the first flow
//             (actual days over 365); a span under a year gives its own rate, not annualized
//   time-weighted return    of the whole holding: the value's growth chained from one price
//             date to the next, money moved in or out between them split off at the trades'
//             dates when every fund held then was traded that day (so that the trades' prices
//             value the holding), Modified Dietz over the stretch otherwise
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/archive.h"
#include "store/store.h"

namespace torvex {

// Days from 01/01/1980 to the date of a date text "MM/DD/YY"; -1 when the text is no date.
int HoldingDayOf(const DateText& text);
// The YYYY-MM-DD text of such a day.
std::string HoldingIsoOfDay(int day);

// One thing that changes a fund's holding: a dividend (first on its day) or a trade.
// (Its fields are in the order that packs them in the fewest pages.)
struct HoldingEvent {
  enum class Kind : uint8_t { kDividend, kTrade };
  Kind kind = Kind::kTrade;
  bool paid_out = false;  // a dividend of a fund with cash dividends
  int16_t slot = 0;
  int day = 0;
  double units_after = 0.0;  // the units held after it
  // A trade: the money it moved, in (a purchase with its fee) positive, out (a sale net of its
  // fee) negative; a dividend: its worth, units x fraction x price, positive.
  double money = 0.0;
  double price = 0.0;  // the trade's price, or the price the dividend was valued at
  const Trade* trade = nullptr;
  double fraction = 0.0;  // a dividend's, as the decimal that was typed
};

// What the trades cannot mean: a sale of more units than were held, a holding that has no
// price to value it or its dividend with.
struct HoldingProblem {
  const Trade* trade = nullptr;  // the trade it is about, when there is one
  std::string what;              // what is wrong, without where
};
// "trades.csv: line N: what" for a trade read from that file, else what.
std::string ProblemText(const HoldingProblem& problem);

// The record's trades set out fund by fund, with the dividends and prices they need.
class Holdings {
 public:
  // cash_funds: the names (UTF-8) of the funds whose dividends are paid out.
  Holdings(const Store& store, const std::vector<std::string>& cash_funds);

  const Store& store() const { return *store_; }
  const PriceHistory& history() const { return history_; }
  // The funds with trades, in display order.
  const std::vector<int>& Slots() const { return slots_; }
  bool PaidOut(int slot) const { return paid_out_[slot - 1]; }
  // Every event of every fund, by day (a day's dividends first, then its trades in order).
  const std::vector<HoldingEvent>& Events() const { return events_; }
  // Where a fund's events stand in Events(), by day.
  const std::vector<uint32_t>& EventsOf(int slot) const {
    return by_fund_.at(static_cast<size_t>(slot - 1));
  }
  const std::vector<HoldingProblem>& Problems() const { return problems_; }

  // The units of a fund held at the end of a day.
  double UnitsAt(int slot, int day) const;
  // The price on a day (that day's stored price, else the nearest one before) of a fund with
  // trades, on a day from its first trade on; 0: none.
  double PriceOn(int slot, int day) const;
  // The day of a record of the whole history (PriceHistory's numbers).
  int DayOfRecord(int record) const { return record_days_[record - 1]; }
  // The records of the history from start_record to end_record, oldest first.
  std::vector<int> RecordsBetween(int start_record, int end_record) const;

 private:
  // A trade of the store (by its place in store.trades) of one of the record's funds.
  struct Traded {
    uint32_t index;
    int slot;
  };
  void Walk(const std::vector<Traded>& trades);
  // The prices a traded fund is valued at (priced_days_), from its first trade on.
  void PriceDays(int slot, int first_day);
  bool Dividend(int slot, const DividendEntry& entry, double& units, HoldingEvent& e);
  HoldingEvent TradeEvent(int slot, const Trade& t, int day, double& units);

  const Store* store_;
  PriceHistory history_;
  std::vector<int> slots_;
  std::vector<bool> paid_out_;
  std::vector<std::vector<uint32_t>> by_fund_;  // [slot - 1]: its events in events_, by day
  // [slot - 1]: day, price; of a fund traded only
  std::vector<std::vector<std::pair<int, double>>> priced_days_;
  std::vector<int> record_days_;  // [record - 1]
  std::vector<HoldingEvent> events_;
  std::vector<HoldingProblem> problems_;
};

// The money-weighted rate of dated flows (money in negative, money out and the final value
// positive): the annual rate, or none when the flows have no such rate.
struct DatedFlow {
  int day = 0;
  double amount = 0.0;
};
std::optional<double> MoneyWeightedRate(const std::vector<DatedFlow>& flows);
// A rate over days as the rate of that span: (1 + annual)^(days / 365) - 1.
double RateOverSpan(double annual, int days);

// --- What report --kind holdings shows ---

struct HoldingFigures {
  int slot = 0;  // 0: the whole holding
  double units = 0.0, price = 0.0, value = 0.0, share = 0.0;
  double money_in = 0.0, money_out = 0.0, gain = 0.0;
  // Money-weighted since the first trade: annual, or over its own span when that is under a
  // year (annualized false); none when the flows have no rate.
  std::optional<double> rate;
  bool annualized = true;
  int first_day = 0;
  int days = 0;  // from the first trade to the date
};

struct HoldingsTable {
  int record = 0;  // of the whole history
  int day = 0;
  std::vector<HoldingFigures> funds;  // in display order: each fund traded up to the date
  HoldingFigures total;
};

HoldingsTable ComputeHoldings(const Holdings& holdings, int record);

// The value of the whole holding on each price date from the first one on or after the first
// trade up to the record, with the money put in and taken out by then: what the page draws.
struct ValuePoint {
  int record = 0;
  int day = 0;
  double value = 0.0, money_in = 0.0, money_out = 0.0;
};
std::vector<ValuePoint> ValuesOverTime(const Holdings& holdings, int end_record);

// --- What report --kind returns shows ---

struct PeriodRate {
  std::optional<double> percent;  // over the period (from `from_day`), as a fraction
  std::optional<double> annual;   // the same per year
};

struct FundReturn {
  int slot = 0;
  int from_day = 0;  // the period's start, or the first trade when that is later
  PeriodRate money_weighted;
};

struct PeriodReturns {
  int months = 0;
  int start_record = 0;  // 0: the history does not reach the period's start
  bool approx = false;   // the start is not within a few days of the period's length
  int start_day = 0, end_day = 0;
  std::vector<FundReturn> funds;  // each fund held within the period, in display order
  FundReturn total;
  PeriodRate time_weighted;  // of the whole holding, over the total's span
  int dietz_months = 0;      // stretches between price dates that Modified Dietz measured
  int split_days = 0;        // trade dates the chain was split at
  PeriodRate index;          // the index over the same span, credited as the tables do
};

// Over periods of `months` ending on the record (the start the tables would choose).
std::vector<PeriodReturns> ComputeReturns(const Holdings& holdings, int end_record,
                                          const std::vector<int>& months);

// --- What report --kind income shows ---

struct IncomeRow {
  int slot = 0;
  bool paid_out = false;
  std::vector<double> by_year;  // by IncomeTable::years
  double total = 0.0;
};

struct IncomeTable {
  std::vector<int> years;  // newest first
  std::vector<IncomeRow> funds;
  std::vector<double> total_by_year;
  double total = 0.0;
};

// The dividends' worth per fund and calendar year up to the record's date: the newest
// max_years years that hold one (every one when max_years is 0).
IncomeTable ComputeIncome(const Holdings& holdings, int end_record, int max_years);

}  // namespace torvex

// The record as three CSV tables, and those tables merged back into a record:
//   prices     date,<fund>...,<index>        one row per price date, newest first
//   dividends  fund,date,fraction            funds in display order, each newest first
//   funds      position,name                 one row per fund in slot order, then
//              index,<index name>            the index, an empty line and the settings:
//              setting,value                 "table N periods" (four lengths in months)
//                                            and "index annual return"
// A merge works on a copy of the record and keeps every rule of the program; when it finds
// problems it changes nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/csv.h"
#include "exchange/quotes.h"
#include "store/archivevalues.h"
#include "store/store.h"

namespace torvex::exchange {

// Leading price dates that are not empty.
int PriceDatesInUse(const Store& store);
int DividendsInUse(const Store& store, int slot);

// Throw std::runtime_error when a stored date text is no date.
// With archive, the archive's dates (or a fund's archived dividends) follow the stored ones.
std::string PricesCsv(const Store& store, bool archive = false);
std::string DividendsCsv(const Store& store, bool archive = false);
std::string FundsCsv(const Store& store);

struct ValueChange {
  std::string date;  // "MM/DD/YY"
  std::string name;  // the fund or the index, UTF-8
  float before = 0.0f;
  float after = 0.0f;
};

// What a merge changed, for the summary that import prints.
struct ImportSummary {
  std::vector<std::string> funds_added;     // UTF-8 names, in the order they were added
  std::string index_named;                  // the new index name, when it changed
  std::vector<std::string> dates_added;     // newest first
  std::vector<std::string> dates_archived;  // the oldest beyond 121, newest first
  std::vector<ValueChange> values_changed;
  std::vector<ValueChange> dividends_added;  // before is 0
  std::vector<ValueChange> dividends_changed;
  std::vector<ValueChange> dividends_archived;  // beyond a fund's 51; before is 0
  std::vector<std::string> funds_moved;         // "name: position a -> b"
  std::vector<std::string> settings_changed;
  // From quotes: empty prices that took a quote, and the series in use that no quote is for.
  std::vector<ValueChange> values_filled;  // before is 0
  std::vector<std::string> series_unquoted;
  int prices_unquoted = 0;  // stored prices of quoted series with no quote within the window
  // --months when the quotes begin later than asked: the oldest month end made, and how many
  // were asked for.
  std::string months_from;
  int months_asked = 0;
  // --months: how many month ends were made (in the record and in the archive).
  int months_made = 0;
  // Cash dividends: each amount, the price it was divided by and where that price came from.
  struct Cash {
    std::string date;  // "MM/DD/YY"
    std::string name;
    float amount = 0.0f;
    float price = 0.0f;
    float fraction = 0.0f;
    bool stored = false;  // the record's price on that date; else the quotes'
  };
  std::vector<Cash> cash;

  // Whether it changed nothing (what quotes left alone does not count).
  bool Empty() const;
};

struct ImportResult {
  Store store;  // the merged record; the input's copy when there are problems
  ImportSummary summary;
  std::vector<Problem> problems;  // refusals: the record is left as it was
  std::vector<Problem> warnings;  // what the entry screens warn about, accepted
};

// Limits that the entry screens apply to typed numbers (all tested as strictly greater). The
// fraction and price limits are the archive's as well (store/archivefile.h).
using torvex::kFractionLimit;
inline constexpr float kFractionWarning = 0.5f;
inline constexpr float kAnnualReturnLimit = 9.999f;
inline constexpr float kAnnualReturnWarning = 0.1f;
// The price field has 11 cells for digits and the point: 99999999999 is the largest price
// that can be typed and .0000000001 the smallest above 0. Prices beyond them would make the
// growth of the tables and the chart overflow.
using torvex::kLargestPrice;
using torvex::kSmallestPrice;

ImportResult ImportPrices(const Store& store, std::string_view text, bool drop_oldest);
// Cash dividends: the cash per share of an "amount" column (in place of "fraction"), or of a
// quote site's download "Date,Dividends" or "Date,Dividends,Stock Splits" (one fund, named by
// the file as its quotes are, or SYMBOL-dividends.csv; the rows of splits are left aside),
// becomes the fraction amount / the fund's price on that date, rounded as the entry field
// would store it: that of the quotes (the latest quote up to 7 days before), else the
// record's own price when the date is a stored price date that holds one.
struct CashDividends {
  std::string file;                      // the dividend file, whose name a download's symbol is
  const Quotes* quotes = nullptr;        // none given: only stored prices serve
  const SymbolNames* symbols = nullptr;  // may be nullptr
};
ImportResult ImportDividends(const Store& store, std::string_view text,
                             const CashDividends& cash = {});
ImportResult ImportFunds(const Store& store, std::string_view text);

}  // namespace torvex::exchange

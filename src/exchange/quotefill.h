// Prices from quotes: which quote series belongs to each fund and the index, the monthly
// update of a new date, and the stored dates filled (or created) from the quotes. Each works
// on a copy of the record and changes nothing when it is refused.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exchange/cells.h"
#include "exchange/quotes.h"
#include "exchange/records.h"
#include "store/store.h"

namespace torvex::exchange {

// The name a symbol stands for: its last symbol line, else the symbol itself.
std::string_view NameOfSymbol(const std::string& symbol, const SymbolNames& symbols);

// The quotes of the series named `name`: those of a symbol mapped to that name, else those
// of the symbol that is the name itself; nullptr when there are none.
const QuoteSeries* QuotesOfName(const Quotes& quotes, const SymbolNames& symbols,
                                std::string_view name);

struct QuoteMatch {
  std::array<const QuoteSeries*, kSeries> of_series{};  // by series - 1; nullptr: no quotes
  std::vector<std::string> notes;                       // symbols that belong to nothing
  std::vector<std::string> problems;                    // two symbols for one series that differ
  // The quotes of a series given under two symbols (its name and its ticker, say), joined.
  std::vector<std::shared_ptr<const QuoteSeries>> joined;
};

// Every quote series matched to a fund in use or the index. A series quoted under two symbols
// takes the quotes of both, unless they give two prices for one day.
QuoteMatch MatchSymbols(const Store& store, const Quotes& quotes, const SymbolNames& symbols);

// The series of the funds in use, in display order, then the index.
std::vector<int> SeriesInUse(const Store& store);

struct QuoteUpdate {
  Store store;                            // updated; the input's copy when refused
  std::array<float, kSeries> prices{};    // the new row by series - 1 (0: no price)
  std::array<int, kSeries> quote_days{};  // the day of the quote of each price (a day number)
  std::vector<std::string> missing;       // names of the series in use without a price
  std::string dropped;                    // the date text that dropped off a full history
  std::vector<std::string> problems;      // refusals
};

struct UpdateChoices {
  bool off_interval_confirmed = false;  // a date off the one-month rhythm is wanted
  bool allow_missing = false;           // a series without a price stores none (0)
};

// Why a new date cannot be the update's, before any quote is looked at: it is not later than the
// newest stored date, or it is off the one-month rhythm and that is not confirmed; "" when it
// can.
std::string RefusedUpdateDate(const Store& store, const CellDate& date, UpdateChoices choices);

// The monthly update for a new date, with the prices of the quotes. Refused, whatever the
// choices, when no fund and no index has a quote for the date: that is a failed fetch or a
// renamed ticker, never a month to store without prices.
QuoteUpdate UpdateFromQuotes(const Store& input, const CellDate& date, const QuoteMatch& match,
                             UpdateChoices choices);

// The newest month end that the quotes cover: the month end of the newest quote when that quote
// lies within the 7 days before it (a month may end on a weekend or a holiday), else the month
// end before it. Nothing without quotes.
std::optional<int> LastMonthEndCovered(const QuoteMatch& match);
// The oldest month end for which some series has a quote within the 7 days before it. Nothing
// without quotes.
std::optional<int> FirstMonthEndCovered(const QuoteMatch& match);

// Stored prices from the quotes: an empty price (0) takes the quote of its date, and with
// replace every price that has a quote takes it. months > 0, on a record without price dates,
// first makes that many month-end dates ending at LastMonthEndCovered, none of them older than
// FirstMonthEndCovered (the summary then says from which one); beyond the newest 121 they go
// to the archive with their quotes.
// The most month ends --months makes: fifty years.
inline constexpr int kMaxQuoteMonths = 600;
ImportResult FillFromQuotes(const Store& input, const QuoteMatch& match, bool replace, int months);

}  // namespace torvex::exchange

// The user's trades as they come in and go out as text. In, told by the content of a file:
//   date,fund,action,units,price,fee           the CSV that export writes (trades.csv's form)
//   Date,Action,Symbol,Quantity,Price,Fee      a broker's download: its headings in the common
//                                              words (Type, Fund, Shares, Commission, ...)
//   2026-12-15 bought                          an hledger or ledger journal: a posting of a
//       assets:broker  10 "Demo Growth Fund" @ $51.50      quantity of a fund's commodity at a
//       expenses:fees  $1.00                   price (@ per unit, @@ the total), the postings to
//       assets:cash                            an expense account its fee
//   2026-12-15 * "bought"                      a beancount ledger: units at a cost {51.50 USD},
//     Assets:Broker  10 VTSAX {51.50 USD}      sold with their price, -10 VTSAX {} @ 60.00 USD
// A fund is named by its name (case and blanks at the ends do not matter) or by a symbol that a
// symbol line maps to it; a beancount commodity also by the name that export gives it. Every
// other line of a journal is left aside: other directives, comments and comment blocks,
// transactions without a fund, and a fund's units bought with income (a reinvested dividend,
// which the fund's dividend record already counts).
// Out: the same CSV, or journals that hledger and bean-check read, the dividends written as
// the units they bought (or the cash they paid), so that each account holds the units that the
// holdings report shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/quotes.h"
#include "performance/holdings.h"
#include "store/store.h"

namespace torvex::exchange {

struct TradesRead {
  // The trades, in the file's order, each fund by the record's name and each with its line.
  std::vector<Trade> trades;
  std::vector<std::string> problems;  // "FILE:LINE: why", every one found
  std::vector<std::string> notes;     // what was left aside that a reader may want to know
};

// The record's funds and what names them, for the readers.
struct TradeNames {
  const Store* store = nullptr;
  SymbolNames symbols;
  std::vector<std::string> commodities;  // beancount's name of each slot, as export writes it
};
// currency: the one beancount's names must differ from (torvex.ini's, or none).
TradeNames NamesOf(const Store& store, const SymbolNames& symbols, const std::string& currency);

// Reads one file of trades in any of the forms into `read`.
void ReadTradesFile(const TradeNames& names, const std::string& file, std::string_view text,
                    TradesRead& read);
// The CSV forms alone (export's and a broker's).
void ReadTradesCsv(const TradeNames& names, const std::string& file, std::string_view text,
                   TradesRead& read);
// Journals and ledgers alone.
void ReadTradesJournal(const TradeNames& names, const std::string& file, std::string_view text,
                       TradesRead& read);

// The slot of the fund a file names by `text`, or 0.
int FundOfName(const TradeNames& names, std::string_view text);

// What a trade is in words, for undo, a summary and a dry run:
// "bought 10 Demo Growth Fund at 51.50 on 2026-12-15" (", fee 1.00" when it has one).
std::string TradeWords(const Trade& trade);
// A number of money as the words and journals write it: the cents at least, never rounded.
std::string MoneyText(double value);

// The new trades of an import that the record does not hold yet: a trade equal to one already
// recorded (date, fund, action, units, price and fee) counts as that one, as often as the
// record holds it, so that a download read again adds nothing. `kept` counts those.
std::vector<Trade> NewTrades(const std::vector<Trade>& recorded, const std::vector<Trade>& read,
                             size_t& kept);

// The record's trades as written out.
std::string TradesCsv(const Store& store);
// An hledger and ledger journal: a transaction per trade and per dividend of a held fund; with
// a currency every amount is one of it.
std::string TradesLedger(const Holdings& holdings, const std::string& currency,
                         const SymbolNames& symbols = {});
// A beancount ledger (which needs the currency): each fund's account opened with FIFO booking,
// units held at their cost, a sale's gain to Income:Gains.
std::string TradesBeancount(const Holdings& holdings, const std::string& currency,
                            const SymbolNames& symbols = {});

}  // namespace torvex::exchange

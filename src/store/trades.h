// The user's own trades: trades.csv beside the five files and the archive, a row per trade,
// oldest first, in the CSV that export writes and import reads (RFC 4180, UTF-8, CRLF):
//
//   date,fund,action,units,price,fee
//   2026-12-15,Demo Growth Fund,buy,10,51.5,1
//   2027-03-10,"Smith, Jones Fund",sell,4.25,18.3,0
//
// The dates are YYYY-MM-DD, the fund is named as the record names it (a rename follows, an
// erase takes the fund's trades away, as the archive's rows), the action is buy or sell, the
// units and the price per unit are above 0 and the fee is 0 or more. Each number reads back as
// the very value that was stored. A folder without trades has no such file, and the five files
// never change format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/ownfiles.h"
#include "store/store.h"

namespace torvex {

// The largest trades file the loader reads: a trade a day for fifty years is a small part.
inline constexpr size_t kTradesLimit = 16u << 20;
// The largest number of units, price or fee that a trade may hold: far beyond any holding, and
// far below where sums of ten thousand of them lose their cents.
inline constexpr double kTradeValueLimit = 1e11;

inline constexpr std::string_view kTradesHeading = "date,fund,action,units,price,fee";

// "buy" or "sell".
std::string_view ActionWord(TradeAction action);

// The faults of a trades file's bytes, each "trades.csv: line N: ...", in file order; the
// trades they describe (oldest first, a day's in file order, each with its line) when there
// are none. A plain row is read in one pass, any other carefully; without plain_rows every row
// is read carefully, which gives the same (the fuzzer holds the two to each other).
std::vector<LoadError> ParseTrades(std::string_view bytes, std::vector<Trade>& trades,
                                   bool plain_rows = true);
// The file as written: the heading and a row per trade, oldest first. Reading these bytes
// back gives the same trades.
std::vector<uint8_t> EncodeTrades(const std::vector<Trade>& trades);
// A number of a trade as the file writes it: the shortest decimal text that reads back to the
// same value, never with an exponent.
std::string TradeNumberText(double value);

// Reads trades.csv of store.dir into store.trades (empty when there is none). Throws LoadError
// naming the file, the line and the fault; nothing is written.
void LoadTrades(Store& store);
// Every fault of dir's trades file, for check; the trades it holds into *trades (when given)
// when it has none.
std::vector<LoadError> TradesFaults(const std::filesystem::path& dir,
                                    std::vector<Trade>* trades = nullptr);
// The trades of funds that the record does not name: "trades.csv: line N: ..." (warnings for
// check: they count for nothing).
std::vector<std::string> TradesWarnings(const Store& store);

// Puts a trade in its place: after every trade of its day or before.
void AddTrade(std::vector<Trade>& trades, Trade trade);
// An erased fund's trades go with it; a renamed fund's follow its new name. Each returns
// whether the trades changed (so that the save carries them).
bool TradesEraseFund(Store& store, const NameText& name);
bool TradesRenameFund(Store& store, const NameText& old_name, const NameText& new_name);

// The files a save writes, with the trades among them when they changed.
std::vector<DataFile> WithTrades(std::vector<DataFile> files, bool trades_changed);

}  // namespace torvex

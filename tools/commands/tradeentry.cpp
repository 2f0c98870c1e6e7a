// buy and sell: one trade of the user's, recorded in trades.csv in one save with its backup.
#include "commands/tradeentry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "commands/dates.h"
#include "commands/output.h"
#include "exchange/cells.h"
#include "exchange/trades.h"
#include "performance/holdings.h"
#include "store/trades.h"

namespace torvex::cli {

namespace {

// A number of units, a price or a fee as typed: digits with at most one point.
std::optional<double> TypedNumber(const std::string& value) {
  // from_chars alone would also read "-3", "1e5", "inf" and "nan", so the characters are checked
  // first. "12.5", "5." and ".5" pass; "1.2.3", "1,5", an empty value and a lone point do not.
  const bool plain = !value.empty() &&
                     value.find_first_not_of("0123456789.") == std::string::npos &&
                     std::count(value.begin(), value.end(), '.') <= 1 && value != ".";
  double v = 0;
  if (!plain) return std::nullopt;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  // The number must use up the whole text and stay within the limit the trades share. Too many
  // digits for a double show up as an error code here.
  if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(v) ||
      v > kTradeValueLimit) {
    return std::nullopt;
  }
  return v;
}

// "0" and "0.00" parse well but fail the second test, so they get the same message as text that is
// no number.
std::string AboveZeroProblem(const std::string& value) {
  const std::optional<double> v = TypedNumber(value);
  if (v && *v > 0) return "";
  return exchange::Quoted(value) +
         " is not a number above 0 (digits with at most one point, up to " +
         TradeNumberText(kTradeValueLimit) + ")";
}

// Zero is a valid fee, so parsing is enough: a minus sign is already refused by TypedNumber.
std::string FeeProblem(const std::string& value) {
  if (TypedNumber(value)) return "";
  return exchange::Quoted(value) + " is not a fee of 0 or more (digits with at most one point)";
}

// The sale's problems that the record did not have before it: what refuses it.
std::vector<std::string> NewProblems(const Store& before, const Store& after,
                                     const Settings& settings) {
  // Works out the holdings twice, without and with the trade, and keeps the problems whose text
  // appears only in the second. A record that already has a problem can therefore still take an
  // unrelated trade. The comparison is by wording, so a problem whose text changes counts as new.
  std::vector<std::string> old_ones, out;
  const Holdings old_holdings(before, settings.cash_dividends);
  const Holdings new_holdings(after, settings.cash_dividends);
  for (const HoldingProblem& p : old_holdings.Problems()) old_ones.push_back(p.what);
  for (const HoldingProblem& p : new_holdings.Problems()) {
    if (std::find(old_ones.begin(), old_ones.end(), p.what) == old_ones.end())
      out.push_back(p.what);
  }
  return out;
}

}  // namespace

const char* const kTradeDescription =
    "The fund is named as the record names it (case and blanks at the ends do not matter), "
    "or by a symbol that a symbol line of torvex.ini maps to it. The date is the trade's, "
    "any day (not only a stored price date); the price is per unit, and the fee what the "
    "trade cost besides. The trade goes into trades.csv beside the data files, after the "
    "trades of its day, in one save with a backup, so that undo takes it back. A sale of "
    "more units than are held on its date (the units bought and sold before it, grown by "
    "the fund's reinvested dividends) is refused with the units held named, and so is a "
    "trade that would leave a later sale without the units it sells; nothing is written "
    "then. With --dry-run the trade is shown and nothing is written.";

// Buy and sell differ only in the help of --units. The checkers named here are what lets RunTrade
// use the parsed numbers without testing them again.
std::vector<OptionSpec> TradeOptions(bool sell) {
  return {
      {"--fund", 0, "NAME", "The fund, by its name or a symbol of torvex.ini."},
      {"--units", 'u', "N", sell ? "The units sold, above 0." : "The units bought, above 0.",
       nullptr, AboveZeroProblem},
      {"--price", 'p', "P", "The price of one unit, above 0.", nullptr, AboveZeroProblem},
      {"--date", 'd', "DATE",
       "The trade's date, as YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY.", nullptr,
       DateProblem},
      {"--fee", 0, "F", "What the trade cost besides, 0 or more (default 0).", nullptr, FeeProblem},
      {"--dry-run", 'n', nullptr, "Show the trade and write nothing."}};
}

// Builds the trade, tries it on a copy of the record, and saves that copy only when it brings no
// new problem.
int RunTrade(const Args& args, TradeAction action) {
  const char* command = action == TradeAction::kBuy ? "buy" : "sell";
  for (const char* needed : {"--fund", "--units", "--price", "--date"}) {
    if (!args.Has(needed)) return Usage(std::string(command) + " needs " + needed, command);
  }
  std::string why;
  const std::optional<CalendarDate> date = ParseCommandDate(args.Value("--date", ""), why);
  if (!date) return Usage(why, command);
  const bool dry_run = args.Has("--dry-run");
  const std::filesystem::path dir = DirOf(args);
  OpenRecord record;
  std::string error;
  if (!OpenToChange(dir, dry_run, record, error)) return Fail(error);
  Store& store = record.store;
  const exchange::TradeNames names =
      exchange::NamesOf(store, record.settings.symbols, record.settings.currency);
  // Slot 0 means that neither a fund's name nor a mapped symbol matched.
  const int slot = exchange::FundOfName(names, args.Value("--fund", ""));
  if (slot == 0) {
    return Fail(exchange::Quoted(args.Value("--fund", "")) +
                " is no fund of the record (nor a symbol that a symbol line of torvex.ini maps "
                "to one); nothing was written");
  }
  Trade t;
  // The date is kept both as a number and as text; both come from the same parsed date, so they
  // agree.
  t.date = {DateValue(FourDigitYear(date->two_digit_year), date->month, date->day),
            DateText::From(DateTextOf(*date))};
  // The trade holds the fund's name from the record, not the slot or the typed word, so a symbol
  // given to --fund is not what gets stored.
  t.fund = ArchiveNameOf(store.FundName(slot).name);
  t.action = action;
  // The dereferences rely on the option checkers having accepted these values; the fee falls back
  // to "0", which parses.
  t.units = *TypedNumber(args.Value("--units", ""));
  t.price = *TypedNumber(args.Value("--price", ""));
  t.fee = *TypedNumber(args.Value("--fee", "0"));
  // The copy leaves the opened record as it was, for NewProblems to compare against.
  Store changed = store;
  AddTrade(changed.trades, t);
  const std::vector<std::string> problems = NewProblems(store, changed, record.settings);
  if (!problems.empty()) {
    return Fail("cannot record \"" + exchange::TradeWords(t) + "\": " + problems.front() +
                "; nothing was written");
  }
  const std::string words = exchange::TradeWords(t);
  // The dry run stops only after the checks, so it refuses the same trades a real run would.
  if (dry_run) {
    std::printf("Would record: %s\nDry run: nothing was written.\n", words.c_str());
    return 0;
  }
  try {
    // Only the trades file is listed for the save. The note carries the same words the user sees.
    SaveFileList(changed, {DataFile::kTrades}, {.words = words});
  } catch (const SaveError& e) {
    return Fail(e.what());
  }
  return Saved("Recorded: " + words + " (torvex-data undo takes it back).");
}

}  // namespace torvex::cli

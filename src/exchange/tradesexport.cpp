// The trades as they go out: the CSV of the record, and the journals of hledger, ledger and
// beancount with the dividends as the units they bought or the cash they paid.
#include <cstdio>
#include <map>

#include "core/csv.h"
#include "core/datevalue.h"
#include "exchange/cells.h"
#include "exchange/ledger.h"
#include "exchange/trades.h"
#include "store/archive.h"
#include "store/trades.h"

namespace torvex::exchange {

namespace {

// Turns a record's trades into text to hand on, and settles which reader an incoming trades file
// goes to. The two journal writers walk the same holding events in order and write one transaction
// for each: a trade, a dividend paid out as cash, or a dividend reinvested as units. They share
// the formatters for dates, units and money and differ in how accounts and lots are written.
// NewTrades compares trades just read with those recorded, so that the surplus alone counts as
// new.
bool LooksLikeCsvHeading(std::string_view text) {
  const size_t end = text.find('\n');
  std::string_view first = text.substr(0, end);
  // A UTF-8 byte order mark would otherwise stick to the first field, and a heading of "date"
  // there would not match.
  if (first.substr(0, 3) == "\xEF\xBB\xBF") first.remove_prefix(3);
  const CsvText csv = ReadCsv(first);
  if (csv.records.empty() || csv.records[0].fields.size() < 4) return false;
  bool date = false;
  for (const CsvField& f : csv.records[0].fields) {
    std::string h(TrimBlanks(f.text));
    for (char& c : h) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    date = date || h == "date" || h.find(" date") != std::string::npos;
  }
  return date;
}

std::string Iso(const Trade& t) { return IsoDate(t.date.date_text.View()); }

// Units as the journals take them: the shortest text that reads back, or for a dividend's
// units ten decimals at most.
std::string UnitsOf(double units, bool dividend) {
  if (!dividend) return TradeNumberText(units);
  char text[64];
  // This format always writes a point, so stripping zeros cannot eat into the whole part: 20
  // becomes "20.0000000000", then "20.", then "20".
  std::snprintf(text, sizeof text, "%.10f", units);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::string Money(double value, const std::string& currency) {
  return MoneyText(value) + (currency.empty() ? "" : " " + currency);
}

std::string Cents(double value, const std::string& currency) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return std::string(text) + (currency.empty() ? "" : " " + currency);
}

// A fund's name as a part of an hledger account: no colon (which parts it), no semicolon
// (which starts a comment), no two blanks together (which end the account).
std::string AccountPart(const std::string& name) {
  std::string out;
  for (char c : name) {
    const char k = c == ':' ? '-' : c == ';' ? ',' : c;
    // Compares with what is already written, so a run of blanks shrinks to one: "A: B;  C" gives
    // "A- B, C".
    if (k == ' ' && !out.empty() && out.back() == ' ') continue;
    out += k;
  }
  return out;
}

// A beancount commodity as an account's part: capitals, digits and hyphens.
std::string BeancountAccountPart(const std::string& commodity) {
  std::string out = commodity;
  for (char& c : out) c = c == '\'' || c == '.' || c == '_' ? '-' : c;
  return out;
}

// The units a reinvested dividend bought: the units held before it times its fraction.
double DividendUnits(const HoldingEvent& e) {
  // units_after already includes the purchase, so the units before it are units_after / (1 +
  // fraction). With 102 units after and a fraction of 0.02, 102 * 0.02 / 1.02 gives the 2 units
  // bought on 100.
  return e.units_after * e.fraction / (1.0 + e.fraction);
}

std::string DayIso(int day) { return HoldingIsoOfDay(day); }

std::string Header(const Holdings& h, const char* form) {
  return std::string("; The trades of a TORVEX record as ") + form + ", written by torvex-data:\n" +
         "; " + std::to_string(h.store().trades.size()) +
         " trades and the dividends of the funds held, oldest first.\n";
}

}  // namespace

// The first line alone decides: a heading of at least four fields, one of them a date, goes to the
// CSV reader, and anything else is read as a journal.
void ReadTradesFile(const TradeNames& names, const std::string& file, std::string_view text,
                    TradesRead& read) {
  if (LooksLikeCsvHeading(text)) {
    ReadTradesCsv(names, file, text, read);
  } else {
    ReadTradesJournal(names, file, text, read);
  }
}

// Works on the absolute value and puts the sign back at the end. Pads to two decimals but does not
// round to them: 51 gives "51.00", 51.5 gives "51.50" and 51.525 stays as it is.
std::string MoneyText(double value) {
  std::string text = TradeNumberText(value < 0 ? -value : value);
  const size_t point = text.find('.');
  if (point == std::string::npos) {
    text += ".00";
  } else if (text.size() - point == 2) {
    text += '0';
  }
  return (value < 0 ? "-" : "") + text;
}

std::string TradeWords(const Trade& t) {
  std::string words = std::string(t.action == TradeAction::kBuy ? "bought " : "sold ") +
                      TradeNumberText(t.units) + " " + t.fund + " at " + MoneyText(t.price) +
                      " on " + Iso(t);
  if (t.fee > 0) words += ", fee " + MoneyText(t.fee);
  return words;
}

// Matches by count, not by mere presence, since two equal trades on one day can both be real. If
// the record holds a trade once and the file has it twice, the first adds to kept and the second
// is returned as new.
std::vector<Trade> NewTrades(const std::vector<Trade>& recorded, const std::vector<Trade>& read,
                             size_t& kept) {
  kept = 0;
  std::map<std::string, int> held;  // a trade's words and fee -> how often the record has it
  for (const Trade& t : recorded) ++held[TradeWords(t) + "|" + TradeNumberText(t.fee)];
  std::vector<Trade> out;
  for (const Trade& t : read) {
    int& n = held[TradeWords(t) + "|" + TradeNumberText(t.fee)];
    if (n > 0) {
      --n;
      ++kept;
    } else {
      out.push_back(t);
    }
  }
  return out;
}

std::string TradesCsv(const Store& store) {
  const std::vector<uint8_t> bytes = EncodeTrades(store.trades);
  return std::string(bytes.begin(), bytes.end());
}

std::string TradesLedger(const Holdings& h, const std::string& currency,
                         const SymbolNames& symbols) {
  const Store& store = h.store();
  std::string out = Header(h, "an hledger and ledger journal");
  for (const HoldingEvent& e : h.Events()) {
    const std::string name = ArchiveNameOf(store.FundName(e.slot).name);
    const std::string account = "assets:investments:" + AccountPart(name);
    const std::string commodity = LedgerCommodity(store, e.slot, symbols);
    if (e.kind == HoldingEvent::Kind::kTrade) {
      const Trade& t = *e.trade;
      const bool buy = t.action == TradeAction::kBuy;
      out += "\n" + Iso(t) + (buy ? " bought " : " sold ") + AccountPart(name) + "\n";
      out += "    " + account + "    " + (buy ? "" : "-") + TradeNumberText(t.units) + " " +
             commodity + " @ " + Money(t.price, currency) + "\n";
      if (t.fee > 0) out += "    expenses:fees    " + Money(t.fee, currency) + "\n";
      // A posting without an amount takes whatever balances the transaction: buying 10 at 51.50
      // with a fee of 5 takes 520 from cash.
      out += "    assets:cash\n";
    } else if (e.paid_out) {
      out += "\n" + DayIso(e.day) + " dividend of " + AccountPart(name) + " paid out\n";
      out += "    assets:cash    " + Cents(e.money, currency) + "\n";
      out += "    income:dividends:" + AccountPart(name) + "\n";
    } else {
      out += "\n" + DayIso(e.day) + " dividend of " + AccountPart(name) + " reinvested\n";
      out += "    " + account + "    " + UnitsOf(DividendUnits(e), true) + " " + commodity + " @ " +
             Money(e.price, currency) + "\n";
      out += "    income:dividends:" + AccountPart(name) + "\n";
    }
  }
  return out;
}

std::string TradesBeancount(const Holdings& h, const std::string& currency,
                            const SymbolNames& symbols) {
  const Store& store = h.store();
  std::vector<int> slots = h.Slots();
  const std::vector<std::string> commodities =
      BeancountCommodities(store, slots, currency, symbols);
  std::map<int, std::string> commodity_of;
  // Pairs by position, so commodities must hold one entry for each slot, in the order slots has
  // after the call.
  for (size_t i = 0; i < slots.size(); ++i) commodity_of[slots[i]] = commodities[i];
  std::string out = Header(h, "a beancount ledger");
  // Beancount wants an account open before it is used, so all are opened on the day of the first
  // event, which relies on Events() starting with the oldest. With no events a fixed early date is
  // used.
  const std::string opened = h.Events().empty() ? "1980-01-01" : DayIso(h.Events().front().day);
  out += "\n" + opened + " open Assets:Cash\n" + opened + " open Expenses:Fees\n" + opened +
         " open Income:Dividends\n" + opened + " open Income:Gains\n";
  for (int slot : slots) {
    // FIFO booking lets a sale's empty {} take the oldest lots when several could match.
    out += opened + " open Assets:Investments:" + BeancountAccountPart(commodity_of[slot]) + " " +
           commodity_of[slot] + " \"FIFO\"\n";
  }
  for (const HoldingEvent& e : h.Events()) {
    const std::string& commodity = commodity_of[e.slot];
    const std::string account = "Assets:Investments:" + BeancountAccountPart(commodity);
    const std::string name = ArchiveNameOf(store.FundName(e.slot).name);
    std::string title;
    for (char c : name) title += c == '"' ? '\'' : c;
    if (e.kind == HoldingEvent::Kind::kTrade) {
      const Trade& t = *e.trade;
      const bool buy = t.action == TradeAction::kBuy;
      out += "\n" + Iso(t) + " * \"" + (buy ? "bought " : "sold ") + title + "\"\n";
      // A purchase sets the lot's cost in braces; a sale leaves them empty to pick from lots
      // already held and gives the sale price after @.
      out += "  " + account + "  " + (buy ? "" : "-") + TradeNumberText(t.units) + " " + commodity +
             (buy ? " {" + Money(t.price, currency) + "}" : " {} @ " + Money(t.price, currency)) +
             "\n";
      if (t.fee > 0) out += "  Expenses:Fees  " + Money(t.fee, currency) + "\n";
      if (buy) {
        out += "  Assets:Cash\n";
      } else {
        // The gain is left for beancount to work out, so cash has to be spelled out. Selling 10 at
        // 60 with a fee of 5 puts 595 in cash and 5 in fees; if the lots cost 50 each,
        // Income:Gains balances at -100.
        out +=
            "  Assets:Cash  " + Money(t.units * t.price - t.fee, currency) + "\n  Income:Gains\n";
      }
    } else if (e.paid_out) {
      out += "\n" + DayIso(e.day) + " * \"dividend of " + title + " paid out\"\n";
      out += "  Assets:Cash  " + Cents(e.money, currency) + "\n  Income:Dividends\n";
    } else {
      out += "\n" + DayIso(e.day) + " * \"dividend of " + title + " reinvested\"\n";
      out += "  " + account + "  " + UnitsOf(DividendUnits(e), true) + " " + commodity + " {" +
             Money(e.price, currency) + "}\n  Income:Dividends\n";
    }
  }
  return out;
}

}  // namespace torvex::exchange

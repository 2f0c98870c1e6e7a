// Trades from CSV: the form that export writes, and a broker's download, told apart by nothing
// but their headings, which name the columns in the common words.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

#include "core/csv.h"
#include "exchange/cells.h"
#include "exchange/ledger.h"
#include "exchange/quotefill.h"
#include "exchange/trades.h"
#include "store/archive.h"
#include "store/trades.h"

namespace torvex::exchange {

namespace {

enum Column { kDate, kAction, kFund, kUnits, kPrice, kFee, kColumns };

// The headings of each column, folded to lower case; a fund is looked for in each of its
// columns in this order, and every fee column is added up.
const std::array<std::vector<std::string_view>, kColumns> kHeadings = {{
    {"date", "trade date", "transaction date", "run date", "settlement date"},
    {"action", "type", "transaction type", "activity", "transaction", "side"},
    {"fund", "symbol", "ticker", "security", "investment", "investment name", "name",
     "security name", "description"},
    {"units", "quantity", "shares", "qty", "share quantity"},
    {"price", "share price", "price per share", "unit price", "price per unit", "execution price"},
    {"fee", "fees", "commission", "commissions", "fees & commissions", "fees and commissions",
     "commission & fees", "commissions & fees"},
}};
constexpr const char* kColumnWords[] = {"a date", "an action", "a fund or symbol",
                                        "units",  "a price",   "a fee"};

std::string Folded(std::string_view text) {
  std::string out(TrimBlanks(text));
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

struct Columns {
  std::array<std::vector<size_t>, kColumns> at;  // each column's fields, in heading order
};

// A heading in lower case without what it says in brackets: "Price ($)" is "price".
std::string HeadingWord(std::string_view text) {
  std::string h = Folded(text);
  const size_t open = h.find_first_of("([");
  if (open != std::string::npos) h = Folded(h.substr(0, open));
  return h;
}

// The columns a heading names; empty when it names not even a date and units.
std::optional<Columns> ColumnsOf(const CsvRecord& heading) {
  Columns c;
  for (int k = 0; k < kColumns; ++k) {
    for (std::string_view word : kHeadings[static_cast<size_t>(k)]) {
      for (size_t i = 0; i < heading.fields.size(); ++i) {
        if (HeadingWord(heading.fields[i].text) == word) c.at[static_cast<size_t>(k)].push_back(i);
      }
    }
  }
  if (c.at[kDate].empty() || c.at[kUnits].empty()) return std::nullopt;
  return c;
}

// An amount as downloads write it: a sign or parentheses, a currency sign, digit groups.
std::optional<double> ReadAmountCell(std::string_view cell, std::string& why) {
  std::string_view t = TrimBlanks(cell);
  bool negative = false;
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = TrimBlanks(t.substr(1, t.size() - 2));
  }
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = negative || t.front() == '-';
    t.remove_prefix(1);
  }
  for (std::string_view sign : {"$", "\xE2\x82\xAC", "\xC2\xA3"}) {
    if (t.substr(0, sign.size()) == sign) t = TrimBlanks(t.substr(sign.size()));
  }
  std::string digits;
  size_t since_group = 0;
  bool grouped = false, point = false, ok = !t.empty();
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digits += c;
      ++since_group;
    } else if (c == ',' && !point && !digits.empty() && (!grouped || since_group == 3)) {
      grouped = true;
      since_group = 0;
    } else if (c == '.' && !point && (!grouped || since_group == 3)) {
      point = true;
      digits += c;
    } else {
      ok = false;
    }
  }
  if (grouped && !point && since_group != 3) ok = false;
  double v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (!ok || ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(v) ||
      v > kTradeValueLimit) {
    why = Quoted(cell) + " is not a number (at most " + TradeNumberText(kTradeValueLimit) + ")";
    return std::nullopt;
  }
  return negative ? -v : v;
}

enum class Act { kBuy, kSell, kDividend, kOther };

Act ActOf(std::string_view cell) {
  const std::string a = Folded(cell);
  if (a.find("dividend") != std::string::npos || a.find("reinvest") != std::string::npos)
    return Act::kDividend;
  for (std::string_view w : {"buy", "bought", "you bought", "purchase", "b"}) {
    if (a == w || (w.size() > 1 && a.rfind(w, 0) == 0)) return Act::kBuy;
  }
  for (std::string_view w : {"sell", "sold", "you sold", "redemption", "s"}) {
    if (a == w || (w.size() > 1 && a.rfind(w, 0) == 0)) return Act::kSell;
  }
  return Act::kOther;
}

struct RowReader {
  const TradeNames& names;
  const std::string& file;
  const Columns& c;
  size_t heading_size;
  TradesRead& read;
  std::map<std::string, int> left_aside;  // action -> rows

  void Problem(int line, const std::string& why) {
    read.problems.push_back(file + ":" + std::to_string(line) + ": " + why);
  }
  const std::string& Cell(const CsvRecord& row, Column k, size_t n = 0) const {
    return row.fields[c.at[k][n]].text;
  }
  bool Number(const CsvRecord& row, Column k, double& v, bool empty_is_zero);
  void Row(const CsvRecord& row);
};

bool RowReader::Number(const CsvRecord& row, Column k, double& v, bool empty_is_zero) {
  v = 0;
  for (size_t n = 0; n < c.at[k].size(); ++n) {
    const std::string& cell = Cell(row, k, n);
    if (TrimBlanks(cell).empty() && empty_is_zero) continue;
    std::string why;
    std::optional<double> x = ReadAmountCell(cell, why);
    if (!x) {
      Problem(row.line, std::string(kColumnWords[k]) + ": " + why);
      return false;
    }
    v += *x;
  }
  return true;
}

void RowReader::Row(const CsvRecord& row) {
  size_t needed = 0;
  for (const auto& list : c.at) {
    for (size_t i : list) needed = std::max(needed, i + 1);
  }
  if (row.fields.size() < needed) {
    Problem(row.line, "the row has " + std::to_string(row.fields.size()) +
                          " fields, and the heading asks for " + std::to_string(needed));
    return;
  }
  // Some downloads end their rows, and not their heading, in empty fields.
  for (size_t i = heading_size; i < row.fields.size(); ++i) {
    if (!TrimBlanks(row.fields[i].text).empty()) {
      return Problem(row.line, "the row has " + std::to_string(row.fields.size()) +
                                   " fields, the heading " + std::to_string(heading_size));
    }
  }
  const Act act = ActOf(Cell(row, kAction));
  if (act == Act::kDividend || act == Act::kOther) {
    ++left_aside[Folded(Cell(row, kAction))];
    return;
  }
  Trade t;
  t.line = row.line;
  t.action = act == Act::kBuy ? TradeAction::kBuy : TradeAction::kSell;
  std::string why;
  const std::optional<CellDate> date = ReadDate(Cell(row, kDate), why);
  if (!date) return Problem(row.line, why);
  t.date = {date->value, DateText::From(date->text)};
  int slot = 0;
  for (size_t n = 0; n < c.at[kFund].size() && slot == 0; ++n)
    slot = FundOfName(names, Cell(row, kFund, n));
  if (slot == 0) {
    return Problem(row.line, Quoted(Cell(row, kFund)) +
                                 " is no fund of the record (nor a symbol that a symbol line "
                                 "of torvex.ini maps to one)");
  }
  t.fund = ArchiveNameOf(names.store->FundName(slot).name);
  double units = 0;
  if (!Number(row, kUnits, units, false) || !Number(row, kPrice, t.price, false) ||
      !Number(row, kFee, t.fee, true)) {
    return;
  }
  // Downloads write a sale's units as a negative number as often as not.
  if (units < 0 && t.action == TradeAction::kBuy)
    return Problem(row.line, "a purchase of a negative number of units");
  t.units = std::fabs(units);
  if (!(t.units > 0)) return Problem(row.line, "a trade of no units");
  if (!(t.price > 0)) return Problem(row.line, "the price is not above 0");
  if (t.fee < 0) return Problem(row.line, "the fee is below 0");
  read.trades.push_back(std::move(t));
}

}  // namespace

void ReadTradesCsv(const TradeNames& names, const std::string& file, std::string_view text,
                   TradesRead& read) {
  const CsvText csv = ReadCsv(text);
  for (const torvex::Problem& p : csv.problems)
    read.problems.push_back(file + ":" + std::to_string(p.line) + ": " + p.message);
  if (!csv.problems.empty()) return;
  size_t h = 0;
  while (h < csv.records.size() && csv.records[h].fields.empty()) ++h;
  const std::optional<Columns> columns =
      h < csv.records.size() ? ColumnsOf(csv.records[h]) : std::nullopt;
  std::string missing;
  for (int k = 0; columns && k < kFee; ++k) {
    if (columns->at[static_cast<size_t>(k)].empty()) missing = kColumnWords[k];
  }
  if (!columns || !missing.empty()) {
    read.problems.push_back(
        file + ":" + std::to_string(h < csv.records.size() ? csv.records[h].line : 1) +
        ": the heading names no column of " + (missing.empty() ? "a date and units" : missing) +
        " (date,fund,action,units,price,fee, or a broker's Date, Action, Symbol, Quantity, "
        "Price, Fee)");
    return;
  }
  RowReader reader{names, file, *columns, csv.records[h].fields.size(), read, {}};
  for (size_t r = h + 1; r < csv.records.size(); ++r) {
    if (!csv.records[r].fields.empty()) reader.Row(csv.records[r]);
  }
  for (const auto& [action, rows] : reader.left_aside) {
    read.notes.push_back(file + ": " + std::to_string(rows) + (rows == 1 ? " row" : " rows") +
                         " of " + (action.empty() ? "no action" : Quoted(action)) + " left aside" +
                         (ActOf(action) == Act::kDividend
                              ? " (the fund's dividend record counts its dividends)"
                              : ""));
  }
}

int FundOfName(const TradeNames& names, std::string_view text) {
  const Store& store = *names.store;
  const std::string cell(TrimBlanks(text));
  if (cell.empty()) return 0;
  const std::string_view name = NameOfSymbol(cell, names.symbols);
  for (int slot = 1; slot <= store.FundCount(); ++slot) {
    if (SameName(NameOf(store.FundName(slot).name), name)) return slot;
  }
  // A beancount commodity as export writes the fund's name.
  for (size_t i = 0; i < names.commodities.size(); ++i) {
    if (names.commodities[i] == cell) return static_cast<int>(i + 1);
  }
  return 0;
}

TradeNames NamesOf(const Store& store, const SymbolNames& symbols, const std::string& currency) {
  TradeNames names;
  names.store = &store;
  names.symbols = symbols;
  std::vector<int> slots;
  for (int slot = 1; slot <= store.FundCount(); ++slot) slots.push_back(slot);
  names.commodities = BeancountCommodities(store, slots, currency, symbols);
  return names;
}

}  // namespace torvex::exchange

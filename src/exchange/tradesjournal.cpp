// Trades from the journals of hledger and ledger and from beancount's ledgers: a transaction's
// postings of a fund's units at a price are its trades, its postings to an expense account
// their fee. Everything else in the file is left aside.
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "exchange/cells.h"
#include "exchange/trades.h"
#include "store/archive.h"
#include "store/trades.h"

namespace torvex::exchange {

namespace {

// Reads a plain text journal line by line and collects the trades in it. Lines at the margin open
// a transaction or are directives; indented lines become postings of the open one; a blank line,
// the next line at the margin or the end of the text closes it. Finish then tells fund postings
// from income and expense ones, has TradeOf price the fund postings, and adds the trades with
// their fee to the result. The reader carries the decimal mark and the counts of what was left
// aside, and what cannot be read becomes a problem with its line number without stopping the read.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

struct Amount {
  double quantity = 0.0;
  std::string commodity;
};

// A number with digit groups and the file's decimal mark: 1,234.56 (or 1.234,56).
std::optional<double> ReadQuantity(std::string_view t, char mark) {
  // Builds a plain number with the group marks dropped and the decimal mark turned into a point.
  // With mark '.', "1,234.56" becomes "1234.56", while "1,23" fails because a group after a mark
  // must have three digits. Signs are refused, so callers take them off first. An empty text or a
  // value above kTradeValueLimit gives nothing.
  const char group = mark == '.' ? ',' : '.';
  std::string digits;
  size_t since_group = 0;
  bool grouped = false, point = false;
  for (char c : t) {
    if (IsDigit(c)) {
      digits += c;
      ++since_group;
    } else if (c == group && !point && !digits.empty() && (!grouped || since_group == 3)) {
      grouped = true;
      since_group = 0;
    } else if (c == mark && !point && (!grouped || since_group == 3)) {
      point = true;
      digits += '.';
    } else {
      return std::nullopt;
    }
  }
  // The last group has no mark after it to trigger the length check, so its length is checked
  // here.
  if (digits.empty() || (grouped && !point && since_group != 3)) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(v) ||
      v > kTradeValueLimit) {
    return std::nullopt;
  }
  return v;
}

// A commodity at the front of text: quoted, or a run of what is neither digit, sign, blank nor
// a mark of the amount's syntax.
std::string TakeCommodity(std::string_view& t) {
  if (!t.empty() && t.front() == '"') {
    const size_t close = t.find('"', 1);
    // Without a closing quote nothing is taken and t stays as it was, which makes the amount fail
    // in either branch of ReadJournalAmount.
    if (close == std::string_view::npos) return "";
    std::string c(t.substr(1, close - 1));
    t.remove_prefix(close + 1);
    return c;
  }
  size_t n = 0;
  while (n < t.size() && !IsDigit(t[n]) && !IsBlank(t[n]) && t[n] != '-' && t[n] != '+' &&
         t[n] != '.' && t[n] != ',' && t[n] != '@' && t[n] != '{' && t[n] != '=')
    ++n;
  std::string c(t.substr(0, n));
  t.remove_prefix(n);
  return c;
}

// An amount as the journals write it: 10 VTSAX, -10 "Demo Growth Fund", $51.50, -$5, $-5,
// 51.50 USD, USD 51.50.
std::optional<Amount> ReadJournalAmount(std::string_view t, char mark) {
  t = TrimBlanks(t);
  Amount a;
  bool negative = false;
  auto sign = [&](std::string_view& s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
      // Flips rather than sets, so a sign before the commodity and one after it combine: "-$5" and
      // "$-5" are both -5, and "-$-5" is 5.
      negative = negative != (s.front() == '-');
      s.remove_prefix(1);
      s = TrimBlanks(s);
    }
  };
  sign(t);
  // With the commodity in front, both it and a number are required. In the other branch a bare
  // number passes with an empty commodity.
  if (!t.empty() && !IsDigit(t.front()) && t.front() != '.' && t.front() != ',') {
    a.commodity = TakeCommodity(t);
    t = TrimBlanks(t);
    sign(t);
    std::optional<double> q = ReadQuantity(t, mark);
    if (a.commodity.empty() || !q) return std::nullopt;
    a.quantity = *q;
  } else {
    size_t n = 0;
    while (n < t.size() && (IsDigit(t[n]) || t[n] == '.' || t[n] == ',')) ++n;
    std::optional<double> q = ReadQuantity(t.substr(0, n), mark);
    if (!q) return std::nullopt;
    a.quantity = *q;
    t = TrimBlanks(t.substr(n));
    a.commodity = TakeCommodity(t);
    if (!TrimBlanks(t).empty()) return std::nullopt;
  }
  if (negative) a.quantity = -a.quantity;
  return a;
}

struct Posting {
  int line = 0;
  std::string account;
  std::optional<Amount> amount;  // none: left for the tool to fill in
  std::optional<Amount> unit_price, total_price, unit_cost, total_cost;
  bool empty_cost = false;  // {}
};

struct Transaction {
  int line = 0;
  std::string date;  // YYYY-MM-DD
  std::vector<Posting> postings;
};

// The text without an inline comment: from a ";" outside quotes.
std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    // A quoted commodity may hold a semicolon, so one inside quotes does not start a comment.
    if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

// The account and the rest: hledger's and ledger's accounts may hold single blanks, so two
// blanks or a tab end them; beancount's hold none.
void SplitAccount(std::string_view t, std::string& account, std::string_view& rest) {
  size_t end = std::string_view::npos;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\t' || (t[i] == ' ' && i + 1 < t.size() && t[i + 1] == ' ')) {
      end = i;
      break;
    }
  }
  const size_t blank = t.find(' ');
  // Tried when no double blank or tab was found. The first word must start with a capital and hold
  // a colon, which keeps "assets:my broker" whole as one hledger account.
  if (end == std::string_view::npos && blank != std::string_view::npos &&
      t.substr(0, blank).find(':') != std::string_view::npos && !t.empty() && t[0] >= 'A' &&
      t[0] <= 'Z') {
    end = blank;  // beancount: Assets:Broker 10 VTSAX
  }
  account = std::string(TrimBlanks(t.substr(0, end)));
  rest = end == std::string_view::npos ? std::string_view() : TrimBlanks(t.substr(end));
}

// {51.50 USD}, {{515.00 USD}}, {51.50 USD, 2026-01-01, "lot"} or {}: the cost as given.
bool ReadCost(std::string_view& rest, Posting& p, char mark) {
  const bool total = rest.substr(0, 2) == "{{";
  const size_t close = rest.find(total ? "}}" : "}");
  if (close == std::string_view::npos) return false;
  std::string_view inner = TrimBlanks(rest.substr(total ? 2 : 1, close - (total ? 2 : 1)));
  rest = TrimBlanks(rest.substr(close + (total ? 2 : 1)));
  // A lot's date and label follow the cost after a comma. Where the comma is the decimal mark it
  // belongs to the number, so "51,50 USD" is not cut.
  const size_t comma = mark == ',' ? std::string_view::npos : inner.find(',');
  inner = TrimBlanks(inner.substr(0, comma));
  if (inner.empty()) {
    p.empty_cost = true;
    return true;
  }
  std::optional<Amount> a = ReadJournalAmount(inner, mark);
  if (!a) return false;
  (total ? p.total_cost : p.unit_cost) = a;
  return true;
}

// One posting line (without its indent); false when its amount cannot be read.
bool ReadPosting(std::string_view t, int line, char mark, Posting& p) {
  p.line = line;
  t = TrimBlanks(WithoutComment(t));
  if (!t.empty() && (t[0] == '*' || t[0] == '!')) t = TrimBlanks(t.substr(1));
  std::string_view rest;
  SplitAccount(t, p.account, rest);
  if (const size_t eq = rest.find('='); eq != std::string_view::npos) rest = rest.substr(0, eq);
  // What stands before the first @ or { is the amount. The parts after it are taken in the order
  // cost, lot date or note, price; a remainder that does not start with @ makes the line
  // unreadable.
  const size_t stop = rest.find_first_of("@{");
  if (!TrimBlanks(rest.substr(0, stop)).empty()) {
    p.amount = ReadJournalAmount(rest.substr(0, stop), mark);
    if (!p.amount) return false;
  }
  rest = stop == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(stop));
  if (!rest.empty() && rest[0] == '{' && !ReadCost(rest, p, mark)) return false;
  // ledger's lot date and note, [2026-01-01] (a note), may follow the cost.
  while (!rest.empty() && (rest[0] == '[' || rest[0] == '(')) {
    const size_t close = rest.find(rest[0] == '[' ? ']' : ')');
    if (close == std::string_view::npos) return false;
    rest = TrimBlanks(rest.substr(close + 1));
  }
  if (rest.empty()) return true;
  if (rest[0] != '@') return false;
  const bool total = rest.substr(0, 2) == "@@";
  std::optional<Amount> price = ReadJournalAmount(rest.substr(total ? 2 : 1), mark);
  if (!price) return false;
  (total ? p.total_price : p.unit_price) = price;
  return true;
}

// Holds references to the caller's names, file name and result, so it must not outlive the call
// that builds it. mark changes as directives are met, and the two counts are handed to Tell at the
// end.
struct JournalReader {
  const TradeNames& names;
  const std::string& file;
  TradesRead& read;
  char mark = '.';
  int dividends = 0, transfers = 0;

  void Problem(int line, const std::string& why) {
    read.problems.push_back(file + ":" + std::to_string(line) + ": " + why);
  }
  void Finish(const Transaction& t);
  bool TradeOf(const Transaction& t, const Posting& p, int slot, bool income, Trade& trade);
};

// The account alone is folded, so kind must be given in lower case. It is a prefix test: "expense"
// matches "Expenses:Fees", and "(expenses:fees)" too, since the bracket of a virtual posting is
// dropped first.
bool AccountIs(const std::string& account, std::string_view kind) {
  std::string a = Folded(account);
  if (!a.empty() && (a[0] == '(' || a[0] == '[')) a.erase(0, 1);
  return a.rfind(kind, 0) == 0;
}

// Turns one fund posting into a trade, or returns false after counting it as left aside or
// reporting a problem. The posting must have an amount other than 0, as Finish makes sure, because
// totals are divided by the units. The sign of the units picks buy or sell; units and price are
// stored without it.
bool JournalReader::TradeOf(const Transaction& t, const Posting& p, int slot, bool income,
                            Trade& trade) {
  const double units = p.amount->quantity;
  trade.line = p.line;
  trade.fund = ArchiveNameOf(names.store->FundName(slot).name);
  trade.action = units > 0 ? TradeAction::kBuy : TradeAction::kSell;
  trade.units = std::fabs(units);
  // A stated price wins over a cost. "10 VTSAX @@ 515.00 USD" gives 51.50, and "-10 VTSAX {50.00
  // USD} @ 60.00 USD" gives 60, the price sold at. A cost alone serves for purchases, not for
  // sales.
  if (p.unit_price) {
    trade.price = std::fabs(p.unit_price->quantity);
  } else if (p.total_price) {
    trade.price = std::fabs(p.total_price->quantity) / trade.units;
  } else if (units > 0 && p.unit_cost) {
    trade.price = std::fabs(p.unit_cost->quantity);
  } else if (units > 0 && p.total_cost) {
    trade.price = std::fabs(p.total_cost->quantity) / trade.units;
  } else {
    // Units moved between accounts without a price change no holding; units sold at their cost
    // alone say nothing of what they were sold for.
    bool transfer = false;
    for (const Posting& q : t.postings) {
      // The counterpart must move exactly the opposite units of the same commodity. Both sides of
      // a move without prices come through here, so one such move adds 2 to the count.
      transfer = transfer || (&q != &p && q.amount && q.amount->commodity == p.amount->commodity &&
                              q.amount->quantity == -units);
    }
    if (transfer) {
      ++transfers;
      return false;
    }
    Problem(p.line, units > 0 ? "the units of " + trade.fund +
                                    " have no price (@ PRICE, @@ TOTAL or {COST})"
                              : "a sale of " + trade.fund +
                                    " needs the price it was sold at (-10 VTSAX {} @ 60.00 USD)");
    return false;
  }
  // Purchases alone are left aside; a sale with an income posting, such as one for its gain, is
  // still a trade.
  if (units > 0 && income) {
    ++dividends;  // bought with a dividend: the dividend record counts it
    return false;
  }
  std::string why;
  const std::optional<CellDate> date = ReadDate(t.date, why);
  if (!date) {
    Problem(t.line, why);
    return false;
  }
  trade.date = {date->value, DateText::From(date->text)};
  if (!(trade.price > 0) || trade.price > kTradeValueLimit) {
    Problem(p.line, "the price of " + trade.fund + " is not a number above 0");
    return false;
  }
  return true;
}

// Sorts the postings first and prices them afterwards, since an income posting may come after the
// fund posting it explains. Trades go to the result once the fee checks have passed, so a fee
// problem drops all trades of that transaction.
void JournalReader::Finish(const Transaction& t) {
  bool income = false;
  double fee = 0.0;
  int fee_line = 0;
  std::vector<std::pair<const Posting*, int>> funds;
  for (const Posting& p : t.postings) {
    // Slot 0 means the posting has no amount or its commodity is no fund. The fund test comes
    // first, so units of a fund are not taken for income or a fee, whatever the account.
    const int slot = p.amount ? FundOfName(names, p.amount->commodity) : 0;
    if (slot != 0) {
      funds.emplace_back(&p, slot);
    } else if (AccountIs(p.account, "income") || AccountIs(p.account, "revenue")) {
      income = true;
    } else if (AccountIs(p.account, "expense")) {
      if (!p.amount) fee_line = p.line;
      if (p.amount) fee += p.amount->quantity;
    }
  }
  if (funds.empty()) return;
  std::vector<Trade> trades;
  for (const auto& [p, slot] : funds) {
    Trade trade;
    if (p->amount->quantity != 0 && TradeOf(t, *p, slot, income, trade)) trades.push_back(trade);
  }
  // Leaves before the fee checks, so a transaction that yielded no trade, such as a reinvested
  // dividend, raises no problem about its fee.
  if (trades.empty()) return;
  if (fee_line != 0) return Problem(fee_line, "the fee's posting has no amount");
  if (fee < 0) return Problem(t.line, "the fees come to less than 0");
  if (fee > 0 && trades.size() > 1) {
    return Problem(t.line,
                   "a fee in a transaction of several trades belongs to none of them alone; "
                   "give each trade a transaction of its own");
  }
  if (fee > kTradeValueLimit) return Problem(t.line, "the fee is too large");
  trades.front().fee = fee;
  for (Trade& trade : trades) read.trades.push_back(std::move(trade));
}

// The date at the start of a transaction's line (YYYY-MM-DD, YYYY/MM/DD or YYYY.MM.DD, a
// second date after "=" left aside), as YYYY-MM-DD, and the rest of the line.
std::optional<std::string> LeadingDate(std::string_view line, std::string_view& rest) {
  size_t n = 0;
  while (n < line.size() && !IsBlank(line[n]) && line[n] != '=') ++n;
  std::string date(line.substr(0, n));
  for (char& c : date) c = c == '/' || c == '.' ? '-' : c;
  rest = line.substr(n);
  if (!rest.empty() && rest[0] == '=') {
    size_t m = 0;
    while (m < rest.size() && !IsBlank(rest[m])) ++m;
    rest = rest.substr(m);
  }
  rest = TrimBlanks(rest);
  // The length is tested first so that date[4] exists. Eight characters is the shortest form, as
  // in "2026-1-5"; ReadDate judges the date itself later, in TradeOf.
  if (date.size() < 8 || !IsDigit(date[0]) || date[4] != '-') return std::nullopt;
  return date;
}

bool IsBeancountDirective(std::string_view rest) {
  for (std::string_view word : {"open", "close", "price", "balance", "pad", "note", "document",
                                "event", "custom", "query", "commodity"}) {
    if (rest.substr(0, word.size()) == word &&
        (rest.size() == word.size() || IsBlank(rest[word.size()])))
      return true;
  }
  return false;
}

// beancount's metadata under a transaction or posting: key: value, the key in lower case.
bool IsMetadata(std::string_view t) {
  if (t.empty() || !(t[0] >= 'a' && t[0] <= 'z')) return false;
  const size_t colon = t.find(':');
  // The blank or line end after the colon sets "lot: A" apart from an account such as
  // "assets:cash".
  return colon != std::string_view::npos && (colon + 1 == t.size() || IsBlank(t[colon + 1]));
}

}  // namespace

namespace {

// A line that is not a posting: a directive, a comment, or a transaction's first line.
void ReadTopLine(JournalReader& reader, std::string_view t, int number,
                 std::optional<Transaction>& open, bool& in_block) {
  const char c = t[0];
  if (c == ';' || c == '#' || c == '*' || c == '%' || c == '|') return;
  if (t == "comment" || t == "test") {
    in_block = true;
  } else if (t.rfind("decimal-mark", 0) == 0) {
    // Affects the lines after this one; any value but a comma selects the point.
    reader.mark = TrimBlanks(t.substr(12)) == "," ? ',' : '.';
  } else if (t.rfind("include ", 0) == 0 || t.rfind("!include ", 0) == 0) {
    reader.read.notes.push_back(reader.file + ":" + std::to_string(number) + ": " + Quoted(t) +
                                " is not read for trades; give that file to --trades as well");
  } else if (IsDigit(c)) {
    std::string_view rest;
    std::optional<std::string> date = LeadingDate(t, rest);
    if (!date) {
      reader.Problem(number, "a transaction's date is written YYYY-MM-DD (or YYYY/MM/DD)");
    } else if (!IsBeancountDirective(rest)) {
      // open stays empty after a directive or a bad date, so the indented lines below it are
      // skipped.
      open = Transaction{number, *date, {}};
    }
  }
}

void Tell(TradesRead& read, const std::string& file, int dividends, int transfers) {
  if (dividends > 0) {
    read.notes.push_back(file + ": " + std::to_string(dividends) +
                         " purchases with income left aside: reinvested dividends, which the "
                         "funds' dividend records count");
  }
  if (transfers > 0) {
    read.notes.push_back(file + ": " + std::to_string(transfers) +
                         " postings of units moved between accounts left aside");
  }
}

}  // namespace

void ReadTradesJournal(const TradeNames& names, const std::string& file, std::string_view text,
                       TradesRead& read) {
  JournalReader reader{names, file, read};
  std::optional<Transaction> open;
  bool in_block = false;
  int number = 0;
  auto finish = [&] {
    if (open) reader.Finish(*open);
    open.reset();
  };
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view t = TrimBlanks(line);
    if (in_block) {
      // Inside a comment or test block nothing but its end is looked for; a block left unclosed
      // runs to the end of the text.
      in_block = !(t == "end comment" || t == "end test");
    } else if (t.empty()) {
      finish();
    } else if (IsBlank(line[0])) {
      if (!open || t[0] == ';' || t[0] == '#' || IsMetadata(t)) continue;
      Posting p;
      if (ReadPosting(t, number, reader.mark, p)) {
        open->postings.push_back(std::move(p));
      } else {
        reader.Problem(number, "the amount of " + Quoted(t) + " cannot be read");
      }
    } else {
      finish();
      ReadTopLine(reader, t, number, open, in_block);
    }
  }
  // The last transaction may have no blank line after it to close it.
  finish();
  Tell(read, file, reader.dividends, reader.transfers);
}

}  // namespace torvex::exchange

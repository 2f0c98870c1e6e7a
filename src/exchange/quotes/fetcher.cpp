// What a price fetcher printed for one symbol.
#include "exchange/quotes/fetcher.h"

#include <algorithm>

#include "exchange/cells.h"
#include "exchange/quotes.h"

namespace torvex::exchange {

namespace {

// The letters and digits of a symbol, small: a fetcher may write ^GSPC as GSPC.
std::string Simplified(std::string_view symbol) {
  std::string out;
  for (char c : symbol) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) out += c;
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The simplified forms are compared last, so ^GSPC and GSPC both become gspc and match. A symbol
// without ASCII letters or digits simplifies to nothing and would match any printed name that does
// the same, hence the empty check.
bool IsAsked(std::string_view printed, const std::string& symbol, std::string_view name) {
  return SameName(printed, symbol) || SameName(printed, name) ||
         (!Simplified(symbol).empty() && Simplified(printed) == Simplified(symbol));
}

// The index of a text in a table of them, added when it is new.
uint16_t IndexIn(std::vector<std::string>& table, const std::string& text) {
  auto at = std::find(table.begin(), table.end(), text);
  if (at != table.end()) return static_cast<uint16_t>(at - table.begin());
  // Indices are 16 bits wide, so a full table takes nothing more and gives 0, which for a currency
  // means none.
  if (table.size() >= 0xFFFF) return 0;
  table.push_back(text);
  return static_cast<uint16_t>(table.size() - 1);
}

}  // namespace

bool ReadFetchedQuotes(const std::string& source, std::string_view output,
                       const std::string& symbol, std::string_view name, Quotes& into,
                       std::string& why) {
  if (output.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    why = "printed nothing";
    return false;
  }
  // The output is read into a Quotes of its own, so that one bad line refuses the whole output
  // before anything reaches into.
  Quotes read;
  ReadQuoteFile(source, output, read);
  if (!read.problems.empty()) {
    why = "printed what is no quote: " + read.problems.front() +
          (read.problems.size() > 1 ? " (and " + std::to_string(read.problems.size() - 1) + " more)"
                                    : "");
    return false;
  }
  if (read.lines == 0) {
    why = "printed no quote";
    return false;
  }
  auto found = into.index_of.find(symbol);
  if (found == into.index_of.end()) {
    found = into.index_of.emplace(symbol, into.series.size()).first;
    into.series.push_back({symbol, {}, true});
  }
  std::string others;
  size_t taken = 0;
  for (const QuoteSeries& s : read.series) {
    if (!IsAsked(s.symbol, symbol, name) && s.symbol != SymbolOfFile(source)) {
      // The length is tested before a name is added, so the list stops growing soon after 200
      // characters.
      if (others.size() < 200) others += (others.empty() ? "" : ", ") + Quoted(s.symbol);
      continue;
    }
    for (DatedPrice p : s.prices) {
      // The copied price still carries indices into read's tables. Both are looked up there as
      // text and numbered anew in into's tables, or they would point at other files and
      // currencies.
      p.file = IndexIn(into.files, read.files[p.file]);
      p.currency = IndexIn(into.currencies, read.CurrencyOf(p));
      into.series[found->second].prices.push_back(p);
      ++taken;
    }
  }
  into.lines += taken;
  if (taken == 0) {
    why = "printed no quote of " + Quoted(symbol) + ", only of " + others;
    return false;
  }
  return true;
}

}  // namespace torvex::exchange

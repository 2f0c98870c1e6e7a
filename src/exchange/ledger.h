// The record as the price directives of the plain-text accounting tools, one per stored price,
// oldest date first:
//   P 2026-11-30 "Demo Growth Fund" 18.40 USD     ledger and hledger (the currency optional)
//   2026-11-30 price DEMO-GROWTH-FUND 18.40 USD   beancount (a currency required)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/quotes.h"
#include "store/store.h"

namespace torvex::exchange {

// Funds in display order, then the index, on each date; a price of 0 (none stored) is left
// out. With a currency each price is an amount of it, so that the tools can value holdings.
// A series that a symbol line maps (symbol VTSAX = Demo Growth Fund) is written under its
// symbol, as the user's own journal names it, so that the prices value that journal and read
// back through the same line. Throws std::runtime_error when a stored date text is no date.
// With archive, the archive's dates come first, so that the tools see the whole history.
std::string PriceDirectives(const Store& store, const std::string& currency = "",
                            const SymbolNames& symbols = {}, bool archive = false);

// The same prices as beancount's price directives, each in the currency (which beancount
// needs). A series is written under its symbol when a symbol line maps it and the symbol is a
// commodity of beancount; the other names are made valid commodities, and a header comment
// lists each one that had to change, as the torvex.ini symbol line that maps it back.
std::string BeancountPrices(const Store& store, const std::string& currency,
                            const SymbolNames& symbols = {}, bool archive = false);

// The symbol that the symbol lines give the series of this name: the last line that maps a
// symbol to it and is that symbol's last line; empty when there is none.
std::string SymbolOfName(std::string_view name, const SymbolNames& symbols);

// A name as a quoted commodity of ledger and hledger. They take neither a quote nor a semicolon
// inside the quotes, so those become the full-width ＂ and ； (U+FF02, U+FF1B), which look the
// same, which no stored name can hold, and which SameName reads as " and ;: so the name reads
// back as the same fund, from the file and from what the tools print of it.
std::string CommodityName(const NameText& name);

// The commodity a series is written under for ledger and hledger: its symbol, when a symbol
// line maps it and the symbol can be written, else its quoted name.
std::string LedgerCommodity(const Store& store, int series, const SymbolNames& symbols = {});

// Beancount's commodities are 2 to 24 characters of capital letters, digits and ' . _ -,
// starting with a letter and ending with a letter or a digit. A name (PC characters) becomes
// one: letters upper-cased (accents dropped), digits kept, every run of other characters a
// hyphen, cut to 24 characters.
std::string BeancountCommodity(std::string_view pc_name, bool index);
// The commodity of each series, none equal to another or to the currency: a name already
// taken gets -2, -3, ...
std::vector<std::string> BeancountCommodities(const Store& store, const std::vector<int>& series,
                                              const std::string& currency,
                                              const SymbolNames& symbols = {});
// Whether a text is a commodity of beancount as it stands.
bool IsBeancountCommodity(std::string_view text);

}  // namespace torvex::exchange

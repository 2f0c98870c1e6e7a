// Journals and ledgers as ledger and hledger write them, and their price directives.
//
// A price directive is "P 2026-11-30 VTSAX 112.34 USD", with an optional time, the commodity
// quoted or bare, a currency before or after the price; beancount's price directives among the
// lines are read too, and so are the lines "2026/11/30 VTSAX $112.34" that `ledger prices`
// prints. Transactions, other directives and comment blocks are left aside.
//
// The marks are read with hledger's rules of scope, where ledger has no such rules or differs:
// a decimal-mark line holds for the rest of its file and the files it includes from there on,
// and not for the file that includes it; a commodity directive's format (commodity 1.000,00
// EUR, quoted commodities and blank digit groups too, or its format line) holds for every
// amount of that commodity read after it, in any file; D gives amounts without a commodity its
// commodity and format, in its file and the files included after it; a decimal-mark line wins
// over both. Include lines name a file relative to the including one, or a glob (*, ?, [...])
// whose files are read in sorted order, each file once.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "exchange/quotes/reader.h"

namespace torvex::exchange {

// The journal whose first line that is no comment is first (read already); the rest comes from
// lines. files opens what it includes; files_read holds the identities read, so that none is
// read twice.
void ReadJournal(Reader& reader, LineReader& lines, std::string_view first, const QuoteFiles& files,
                 std::set<std::string>& files_read);

}  // namespace torvex::exchange

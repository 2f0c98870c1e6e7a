// Journals and ledgers as ledger and hledger write them, and their price directives.
//
// A price directive is "P 2026-11-30 VTSAX 112.34 USD", with an optional time, the commodity
// quoted or bare, a currency before or after the price. The decimal marks the journal declares
// hold, and the files its include lines name are read too; transactions, other directives and
// comment blocks are left aside. Beancount's price directives among the lines are read too.
#pragma once

#include <string_view>

#include "exchange/quotes/reader.h"

namespace torvex::exchange {

// Every price directive of a journal or ledger; the rest of it is left aside: transactions and
// their postings, metadata, other directives and comment blocks.
void ReadJournal(Reader& reader, std::string_view text);

}  // namespace torvex::exchange

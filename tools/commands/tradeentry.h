// What buy and sell share: their options, and the one trade they record.
#pragma once

#include <string>
#include <vector>

#include "commands/commands.h"
#include "store/store.h"

namespace torvex::cli {

// --fund, --units, --price, --date, --fee, --dry-run: the options of buy and of sell.
std::vector<OptionSpec> TradeOptions(bool sell);
// The description both rows share, after the line that says which way the units go.
extern const char* const kTradeDescription;
// Records one trade in one save with its backup, or refuses it (a sale of more units than
// were held on its date) with nothing written.
int RunTrade(const Args& args, TradeAction action);

}  // namespace torvex::cli

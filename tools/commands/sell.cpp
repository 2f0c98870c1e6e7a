// torvex-data sell: units of a fund sold, recorded among the user's trades.
#include "commands/commands.h"
#include "commands/tradeentry.h"

namespace torvex::cli {

// The row of sell in the commands table: its help, options and examples.
const Command kSellCommand = {
    "sell",
    "[DIR] --fund NAME --units N --price P --date DATE [--fee F] [--dry-run]",
    "record units of a fund sold",
    kTradeDescription,
    TradeOptions(true),
    "torvex-data sell ~/funds --fund VTSAX -u 4 -p 60 -d 2027-03-10",
    RunSell};

int RunSell(const Args& args) { return RunTrade(args, TradeAction::kSell); }

}  // namespace torvex::cli

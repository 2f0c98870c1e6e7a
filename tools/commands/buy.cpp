// torvex-data buy: units of a fund bought, recorded among the user's trades.
#include "commands/commands.h"
#include "commands/tradeentry.h"

namespace torvex::cli {

// The row of buy in the commands table: its help, options and examples.
const Command kBuyCommand = {
    "buy",
    "[DIR] --fund NAME --units N --price P --date DATE [--fee F] [--dry-run]",
    "record units of a fund bought",
    kTradeDescription,
    TradeOptions(false),
    "torvex-data buy ~/funds --fund VTSAX -u 10 -p 51.50 -d 2026-12-15\n"
    "torvex-data buy --fund \"Demo Bond Fund\" -u 3 -p 11 -d 1/5/27 --fee 1",
    RunBuy};

int RunBuy(const Args& args) { return RunTrade(args, TradeAction::kBuy); }

}  // namespace torvex::cli

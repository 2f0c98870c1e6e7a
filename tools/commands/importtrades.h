// torvex-data import --trades: the user's trades from files of any of their forms, added to
// trades.csv in one save.
#pragma once

#include "commands/cli.h"
#include "commands/commands.h"

namespace torvex::cli {

// The option of import that names the files.
inline constexpr const OptionSpec kTradesOption = {
    "--trades", 0, "FILE...",
    "Trades: the CSV that export --what trades writes, a broker's download (Date, Action, "
    "Symbol or Fund, Quantity or Shares, Price, Fee or Commission), an hledger or ledger "
    "journal or a beancount ledger; the words after it up to the next option or a folder are "
    "files too. See the README for each form."};

// import --trades FILE... [--dry-run]: the options already parsed for import.
int RunImportTrades(const Args& args);

}  // namespace torvex::cli

// A price fetcher's command line, as torvex.ini's fetch line gives it:
//   fetch = bean-price -e USD:yahoo/{symbol} -d {date}
//   fetch = pricehist fetch yahoo {symbol} -s {start} -e {end} -o ledger
// The line is split into words at blanks (a word may be quoted with " or ' to hold blanks);
// {symbol}, {date}, {start} and {end} are then put in where they stand, each within its own
// word, so that whatever a symbol holds it stays one argument: the command is never run by a
// shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::exchange {

// The words of the line, or nothing with why (an unclosed quote, an unknown {name}, no words).
std::optional<std::vector<std::string>> FetchWords(std::string_view line, std::string& why);

// What a run is for: the symbol and the days, as YYYY-MM-DD.
struct FetchRequest {
  std::string symbol;
  std::string date;   // the day the prices are wanted for
  std::string start;  // the first day of the range the quotes may come from
  std::string end;    // its last day
};

// The words of one run.
std::vector<std::string> FetchCommand(const std::vector<std::string>& words,
                                      const FetchRequest& request);

// A fetcher's messages as a line may show them: the first few lines, joined by " / ", control
// codes written as \xNN (so that none reaches the terminal), each cut to a readable length.
std::string MessagesShown(std::string_view messages);

}  // namespace torvex::exchange

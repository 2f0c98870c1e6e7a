// The bash completions of torvex-data and torvex. torvex-data's is made from the commands'
// descriptions, like --help and the manual page, so that a command or an option added to
// them is completed once `make man` has written the file anew.
#pragma once

#include <string>

namespace torvex::cli {

// completions/torvex-data: the commands, their options, the values of an option that takes
// a few words (--format csv|ledger), file names for a FILE and folder names for the folder.
std::string DataCompletion();
// completions/torvex: its two options.
std::string TorvexCompletion();

}  // namespace torvex::cli

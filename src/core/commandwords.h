// A command line as a settings file gives it (a price fetcher, a printer pipe), split into the
// words of the program and its arguments without a shell: words are separated by blanks, and a
// word may be quoted with " or ' to hold blanks (lp -d "Office Printer"). Nothing else is
// special, so that nothing in the line can do more than name the words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

// The words, or nothing with why set: a quote that is never closed, or no word at all.
std::optional<std::vector<std::string>> SplitCommandWords(std::string_view line, std::string& why);

}  // namespace torvex

// The known words nearest to a mistyped one, for a "did you mean" after an unknown command,
// option or value (as git answers "reprot").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex {

// The edits (a character inserted, deleted or replaced, or two neighbours swapped) that turn
// a into b.
size_t EditDistance(std::string_view a, std::string_view b);

// The known words that typed is the beginning of ("rep" for report, "re" for redo, report and
// restore), in their order; when it begins none, the known words within two edits of typed,
// and fewer edits than typed has characters, the nearest (all of them when several are as
// near); empty when none is.
std::vector<std::string> NearWords(std::string_view typed, const std::vector<std::string>& known);

// " (did you mean X?)", " (did you mean X or Y?)", or "" when no known word is near.
std::string DidYouMean(std::string_view typed, const std::vector<std::string>& known);

}  // namespace torvex

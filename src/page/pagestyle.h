// The page's one style sheet: readable from a phone to a wide screen, light or dark as the
// reader's system is set, and on paper light, with no figure cut at the paper's edge.
#pragma once

#include <string_view>

namespace torvex::page {

std::string_view PageStyle();

}  // namespace torvex::page

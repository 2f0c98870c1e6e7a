#include "chart/style.h"

#include <array>
#include <cmath>

#include "core/numfmt.h"

namespace torvex {

namespace {

// Colours with a contrast of at least 3:1 against the white background, chosen to stay apart
// from each other (and from the index's black) for normal vision and under protanopia,
// deuteranopia and tritanopia; the dash patterns and markers tell them apart as well.
constexpr std::array<const char*, 8> kColours = {"#2433ff", "#eb6809", "#911350", "#869664",
                                                 "#d46aad", "#6a4100", "#be64ff", "#5c3391"};
constexpr std::array<const char*, 6> kDashes = {"", "7 3", "2 3", "9 3 2 3", "14 4", "3 2 3 6"};

}  // namespace

SeriesStyle StyleOf(const GrowthSeries& series, int fund_number) {
  if (series.index) return {"#000000", "10 5", 3, 2.5, '-'};
  const int n = fund_number;
  // Dash n % 6 and marker (n % 6 + n / 6) % 3: a different pair for each of 18 funds.
  return {kColours[static_cast<size_t>(n % 8)], kDashes[static_cast<size_t>(n % 6)],
          (n % 6 + n / 6) % 3, 2.0, static_cast<char>('A' + n % 26)};
}

std::string PercentText(float percent) {
  if (!std::isfinite(percent)) return std::string(kOverflowMarker);
  std::string text = FormatUsing("######.#", percent);
  // A figure too wide for the template comes with the tables' "%" mark; standing alone here it
  // is written in full without one, so that the sign stays in front of the digits.
  text = text.substr(text.find_first_not_of(" %"));
  if (percent > 0 && text != "0.0") text = "+" + text;
  return text + " %";
}

}  // namespace torvex

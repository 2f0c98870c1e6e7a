// The growth chart drawn in 80 columns of text: a letter per fund, a dashed line for the index,
// a legend below. Unicode line characters, or plain ASCII.
#pragma once

#include <string>

#include "chart/growth.h"

namespace torvex {

inline constexpr int kTextChartWidth = 80;

// title: the user's title (UTF-8), the first line when not empty. Every line ends in "\n".
// With ascii every character beyond ASCII in a name or the title becomes "?".
// The value axis follows scale, as in the SVG picture.
std::string ChartText(const GrowthChart& chart, const std::string& title, bool ascii,
                      ChartScale scale = ChartScale::kAuto);

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) reads text as UTF-8: where it does not
// (LC_ALL=C, a Latin-1 terminal), the line characters would show as garbage, and the text chart
// is drawn in ASCII.
bool LocaleIsUtf8();

}  // namespace torvex

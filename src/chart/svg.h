// The growth chart as one self-contained SVG picture: no scripts, no external references.
#pragma once

#include <string>

#include "chart/growth.h"

namespace torvex {

// title: the user's title (UTF-8), shown above the line that names the period; may be empty.
std::string ChartSvg(const GrowthChart& chart, const std::string& title);

// Text with the five characters that XML gives a meaning written as references.
std::string XmlEscaped(const std::string& text);

}  // namespace torvex

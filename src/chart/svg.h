// The growth chart as one self-contained SVG picture: no scripts, no external references. It
// is an image for screen readers, named by its title and described, series by series, by what
// 10,000 became.
#pragma once

#include <string>

#include "chart/growth.h"

namespace torvex {

struct ChartLook {
  std::string
      title;  // the user's title (UTF-8), above the line that names the period; may be empty
  ChartScale scale = ChartScale::kAuto;
  // The layout for a narrow screen: 400 units wide instead of 800 and taller, so that its text
  // stays as large as the wide one's on a phone.
  bool narrow = false;
  std::string id_prefix;  // before every id, for a page that holds more than one picture
};

std::string ChartSvg(const GrowthChart& chart, const ChartLook& look);
inline std::string ChartSvg(const GrowthChart& chart, const std::string& title) {
  ChartLook look;
  look.title = title;
  return ChartSvg(chart, look);
}

// What the picture shows, in words: the period, each series' final value and change, the
// value scale. The picture's description; a page can show it too.
std::string ChartDescription(const GrowthChart& chart, bool log_scale);

// How wide a text of the chart's sans-serif letters at least comes out, in font-size units:
// generous per letter, so that what is placed after it never overlaps it.
double TextWidthEm(const std::string& utf8);

// Text with the five characters that XML gives a meaning written as references.
std::string XmlEscaped(const std::string& text);

}  // namespace torvex

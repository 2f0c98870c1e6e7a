// What tells the series of a chart apart, on screen and in grey-scale print alike.
#pragma once

#include <string>

#include "chart/growth.h"

namespace torvex {

struct SeriesStyle {
  const char* colour;  // "#rrggbb"
  const char* dashes;  // an SVG stroke-dasharray, "" for a solid line
  int marker;          // 0 circle, 1 square, 2 triangle, 3 diamond (the index only)
  double width;        // stroke width
  char letter;         // the text chart's symbol
};

// The style of the n-th fund drawn (0-based), or of the index. No two of the first 16 funds
// share both dash pattern and marker, and none looks like the index.
SeriesStyle StyleOf(const GrowthSeries& series, int fund_number);

// "+23.5 %": a percent as the tables show it (one decimal), with its sign; a figure of any
// width in full, and "overflow" for one beyond the range of a float, as the tables write it.
std::string PercentText(float percent);

}  // namespace torvex

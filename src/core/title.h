// Titles on the 80 columns of the screen and of the print-outs are centred by one rule.
#pragma once

namespace torvex {

// The column at which a title of this length is centred: (80 - length) / 2 + 1, an exact half
// going to the even neighbour.
inline int TitleColumn(int length) {
  // Twice the exact value (80 - length) / 2 + 1; an odd result is an exact half.
  int twice = (80 - length) + 2;
  if (twice % 2 == 0) return twice / 2;
  int low = (twice - 1) / 2;
  return low % 2 == 0 ? low : low + 1;
}

}  // namespace torvex

/*
 * Trims stored names into UTF-8 and tests values against the archive's limits, giving the first
 * limit broken as words, or "" when none is.
 */
#include "store/archivevalues.h"

#include <cmath>

#include "core/cp437.h"

namespace torvex {

std::string ArchiveNameOf(const NameText& name) {
  std::string_view text = name.View();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return Cp437ToUtf8(text);
}

// NaN differs from 0 and so counts as a value; it is PriceFault that turns it down.
bool HoldsValue(float v) { return v != 0.0f || std::signbit(v); }

std::string PriceFault(float v) {
  // Tested first, since NaN compares false with every limit below and would pass as sound.
  if (!std::isfinite(v)) return "is not a finite number";
  if (v < 0) return "is negative, and no price is";
  if (v > kLargestPrice) return "is too large for a price (the price field takes 99999999999)";
  // Zero of either sign is no fault: -0.0 is not below 0, and v > 0 keeps both out of this test.
  if (v > 0 && v < kSmallestPrice) {
    return "is too small for a price (the price field takes .0000000001)";
  }
  return "";
}

std::string FractionFault(float v) {
  if (!std::isfinite(v)) return "is not a finite number";
  if (v < 0) return "is negative, and no dividend is";
  if (v > kFractionLimit) {
    return "is too large: the program cannot handle dividend fractions of 10 or more (a "
           "percentage is 100 times the fraction)";
  }
  return "";
}

}  // namespace torvex

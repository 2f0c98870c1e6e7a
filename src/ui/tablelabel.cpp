#include "ui/tablelabel.h"

#include <cstdio>

namespace torvex {

std::string PeriodsText(const std::array<int16_t, 4>& periods) {
  std::string text;
  for (size_t i = 0; i < periods.size(); ++i) {
    char field[16];
    std::snprintf(field, sizeof field, "%3d", static_cast<int>(periods[i]));
    if (i > 0) text += ',';
    text += field;
  }
  return text;
}

std::string TableMenuLabel(int table, const std::array<int16_t, 4>& periods) {
  return " Table #" + std::to_string(table % 10) + " - Mos. = " + PeriodsText(periods) + " ";
}

}  // namespace torvex

#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace torvex {

// The four periods of a table as the menu shows them: each right-aligned in 3 characters,
// joined by commas (15 characters).
std::string PeriodsText(const std::array<int16_t, 4>& periods);
// Item n of the Performance Tables menu: " Table #n - Mos. = " + periods text + " " (35 chars).
std::string TableMenuLabel(int table, const std::array<int16_t, 4>& periods);

}  // namespace torvex

// What every value of the archive keeps to, for its reader and its writer alike: the limits of
// the entry fields, the names it gives funds, and the size of the file.
#pragma once

#include <cstddef>
#include <string>

#include "store/store.h"

namespace torvex {

// The largest archive the loader reads, and so the largest a save writes: fifty years of 17
// prices and 16 funds' dividends are a small part of it.
inline constexpr size_t kArchiveLimit = 16u << 20;

// The limits of the entry fields, which every value of the archive keeps as well: the price
// field takes 11 digits (99999999999) and 10 decimals (.0000000001), the dividend field
// fractions up to 9.999. None is negative.
inline constexpr double kLargestPrice = 99999999999.0;
inline constexpr float kSmallestPrice = 1e-10f;
inline constexpr float kFractionLimit = 9.999f;

// How an archived fund or index is named: the record's name in UTF-8, trailing blanks gone.
std::string ArchiveNameOf(const NameText& name);
// Whether an archived cell holds a price (0.0 is none; -0.0 is kept as it was stored).
bool HoldsValue(float price);
// Why an archive cannot hold a price or a fraction, or "".
std::string PriceFault(float price);
std::string FractionFault(float fraction);

// A reading lists at most this many faults, then how many more.
inline constexpr size_t kArchiveFaultsListed = 100;

}  // namespace torvex

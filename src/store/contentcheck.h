// What the five tables must hold for the program to use them safely: every number finite, the
// dates in use real calendar dates whose values agree with their texts, in order, without
// gaps, and the fund positions, periods and colours within their ranges. A record that is
// not in use is checked only for finite numbers. Every record that a screen can store passes.
#pragma once

#include <vector>

#include "store/store.h"

namespace torvex {

// Every fault found, each naming its file, the record and what is wrong, in file order.
std::vector<LoadError> ContentFaults(const Store& store);
// The faults of tables.dta alone (the last of ContentFaults).
std::vector<LoadError> TablesFaults(const Store& store);

}  // namespace torvex

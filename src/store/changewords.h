// The pieces of the line that says what a change was, as the backup before it keeps it and
// torvex-data backups lists it: "share price of Demo Growth Fund on 11/30/26: 50.51 -> 51.50".
#pragma once

#include <string>

#include "store/store.h"

namespace torvex {

// A fund's (or the index's) name as the user reads it: UTF-8, without the trailing blanks.
std::string NameInWords(const NameText& name);
std::string FundInWords(const Store& store, int slot);
// A price or a dividend fraction: "50.51", "0.0125".
std::string NumberInWords(float value);
// A date text as stored ("11/30/26").
std::string DateInWords(const DateText& date);

}  // namespace torvex

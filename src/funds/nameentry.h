// The 17-character field in which fund names and the market index name are typed.
#pragma once

#include <string>

#include "ui/app.h"

namespace torvex {

enum class NameMode {
  kNewFund = 0,  // starts blank; Enter on a non-blank name adds the fund
  kEscaped = 1,  // given back when the user pressed Esc
  kEdit = 2,     // starts with the given name
  kPlain = 3,    // starts blank and only gives back the text
};

struct NameEntryResult {
  std::string text;  // exactly 17 characters as they stand in the field
  NameMode mode;     // kEscaped after Esc, else the mode passed in
};

NameEntryResult NameEntryField(App& app, std::string text, NameMode mode, int row, int col);

// Adds a fund as slot FundCount + 1, shown last, with an emptied slot; saves the three files.
void AddFund(Store& store, const std::string& name);

}  // namespace torvex

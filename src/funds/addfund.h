#pragma once

#include "ui/app.h"

namespace torvex {

// " Add a new fund to list  ": shows the list and takes a new name, shown last.
void AddNewFund(App& app);

}  // namespace torvex

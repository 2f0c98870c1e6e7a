// What a change on the screens that could not be saved (a full disk, say) leaves of what the
// user typed: the values that the record in memory holds and the record on disk lacks, in the
// forms that torvex-data import reads, written beside the record so that they can be brought in
// once there is room. The record on disk is never touched.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/store.h"

namespace torvex::exchange {

// One file of what was not saved: its name ("unsaved-prices-2027-01-31.csv"), its text, the
// import option that reads it and what it holds in words.
struct UnsavedValues {
  std::string name;
  std::string text;
  const char* option;  // "--prices"
  const char* what;    // "the share prices"
};

// The values of typed that disk lacks: changed and new prices (one row a date, each cell a value
// that differs), new dividends, and the fund list with the table settings when they differ. In
// the order they are to be imported (funds first).
std::vector<UnsavedValues> ValuesNotOnDisk(const Store& typed, const Store& disk);

// Writes each file of ValuesNotOnDisk beside the record of dir (the record on disk as it loads,
// or none) under a name that is not taken, with the mode of the data files; returns the lines
// that say where each went and how to bring it in, or, where one could not be written, why
// and its values.
std::vector<std::string> KeepUnsavedValues(const Store& typed, const std::filesystem::path& dir);

}  // namespace torvex::exchange

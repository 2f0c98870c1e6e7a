// The dates typed on the command line, in the forms that import reads (YYYY-MM-DD, the form
// export writes, YYYY/MM/DD, MM/DD/YY and MM/DD/YYYY), and the stored price date a --date names.
#pragma once

#include <optional>
#include <string>

#include "core/datevalue.h"
#include "store/settings.h"
#include "store/store.h"

namespace torvex::cli {

// The date a command-line text names, or nullopt with why set: not in one of the forms, a
// date that does not exist (11/31/26), or a year the files cannot hold.
std::optional<CalendarDate> ParseCommandDate(const std::string& text, std::string& why);

// The date as the files store it, "11/30/26".
std::string DateTextOf(const CalendarDate& date);
// The same as YYYY-MM-DD, "2026-11-30".
std::string IsoDateOf(const CalendarDate& date);

struct StoredDate {
  int record = 0;         // 1 is the newest price date; above the stored ones, the archive's
  std::string date_text;  // as stored, "MM/DD/YY"
};
// Which dates a --date may name: the record's 121 (the performance tables), or the whole
// history with the archive's (the long views: calendar years, risk figures, chart, page).
enum class DateReach { kRecord, kHistory };
// The price date that --date names; an empty text means the newest. Record numbers are those
// of the whole history (store/archive.h). Returns nullopt with error set for a text that is no
// date, or a date without prices within reach (naming the nearest dates before and after it,
// or that it is archived where the tables cannot reach it).
std::optional<StoredDate> ResolveStoredDate(const Store& store, const std::string& text,
                                            std::string& error,
                                            DateReach reach = DateReach::kRecord);

struct Args;
// For a long view that reads the record at one date: loads the folder (and torvex.ini) for
// reading (the trades too when asked) and finds the stored or archived date that --date
// names. nullopt with error set otherwise.
std::optional<StoredDate> LoadAtDate(const Args& args, Store& store, Settings& settings,
                                     std::string& error, bool trades);

}  // namespace torvex::cli

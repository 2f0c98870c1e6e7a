// The one field in which every date is typed: eight cells "MM/DD/YY" on row 7, columns 50 to
// 57, edited by overtyping, the cursor skipping the slashes.
#pragma once

#include <optional>
#include <string>

#include "ui/app.h"

namespace torvex {

struct DateEntry {
  std::string text;       // "MM/DD/YY"
  std::string long_text;  // "MM/DD/YYYY"
  float value = 0.0f;     // months since the start of 1980
};

inline constexpr int kDateFieldRow = 7;
inline constexpr int kDateFieldCol = 50;
inline constexpr std::string_view kDateTemplate = "  /  /  ";

// The caller has drawn its prompt and the template "  /  /  " at row 7, column 50 in the hi-lite
// colours, which are still current. Gives the date, or nothing after Esc or a rejected month or
// day (the field has then told the user why). Returns with the cursor hidden.
std::optional<DateEntry> DateEntryField(App& app);

}  // namespace torvex

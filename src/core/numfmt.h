// Numbers on screen and paper go through templates such as "#######.##": right-aligned in as
// many columns as the template has characters up to its last "#", rounded to the decimals
// after the point (an exact tie away from zero), the characters after the last "#" written
// as they stand. A number too wide for its template is written in full after a "%".
// A value that is not a finite number (a result that outgrew the range of a float) is never
// written as a figure: it reads "overflow", right-aligned like a number (after a "%" where
// the template is narrower than the word).
#pragma once

#include <string>
#include <string_view>

namespace torvex {

// The number entry field has 11 cells; a cell not typed into holds the character with code 0.
inline constexpr int kNumberCells = 11;
inline constexpr char kUnfilled = '\0';

inline constexpr std::string_view kOverflowMarker = "overflow";

std::string FormatUsing(std::string_view tmpl, double value);

// The number typed into entry cells: blanks are skipped wherever they stand, the number ends
// at the first character that cannot continue it (an unfilled cell, a second point), digits
// after the point are decimals, no digit at all gives 0. Rounded once to the nearest float.
// An unfilled cell is the character with code 0. A comma between digit groups ("1,234.50")
// is passed over; any other comma ends the number.
float ReadNumberCells(std::string_view cells);

// Whether a comma typed into cell `at` could begin a digit group: a digit stands right before
// it and no point before that.
bool CommaCanGroup(std::string_view cells, size_t at);

// Whether every comma in the cells stands between digit groups: a digit before it and exactly
// three digits after it, so that "49,56" is refused rather than read as 4956.
bool CommasGroupDigits(std::string_view cells);

// The text an edit starts from: up to 7 significant digits, trailing zeros of the fraction
// dropped, no zero before the point (12.5 -> "12.5", 0.5 -> ".5", 0 -> "0"), at most
// max_length characters.
std::string ShortestDecimalText(float value, int max_length = 11);

}  // namespace torvex

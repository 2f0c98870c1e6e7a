#include "entry/dateentry.h"

#include <algorithm>
#include <array>

#include "core/datevalue.h"
#include "entry/entryhelp.h"

namespace torvex {

namespace {

constexpr std::string_view kBlank58 = "                                                          ";
constexpr std::string_view kMonthMessage =
    "         The number of the month is out of range.         ";
constexpr std::string_view kDayMessage =
    "           The number of the day is out of range.         ";
constexpr std::string_view kRestartMessage =
    " Re-start this option if you want to enter a proper date. ";
constexpr std::string_view kContinueMessage =
    "              Press any key to continue...                ";

void Reject(Screen& screen, std::string_view message) {
  screen.Write(9, 10, kBlank58);
  screen.Write(10, 10, message);
  screen.Write(11, 10, kRestartMessage);
  screen.Write(12, 10, kBlank58);
  screen.Write(13, 10, kContinueMessage);
  screen.ReadKey();
}

// The eight cells while they are edited; 0 is a cell not filled yet.
using DateCells = std::array<char, 8>;

// F1: the date help fills rows 15 to 25; the cells and the cursor stay.
void ShowDateHelp(Screen& screen) {
  screen.SetTextWindow(15, 25);
  screen.Use(Role::kHelp);
  screen.ClearWindow();
  EntryHelpBox(screen, 0);
  screen.ResetTextWindow();
  screen.Use(Role::kHiLite);
}

// The editing loop: overtyping, the cursor skipping the slashes, until Enter on the last cell
// (true) or Esc (false). Space and Del write a zero; a cell left to the right is filled with
// one, so that every cell is filled when Enter is taken.
bool EditDateCells(Screen& screen, DateCells& cells) {
  int col = kDateFieldCol;
  auto cell = [&]() -> char& { return cells[static_cast<size_t>(col - kDateFieldCol)]; };
  auto put = [&](char c) {
    cell() = c;
    screen.Write(kDateFieldRow, col, std::string(1, c));
  };
  while (true) {
    screen.ShowCursor(kDateFieldRow, col);
    int k = screen.ReadKey().Folded();
    if (k == code::kF1) ShowDateHelp(screen);
    if (k == code::kSpace || k == code::kDel) k = '0';
    if (k >= '0' && k <= '9') {
      put(static_cast<char>(k));
      k = code::kRight;
    }
    if (k == code::kLeft) {
      col = std::max(col - 1, kDateFieldCol);
      if (col == 52 || col == 55) --col;
    }
    if (k == code::kRight) {
      if (cell() == 0) put('0');
      col = std::min(col + 1, 57);
      if (col == 52 || col == 55) ++col;
    }
    if (k == code::kEsc) {
      screen.HideCursor();
      return false;
    }
    if (k == code::kEnter && col == 57) {
      if (cell() == 0) put('0');
      screen.HideCursor();
      return true;
    }
  }
}

// The validation: the help area cleared, the texts made, the century chosen, and the month
// and the day checked against the calendar. Nothing after a rejection, which has been shown.
std::optional<DateEntry> ValidDate(Screen& screen, const DateCells& cells) {
  screen.Use(Role::kNormal);
  screen.ClearBand(15, 25);
  auto pair = [&](int i) { return (cells[i] - '0') * 10 + (cells[i + 1] - '0'); };
  int month = pair(0), day = pair(3), year2 = pair(6);
  DateEntry entry;
  entry.text = {cells[0], cells[1], '/', cells[3], cells[4], '/', cells[6], cells[7]};
  int year = FourDigitYear(year2);
  entry.long_text = entry.text.substr(0, 6) + std::to_string(year);
  if (month < 1 || month > 12) {
    Reject(screen, kMonthMessage);
    return std::nullopt;
  }
  if (day < 1 || day > MonthLength(year, month)) {
    Reject(screen, kDayMessage);
    return std::nullopt;
  }
  entry.value = DateValue(year, month, day);
  return entry;
}

}  // namespace

std::optional<DateEntry> DateEntryField(App& app) {
  DateCells cells{};
  if (!EditDateCells(app.screen, cells)) return std::nullopt;
  return ValidDate(app.screen, cells);
}

}  // namespace torvex

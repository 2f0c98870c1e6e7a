#include "entry/entryhelp.h"

#include <string_view>
#include <vector>

namespace torvex {

namespace {

constexpr std::string_view kDateHelp[] = {
    " The date is to be entered as MM/DD/YY.  Type the appropriate number for",
    " the month (MM).  Do the same for the day (DD) and the year (YY).       ",
    " Pressing <Enter/Return> after the second digit of the year will cause  ",
    " the date to be accepted as displayed.  The last two digits of the year ",
    " are used and if that number is between `00' and `79', the 21st century ",
    " will be assumed.  For example, 10/03/12 will be October 3, 2012.       ",
    "                                                                        ",
    " Before you have pressed <Enter/Return> to accept the date, you can use ",
    " the Left/Right arrows to move to any digit and then use <Del>, <Space> ",
    " or overtyping to change your displayed digits.                         ",
    "      Press <Esc> to abort this date entry & go back to the Menu.       ",
};

constexpr std::string_view kIntervalHelp[] = {
    "Share prices should be based on the price at the close of trade on the last",
    "day of each month.  However, any date will be accepted if you want it.  Gaps",
    "or excessive errors in the string of share price dates can lead to blanks in",
    "performance tables when those dates are needed for terminal dates of requested",
    "time periods.  For any time period, a date error of some size (for a one month",
    "period, up to a 3 day shift is the limit) will be covered by an approximation.",
    "If you want to accept the date above despite the discrepancy in time spacing,",
    "enter the letter <Y> for `Yes'.  If you want to re-start with a new date or  ",
    "abort this option, enter <N>.",
};

constexpr std::string_view kPriceLineHelp[] = {
    " Enter the update price    ", " for the fund by typing    ",
    " the number (a period and  ", " decimal places are O.K.)  ",
    " Press <Enter/Return> to   ", " accept the entry and pro- ",
    " ceed to next line.        ", "",
    " While on a line, edit by  ", " using Left/Right cursors  ",
    " to move to a digit and    ", " then use <Del> or over-   ",
    " type.                     ", " Press <Esc> to abort...   ",
};

constexpr std::string_view kPriceColumnHelp[] = {
    " Use the Up/Down cursors   ", " to move to the line you   ", " want to change.           ",
    " Then press <Enter/Return> ", " to activate edit mode.    ", " Edit by using Left/Right  ",
    " cursors to move and then  ", " use <Del> or overtype.    ", "",
    " When edited price is OK,  ", " press <Enter/Return> to   ", " deactivate edit for this  ",
    " line.  When all finished, ", " press <Esc> to end edit.  ",
};

constexpr std::string_view kValueEditHelp[] = {
    " Type new number, then ", " edit using Left/Right ", " cursors and <Del> or  ",
    " overtype.             ", " <F1> removes this box ",
};

}  // namespace

void EntryHelpBox(Screen& screen, int context) {
  switch (context) {
    case 0:
      for (int i = 0; i < 11; ++i) screen.Write(15 + i, 4, kDateHelp[i]);
      break;
    case 1:
      for (int i = 0; i < 6; ++i) screen.Write(15 + i, 2, kIntervalHelp[i]);
      for (int i = 6; i < 9; ++i) screen.Write(16 + i, 2, kIntervalHelp[i]);
      break;
    case 2: DrawMessageBox(screen, 5, 52, 27, kPriceLineHelp); break;
    case 4: DrawMessageBox(screen, 5, 52, 27, kPriceColumnHelp); break;
    case 5: DrawMessageBox(screen, 11, 27, 23, kValueEditHelp); break;
    default: break;
  }
}

}  // namespace torvex

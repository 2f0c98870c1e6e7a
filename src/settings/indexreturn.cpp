#include "settings/indexreturn.h"

#include <string>
#include <vector>

#include "core/numfmt.h"
#include "entry/numberentry.h"
#include "store/changewords.h"

namespace torvex {

namespace {

constexpr int kAnnualReturnHelpContext = 3;

// Fractions near 10 are more than the computation can handle; above 0.1 is most likely a
// percentage typed by mistake, but it is the user's call.
constexpr float kRefuseAbove = 9.999f;
constexpr float kWarnAbove = 0.1f;

constexpr std::string_view kHelpLines[] = {
    " Type digits and a decimal point.  Entries can be edited ",
    " by using Left and Right cursors to move to any digit.   ",
    " Then use <Del> or overtype to make the change.          ",
    "                                                         ",
    " The annual return for the market index should represent ",
    " its long term average return.  It will be used to       ",
    " establish the performance of the market during any time ",
    " period shown in a performance table.  If the return is  ",
    " approximately correct, the comparisons between each of  ",
    " your fund performances and the broad market performance ",
    " will be on a fairer basis.                              ",
};

constexpr std::string_view kRejectBox[] = {
    " This annual return rate has been rejected because it is too   ",
    " large.  The program cannot handle fractions near 10.0.        ",
    "",
    "      Make sure that you have entered a fraction and not       ",
    "      a percentage which is 100 times as large a number.       ",
    "",
    "               Press any key to proceed...                     ",
};

constexpr std::string_view kWarningBox[] = {
    " This annual return is unusually large. ",
    " It will be accepted but make sure that ",
    " you have not entered a percentage in   ",
    " place of the requested fraction.       ",
    "",
    "      Press any key to proceed...       ",
};

// The percentage goes through the wider template from 10 (less a rounding margin) upwards.
std::string PercentText(float value) {
  const float percent = static_cast<float>(static_cast<double>(value) * 100.0);
  const bool narrow = static_cast<double>(percent) + 0.0001 <= 10.0;
  return FormatUsing(narrow ? "##.####" : "####.####", percent);
}

}  // namespace

void DrawAnnualReturnHelp(Screen& screen) {
  screen.SetTextWindow(11, 24);
  for (int i = 0; i < 11; ++i) screen.Write(12 + i, 11, kHelpLines[i]);
}

void SelectIndexAnnualReturn(App& app) {
  Screen& screen = app.screen;
  Store& store = app.store;
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 7,
               "Select the fractional, long term return rate for " +
                   store.FundName(kIndexSeries).name.Str());
  screen.Write(3, 8,
               "The fraction now in use for the annual return is " +
                   FormatUsing("##.######", store.Tables(1).index_annual_return));
  screen.Write(9, 3, " <F1> = Help ", Role::kHelp);
  screen.Use(Role::kNormal);
  screen.Write(8, 30, "<Esc> = reject this change, go back to menu");
  screen.Write(9, 30, "<Enter/Return> = accept the new fraction");
  screen.WriteRepeat(10, 1, '-', 80);
  screen.Write(5, 15, "Enter the new fractional return: ");

  std::optional<NumberEntry> entry = NumberEntryField(app, 5, 48, kAnnualReturnHelpContext);
  screen.Use(Role::kNormal);
  if (!entry) return;
  const float value = entry->value;

  screen.ClearBand(5, 9);
  screen.Write(6, 11, "The new fractional return entered is " + FormatUsing("##.######", value));
  screen.Write(7, 23, "(That is" + PercentText(value) + " percent)");
  screen.ClearBand(11, 24);  // removes the help text if it was shown

  if (value > kRefuseAbove) {
    DrawMessageBox(screen, 13, 7, 63, kRejectBox);
    screen.ReadKey();
    return;
  }
  if (value > kWarnAbove) {
    DrawMessageBox(screen, 13, 19, 40, kWarningBox);
    screen.ReadKey();
  } else {
    AnyKeyWait(screen, 9, 23, kPressAnyKeyProceed);
  }
  const float before = store.Tables(1).index_annual_return;
  store.Tables(1).index_annual_return = value;
  SaveTables(store, {.words = "index annual return: " + NumberInWords(before) + " -> " +
                              NumberInWords(value)});
}

}  // namespace torvex

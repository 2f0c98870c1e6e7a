#include "dividends/update.h"

#include "core/numfmt.h"
#include "entry/dateentry.h"
#include "entry/numberentry.h"
#include "store/archive.h"
#include "store/changewords.h"
#include "ui/fundpicker.h"

namespace torvex {

namespace {

constexpr std::string_view kHelpHint = " <F1> = Help ";

constexpr std::string_view kFractionHelp[] = {
    "  The fraction (not percent) is the dividend per share divided  ",
    "  by the share price on the trade date.                         ",
    "",
    "   Do not use a percentage for this entry.  Use the fraction.   ",
    "",
    "  After this dividend has been entered, check to make sure      ",
    "  that performance tables which were printed previously are     ",
    "  still correct.                                                ",
    "",
    "  Press <Esc> to stop the dividend entry and return to menu.    ",
};

constexpr std::string_view kRejectBox[] = {
    "    This dividend has been rejected because it is too large.     ",
    " The program cannot handle dividend fractions of 10 or greater.  ",
    "",
    " Make sure that you have entered the fractional dividend and not ",
    "   the percent dividend which is 100 times as large a number.    ",
    "",
    "                Press any key to proceed...                      ",
};

constexpr std::string_view kWarningBox[] = {
    "              This dividend is unusually large.              ",
    " It will be accepted if you so indicate but first, make sure ",
    "   that you have not entered a percentage for the dividend   ",
    "             instead of the requested fraction.              ",
    "",
    "                Press any key to proceed...                  ",
};

void ShowCurrentRecord(Screen& screen, const Store& store, int slot) {
  screen.Write(1, 16, "Current dividend record for " + store.FundName(slot).name.Str());
  std::string heading;
  for (int i = 0; i < 3; ++i) heading += " Trade Date  Fract. Div.  ";
  screen.Write(3, 2, heading);
  std::string rule;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) rule += "   ";
    rule += std::string(10, '-') + "  " + std::string(11, '-');
  }
  screen.Write(4, 3, rule);
  for (int i = 1; i <= 17; ++i) {
    for (int c = 0; c < 3; ++c) {
      const DividendEntry& e = store.Dividend(i + 17 * c, slot);
      std::string_view tmpl = c == 0 ? "##.######  " : "##.####### ";
      screen.Write(4 + i, 4 + 26 * c, e.date_text.Str() + "   " + FormatUsing(tmpl, e.fraction));
    }
  }
  screen.WriteRepeat(22, 1, '-', 80);
  screen.Write(23, 18, "Press <Enter/Return> to proceed with update.");
  screen.Write(24, 15, "Press <Esc> to stop the update and return to menu.");
}

}  // namespace

void DrawFractionHelp(Screen& screen) {
  screen.SetTextWindow(15, 25);
  for (int i = 0; i < 10; ++i) {
    std::string line(kFractionHelp[i]);
    line.resize(64, ' ');
    screen.Write(15 + i, 8, line);
  }
}

bool FractionSizeAccepted(Screen& screen, float fraction) {
  // Strictly greater: exactly 9.999 and exactly 0.5 pass their tests.
  if (fraction > 9.999f) {
    DrawMessageBox(screen, 13, 6, 65, kRejectBox);
    screen.ReadKey();
    return false;
  }
  if (fraction > 0.5f) {
    DrawMessageBox(screen, 13, 8, 61, kWarningBox);
    screen.ReadKey();
  }
  return true;
}

bool StoreNewestDividend(Store& store, int slot, float fraction, float date_value,
                         const std::string& date_text) {
  const bool archived = ArchiveOldestDividend(store, slot);
  for (int k = kDividendEntries; k >= 2; --k) store.Dividend(k, slot) = store.Dividend(k - 1, slot);
  store.Dividend(1, slot) = DividendEntry{fraction, date_value, DateText::From(date_text)};
  return archived;
}

void UpdateDividendRecords(App& app) {
  Screen& screen = app.screen;
  Store& store = app.store;

  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 20, "Select the fund for the dividend update");
  std::optional<int> picked = FundPicker(app);
  if (!picked) return;
  const int slot = *picked;
  const std::string name = store.FundName(slot).name.Str();

  screen.Use(Role::kNormal);
  screen.Clear();
  ShowCurrentRecord(screen, store, slot);
  while (true) {
    int k = screen.ReadKey().Folded();
    if (k == code::kEsc) return;
    if (k == code::kEnter) break;
  }

  const DividendEntry newest = store.Dividend(1, slot);
  const bool empty_record = newest.date_text == kEmptyDateMarker;
  screen.Clear();
  screen.Write(1, 20, "Update dividends for " + name);
  screen.Write(3, 3, "The first step in updating dividends is to enter a date for the dividend.");
  screen.Write(4, 6, "That date should be the trade date (date the dividend was applied).");
  if (!empty_record) screen.Write(6, 21, "The new date should be after " + newest.date_text.Str());
  screen.Write(7, 22, "Type the new dividend date: ");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Write(25, 20, "<Esc> = stop this update, go back to menu", Role::kNormal);
  screen.Write(kDateFieldRow, kDateFieldCol, kDateTemplate, Role::kHiLite);
  std::optional<DateEntry> date = DateEntryField(app);
  if (!date) return;

  screen.Use(Role::kNormal);
  if (!empty_record && !(static_cast<float>(date->value - newest.date_value) > 0.01f)) {
    screen.Write(9, 20, "The new date must be later then " + newest.date_text.Str());
    screen.Write(10, 11, "An earlier date (not considered an update) can be inserted");
    screen.Write(11, 12, "by using the `Dividend record for a fund' option in the");
    screen.Write(12, 28, "`View/Edit files' menu.");
    AnyKeyWait(screen, 14, 26, kPressAnyKeyProceed);
    return;
  }

  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Write(25, 20, "<Esc> = abort this update procedure, go to menu.", Role::kNormal);
  screen.Write(10, 33, "For " + date->long_text);
  screen.Write(11, 13, "Enter the dividend received as a fraction ");
  std::optional<NumberEntry> fraction = NumberEntryField(app, 11, 55, 0);
  screen.ClearBand(15, 25, Role::kNormal);
  if (!fraction) return;

  if (!FractionSizeAccepted(screen, fraction->value)) return;

  screen.ClearBand(12, 24);
  std::string shown = fraction->text;
  for (char& c : shown) {
    if (c == kUnfilled) c = ' ';
  }
  DrawMessageBox(
      screen, 13, 14, 50,
      {"           You have entered " + shown, " as the fractional dividend for " + name + " ",
       "           with the trade date " + date->long_text + "         "});
  std::vector<BarLine> choices = {{19, 23, " Accept and save the above update "},
                                  {20, 23, " Reject the update, go to menu    "}};
  DrawChoiceBox(screen, 18, 21, 36, {" " + choices[0].text + " ", " " + choices[1].text + " "});
  int choice = HiLiteBarList(screen, choices, {.start = 0, .esc_abandons = false});
  if (choice != 0) return;
  // A full record's oldest dividend goes to the archive, in the same save.
  const bool archived = StoreNewestDividend(store, slot, fraction->value, date->value, date->text);
  SaveFileList(
      store, WithArchive({DataFile::kDividends}, archived),
      {.words = "dividend of " + FundInWords(store, slot) + " on " +
                DateInWords(DateText::From(date->text)) + ": " + NumberInWords(fraction->value)});
}

}  // namespace torvex

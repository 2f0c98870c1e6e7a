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

namespace {

// Step 1: the fund whose record takes the dividend, or nothing when the user leaves.
std::optional<int> ChooseTheFund(App& app) {
  app.screen.Use(Role::kNormal);
  app.screen.Clear();
  app.screen.Write(1, 20, "Select the fund for the dividend update");
  return FundPicker(app);
}

// Step 2: the fund's record as it stands, until Enter goes on (true) or Esc leaves.
bool RecordSeenAndAccepted(Screen& screen, const Store& store, int slot) {
  screen.Use(Role::kNormal);
  screen.Clear();
  ShowCurrentRecord(screen, store, slot);
  while (true) {
    int k = screen.ReadKey().Folded();
    if (k == code::kEsc) return false;
    if (k == code::kEnter) return true;
  }
}

// Step 3, the screen: what the date is, the newest dividend it must follow and the template.
void ShowDateScreen(Screen& screen, const std::string& name, const DividendEntry& newest) {
  screen.Clear();
  screen.Write(1, 20, "Update dividends for " + name);
  screen.Write(3, 3, "The first step in updating dividends is to enter a date for the dividend.");
  screen.Write(4, 6, "That date should be the trade date (date the dividend was applied).");
  if (newest.date_text != kEmptyDateMarker) {
    screen.Write(6, 21, "The new date should be after " + newest.date_text.Str());
  }
  screen.Write(7, 22, "Type the new dividend date: ");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Write(25, 20, "<Esc> = stop this update, go back to menu", Role::kNormal);
  screen.Write(kDateFieldRow, kDateFieldCol, kDateTemplate, Role::kHiLite);
}

// Step 4: whether the date is later than the newest dividend (any date is, on an empty
// record); an earlier one is refused with the way to insert it.
bool LaterThanTheNewest(Screen& screen, const DividendEntry& newest, const DateEntry& date) {
  screen.Use(Role::kNormal);
  if (newest.date_text == kEmptyDateMarker ||
      static_cast<float>(date.value - newest.date_value) > 0.01f) {
    return true;
  }
  screen.Write(9, 20, "The new date must be later then " + newest.date_text.Str());
  screen.Write(10, 11, "An earlier date (not considered an update) can be inserted");
  screen.Write(11, 12, "by using the `Dividend record for a fund' option in the");
  screen.Write(12, 28, "`View/Edit files' menu.");
  AnyKeyWait(screen, 14, 26, kPressAnyKeyProceed);
  return false;
}

// Steps 3 and 4: the trade date of the dividend, or nothing when the user leaves or the date
// is refused.
std::optional<DateEntry> DateOfTheDividend(App& app, const std::string& name,
                                           const DividendEntry& newest) {
  ShowDateScreen(app.screen, name, newest);
  std::optional<DateEntry> date = DateEntryField(app);
  if (!date || !LaterThanTheNewest(app.screen, newest, *date)) return std::nullopt;
  return date;
}

// Step 5: the fraction typed for the date, its help box cleared away; nothing on Esc.
std::optional<NumberEntry> FractionOfTheDividend(App& app, const DateEntry& date) {
  Screen& screen = app.screen;
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Write(25, 20, "<Esc> = abort this update procedure, go to menu.", Role::kNormal);
  screen.Write(10, 33, "For " + date.long_text);
  screen.Write(11, 13, "Enter the dividend received as a fraction ");
  std::optional<NumberEntry> fraction = NumberEntryField(app, 11, 55, 0);
  screen.ClearBand(15, 25, Role::kNormal);
  return fraction;
}

// Step 7: the dividend as typed, fund and date with it, and the choice to accept or reject.
bool DividendConfirmed(Screen& screen, const std::string& name, const NumberEntry& fraction,
                       const DateEntry& date) {
  screen.ClearBand(12, 24);
  std::string shown = fraction.text;
  for (char& c : shown) {
    if (c == kUnfilled) c = ' ';
  }
  DrawMessageBox(
      screen, 13, 14, 50,
      {"           You have entered " + shown, " as the fractional dividend for " + name + " ",
       "           with the trade date " + date.long_text + "         "});
  std::vector<BarLine> choices = {{19, 23, " Accept and save the above update "},
                                  {20, 23, " Reject the update, go to menu    "}};
  DrawChoiceBox(screen, 18, 21, 36, {" " + choices[0].text + " ", " " + choices[1].text + " "});
  return HiLiteBarList(screen, choices, {.start = 0, .esc_abandons = false}) == 0;
}

// Step 8: the dividend stored as the fund's newest and saved. A full record's oldest dividend
// goes to the archive, in the same save.
void StoreTheDividend(Store& store, int slot, const NumberEntry& fraction, const DateEntry& date) {
  const bool archived = StoreNewestDividend(store, slot, fraction.value, date.value, date.text);
  SaveFileList(
      store, WithArchive({DataFile::kDividends}, archived),
      {.words = "dividend of " + FundInWords(store, slot) + " on " +
                DateInWords(DateText::From(date.text)) + ": " + NumberInWords(fraction.value)});
}

}  // namespace

void UpdateDividendRecords(App& app) {
  const std::optional<int> slot = ChooseTheFund(app);
  if (!slot || !RecordSeenAndAccepted(app.screen, app.store, *slot)) return;
  const std::string name = app.store.FundName(*slot).name.Str();
  const DividendEntry newest = app.store.Dividend(1, *slot);
  const std::optional<DateEntry> date = DateOfTheDividend(app, name, newest);
  if (!date) return;
  const std::optional<NumberEntry> fraction = FractionOfTheDividend(app, *date);
  // Step 6: a fraction too large is refused; one unusually large is warned of.
  if (!fraction || !FractionSizeAccepted(app.screen, fraction->value)) return;
  if (!DividendConfirmed(app.screen, name, *fraction, *date)) return;
  StoreTheDividend(app.store, *slot, *fraction, *date);
}

}  // namespace torvex

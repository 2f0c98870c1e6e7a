#include "dividends/datechanges.h"

#include <string>

#include "entry/dateentry.h"
#include "store/archive.h"
#include "store/changewords.h"
#include "store/historyedits.h"

namespace torvex {

namespace {

constexpr std::string_view kHelpHint = " <F1> = Help ";
constexpr std::string_view kNoEntry = "No entry";
constexpr std::string_view kBetweenNeighbours =
    "The new date must be a date between neighboring dates or at the";
constexpr std::string_view kPleaseWait = "  Please wait while files are adjusted.  ";

bool HasDate(const DividendEntry& entry) { return entry.date_text != kEmptyDateMarker; }

// Two distinct calendar days are always more than 0.01 apart on the month scale, so "later"
// means a later day and the same day is neither later nor earlier.
bool Later(float date_value, float than) { return static_cast<float>(date_value - than) > 0.01f; }
bool Earlier(float date_value, float than) { return static_cast<float>(than - date_value) > 0.01f; }

void NoDateBox(Screen& screen) {
  const std::string blank(47, ' ');
  DrawMessageBox(
      screen, 8, 16, 47,
      {blank, "  No date or prices are on the line selected.  ", blank,
       std::string(10, ' ') + "press any key to proceed..." + std::string(10, ' '), blank});
  screen.ReadKey();
}

void NoDividendNotice(Screen& screen) {
  screen.Write(15, 17, "There is no dividend on file for the new date.");
  screen.Write(16, 8, "Use the `Edit a dividend fraction' option to enter the dividend.");
  AnyKeyWait(screen, 18, 26, kPressAnyKeyProceed);
}

// The date prompt of the alter and insert screens: the template in hi-lite, then the field.
std::optional<DateEntry> TakeDate(App& app) {
  app.screen.Write(kDateFieldRow, kDateFieldCol, kDateTemplate, Role::kHiLite);
  std::optional<DateEntry> date = DateEntryField(app);
  app.screen.Use(Role::kNormal);
  return date;
}

// Where the fund's oldest dividend goes (entry g with no dated entry after it), the date must
// stay later than every archived dividend of the fund. The refusal's date, or "".
std::string NewestArchivedBefore(const Store& store, int slot, int g, float date_value) {
  if (g < kDividendEntries && HasDate(store.Dividend(g + 1, slot))) return "";
  const std::optional<DividendEntry> newest = NewestArchivedDividend(store, slot);
  if (!newest || Later(date_value, newest->date_value)) return "";
  return newest->date_text.Str();
}

// The refusal of a date that would reach the archive, in the words of the alteration or the
// insertion, and the wait for a key; whether it was refused.
bool ArchiveRefuses(Screen& screen, const Store& store, int slot, int g, float date_value,
                    bool insertion) {
  const std::string newest = NewestArchivedBefore(store, slot, g, date_value);
  if (newest.empty()) return false;
  if (insertion) {
    screen.Write(9, 4,
                 "The date chosen is rejected.  The archive holds dividends up to " + newest + ".");
    AnyKeyWait(screen, 11, 26, kPressAnyKeyProceed);
  } else {
    screen.Write(
        9, 3, "The date entered must be later than " + newest + ", the newest archived dividend.");
    AnyKeyWait(screen, 11, 26, kPressAnyKeyContinue);
  }
  return true;
}

void SaveDividendChange(Store& store, bool archive_changed, std::string words) {
  SaveFileList(store, WithArchive({DataFile::kDividends}, archive_changed), {.words = words});
}

// Alteration, the refusals before the screen: an empty record, or a line below one without a
// date. Whether the entry can be altered.
bool AlterationAllowed(Screen& screen, const Store& store, int slot, int g) {
  if (g == 1 && !HasDate(store.Dividend(1, slot))) {
    screen.Write(7, 12, "This dividend record is empty.  Use the `Update dividend");
    screen.Write(8, 14, "records' option to enter the first date and dividend.");
    AnyKeyWait(screen, 10, 26, kPressAnyKeyContinue);
    return false;
  }
  if (g > 1 && !HasDate(store.Dividend(g - 1, slot))) {
    screen.Write(7, 17, "The date to be edited must follow a true date.");
    AnyKeyWait(screen, 9, 26, kPressAnyKeyContinue);
    return false;
  }
  return true;
}

// Alteration, the screen: the entry between its neighbours, as stored.
void ShowAlterationScreen(Screen& screen, const Store& store, int slot, int g) {
  const std::string newer(g == 1 ? kNoEntry : store.Dividend(g - 1, slot).date_text.View());
  // The older neighbour as stored: an empty one shows the "x" of its marker.
  const std::string older(g == kDividendEntries ? kNoEntry
                                                : store.Dividend(g + 1, slot).date_text.View());
  screen.Write(1, 26, "Alter a date for a dividend");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Write(25, 20, "<Esc> = reject change, go back to list", Role::kNormal);
  screen.Write(3, 8, kBetweenNeighbours);
  screen.Write(4, 25, "beginning or end of the list.");
  screen.Write(6, 6,
               "The current sequence of dates is: " + older + ", " +
                   store.Dividend(g, slot).date_text.Str() + ", " + newer);
  screen.Write(7, 24, "The new, altered date is: ");
}

// Alteration, the tests against the neighbours: later than the older one, earlier than the
// newer one, or both. Whether the date fits; a refusal has been shown and waited for.
bool AlteredDateFits(Screen& screen, const Store& store, int slot, int g, float value) {
  const bool older_dated = g < kDividendEntries && HasDate(store.Dividend(g + 1, slot));
  const float older_value = g < kDividendEntries ? store.Dividend(g + 1, slot).date_value : 0.0f;
  const float newer_value = g > 1 ? store.Dividend(g - 1, slot).date_value : 0.0f;
  if (g == 1 && older_dated) {
    if (!Later(value, older_value)) {
      screen.Write(9, 9, "The date entered must be later than the one on the left above.");
      AnyKeyWait(screen, 11, 26, kPressAnyKeyContinue);
      return false;
    }
  } else if (g > 1 && !older_dated) {
    if (!Earlier(value, newer_value)) {
      screen.Write(9, 7, "The date entered must be earlier than the one on the right above.");
      AnyKeyWait(screen, 11, 26, kPressAnyKeyContinue);
      return false;
    }
  } else if (g > 1) {
    const bool fits =
        Earlier(value, newer_value) && (older_value < 0.01f || Later(value, older_value));
    if (!fits) {
      screen.Write(9, 7, "The date entered must be between the two neighboring dates above");
      screen.Write(10, 18, "unless at the beginning or end of the dates.");
      AnyKeyWait(screen, 12, 26, kPressAnyKeyContinue);
      return false;
    }
  }
  return true;
}

// Alteration, the store: the entry takes the new date and keeps its fraction. Whether it held
// no date before (an older date appended).
bool StoreAlteredDate(Store& store, int slot, int g, const DateEntry& date) {
  DividendEntry& entry = store.Dividend(g, slot);
  const bool appended = !HasDate(entry);
  const std::string before = appended ? std::string("none") : DateInWords(entry.date_text);
  entry.date_text = DateText::From(date.text);
  entry.date_value = date.value;
  SaveDividends(store, {.words = "dividend date of " + FundInWords(store, slot) + ": " + before +
                                 " -> " + DateInWords(entry.date_text)});
  return appended;
}

// Insertion, the refusals before the screen: a line without a date, or the last line.
bool InsertionAllowed(Screen& screen, const Store& store, int slot, int g) {
  if (!HasDate(store.Dividend(g, slot))) {
    NoDateBox(screen);
    return false;
  }
  if (g == kDividendEntries) {
    const std::string blank(56, ' ');
    DrawMessageBox(
        screen, 8, 12, 56,
        {blank, "  The last line cannot be selected for date insertion.  ", blank,
         std::string(14, ' ') + "press any key to proceed..." + std::string(15, ' '), blank});
    screen.ReadKey();
    return false;
  }
  return true;
}

// The older neighbour of an insertion as the screen names it: "No entry" when it has no date.
std::string OlderForInsertion(const Store& store, int slot, int g) {
  const DividendEntry& older = store.Dividend(g + 1, slot);
  return HasDate(older) ? older.date_text.Str() : std::string(kNoEntry);
}

// Insertion, the screen: the dates the new one must lie between.
void ShowInsertionScreen(Screen& screen, const Store& store, int slot, int g) {
  screen.Clear();
  screen.Write(1, 24, "Insert a new date for a dividend");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Write(25, 20, "<Esc> = reject insertion, go back to list", Role::kNormal);
  screen.Write(3, 8, kBetweenNeighbours);
  screen.Write(4, 32, "end of the list.");
  screen.Write(6, 14,
               "The new date must be after " + OlderForInsertion(store, slot, g) + " & before " +
                   store.Dividend(g, slot).date_text.Str());
  screen.Write(7, 23, "The new, inserted date is: ");
}

// Insertion, the tests: earlier than the chosen entry and later than the older one, which
// wins when both fail. Whether the date was refused; the refusal has been waited for.
bool InsertedDateRefused(Screen& screen, const Store& store, int slot, int g, float value) {
  const DividendEntry& newer = store.Dividend(g, slot);
  const DividendEntry& older = store.Dividend(g + 1, slot);
  if (HasDate(older) && !Later(value, older.date_value)) {
    screen.Write(
        9, 10,
        "The date chosen is rejected.  It is not later than " + OlderForInsertion(store, slot, g));
  } else if (!Earlier(value, newer.date_value)) {
    screen.Write(9, 9,
                 "The date chosen is rejected.  It is not earlier than " + newer.date_text.Str());
  } else {
    return false;
  }
  AnyKeyWait(screen, 11, 26, kPressAnyKeyProceed);
  return true;
}

// The row of the insertion's prompt: one empty line below the confirmation, which is a line
// longer when a full record is to lose its oldest entry.
int InsertionPromptRow(const Store& store, int slot) {
  return HasDate(store.Dividend(kDividendEntries, slot)) ? 12 : 11;
}

// Insertion, the confirmation; only Y goes on.
bool InsertionConfirmed(Screen& screen, const Store& store, int slot, const DateEntry& date) {
  screen.Write(9, 16, "Please confirm the date insertion of " + date.long_text);
  if (HasDate(store.Dividend(kDividendEntries, slot))) {
    screen.Write(10, 14, "Completion will erase the data for the oldest entry.");
  }
  screen.Write(InsertionPromptRow(store, slot), 4,
               "Press <Y> to complete the insertion... any other key rejects insertion.");
  return ConfirmedWithY(screen);
}

// Insertion, the store: the new date with fraction 0 after the entry; a full record's oldest
// dividend goes to the archive, in the same save.
void StoreInsertedDate(Store& store, int slot, int g, const DateEntry& date) {
  const std::string pushed = DateInWords(store.Dividend(kDividendEntries, slot).date_text);
  const bool archived = InsertDividendAfter(store, slot, g, date.value, DateText::From(date.text));
  SaveDividendChange(store, archived,
                     "inserted dividend date " + DateInWords(DateText::From(date.text)) + " for " +
                         FundInWords(store, slot) +
                         (archived ? " (" + pushed + " to the archive)" : ""));
}

}  // namespace

void AlterDividendDate(App& app, int slot, int g) {
  Screen& screen = app.screen;
  Store& store = app.store;
  screen.Use(Role::kNormal);
  screen.Clear();
  if (!AlterationAllowed(screen, store, slot, g)) return;
  ShowAlterationScreen(screen, store, slot, g);
  const std::optional<DateEntry> date = TakeDate(app);
  if (!date) return;
  if (!AlteredDateFits(screen, store, slot, g, date->value)) return;
  if (ArchiveRefuses(screen, store, slot, g, date->value, false)) return;
  if (StoreAlteredDate(store, slot, g, *date)) NoDividendNotice(screen);
}

void EraseDividendDate(App& app, int slot, int g) {
  Screen& screen = app.screen;
  Store& store = app.store;
  screen.Use(Role::kNormal);
  if (!HasDate(store.Dividend(g, slot))) {
    NoDateBox(screen);
    return;
  }
  screen.ClearBand(21, 25);
  screen.Write(21, 9, "Please confirm that you want to erase the date and all prices");
  screen.Write(22, 34, "for " + store.Dividend(g, slot).date_text.Str());
  screen.Write(23, 3, "Data is not recoverable -- make sure you have a copy of any data you need.");
  screen.Write(24, 10, "To complete this erasure, press <Y>...any other key aborts.");
  if (!ConfirmedWithY(screen)) return;
  screen.WriteRepeat(8, 19, ' ', 41);
  screen.Write(9, 19, kPleaseWait);
  screen.WriteRepeat(10, 19, ' ', 41);
  const std::string erased = DateInWords(store.Dividend(g, slot).date_text);
  const bool taken_back = EraseDividendAt(store, slot, g);
  SaveDividendChange(
      store, taken_back,
      "erased dividend of " + FundInWords(store, slot) + " on " + erased +
          (taken_back ? " (" + DateInWords(store.Dividend(kDividendEntries, slot).date_text) +
                            " back from the archive)"
                      : ""));
}

void InsertDividendDate(App& app, int slot, int g) {
  Screen& screen = app.screen;
  Store& store = app.store;
  screen.Use(Role::kNormal);
  if (!InsertionAllowed(screen, store, slot, g)) return;
  ShowInsertionScreen(screen, store, slot, g);
  const std::optional<DateEntry> date = TakeDate(app);
  if (!date) return;
  if (InsertedDateRefused(screen, store, slot, g, date->value)) return;
  if (ArchiveRefuses(screen, store, slot, g, date->value, true)) return;
  if (!InsertionConfirmed(screen, store, slot, *date)) return;
  // The confirmation stays in view above the wait.
  const int prompt_row = InsertionPromptRow(store, slot);
  for (int row = prompt_row + 1; row <= prompt_row + 4; ++row) screen.WriteRepeat(row, 1, ' ', 80);
  screen.Write(15, 19, kPleaseWait);
  StoreInsertedDate(store, slot, g, *date);
  NoDividendNotice(screen);
}

}  // namespace torvex

#include "prices/datechanges.h"

#include <optional>
#include <string>

#include "entry/dateentry.h"
#include "prices/datelist.h"
#include "prices/update.h"
#include "store/archive.h"
#include "store/changewords.h"
#include "store/historyedits.h"

namespace torvex {

namespace {

constexpr std::string_view kHelpHint = " <F1> = Help ";
constexpr std::string_view kNoEntry = "No entry";
constexpr std::string_view kPleaseWait = "  Please wait while files are adjusted.  ";
constexpr std::string_view kBetweenNeighbours =
    "The new date must be a date between neighboring dates or at the";

// The smallest difference in months that counts as later or earlier, and the band around
// one month within which a date needs no confirmation.
constexpr double kLater = 0.01;
constexpr double kShortest = 0.5;
constexpr double kLongest = 1.5;

bool Unused(const Store& store, int date) {
  return store.PriceDate(date).date_text == kEmptyDateMarker;
}
std::string TextOf(const Store& store, int date) { return store.PriceDate(date).date_text.Str(); }
double ValueOf(const Store& store, int date) { return store.PriceDate(date).date_value; }
bool OffInterval(double d) { return d > kLongest || d < kShortest; }

// A refusal under the date field, waiting for any key.
void Refuse(Screen& screen, int col, std::string_view text, std::string_view prompt) {
  screen.Use(Role::kNormal);
  screen.Write(9, col, text);
  AnyKeyWait(screen, 11, 26, prompt);
}

// Where the record's oldest date goes (the last in use, or the first free line after it), a
// date must stay later than every archived one. The refusal when it would not, or "".
std::string ArchiveRefusal(const Store& store, int date, double n, std::string_view what) {
  if (date < kPriceDates && !Unused(store, date + 1)) return "";
  const std::optional<PriceDateRecord> newest = NewestArchivedDate(store);
  if (!newest || n - newest->date_value > kLater) return "";
  return std::string(what) + newest->date_text.Str();
}

// Alteration, the preconditions: a first date must be entered through the monthly update, and
// a date to be edited must follow a true date. Whether the date can be altered.
bool AlterationAllowed(Screen& screen, const Store& store, int date) {
  if (date == 1 && Unused(store, 1)) {
    screen.Write(7, 15, "Use the `Update share prices' option to enter date");
    screen.Write(8, 24, "and prices for the first entry.");
    AnyKeyWait(screen, 10, 26, kPressAnyKeyContinue);
    return false;
  }
  if (date > 1 && Unused(store, date - 1)) {
    screen.Write(7, 17, "The date to be edited must follow a true date.");
    AnyKeyWait(screen, 9, 26, kPressAnyKeyContinue);
    return false;
  }
  return true;
}

// Alteration, the screen: the neighbours of the date as they stand and the field's template.
void ShowAlterationScreen(Screen& screen, const Store& store, int date) {
  const std::string newer = date == 1 ? std::string(kNoEntry) : TextOf(store, date - 1);
  const std::string older = date == kPriceDates ? std::string(kNoEntry) : TextOf(store, date + 1);
  screen.Write(1, 25, "Alter a date for share prices");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Use(Role::kNormal);
  screen.Write(25, 20, "<Esc> = reject change, go back to date list");
  screen.Write(3, 8, kBetweenNeighbours);
  screen.Write(4, 25, "beginning or end of the list.");
  screen.Write(
      6, 6,
      "The current sequence of dates is: " + older + ", " + TextOf(store, date) + ", " + newer);
  screen.Write(7, 24, "The new, altered date is: ");
  screen.Write(kDateFieldRow, kDateFieldCol, kDateTemplate, Role::kHiLite);
}

// What the tests of an altered date find.
enum class DateTest { kRefused, kAccepted, kOffInterval };

// Alteration, the tests against the neighbours, then against the archive; a refusal has been
// shown and waited for.
DateTest TestAlteredDate(Screen& screen, const Store& store, int date, double n) {
  bool warn = false;
  if (date == 1) {
    if (!Unused(store, 2)) {  // with no older date any date will do
      double d = n - ValueOf(store, 2);
      if (OffInterval(d)) {
        if (d <= kLater) {
          Refuse(screen, 9, "The date entered must be later than the one on the left above.",
                 kPressAnyKeyContinue);
          return DateTest::kRefused;
        }
        warn = true;
      }
    }
  } else if (date == kPriceDates) {
    double d = ValueOf(store, kPriceDates - 1) - n;
    if (OffInterval(d)) {
      if (d <= kLater) {
        Refuse(screen, 8, "The date entered must be earlier than the one on the right above.",
               kPressAnyKeyContinue);
        return DateTest::kRefused;
      }
      warn = true;
    }
  } else {
    double up = ValueOf(store, date - 1) - n;
    // An unused older neighbour counts as one month away.
    double down = ValueOf(store, date + 1) >= kLater ? n - ValueOf(store, date + 1) : 1.0;
    if (up <= kLater || down <= kLater) {
      Refuse(screen, 7, "The date entered must be between the two neighboring dates above.",
             kPressAnyKeyContinue);
      return DateTest::kRefused;
    }
    warn = OffInterval(up) || OffInterval(down);
  }
  if (std::string refusal = ArchiveRefusal(store, date, n, "The date entered must be later than ");
      !refusal.empty()) {
    Refuse(screen, 5, refusal + ", the newest archived date.", kPressAnyKeyContinue);
    return DateTest::kRefused;
  }
  return warn ? DateTest::kOffInterval : DateTest::kAccepted;
}

// Alteration, the store: the new date in place of the old; the prices of the date stay as
// they are.
void StoreAlteredDate(Store& store, int date, const DateEntry& entry) {
  const std::string before = DateInWords(store.PriceDate(date).date_text);
  store.PriceDate(date) = PriceDateRecord{entry.value, DateText::From(entry.text)};
  SavePriceDates(store, {.words = "price date " + before + " -> " +
                                  DateInWords(store.PriceDate(date).date_text)});
}

// Insertion, the preconditions: the chosen line holds a date and is not the last.
bool InsertionAllowed(Screen& screen, const Store& store, int date) {
  if (Unused(store, date)) {
    ShowDateListMessage(screen, DateListMessage::kNoDateOnLine);
    return false;
  }
  if (date == kPriceDates) {
    ShowDateListMessage(screen, DateListMessage::kLastLine);
    return false;
  }
  return true;
}

// The older neighbour of an insertion as the screen names it: "No entry" when unused.
std::string OlderForInsertion(const Store& store, int date) {
  return Unused(store, date + 1) ? std::string(kNoEntry) : TextOf(store, date + 1);
}

// Insertion, the screen: the dates the new one must lie between and the field's template.
void ShowInsertionScreen(Screen& screen, const Store& store, int date) {
  screen.Write(1, 23, "Insert a new date for share prices");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Use(Role::kNormal);
  screen.Write(25, 20, "<Esc> = reject insertion, go back to date list");
  screen.Write(3, 8, kBetweenNeighbours);
  screen.Write(4, 32, "end of the list.");
  screen.Write(6, 11,
               "The new date must be before " + TextOf(store, date) + " & after  " +
                   OlderForInsertion(store, date));
  screen.Write(7, 23, "The new, inserted date is: ");
  screen.Write(kDateFieldRow, kDateFieldCol, kDateTemplate, Role::kHiLite);
}

// Insertion, the tests: later than the older neighbour (that test wins when both fail),
// earlier than the chosen date, and later than the archive. Whether the date was refused; the
// refusal has been shown and waited for.
bool InsertedDateRefused(Screen& screen, const Store& store, int date, double n) {
  const std::string older = OlderForInsertion(store, date);
  if (!Unused(store, date + 1) && n - ValueOf(store, date + 1) <= kLater) {
    Refuse(screen, 10, "The date chosen is rejected.  It is not later than " + older,
           kPressAnyKeyProceed);
    return true;
  }
  if (ValueOf(store, date) - n <= kLater) {
    Refuse(screen, 9, "The date chosen is rejected.  It is not earlier than " + TextOf(store, date),
           kPressAnyKeyProceed);
    return true;
  }
  if (std::string refusal = ArchiveRefusal(store, date, n,
                                           "The date chosen is rejected.  The archive holds "
                                           "dates up to ");
      !refusal.empty()) {
    Refuse(screen, 6, refusal + ".", kPressAnyKeyProceed);
    return true;
  }
  return false;
}

// Insertion, the confirmation, which warns when the oldest date will be lost; only Y goes on.
bool InsertionConfirmed(Screen& screen, const Store& store, const DateEntry& entry) {
  screen.Use(Role::kNormal);
  screen.Write(9, 16, "Please confirm the date insertion of " + entry.long_text);
  const bool full = !Unused(store, kPriceDates);
  if (full) screen.Write(10, 12, "Completion will erase the data now for the oldest entry.");
  screen.Write(full ? 12 : 11, 4,
               "Press <Y> to complete the insertion... any other key rejects insertion.");
  return ConfirmedWithY(screen);
}

// Insertion, the store: the new date goes in after the chosen one with empty prices; the
// oldest date and its prices go to the archive when the list is full, in the same save.
void StoreInsertedDate(Store& store, int date, const DateEntry& entry) {
  const std::string pushed = DateInWords(store.PriceDate(kPriceDates).date_text);
  const bool archived =
      InsertPriceDateAfter(store, date, PriceDateRecord{entry.value, DateText::From(entry.text)});
  SaveFileList(store, WithArchive({DataFile::kSharePrices, DataFile::kDates}, archived),
               {.words = "inserted price date " + DateInWords(store.PriceDate(date + 1).date_text) +
                         (archived ? " (" + pushed + " to the archive)" : "")});
}

}  // namespace

DateActionEnd AlterPriceDate(App& app, int date) {
  Screen& screen = app.screen;
  Store& store = app.store;
  screen.Use(Role::kNormal);
  screen.Clear();
  if (!AlterationAllowed(screen, store, date)) return DateActionEnd::kBackToList;
  ShowAlterationScreen(screen, store, date);
  const std::optional<DateEntry> entry = DateEntryField(app);
  if (!entry) return DateActionEnd::kBackToList;
  const DateTest test = TestAlteredDate(screen, store, date, entry->value);
  if (test == DateTest::kRefused) return DateActionEnd::kBackToList;
  if (test == DateTest::kOffInterval) {
    screen.Use(Role::kNormal);
    if (!ConfirmOffIntervalDate(screen, *entry)) return DateActionEnd::kBackToList;
  }
  StoreAlteredDate(store, date, *entry);
  return DateActionEnd::kLeaveOption;
}

DateActionEnd ErasePriceDate(App& app, int date) {
  Screen& screen = app.screen;
  Store& store = app.store;
  if (Unused(store, date)) {
    ShowDateListMessage(screen, DateListMessage::kNoDateOnLine);
    return DateActionEnd::kBackToList;
  }
  screen.ClearBand(20, 25, Role::kNormal);  // the list above stays in view
  screen.Write(20, 9, "Please confirm that you want to erase the date and all prices");
  screen.Write(21, 34, "for " + TextOf(store, date));
  screen.Write(23, 3, "Data is not recoverable -- make sure you have a copy of any data you need.");
  screen.Write(24, 10, "To complete this erasure, press <Y>...any other key aborts.");
  if (!ConfirmedWithY(screen)) return DateActionEnd::kBackToList;
  screen.Write(9, 19, kPleaseWait);
  const std::string erased = DateInWords(store.PriceDate(date).date_text);

  // The freed last line takes the newest archived date back, in the same save.
  const bool taken_back = ErasePriceDateAt(store, date);
  std::string words = "erased price date " + erased;
  if (taken_back) {
    words += " (" + DateInWords(store.PriceDate(kPriceDates).date_text) + " back from the archive)";
  }
  // All files or none: the prices and the dates must keep belonging together.
  SaveFileList(store, WithArchive({DataFile::kSharePrices, DataFile::kDates}, taken_back),
               {.words = words});
  return DateActionEnd::kBackToList;
}

DateActionEnd InsertPriceDate(App& app, int date) {
  Screen& screen = app.screen;
  Store& store = app.store;
  if (!InsertionAllowed(screen, store, date)) return DateActionEnd::kBackToList;
  screen.Use(Role::kNormal);
  screen.Clear();
  ShowInsertionScreen(screen, store, date);
  const std::optional<DateEntry> entry = DateEntryField(app);
  if (!entry) return DateActionEnd::kBackToList;
  if (InsertedDateRefused(screen, store, date, entry->value)) return DateActionEnd::kBackToList;
  if (!InsertionConfirmed(screen, store, *entry)) return DateActionEnd::kBackToList;
  screen.ClearBand(9, 12, Role::kNormal);
  screen.Write(15, 19, kPleaseWait);
  StoreInsertedDate(store, date, *entry);
  screen.Write(15, 14, "There are no share prices on file for the new date.");
  screen.Write(16, 14, "Use the `View prices for a date' option to enter prices.");
  AnyKeyWait(screen, 18, 26, kPressAnyKeyProceed);
  return DateActionEnd::kBackToList;
}

}  // namespace torvex

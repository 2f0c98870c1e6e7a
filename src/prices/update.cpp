#include "prices/update.h"

#include <string>

#include "core/numfmt.h"
#include "entry/dateentry.h"
#include "entry/entryhelp.h"
#include "entry/numberentry.h"
#include "entry/pricecolumn.h"
#include "store/archive.h"
#include "store/changewords.h"

namespace torvex {

namespace {

constexpr int kNameCol = 8;
constexpr std::string_view kHelpHint = " <F1> = Help ";
constexpr std::string_view kNextStepLabels[3] = {
    "Accept the prices shown  ", "Change some of the prices", "Abort, erase this update "};

}  // namespace

bool ConfirmOffIntervalDate(Screen& screen, const DateEntry& date) {
  screen.Write(9, 16, "The date selected (" + date.long_text + ") is more than two");
  screen.Write(10, 17, "weeks off the preferred interval of one month.");
  screen.Write(11, 15, "Please confirm the use of this date for the update.");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Write(13, 17, "Do you want to continue with this date?...Y/N", Role::kNormal);
  while (true) {
    Key key = screen.ReadKey();
    int k = key.Folded();
    if (k == 'Y' || k == 'y') return true;
    if (k == 'N' || k == 'n') return false;
    if (k == code::kF1) {
      screen.SetTextWindow(15, 25);
      screen.Use(Role::kHelp);
      screen.ClearWindow();
      EntryHelpBox(screen, 1);
      screen.ResetTextWindow();
      screen.Use(Role::kNormal);
    }
  }
}

namespace {

// Step 1, the screen: what the update is for, the last update's date and the field's template.
void ShowDateScreen(Screen& screen, const Store& store) {
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 30, "Update Share Prices");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Use(Role::kNormal);
  screen.Write(3, 14, "The price of a share for each fund should be entered");
  screen.Write(4, 14, "every month, preferably for the last day of the month.");
  bool first_update = store.PriceDate(1).date_text == kEmptyDateMarker;
  std::string last = first_update ? "(No entry)" : store.PriceDate(1).date_text.Str();
  screen.Write(5, 14, "The last share price update was for " + last);
  screen.Write(7, 21, "The date for this update is: ");
  screen.Write(kDateFieldRow, kDateFieldCol, kDateTemplate, Role::kHiLite);
}

// Step 1, the interval test: a date not later than the newest is refused, one off the rhythm
// of a month needs the user's confirmation. Whether the update goes on with the date.
bool IntervalAccepted(Screen& screen, const Store& store, const DateEntry& date) {
  UpdateInterval interval = CheckUpdateInterval(store, date.value);
  if (interval == UpdateInterval::kNotLater) {
    screen.Use(Role::kNormal);
    screen.Write(9, 14, "The date entered must be later than the last entry.");
    AnyKeyWait(screen, 11, 26, kPressAnyKeyContinue);
    return false;
  }
  if (interval == UpdateInterval::kOffInterval) {
    screen.Use(Role::kNormal);
    return ConfirmOffIntervalDate(screen, date);
  }
  return true;
}

// Step 1: the date of the update, or nothing when the user leaves or the date is refused.
std::optional<DateEntry> DateOfTheUpdate(App& app) {
  ShowDateScreen(app.screen, app.store);
  std::optional<DateEntry> date = DateEntryField(app);
  if (!date || !IntervalAccepted(app.screen, app.store, *date)) return std::nullopt;
  return date;
}

// The lines of the price grid: the funds in display order, then the market index.
class PriceLines {
 public:
  explicit PriceLines(const Store& store) : store_(store) {}
  int Count() const { return store_.FundCount() + 1; }
  int SeriesOf(int line) const {
    return line <= store_.FundCount() ? store_.DisplayOrder(line) : kIndexSeries;
  }
  std::string NameOf(int line) const { return store_.FundName(SeriesOf(line)).name.Str(); }
  float LastPrice(int line) const { return store_.Price(1, SeriesOf(line)); }

 private:
  const Store& store_;
};

// Step 2, the screen: a line for each fund and the index with its last price, and the keys.
void ShowPriceGrid(Screen& screen, const PriceLines& lines, const DateEntry& date) {
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 12, "Enter share prices for " + date.long_text);
  screen.Write(3, kNameCol, "Fund Name          Update Price  Last Price");
  screen.Write(4, kNameCol, "-----------------  ------------  ----------");
  for (int p = 1; p <= lines.Count(); ++p) {
    screen.Write(p + 4, kNameCol,
                 lines.NameOf(p) + "  " + std::string(12, ' ') + "  " +
                     FormatUsing("#######.##", lines.LastPrice(p)));
  }
  screen.WriteRepeat(23, 1, '-', 80);
  screen.Write(24, 3, "Enter the share price for the update.  Press <Enter/return> when correct.");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Write(25, 20, "<Esc> = abort this update procedure, go to menu.", Role::kNormal);
}

// Step 2, the help of a price line; it takes the F1 hint off row 25.
void ShowPriceLineHelp(Screen& screen) {
  screen.Use(Role::kHelp);
  EntryHelpBox(screen, 2);
  screen.Use(Role::kNormal);
  screen.WriteRepeat(25, 3, ' ', 17);
  screen.Use(Role::kHiLite);
}

// Step 2: the prices typed line by line into prices; false when the user leaves with Esc.
bool TypeThePrices(Screen& screen, const PriceLines& lines, PriceColumn& prices) {
  for (int p = 1; p <= lines.Count(); ++p) {
    screen.Write(p + 4, kNameCol, lines.NameOf(p), Role::kHiLite);
    screen.WriteRepeat(p + 4, 27, ' ', 12);
    std::optional<NumberEntry> price =
        EditNumberCells(screen, p + 4, 28, [&] { ShowPriceLineHelp(screen); });
    if (!price) return false;
    prices[lines.SeriesOf(p) - 1] = price->value;
    screen.Use(Role::kNormal);
    screen.HideCursor();
    screen.Write(
        p + 4, kNameCol,
        lines.NameOf(p) + "  " + FormatUsing(kPriceTemplate, prices[lines.SeriesOf(p) - 1]));
  }
  return true;
}

// The choices of the next-step menu, in their order.
enum class NextStep { kAccept, kChange, kAbort };

std::vector<BarLine> NextStepLabels() {
  std::vector<BarLine> labels;
  for (int i = 0; i < 3; ++i) labels.push_back({10 + i, 54, std::string(kNextStepLabels[i])});
  return labels;
}

// Step 3, the menu: drawn over the grid's right side and the key lines, and a label chosen.
NextStep ChooseNextStep(Screen& screen, const std::vector<BarLine>& labels) {
  screen.Use(Role::kNormal);
  for (int r = 5; r <= 20; ++r) screen.WriteRepeat(r, 52, ' ', 29);
  screen.WriteRepeat(24, 1, ' ', 80);
  screen.WriteRepeat(25, 1, ' ', 80);
  screen.Write(24, 16, "Use the Up/Down cursors to move the Hi-Lite bar.");
  screen.Write(25, 17, "Press <Enter/Return> to select the next step.");
  screen.Write(8, 56, "Select the next step");
  DrawChoiceBox(
      screen, 9, 52, 27,
      {" " + labels[0].text + " ", " " + labels[1].text + " ", " " + labels[2].text + " "});
  return static_cast<NextStep>(HiLiteBarList(screen, labels, {.start = 0, .esc_abandons = false}));
}

// Step 3, the change: the correction pass over the typed prices with the price column editor.
void ChangeSomePrices(App& app, const BarLine& label, PriceColumn& prices) {
  Screen& screen = app.screen;
  screen.Write(label.row, label.col, label.text, Role::kNormal);
  screen.WriteRepeat(24, 1, ' ', 80);
  screen.WriteRepeat(25, 1, ' ', 80);
  screen.Write(24, 1,
               "Up/Down cursor to move to price for edit.  Press <Enter/Return> to start edit.");
  screen.Write(25, 3, kHelpHint, Role::kHelp);
  screen.Write(25, 22, "<Enter/Return> = accept new line    <Esc> = End editing", Role::kNormal);
  PriceColumnEditor(app, 4, prices, kNameCol);
}

// Step 3, the acceptance: the new date and its prices become the newest of the history. When
// the history is full its oldest date goes to the archive, in the same save.
void StoreTheUpdate(Store& store, const PriceColumn& prices, const DateEntry& date) {
  const bool archived =
      StoreMonthlyUpdate(store, prices, PriceDateRecord{date.value, DateText::From(date.text)});
  SaveFileList(store, WithArchive({DataFile::kSharePrices, DataFile::kDates}, archived),
               {.words = "monthly update " + DateInWords(DateText::From(date.text))});
}

}  // namespace

void UpdateSharePrices(App& app) {
  std::optional<DateEntry> date = DateOfTheUpdate(app);
  if (!date) return;
  const PriceLines lines(app.store);
  PriceColumn prices{};
  ShowPriceGrid(app.screen, lines, *date);
  if (!TypeThePrices(app.screen, lines, prices)) return;
  const std::vector<BarLine> labels = NextStepLabels();
  while (true) {
    const NextStep step = ChooseNextStep(app.screen, labels);
    if (step == NextStep::kAccept) return StoreTheUpdate(app.store, prices, *date);
    if (step == NextStep::kAbort) return;
    ChangeSomePrices(app, labels[1], prices);
  }
}

}  // namespace torvex

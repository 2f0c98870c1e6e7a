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

void UpdateSharePrices(App& app) {
  Screen& screen = app.screen;
  Store& store = app.store;

  // Step 1: the date.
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
  std::optional<DateEntry> date = DateEntryField(app);
  if (!date) return;
  UpdateInterval interval = CheckUpdateInterval(store, date->value);
  if (interval == UpdateInterval::kNotLater) {
    screen.Use(Role::kNormal);
    screen.Write(9, 14, "The date entered must be later than the last entry.");
    AnyKeyWait(screen, 11, 26, kPressAnyKeyContinue);
    return;
  }
  if (interval == UpdateInterval::kOffInterval) {
    screen.Use(Role::kNormal);
    if (!ConfirmOffIntervalDate(screen, *date)) return;
  }

  // Step 2: the prices, line by line.
  PriceColumn update_prices{};
  const int lines = store.FundCount() + 1;
  auto series_of = [&](int p) {
    return p <= store.FundCount() ? store.DisplayOrder(p) : kIndexSeries;
  };
  auto name_of = [&](int p) { return store.FundName(series_of(p)).name.Str(); };
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 12, "Enter share prices for " + date->long_text);
  screen.Write(3, kNameCol, "Fund Name          Update Price  Last Price");
  screen.Write(4, kNameCol, "-----------------  ------------  ----------");
  for (int p = 1; p <= lines; ++p) {
    screen.Write(p + 4, kNameCol,
                 name_of(p) + "  " + std::string(12, ' ') + "  " +
                     FormatUsing("#######.##", store.Price(1, series_of(p))));
  }
  screen.WriteRepeat(23, 1, '-', 80);
  screen.Write(24, 3, "Enter the share price for the update.  Press <Enter/return> when correct.");
  screen.Write(25, 4, kHelpHint, Role::kHelp);
  screen.Write(25, 20, "<Esc> = abort this update procedure, go to menu.", Role::kNormal);
  auto price_line_help = [&] {
    screen.Use(Role::kHelp);
    EntryHelpBox(screen, 2);
    screen.Use(Role::kNormal);
    screen.WriteRepeat(25, 3, ' ', 17);
    screen.Use(Role::kHiLite);
  };
  for (int p = 1; p <= lines; ++p) {
    screen.Write(p + 4, kNameCol, name_of(p), Role::kHiLite);
    screen.WriteRepeat(p + 4, 27, ' ', 12);
    std::optional<NumberEntry> price = EditNumberCells(screen, p + 4, 28, price_line_help);
    if (!price) return;
    update_prices[series_of(p) - 1] = price->value;
    screen.Use(Role::kNormal);
    screen.HideCursor();
    screen.Write(p + 4, kNameCol,
                 name_of(p) + "  " + FormatUsing(kPriceTemplate, update_prices[series_of(p) - 1]));
  }

  // Step 3: accept, change or abort.
  std::vector<BarLine> labels;
  for (int i = 0; i < 3; ++i) labels.push_back({10 + i, 54, std::string(kNextStepLabels[i])});
  while (true) {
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
    int choice = HiLiteBarList(screen, labels, {.start = 0, .esc_abandons = false});
    if (choice == 0) {
      // When the history is full its oldest date goes to the archive, in the same save.
      const bool archived = StoreMonthlyUpdate(
          store, update_prices, PriceDateRecord{date->value, DateText::From(date->text)});
      SaveFileList(store, WithArchive({DataFile::kSharePrices, DataFile::kDates}, archived),
                   {.words = "monthly update " + DateInWords(DateText::From(date->text))});
      return;
    }
    if (choice == 2) return;
    screen.Write(labels[1].row, labels[1].col, labels[1].text, Role::kNormal);
    screen.WriteRepeat(24, 1, ' ', 80);
    screen.WriteRepeat(25, 1, ' ', 80);
    screen.Write(24, 1,
                 "Up/Down cursor to move to price for edit.  Press <Enter/Return> to start edit.");
    screen.Write(25, 3, kHelpHint, Role::kHelp);
    screen.Write(25, 22, "<Enter/Return> = accept new line    <Esc> = End editing", Role::kNormal);
    PriceColumnEditor(app, 4, update_prices, kNameCol);
  }
}

}  // namespace torvex

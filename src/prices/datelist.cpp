#include "prices/datelist.h"

#include <optional>
#include <string>
#include <vector>

#include "core/numfmt.h"
#include "entry/pricecolumn.h"
#include "prices/datechanges.h"
#include "store/changewords.h"

namespace torvex {

namespace {

constexpr std::string_view kHelpHint = " <F1> = Help ";
constexpr std::string_view kNoDate = " No date";
constexpr int kActions = 4;
constexpr std::string_view kActionLabels[kActions] = {
    "View prices for a date", "Edit (alter) a date   ", "Erase a date          ",
    "Insert a date         "};

// The F1 help of each action, rows 21 to 25 from column 41.
constexpr std::string_view kActionHelp[kActions][5] = {
    {" The share price for every fund & the   ", " market index can be viewed for the     ",
     " date selected from the above list.     ", " As an option, the prices can be edited ",
     " but the date cannot be changed.        "},
    {" Any date in the above list can be alt- ", " ered.  However, the change must keep   ",
     " the date between its two neighboring   ", " dates.  Use `Erase' and `Insert' to    ",
     " make a major date change.              "},
    {" Any date in the above list can be      ", " erased.  When the erasure is confirmed ",
     " and completed, all the share prices    ", " and the market index for the date will ",
     " also be erased.                        "},
    {" A new date can be inserted between any ", " two dates or added at the end of the   ",
     " list of dates.  If a date is added     ", " when the list is already full, the     ",
     " last (121st) date will be discarded.   "}};

// The prompt of the date selection for each action: column, text.
struct Prompt {
  int col;
  std::string_view text;
};
constexpr Prompt kSelectPrompts[kActions] = {
    {16, "Select the date for which prices will be shown."},
    {25, "Select the date to be altered."},
    {17, "Select the date to be considered for erasure."},
    {14, "Select the date which the inserted date will follow."}};

constexpr std::string_view kViewLabels[2] = {"Return to list of dates     ",
                                             "Edit the prices for "};
constexpr std::string_view kAcceptLabels[2] = {"Accept the prices as shown ",
                                               "Reject changes, go to dates"};

// Box width and left column of each message, and the blanks around "press any key to
// proceed..." on its fifth line.
struct MessageSpec {
  std::string_view text;
  int col;
  int before;
  int after;
};
constexpr std::string_view kMessagePrompt = "press any key to proceed...";
constexpr MessageSpec kMessages[] = {
    {"  A date must be on the line above the one selected.  ", 10, 13, 14},
    {"  A date must be assigned before prices can be entered.  ", 10, 15, 15},
    {"  No date or prices are on the line selected.  ", 16, 10, 10},
    {"  The last line cannot be selected for date insertion.  ", 12, 14, 15}};

std::string DateTextOf(const Store& store, int date) {
  return store.PriceDate(date).date_text.Str();
}

// The list screen with the action menu box; the bar is not drawn yet.
void DrawList(Screen& screen, const Store& store) {
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 25, "List of Dates for Share Prices");
  for (int date = 1; date <= kPriceDates; ++date) {
    DateListPlace place = PlaceOfDate(date);
    screen.Write(place.row, place.col, DateTextOf(store, date));
  }
  screen.WriteRepeat(19, 1, '-', 80);
  screen.Write(22, 2, "<Esc> = quit");
  screen.Write(24, 1, kHelpHint, Role::kHelp);
  screen.Use(Role::kNormal);
  screen.Write(20, 42, "Use <Up/Down>; <Enter/Return> selects");
  std::vector<std::string> lines;
  for (std::string_view label : kActionLabels) lines.push_back(" " + std::string(label) + " ");
  DrawChoiceBox(screen, 20, 15, 24, {lines[0], lines[1], lines[2], lines[3]});
}

// The action menu under the list: the chosen action 0..3, or nothing on Esc.
std::optional<int> ChooseAction(Screen& screen) {
  std::vector<BarLine> bar;
  for (int a = 0; a < kActions; ++a) bar.push_back({21 + a, 17, std::string(kActionLabels[a])});
  BarListOptions options;
  options.on_key = [&screen](int current, int key) {
    if (key == code::kDown || key == code::kUp) {
      // A help text stays only while the bar stands on its action.
      screen.Use(Role::kNormal);
      for (int row = 21; row <= 25; ++row) screen.WriteRepeat(row, 41, ' ', 40);
    } else if (key == code::kF1) {
      screen.Use(Role::kHelp);
      for (int i = 0; i < 5; ++i) screen.Write(21 + i, 41, kActionHelp[current][i]);
      screen.Use(Role::kNormal);
    }
  };
  int chosen = HiLiteBarList(screen, bar, options);
  if (chosen < 0) return std::nullopt;
  return chosen;
}

// Picks a date in the list with a bar that moves within a column and between columns: the
// chosen date 1..121, or nothing on Esc.
std::optional<int> SelectDate(Screen& screen, const Store& store, int action) {
  screen.ClearBand(20, 25, Role::kNormal);
  screen.Write(22, 11, "Use <Up/Down> cursors to move Hi-Lite bar within a column.");
  screen.Write(23, 17, "Change columns by using <Left/Right> cursors.");
  screen.Write(24, 15, "Press <Enter/Return> to select the Hi-Lited date.");
  screen.Write(25, 18, "Press <Esc> to quit and return to date view.");
  screen.Write(20, kSelectPrompts[action].col, kSelectPrompts[action].text);
  int line = 1;
  int column = 1;
  while (true) {
    const int lines = column == 1 ? 16 : 15;
    if (line > lines) line = lines;
    const int date = column == 1 ? line : 15 * column + line - 14;
    const DateListPlace place = PlaceOfDate(date);
    auto redraw_normal = [&] {
      screen.Write(place.row, place.col, DateTextOf(store, date), Role::kNormal);
    };
    screen.Write(place.row, place.col, DateTextOf(store, date), Role::kHiLite);
    screen.Use(Role::kNormal);
    int k = screen.ReadKey().Folded();
    if (k == code::kEsc) {
      return std::nullopt;
    } else if (k == code::kEnter) {
      return date;
    } else if (k == code::kDown) {
      redraw_normal();
      line = line % lines + 1;
    } else if (k == code::kUp) {
      redraw_normal();
      line = line == 1 ? lines : line - 1;
    } else if (k == code::kRight) {
      redraw_normal();
      column = column % 8 + 1;
    } else if (k == code::kLeft) {
      redraw_normal();
      column = column == 1 ? 8 : column - 1;
    }
  }
}

// The series of the lines of a price grid: the funds in display order, then the index.
std::vector<int> LineSeries(const Store& store) {
  std::vector<int> series;
  for (int p = 1; p <= store.FundCount(); ++p) series.push_back(store.DisplayOrder(p));
  series.push_back(kIndexSeries);
  return series;
}

void EditPricesOfDate(App& app, int date) {
  Screen& screen = app.screen;
  Store& store = app.store;
  if (store.PriceDate(date).date_value < 0.01f) {
    ShowDateListMessage(screen, DateListMessage::kNoDateForPrices);
    return;
  }
  constexpr int kNameCol = 14;
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 14, "Edit share prices for " + DateTextOf(store, date));
  screen.Write(3, kNameCol, "Fund Name          Update Price");
  screen.Write(4, kNameCol, "-----------------  ------------");
  const std::vector<int> series = LineSeries(store);
  for (size_t q = 0; q < series.size(); ++q) {
    screen.Write(static_cast<int>(q) + 5, kNameCol,
                 store.FundName(series[q]).name.Str() + "  " +
                     FormatUsing(kPriceTemplate, store.Price(date, series[q])));
  }
  screen.WriteRepeat(23, 1, '-', 80);
  screen.Write(24, 1,
               "Up/Down cursor to move to price for edit.  Press <Enter/Return> to start edit.");
  screen.Write(25, 3, kHelpHint, Role::kHelp);
  screen.Write(25, 22, "<Enter/Return> = accept new line    <Esc> = End editing", Role::kNormal);

  PriceColumn edit{};
  for (int s : series) edit[s - 1] = store.Price(date, s);
  PriceColumnEditor(app, 4, edit, kNameCol);

  screen.Use(Role::kNormal);
  for (int row = 5; row <= 20; ++row) screen.WriteRepeat(row, 52, ' ', 29);
  screen.WriteRepeat(24, 1, ' ', 80);
  screen.WriteRepeat(25, 1, ' ', 80);
  DrawChoiceBox(
      screen, 7, 47, 29,
      {" " + std::string(kAcceptLabels[0]) + " ", " " + std::string(kAcceptLabels[1]) + " "});
  std::vector<BarLine> bar = {{8, 49, std::string(kAcceptLabels[0])},
                              {9, 49, std::string(kAcceptLabels[1])}};
  if (HiLiteBarList(screen, bar, {}) != 0) return;
  int changed = 0;
  for (int s : series) changed += store.Price(date, s) != edit[s - 1] ? 1 : 0;
  for (int s : series) store.Price(date, s) = edit[s - 1];
  SaveSharePrices(
      store, {.words = "share prices on " + DateInWords(store.PriceDate(date).date_text) + ": " +
                       std::to_string(changed) + (changed == 1 ? " value" : " values")});
}

// The prices of a date beside those of its two neighbours, with the way on to editing them.
void ViewPricesForDate(App& app, int date) {
  Screen& screen = app.screen;
  const Store& store = app.store;
  if (date > 1 && store.PriceDate(date - 1).date_value < 0.01f) {
    ShowDateListMessage(screen, DateListMessage::kLineAboveUnused);
    return;
  }
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 23, "Share prices for all funds");
  std::string newer = date > 1 ? DateTextOf(store, date - 1) : std::string(kNoDate);
  std::string older = date < kPriceDates ? DateTextOf(store, date + 1) : std::string(kNoDate);
  screen.Write(3, 32, newer + "  " + DateTextOf(store, date) + "  " + older);
  screen.Write(4, 32, "--------  --------  --------");
  auto price_at = [&](int row, int series) {
    return row >= 1 && row <= kPriceDates ? store.Price(row, series) : 0.0f;
  };
  const std::vector<int> series = LineSeries(store);
  for (size_t q = 0; q < series.size(); ++q) {
    int s = series[q];
    screen.Write(static_cast<int>(q) + 5, 13,
                 store.FundName(s).name.Str() + " " +
                     FormatUsing("######.## ", price_at(date - 1, s)) +
                     FormatUsing("######.## ", price_at(date, s)) +
                     FormatUsing("######.## ", price_at(date + 1, s)));
  }
  screen.WriteRepeat(22, 1, '-', 80);
  screen.Write(24, 4, "<Esc> = Go to date list");
  std::string edit_label = std::string(kViewLabels[1]) + DateTextOf(store, date);
  DrawChoiceBox(screen, 22, 30, 30,
                {" " + std::string(kViewLabels[0]) + " ", " " + edit_label + " "});
  std::vector<BarLine> bar = {{23, 32, std::string(kViewLabels[0])}, {24, 32, edit_label}};
  if (HiLiteBarList(screen, bar, {}) != 1) return;
  EditPricesOfDate(app, date);
}

}  // namespace

DateListPlace PlaceOfDate(int date) {
  if (date < 1 || date > kPriceDates) BadStoreIndex("price date", date, 1, kPriceDates);
  if (date <= 16) return {date + 2, 2};
  int column = (date + 13) / 15;
  int line = date - 15 * column + 14;
  return {line + 2, 10 * column - 8};
}

void ShowDateListMessage(Screen& screen, DateListMessage message) {
  const MessageSpec& m = kMessages[static_cast<int>(message)];
  std::string prompt = std::string(static_cast<size_t>(m.before), ' ') +
                       std::string(kMessagePrompt) + std::string(static_cast<size_t>(m.after), ' ');
  screen.Use(Role::kNormal);
  DrawMessageBox(screen, 8, m.col, static_cast<int>(m.text.size()), {"", m.text, "", prompt, ""});
  screen.ReadKey();
}

void PriceDateList(App& app) {
  while (true) {
    DrawList(app.screen, app.store);
    std::optional<int> action = ChooseAction(app.screen);
    if (!action) return;
    std::optional<int> date = SelectDate(app.screen, app.store, *action);
    if (!date) continue;
    switch (*action) {
      case 0: ViewPricesForDate(app, *date); break;
      case 1:
        if (AlterPriceDate(app, *date) == DateActionEnd::kLeaveOption) return;
        break;
      case 2: ErasePriceDate(app, *date); break;
      case 3: InsertPriceDate(app, *date); break;
    }
  }
}

}  // namespace torvex

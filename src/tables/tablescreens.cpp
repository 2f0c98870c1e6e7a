#include "tables/tablescreens.h"

#include <array>
#include <string>

#include "core/numfmt.h"
#include "performance/performance.h"
#include "tables/printout.h"

namespace torvex {

namespace {

constexpr std::string_view kWaitMessage = "Please wait while calculations are made for tables.";

struct TableLook {
  int title_col;
  std::string_view title;
  std::array<std::string_view, 2> other_items;
  std::array<int, 2> other_tables;
};

constexpr std::array<TableLook, 3> kLooks{{
    {9,
     "Percent changes in share prices - Time periods end on ",
     {"Table 2, annualized returns", "Table 3, relative to market"},
     {2, 3}},
    {6,
     "Annualized(%) changes in share prices - Time periods end on ",
     {"Table 1, percentage returns", "Table 3, relative to market"},
     {1, 3}},
    {7,
     "Relative(%) changes in share prices - Time periods end on ",
     {"Table 1, percentage returns", "Table 2, annualized returns"},
     {1, 2}},
}};

int LastLine(int col) { return col == 1 ? 16 : 15; }
int DateRow(int line) { return line + 2; }
int DateCol(int col) { return 10 * col - 8; }

void DrawDateList(Screen& screen, const std::array<std::string, kPriceDates>& dates, int table) {
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 25, "List of Dates for Share Prices");
  for (int x = 1; x <= 8; ++x) {
    for (int w = 1; w <= LastLine(x); ++w) {
      screen.Write(DateRow(w), DateCol(x), dates[DateListRecord(x, w) - 1]);
    }
  }
  screen.WriteRepeat(19, 1, '-', 80);
  screen.Write(20, 16,
               "Select the terminal date for Performance Table #" + std::to_string(table % 10));
  screen.Write(22, 11, "Use <Up/Down> cursors to move Hi-Lite bar within a column.");
  screen.Write(23, 17, "Change columns by using <Left/Right> cursors.");
  screen.Write(24, 15, "Press <Enter/Return> to select the Hi-Lited date.");
  screen.Write(25, 21, "Press <Esc> to quit and return to menu.");
}

// Gives the chosen record, or 0 after Esc.
int ChooseTerminalDate(Screen& screen, const std::array<std::string, kPriceDates>& dates) {
  int x = 1, w = 1;
  while (true) {
    if (x != 1 && w == 16) w = 15;
    int e = DateListRecord(x, w);
    screen.Write(DateRow(w), DateCol(x), dates[e - 1], Role::kHiLite);
    screen.Use(Role::kNormal);
    int k = screen.ReadKey().Folded();
    if (k == code::kEsc) return 0;
    if (k == code::kEnter) return e;
    if (k != code::kDown && k != code::kUp && k != code::kLeft && k != code::kRight) continue;
    screen.Write(DateRow(w), DateCol(x), dates[e - 1], Role::kNormal);
    if (k == code::kDown) w = w == LastLine(x) ? 1 : w + 1;
    if (k == code::kUp) w = w == 1 ? LastLine(x) : w - 1;
    if (k == code::kRight) x = x == 8 ? 1 : x + 1;
    if (k == code::kLeft) x = x == 1 ? 8 : x - 1;
  }
}

void DrawTable(Screen& screen, const Store& store, const PerformanceResult& r, int t) {
  const TableLook& look = kLooks[t - 1];
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, look.title_col,
               std::string(look.title) + store.PriceDate(r.terminal_record).date_text.Str());
  for (int i = 0; i < 4; ++i) screen.Write(3, 21 + 15 * i, r.heading[i]);
  std::string rule;
  for (int i = 0; i < 4; ++i) rule += "   ------------";
  screen.Write(4, 18, rule);
  const auto& values = r.Values(t);
  auto draw_row = [&](int screen_row, int row, std::string_view name) {
    screen.Write(screen_row, 1, name);
    for (int i = 1; i <= 4; ++i) {
      std::string cell = CellShown(r, t, row, i)
                             ? FormatUsing("##########.#", values[row - 1][i - 1])
                             : std::string("       -    ");
      // A number too wide for its 12 columns (it starts with "%") is cut so that a blank
      // stays before the next cell; the last cell is cut at the edge of the screen.
      if (i < 4 && cell.size() > 14) cell.resize(14);
      screen.Write(screen_row, 15 * i + 5, cell);
    }
  };
  for (int p = 1; p <= store.FundCount(); ++p) {
    int slot = store.DisplayOrder(p);
    draw_row(p + 4, slot, store.FundName(slot).name.View());
  }
  draw_row(store.FundCount() + 5, kIndexSeries, store.FundName(kIndexSeries).name.View());
}

// The periods: a table whose four periods are all 0 shows nothing. Whether it is so; the
// message has been waited for.
bool AllPeriodsZero(Screen& screen, const Store& store, int table) {
  const auto& periods = store.Tables(table).periods;
  if (periods[0] != 0 || periods[1] != 0 || periods[2] != 0 || periods[3] != 0) return false;
  screen.Clear();
  screen.Write(4, 21, "All time periods are zero for Table #" + std::to_string(table % 10));
  AnyKeyWait(screen, 6, 26, kPressAnyKeyProceed);
  return true;
}

// The check of the chosen line: a line without a date ends the screen. Whether it has none;
// the message has been waited for.
bool NoDateOnLine(Screen& screen, const std::string& date_text) {
  screen.Use(Role::kNormal);
  if (date_text != kEmptyDateMarker) return false;
  screen.Write(10, 24, " No date exists on that line. ");
  AnyKeyWait(screen, 11, 24, " Press any key to proceed...  ");
  return true;
}

// The next action under the table on show: one of the other two tables (0, 1), printing it
// (2), or -1 after Esc.
int ChooseNextAction(Screen& screen, const TableLook& look) {
  screen.WriteRepeat(22, 1, '-', 80);
  std::vector<BarLine> items = {{24, 3, std::string(look.other_items[0])},
                                {24, 32, std::string(look.other_items[1])},
                                {24, 61, "Print this table"}};
  for (const BarLine& item : items) screen.Write(item.row, item.col, item.text);
  screen.Write(23, 4, "Move Hi-Lite + <Enter/Return> for next action   -   Press <Esc> to quit");
  // A key pressed while the wait message was shown is not taken as a choice.
  screen.DiscardWaitingKeys();
  return HiLiteBarList(screen, items, {.start = 0, .esc_abandons = true, .left_right_move = true});
}

// The table loop: the percent table first, annualized once after it is drawn; then the table
// each choice names, or its print-out, until Esc.
void ShowTables(App& app, PerformanceResult& result) {
  Screen& screen = app.screen;
  const Store& store = app.store;
  int shown = 1;
  bool annualized = false;
  while (true) {
    DrawTable(screen, store, result, shown);
    if (shown == 1 && !annualized) {
      screen.Write(23, 14, kWaitMessage);
      AnnualizePerformance(result, store.FundCount());
      annualized = true;
    }
    const TableLook& look = kLooks[shown - 1];
    const int choice = ChooseNextAction(screen, look);
    if (choice < 0) {
      screen.Use(Role::kNormal);
      screen.ResetTextWindow();
      return;
    }
    if (choice < 2) {
      shown = look.other_tables[static_cast<size_t>(choice)];
    } else if (ConfirmPrint(app)) {
      PrintTable(app, shown, result);
    }
  }
}

}  // namespace

int DateListRecord(int col, int line) { return col == 1 ? line : 15 * col + line - 14; }

void ShowPerformanceTables(App& app, int table) {
  Screen& screen = app.screen;
  const Store& store = app.store;
  screen.Use(Role::kNormal);
  screen.Clear();
  if (AllPeriodsZero(screen, store, table)) return;

  std::array<std::string, kPriceDates> dates;
  for (int d = 1; d <= kPriceDates; ++d) dates[d - 1] = store.PriceDate(d).date_text.Str();
  DrawDateList(screen, dates, table);
  const int e = ChooseTerminalDate(screen, dates);
  if (e == 0) return;
  if (NoDateOnLine(screen, dates[e - 1])) return;

  // The wait line is drawn, but the computation of even a full record takes a small part of
  // one frame of the terminal: the table follows in the same frame, not in one of its own.
  screen.ClearBand(20, 25);
  screen.Write(23, 14, kWaitMessage);
  PerformanceResult result = ComputePerformance(store, table, e);
  ShowTables(app, result);
}

}  // namespace torvex

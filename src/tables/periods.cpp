#include "tables/periods.h"

#include <cstdio>

#include "core/numfmt.h"
#include "performance/performance.h"
#include "ui/menubar.h"

namespace torvex {

std::string PeriodsRowText(int table, const std::array<int16_t, 4>& periods) {
  std::string text = " " + std::to_string(table % 10) + " ";
  for (int16_t p : periods) {
    char field[16];
    std::snprintf(field, sizeof field, "%3d", static_cast<int>(p));
    text += std::string(7, ' ') + field;
  }
  return text;
}

namespace {

void DrawTableList(Screen& screen, const Store& store) {
  screen.Use(Role::kNormal);
  for (int n = 1; n <= kTablesRecords; ++n) {
    screen.Write(n + 5, 18, PeriodsRowText(n, store.Tables(n).periods));
  }
  screen.WriteRepeat(12, 1, '-', 80);
  screen.Write(14, 15, "Use Up and Down cursors to move the Hi-Lite to the");
  screen.Write(15, 27, "Table you want to change.");
  screen.Write(17, 13, "When Hi-lite is on desired Table, press <Enter/Return>");
  screen.Write(18, 31, "to start the edit.");
  screen.Write(20, 17, "<Esc> = stop edit of tables, go back to menu.");
}

void EditTable(App& app, int n) {
  Screen& screen = app.screen;
  Store& store = app.store;
  screen.ClearBand(13, 25, Role::kNormal);
  screen.Write(13, 24, "Edit the periods for Table #" + std::to_string(n % 10));
  screen.Write(15, 22, " For      For      For      For");
  screen.Write(16, 22, "Col #1   Col #2   Col #3   Col #4");
  screen.Write(17, 3, "Number of Months = ");
  screen.Write(24, 3, " <F1> = Help ", Role::kHelp);
  screen.Use(Role::kNormal);
  std::array<int16_t, 4> periods = store.Tables(n).periods;
  auto draw = [&](int c, Role role) {
    screen.Write(17, 23 + 9 * (c - 1), FormatUsing("####", periods[c - 1]), role);
  };
  for (int c = 1; c <= 4; ++c) draw(c, Role::kNormal);
  int c = 1, k = 0;
  bool moved = false;
  while (true) {
    draw(c, Role::kHiLite);
    screen.Use(Role::kNormal);
    int key = screen.ReadKey().Folded();
    if (key == '+' || key == '-') {
      // Right after a column move the first press sets the column to 0.
      if (moved) {
        k += key == '+' ? -1 : 1;
        moved = false;
      }
      k += key == '+' ? 1 : -1;
      if (k > 14) k = 0;
      if (k < 0) k = 14;
      periods[c - 1] = static_cast<int16_t>(kPeriodChoices[k]);
    } else if (key == code::kLeft || key == code::kRight) {
      draw(c, Role::kNormal);
      c = key == code::kRight ? c % 4 + 1 : (c == 1 ? 4 : c - 1);
      k = 0;
      moved = true;
    } else if (key == code::kF1) {
      screen.ClearBand(20, 25, Role::kHelp);
      screen.Write(20, 1,
                   "Press <+> or <-> to cycle through time periods. Stop at desired No. of months");
      screen.Write(21, 10, "Use Left and Right cursors to move Hi-Lite to other columns.");
      screen.Write(22, 14, "When all columns are correct, press <Enter/Return>.");
      screen.Write(24, 15, "<Esc> = abort the edit, go back to list of tables.");
    } else if (key == code::kEsc) {
      screen.ClearBand(13, 25, Role::kNormal);
      return;
    } else if (key == code::kEnter) {
      store.Tables(n).periods = periods;
      std::string months;
      for (int16_t p : periods) months += (months.empty() ? "" : ", ") + std::to_string(p);
      SaveTables(store,
                 {.words = "periods of table " + std::to_string(n) + ": " + months + " months"});
      app.menu.SetTableLabel(n, periods);
      screen.ClearBand(13, 25, Role::kNormal);
      return;
    }
  }
}

}  // namespace

void AdjustTablePeriods(App& app) {
  Screen& screen = app.screen;
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 22, "Time periods for performance tables");
  screen.Write(2, 24, "(Number of months for a column)");
  screen.Write(4, 16, "Table #   Col. #1   Col. #2   Col. #3   Col. #4");
  screen.Write(5, 16, "-------   -------   -------   -------   -------");
  while (true) {
    DrawTableList(screen, app.store);
    std::vector<BarLine> rows;
    for (int n = 1; n <= kTablesRecords; ++n) {
      rows.push_back({n + 5, 18, PeriodsRowText(n, app.store.Tables(n).periods)});
    }
    int chosen = HiLiteBarList(screen, rows, {});
    if (chosen < 0) return;
    EditTable(app, chosen + 1);
  }
}

}  // namespace torvex

#include "entry/pricecolumn.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "core/numfmt.h"
#include "entry/entryhelp.h"
#include "entry/numberentry.h"

namespace torvex {

namespace {

// Re-types a price in place, in the cells after the blank at column `at`, starting from its
// short decimal text; F1 shows the help. Gives the cells when Enter ends the edit.
std::string EditCells(Screen& screen, int row, int at, float price,
                      const std::function<void()>& show_help) {
  const int f = at + 1;
  screen.Write(row, at, std::string(kPriceTemplate.size(), ' '), Role::kHiLite);
  std::string cells = ShortestDecimalText(price, kNumberCells);
  cells.resize(kNumberCells, ' ');
  screen.Write(row, f, cells);
  int cursor = f;
  while (true) {
    screen.ShowCursor(row, cursor);
    int e = screen.ReadKey().Folded();
    if (e == code::kF1) {
      show_help();
      screen.Use(Role::kHiLite);
      continue;
    }
    size_t i = static_cast<size_t>(cursor - f);
    if (e == code::kDel) {
      cells.erase(i, 1);
      cells.push_back(' ');
      screen.Write(row, cursor, cells.substr(i));
      continue;
    }
    if (e == ',' && !CommaCanGroup(cells, i)) {
      screen.Bell();
      continue;
    }
    if (e == '.' || e == ',' || (e >= '0' && e <= '9')) {
      cells[i] = static_cast<char>(e);
      screen.Write(row, cursor, std::string(1, cells[i]));
      e = code::kRight;
    }
    if (e == code::kLeft) {
      cursor = std::max(cursor - 1, f);
    } else if (e == code::kRight || e == code::kSpace) {
      cursor = std::min(cursor + 1, f + kNumberCells - 1);
    } else if (e == code::kEnter) {
      if (CommasGroupDigits(cells)) return cells;
      screen.Bell();
    }
  }
}

}  // namespace

void PriceColumnEditor(App& app, int help_context, PriceColumn& prices, int name_col) {
  Screen& screen = app.screen;
  const Store& store = app.store;
  const int lines = store.FundCount() + 1;
  const int x = name_col;
  auto series_of = [&](int r) {
    return r <= store.FundCount() ? store.DisplayOrder(r) : kIndexSeries;
  };
  auto name_of = [&](int r) { return store.FundName(series_of(r)).name.Str(); };
  auto price_text = [&](int r) { return FormatUsing(kPriceTemplate, prices[series_of(r) - 1]); };
  // How many columns each line's price takes on the screen: a value of 10^10 or more is wider
  // than the template, and what replaces it must blank the rest of it.
  std::array<size_t, kSeries + 1> shown{};
  for (int line = 1; line <= lines; ++line) shown[line] = price_text(line).size();
  auto write_price = [&](int r) {
    std::string text = price_text(r);
    const size_t width = text.size();
    if (text.size() < shown[r]) text.resize(shown[r], ' ');
    screen.Write(r + 4, x + 19, text);
    shown[r] = width;
  };
  auto redraw_normal = [&](int r) {
    screen.Use(Role::kNormal);
    screen.HideCursor();
    screen.Write(r + 4, x, name_of(r) + "  ");
    write_price(r);
  };
  auto show_help = [&] {
    screen.Use(Role::kHelp);
    EntryHelpBox(screen, help_context);
    screen.Use(Role::kNormal);
    screen.WriteRepeat(25, 3, ' ', 14);
  };

  int r = 1;
  while (true) {
    screen.Write(r + 4, x, name_of(r), Role::kHiLite);
    write_price(r);
    int k = screen.ReadKey().Folded();
    if (k == code::kEsc) {
      redraw_normal(r);
      return;
    }
    if (k == code::kF1) {
      show_help();
    } else if (k == code::kDown) {
      redraw_normal(r);
      r = r % lines + 1;
    } else if (k == code::kUp) {
      redraw_normal(r);
      r = r == 1 ? lines : r - 1;
    } else if (k == code::kEnter) {
      // The cells past the template of a wider value are blanked, in the normal colours.
      const size_t field = kPriceTemplate.size();
      if (shown[r] > field) {
        screen.WriteRepeat(r + 4, x + 19 + static_cast<int>(field), ' ',
                           static_cast<int>(shown[r] - field), Role::kNormal);
      }
      shown[r] = field;
      const std::string cells =
          EditCells(screen, r + 4, x + 19, prices[series_of(r) - 1], show_help);
      prices[series_of(r) - 1] = ReadNumberCells(cells);
      redraw_normal(r);
    }
  }
}

}  // namespace torvex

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

// The lines of the column: line r (1..FundCount + 1) at row r + 4, the fund of display
// position r or, on the last line, the market index.
class PriceLines {
 public:
  PriceLines(App& app, int help_context, PriceColumn& prices, int name_col)
      : screen_(app.screen),
        store_(app.store),
        help_context_(help_context),
        prices_(prices),
        x_(name_col) {
    for (int line = 1; line <= Count(); ++line) shown_[line] = PriceText(line).size();
  }

  int Count() const { return store_.FundCount() + 1; }

  // The bar on line r: the name in the hi-lite colours, and the price.
  void DrawBar(int r) {
    screen_.Write(r + 4, x_, NameOf(r), Role::kHiLite);
    WritePrice(r);
  }

  void RedrawNormal(int r) {
    screen_.Use(Role::kNormal);
    screen_.HideCursor();
    screen_.Write(r + 4, x_, NameOf(r) + "  ");
    WritePrice(r);
  }

  // The help box stays; the " <F1> = Help " hint goes.
  void ShowHelp() {
    screen_.Use(Role::kHelp);
    EntryHelpBox(screen_, help_context_);
    screen_.Use(Role::kNormal);
    screen_.WriteRepeat(25, 3, ' ', 14);
  }

  // Enter: the price of line r re-typed in place, until Enter takes it.
  void EditPrice(int r) {
    // The cells past the template of a wider value are blanked, in the normal colours.
    const size_t field = kPriceTemplate.size();
    if (shown_[r] > field) {
      screen_.WriteRepeat(r + 4, x_ + 19 + static_cast<int>(field), ' ',
                          static_cast<int>(shown_[r] - field), Role::kNormal);
    }
    shown_[r] = field;
    const std::string cells =
        EditCells(screen_, r + 4, x_ + 19, prices_[SeriesOf(r) - 1], [this] { ShowHelp(); });
    prices_[SeriesOf(r) - 1] = ReadNumberCells(cells);
    RedrawNormal(r);
  }

 private:
  int SeriesOf(int r) const {
    return r <= store_.FundCount() ? store_.DisplayOrder(r) : kIndexSeries;
  }
  std::string NameOf(int r) const { return store_.FundName(SeriesOf(r)).name.Str(); }
  std::string PriceText(int r) const {
    return FormatUsing(kPriceTemplate, prices_[SeriesOf(r) - 1]);
  }
  void WritePrice(int r) {
    std::string text = PriceText(r);
    const size_t width = text.size();
    if (text.size() < shown_[r]) text.resize(shown_[r], ' ');
    screen_.Write(r + 4, x_ + 19, text);
    shown_[r] = width;
  }

  Screen& screen_;
  const Store& store_;
  const int help_context_;
  PriceColumn& prices_;
  const int x_;
  // How many columns each line's price takes on the screen: a value of 10^10 or more is wider
  // than the template, and what replaces it must blank the rest of it.
  std::array<size_t, kSeries + 1> shown_{};
};

}  // namespace

void PriceColumnEditor(App& app, int help_context, PriceColumn& prices, int name_col) {
  PriceLines lines(app, help_context, prices, name_col);
  const int count = lines.Count();
  int r = 1;
  while (true) {
    lines.DrawBar(r);
    int k = app.screen.ReadKey().Folded();
    if (k == code::kEsc) {
      lines.RedrawNormal(r);
      return;
    }
    if (k == code::kF1) {
      lines.ShowHelp();
    } else if (k == code::kDown) {
      lines.RedrawNormal(r);
      r = r % count + 1;
    } else if (k == code::kUp) {
      lines.RedrawNormal(r);
      r = r == 1 ? count : r - 1;
    } else if (k == code::kEnter) {
      lines.EditPrice(r);
    }
  }
}

}  // namespace torvex

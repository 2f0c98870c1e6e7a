#include "prices/history.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numfmt.h"
#include "entry/entryhelp.h"
#include "entry/numberentry.h"
#include "store/changewords.h"
#include "ui/fundpicker.h"

namespace torvex {

namespace {

constexpr int kPages = 3;
constexpr std::array<int, 3> kColumnAt = {5, 30, 55};
constexpr std::string_view kValueTemplate = "  #######.##";

// The value field and the cells its help box covers.
constexpr int kFieldRow = 21;
constexpr int kFieldCol = 26;
constexpr int kFieldCells = 10;
constexpr int kHelpTop = 11;
constexpr int kHelpBottom = 17;
constexpr int kHelpLeft = 27;
constexpr int kHelpWidth = 25;

struct ModeTexts {
  std::string_view title_prefix;
  std::string_view next_page;
  std::string_view alter;
  std::string_view select_heading;
};

constexpr ModeTexts kFundTexts{" Share prices for ", " Next page of dates & prices       ",
                               " Alter (edit) a price on this page ",
                               " Select the share price to alter"};
constexpr ModeTexts kIndexTexts{"Market values for ", " Next page of dates & values       ",
                                " Alter (edit) a value on this page ",
                                "Select the market value to alter"};
static_assert(kFundTexts.next_page.size() == 35 && kFundTexts.alter.size() == 35);
static_assert(kIndexTexts.next_page.size() == 35 && kIndexTexts.alter.size() == 35);

// A line of a page: column 1..3 and line 1.. within the column.
struct PageLine {
  int column = 1;
  int line = 1;
};

// Pages 1 and 2 have columns of 14 and 13 lines; page 3 has 13, 13 and 14, so that its third
// column ends on the 121st date.
int LinesIn(int page, int column) {
  if (page == 1) return 14;
  return page == 3 && column == 3 ? 14 : 13;
}

// The date (1..121) shown on a line of a page.
int DateOn(int page, PageLine at) {
  static constexpr std::array<int, kPages> kFirstDate = {1, 43, 82};
  const int per_column = page == 1 ? 14 : 13;
  return kFirstDate[page - 1] + (at.column - 1) * per_column + at.line - 1;
}

class HistoryScreen {
 public:
  HistoryScreen(App& app, const ModeTexts& texts, int series)
      : screen_(app.screen), store_(app.store), texts_(texts), series_(series) {
    for (int d = 1; d <= kPriceDates; ++d) values_[d - 1] = store_.Price(d, series_);
  }

  void Run() {
    while (true) {
      DrawPage();
      int choice = HiLiteBarList(
          screen_, {{20, 22, std::string(texts_.next_page)}, {21, 22, std::string(texts_.alter)}},
          {});
      if (choice < 0) return;
      if (choice == 0) {
        page_ = page_ % kPages + 1;
        continue;
      }
      std::optional<PageLine> at = SelectLine();
      if (!at) continue;
      if (store_.PriceDate(DateOn(page_, *at)).date_text == kEmptyDateMarker) {
        RefuseEmptyDate();
        continue;
      }
      EditValue(*at);
    }
  }

 private:
  std::string Name() const { return store_.FundName(series_).name.Str(); }

  void DrawLine(PageLine at, Role role) {
    const int d = DateOn(page_, at);
    const int col = kColumnAt[at.column - 1];
    std::string text =
        store_.PriceDate(d).date_text.Str() + FormatUsing(kValueTemplate, values_[d - 1]);
    // A value too wide for its template is written in full as far as it fits: it stops one
    // blank before the next column (which it would overwrite while hi-lited, and leave damaged
    // once the bar moves on), in the third column at the edge of the screen.
    const int room = at.column < 3 ? kColumnAt[at.column] - col - 1 : kCols - col + 1;
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<size_t>(room));
    screen_.Write(2 + at.line, col, text, role);
  }

  void DrawPage() {
    screen_.Use(Role::kNormal);
    screen_.Clear();
    screen_.HideCursor();
    screen_.Write(1, 22, std::string(texts_.title_prefix) + Name());
    for (int c = 1; c <= 3; ++c) {
      for (int l = 1; l <= LinesIn(page_, c); ++l) DrawLine({c, l}, Role::kNormal);
    }
    screen_.WriteRepeat(17, 1, '-', 80);
    DrawChoiceBox(
        screen_, 19, 20, 37,
        {" " + std::string(texts_.next_page) + " ", " " + std::string(texts_.alter) + " "});
    screen_.Write(24, 25, "Press <Esc> to go back to menu");
  }

  // The bar moves within a column with Up and Down and between columns with Left and Right.
  std::optional<PageLine> SelectLine() {
    screen_.ClearBand(18, 25, Role::kNormal);
    screen_.Write(18, 23, texts_.select_heading);
    screen_.Write(20, 11, "Use <Up/Down> cursors to move Hi-Lite bar within a column.");
    screen_.Write(21, 17, "Change columns by using <Left/Right> cursors.");
    screen_.Write(22, 15, "Press <Enter/Return> to select the Hi-Lited line.");
    screen_.Write(23, 14, "Press <Esc> to quit and return to option selections.");
    PageLine at;
    while (true) {
      DrawLine(at, Role::kHiLite);
      screen_.Use(Role::kNormal);
      const int k = screen_.ReadKey().Folded();
      const int lines = LinesIn(page_, at.column);
      if (k == code::kEsc) return std::nullopt;
      if (k == code::kEnter) return at;
      if (k != code::kDown && k != code::kUp && k != code::kRight && k != code::kLeft) continue;
      DrawLine(at, Role::kNormal);
      if (k == code::kDown) {
        at.line = at.line % lines + 1;
      } else if (k == code::kUp) {
        at.line = at.line == 1 ? lines : at.line - 1;
      } else {
        at.column = k == code::kRight ? at.column % 3 + 1 : (at.column + 1) % 3 + 1;
        // Only the third column of the last page has a fourteenth line.
        if (at.line > LinesIn(page_, at.column)) at.line = LinesIn(page_, at.column);
      }
    }
  }

  void RefuseEmptyDate() {
    screen_.ClearBand(18, 25, Role::kNormal);
    screen_.Write(19, 11, "No prior entry for the selected line. It cannot be edited.");
    AnyKeyWait(screen_, 21, 26, kPressAnyKeyProceed);
    screen_.ClearBand(18, 25, Role::kNormal);
  }

  void EditValue(PageLine at) {
    const int d = DateOn(page_, at);
    screen_.ClearBand(18, 25, Role::kNormal);
    screen_.Write(18, 4, "Enter a new value for " + Name());
    screen_.Write(19, 18, "on " + store_.PriceDate(d).date_text.Str());
    screen_.Write(19, 50, "Press <Enter/Return> when");
    screen_.Write(20, 54, "entry is correct.");
    screen_.Write(22, 50, "Press <Esc> to abort the");
    screen_.Write(23, 50, "edit & select new option");
    for (int r = 19; r <= 24; ++r) screen_.Write(r, 47, "|");
    screen_.Write(25, 53, "<F1> = Help", Role::kHelp);
    screen_.Write(21, 9, "The new value is ", Role::kNormal);

    // F1 shows the help box over the page and takes it away again, putting back what it hid.
    bool help_shown = false;
    std::vector<std::string> covered;
    auto toggle_help = [&] {
      if (!help_shown) {
        covered.clear();
        for (int r = kHelpTop; r <= kHelpBottom; ++r) {
          covered.push_back(screen_.TextAt(r, kHelpLeft, kHelpWidth));
        }
        screen_.Use(Role::kHelp);
        EntryHelpBox(screen_, 5);
      } else {
        screen_.Use(Role::kNormal);
        for (int r = kHelpTop; r <= kHelpBottom; ++r) {
          screen_.Write(r, kHelpLeft, covered[static_cast<size_t>(r - kHelpTop)]);
        }
        DrawLine(at, Role::kHiLite);
      }
      help_shown = !help_shown;
      screen_.Use(Role::kHiLite);
    };
    std::optional<NumberEntry> entry =
        EditNumberCells(screen_, kFieldRow, kFieldCol, toggle_help, kFieldCells);
    if (!entry) return;
    values_[d - 1] = entry->value;
    const float before = store_.Price(d, series_);
    store_.Price(d, series_) = entry->value;
    SaveSharePrices(store_,
                    {.words = "share price of " + FundInWords(store_, series_) + " on " +
                              DateInWords(store_.PriceDate(d).date_text) + ": " +
                              NumberInWords(before) + " -> " + NumberInWords(entry->value)});
  }

  Screen& screen_;
  Store& store_;
  const ModeTexts& texts_;
  const int series_;
  std::array<float, kPriceDates> values_{};  // the working copy of the series
  int page_ = 1;
};

}  // namespace

void PriceHistory(App& app, HistoryMode mode) {
  Screen& screen = app.screen;
  screen.Use(Role::kNormal);
  screen.Clear();
  int series = kIndexSeries;
  if (mode == HistoryMode::kFund) {
    screen.Write(1, 17, "Select the fund for the share price view/edit");
    std::optional<int> slot = FundPicker(app);
    if (!slot) return;
    series = *slot;
  }
  HistoryScreen(app, mode == HistoryMode::kFund ? kFundTexts : kIndexTexts, series).Run();
}

}  // namespace torvex

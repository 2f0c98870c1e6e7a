#include "dividends/record.h"

#include <array>
#include <span>
#include <string_view>

#include "core/numfmt.h"
#include "dividends/datechanges.h"
#include "dividends/update.h"
#include "entry/numberentry.h"
#include "store/changewords.h"
#include "ui/fundpicker.h"

namespace torvex {

namespace {

constexpr int kActions = 4;
constexpr int kLinesPerColumn = 17;
constexpr int kHelpCol = 45;

constexpr std::array<std::string_view, kActions> kActionLabels = {
    "Edit a dividend fraction  ",
    "Edit (alter) a date       ",
    "Erase a date and dividend ",
    "Insert a date and dividend",
};

struct Heading {
  int col;
  std::string_view text;
};
constexpr std::array<Heading, kActions> kLineHeadings = {{
    {14, "Select the date for which a dividend can be edited."},
    {25, "Select the date to be altered."},
    {17, "Select the date to be considered for erasure."},
    {14, "Select the date which the inserted date will follow."},
}};

constexpr std::string_view kFractionHelp[] = {" This option will allow you to    ",
                                              " change the dividend fraction for ",
                                              " a date listed above.             "};
constexpr std::string_view kDateChangeHelp[] = {
    " Any date on the list above can   ", " be changed but the new date must ",
    " fit between its neighbors so     ", " that the dates are kept in order."};
constexpr std::string_view kEraseHelp[] = {
    " Any date on the list above can   ", " be erased.  When the erasure is  ",
    " allowed to go to completion, the ", " date and dividend fraction will  ",
    " be eliminated permanently.       "};
constexpr std::string_view kAddHelp[] = {
    " A new date and dividend can be   ", " added to the list above.  The    ",
    " new date must fit between two of ", " the dates above or be added to   ",
    " the bottom of the list.          "};
constexpr std::array<std::span<const std::string_view>, kActions> kActionHelp = {
    kFractionHelp, kDateChangeHelp, kEraseHelp, kAddHelp};

void DrawList(Screen& screen, const Store& store, int slot) {
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 10,
               "Trade date and dividend fraction list for " + store.FundName(slot).name.Str());
  for (int k = 1; k <= kDividendEntries; ++k) {
    screen.Write(DividendListRow(k), DividendListCol(k), DividendListText(store.Dividend(k, slot)));
  }
  screen.WriteRepeat(20, 1, '-', 80);
  screen.Write(25, 1, " <F1> = Help ", Role::kHelp);
  screen.Use(Role::kNormal);
  screen.Write(24, 1, "<Esc> = quit");
  screen.Write(21, 1, "Use <Up/Down>");
  screen.Write(22, 5, "then");
  screen.Write(23, 1, "<Enter/Return>");
  std::vector<std::string> framed;
  for (std::string_view label : kActionLabels) framed.push_back(" " + std::string(label) + " ");
  DrawChoiceBox(screen, 20, 15, 28, {framed[0], framed[1], framed[2], framed[3]});
}

// The action bar on the labels of the list screen; F1 shows the hi-lited action's help. Gives
// the action 1..4, or 0 for Esc.
int ChooseAction(Screen& screen) {
  int action = 1;
  auto draw = [&](Role role) {
    screen.Write(20 + action, 17, kActionLabels[static_cast<size_t>(action - 1)], role);
    screen.Use(Role::kNormal);
  };
  while (true) {
    draw(Role::kHiLite);
    int k = screen.ReadKey().Folded();
    if (k == code::kDown || k == code::kUp) {
      draw(Role::kNormal);
      action = k == code::kDown ? action % kActions + 1 : (action + kActions - 2) % kActions + 1;
      for (int row = 21; row <= 25; ++row) screen.WriteRepeat(row, kHelpCol, ' ', 35);
    } else if (k == code::kF1) {
      screen.Use(Role::kHelp);
      int row = 21;
      for (std::string_view line : kActionHelp[static_cast<size_t>(action - 1)]) {
        screen.Write(row++, kHelpCol, line);
      }
      screen.Use(Role::kNormal);
    } else if (k == code::kEsc) {
      return 0;
    } else if (k == code::kEnter) {
      return action;
    }
  }
}

// The bar over the 51 entries: Up/Down inside a column of 17, Left/Right between the columns
// on the same line, wrapping at every end. Gives the entry 1..51, or 0 for Esc. The chosen
// entry stays hi-lited.
int ChooseLine(Screen& screen, const Store& store, int slot, int action) {
  screen.ClearBand(20, 25, Role::kNormal);
  screen.WriteRepeat(20, 1, '-', 80);
  const Heading& heading = kLineHeadings[static_cast<size_t>(action - 1)];
  screen.Write(20, heading.col, heading.text);
  screen.Write(22, 11, "Use <Up/Down> cursors to move Hi-Lite bar within a column.");
  screen.Write(23, 17, "Change columns by using <Left/Right> cursors.");
  screen.Write(24, 15, "Press <Enter/Return> to select the Hi-Lited date.");
  screen.Write(25, 14, "Press <Esc> to quit and return to option selections.");
  int column = 0, line = 0;  // both from 0
  auto entry = [&] { return column * kLinesPerColumn + line + 1; };
  auto draw = [&](Role role) {
    int k = entry();
    screen.Write(DividendListRow(k), DividendListCol(k), DividendListText(store.Dividend(k, slot)),
                 role);
    screen.Use(Role::kNormal);
  };
  while (true) {
    draw(Role::kHiLite);
    int k = screen.ReadKey().Folded();
    if (k == code::kEsc) {
      draw(Role::kNormal);
      return 0;
    }
    if (k == code::kEnter) return entry();
    if (k != code::kDown && k != code::kUp && k != code::kRight && k != code::kLeft) continue;
    draw(Role::kNormal);
    if (k == code::kDown) line = (line + 1) % kLinesPerColumn;
    if (k == code::kUp) line = (line + kLinesPerColumn - 1) % kLinesPerColumn;
    if (k == code::kRight) column = (column + 1) % 3;
    if (k == code::kLeft) column = (column + 2) % 3;
  }
}

void EditFraction(App& app, int slot, int entry) {
  Screen& screen = app.screen;
  Store& store = app.store;
  DividendEntry& dividend = store.Dividend(entry, slot);
  screen.ClearBand(20, 25, Role::kNormal);
  screen.WriteRepeat(20, 1, '-', 80);
  if (dividend.date_text == kEmptyDateMarker) {
    screen.Write(22, 25, "There is no date on this line.");
    AnyKeyWait(screen, 24, 26, kPressAnyKeyProceed);
    return;
  }
  screen.Write(22, 34, "For " + dividend.date_text.Str());
  screen.Write(23, 18, "Enter the new dividend fraction: ");
  screen.Write(25, 3, "Press <Esc> to stop this edit");
  // Help context 2: F1 shows nothing in this field.
  std::optional<NumberEntry> fraction = NumberEntryField(app, 23, 51, 2);
  screen.WriteRepeat(25, 1, ' ', 80, Role::kNormal);
  if (!fraction) return;
  if (!FractionSizeAccepted(screen, fraction->value)) return;

  // Drawn over the list and over the warning box, if one is shown.
  std::vector<BarLine> choices = {{19, 23, " Accept and save the change below "},
                                  {20, 23, " Reject the change, go to list    "}};
  screen.Use(Role::kNormal);
  DrawChoiceBox(screen, 18, 21, 36, {" " + choices[0].text + " ", " " + choices[1].text + " "});
  if (HiLiteBarList(screen, choices, {.start = 0, .esc_abandons = false}) != 0) return;
  const float before = dividend.fraction;
  dividend.fraction = fraction->value;
  SaveDividends(store, {.words = "dividend of " + FundInWords(store, slot) + " on " +
                                 DateInWords(dividend.date_text) + ": " + NumberInWords(before) +
                                 " -> " + NumberInWords(fraction->value)});
}

}  // namespace

std::string DividendListText(const DividendEntry& entry) {
  return entry.date_text.Str() + "   " + FormatUsing("##.######  ", entry.fraction);
}

void DividendRecordForAFund(App& app) {
  Screen& screen = app.screen;
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 20, "Select the fund for the dividend review");
  std::optional<int> picked = FundPicker(app);
  if (!picked) return;
  const int slot = *picked;

  while (true) {
    DrawList(screen, app.store, slot);
    int action = ChooseAction(screen);
    if (action == 0) return;
    int entry = ChooseLine(screen, app.store, slot, action);
    if (entry == 0) continue;
    screen.Use(Role::kNormal);
    switch (action) {
      case 1: EditFraction(app, slot, entry); break;
      case 2: AlterDividendDate(app, slot, entry); break;
      case 3: EraseDividendDate(app, slot, entry); break;
      case 4: InsertDividendDate(app, slot, entry); break;
    }
  }
}

}  // namespace torvex

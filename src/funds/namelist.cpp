#include "funds/namelist.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "funds/nameentry.h"
#include "store/archive.h"
#include "store/changewords.h"
#include "store/trades.h"

namespace torvex {
namespace {

constexpr std::array<std::string_view, 3> kActions = {"Return to menu    ", "Change a fund name",
                                                      "Erase a fund      "};

constexpr std::array<std::string_view, 12> kChangeHelp = {
    " This option will not erase  ", " any data.  The name can be  ",
    " edited or replaced but a    ", " blank entry will return you ",
    " to the previous screen with ", " nothing changed.            ",
    "-----------------------------", " Use Up/Down cursors to move ",
    " Hi-Lite...                  ", "   Then press <Enter/Return> ",
    "   to select name to edit,   ", " <Esc> stops this option.    "};

constexpr std::array<std::string_view, 12> kEraseHelp = {
    " This option will erase all  ", " data associated with the    ",
    " fund chosen for erasure.    ", " You will have the chance to ",
    " stop the erasure after      ", " choosing a name.            ",
    "-----------------------------", " Use Up/Down cursors to move ",
    " Hi-Lite...                  ", "   Then press <Enter/Return> ",
    "   to select name to edit,   ", " <Esc> stops this option.    "};

constexpr int kHelpWidth = 29;

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string::npos; }

// Returns false when the user ended the series of renames (Esc or a blank name).
bool RenameFund(App& app, int slot) {
  Screen& screen = app.screen;
  Store& store = app.store;
  const std::string name = store.FundName(slot).name.Str();
  screen.Write(20, 5, "Edit fund name below - press <Enter/Return> to save the changed name.");
  screen.Write(21, 23, "Press <Esc> to reject the change.");
  screen.Write(23, 13, "The name to edit is: " + name);
  screen.Write(24, 10, "Type the new fund name: ");
  NameEntryResult result = NameEntryField(app, name, NameMode::kEdit, 24, 34);
  if (result.mode == NameMode::kEscaped) return false;
  if (IsBlank(result.text)) {
    screen.Use(Role::kNormal);
    screen.ClearWindow();
    screen.Write(21, 22, "A blank for a name is not accepted.");
    AnyKeyWait(screen, 23, 26, kPressAnyKeyProceed);
    return false;
  }
  const std::string before = FundInWords(store, slot);
  const NameText old_name = store.FundName(slot).name;
  store.FundName(slot).name = NameText::From(result.text);
  // The fund's archived rows and its trades follow its new name, in the same save.
  const bool archived = ArchiveRenameFund(store, old_name, store.FundName(slot).name);
  const bool traded = TradesRenameFund(store, old_name, store.FundName(slot).name);
  SaveFileList(store, WithTrades(WithArchive({DataFile::kFundNames}, archived), traded),
               {.words = "renamed fund " + before + " to " + FundInWords(store, slot)});
  return true;
}

void ConfirmErasure(App& app, int slot) {
  Screen& screen = app.screen;
  Store& store = app.store;
  screen.Write(20, 10, "Completing this erasure will cause all data to be eliminated");
  screen.Write(21, 29, "for: " + store.FundName(slot).name.Str());
  screen.Write(23, 15, "Do you want to complete this erasure?...");
  screen.Write(24, 15, "Press <Y> for Yes, anything else for No");
  if (!ConfirmedWithY(screen)) return;
  screen.Use(Role::kNormal);
  screen.ClearWindow();
  screen.Write(21, 21, "Please wait while files are adjusted.");
  screen.Present();
  const std::string erased = FundInWords(store, slot);
  bool traded = false;
  const bool archived = EraseFund(store, slot, &traded);
  // One commit of all four files (and the archive and the trades, when the fund had rows
  // there): a failed save leaves the old fund list with its own prices and dividends, never a
  // mix.
  SaveFileList(store,
               WithTrades(WithArchive({DataFile::kFundNames, DataFile::kDividends,
                                       DataFile::kSharePrices, DataFile::kDates},
                                      archived),
                          traded),
               {.words = "erased fund " + erased});
}

}  // namespace

void FundNamesList(App& app) {
  Screen& screen = app.screen;
  const Store& store = app.store;
  while (true) {
    screen.Use(Role::kNormal);
    screen.Clear();
    screen.Write(2, 15, "List of Fund Names");
    screen.Write(3, 15, "------------------");
    if (store.FundCount() == 0) {
      screen.Write(4, 15, "No names on list.");
      AnyKeyWait(screen, 6, 18, kPressAnyKeyProceed);
      return;
    }
    for (int p = 1; p <= store.FundCount(); ++p) {
      screen.Write(p + 3, 16, store.FundName(store.DisplayOrder(p)).name.View());
    }
    screen.Write(4, 42, "Select next step");
    std::vector<std::string> boxed;
    for (std::string_view action : kActions) boxed.push_back(" " + std::string(action) + " ");
    DrawChoiceBox(screen, 5, 39, 20, {boxed[0], boxed[1], boxed[2]});
    screen.Write(10, 39, "Use Up/Down cursors to");
    screen.Write(11, 40, "move Hi-Lite....Then");
    screen.Write(12, 40, "press <Enter/Return>");
    screen.Write(13, 41, "to select action.");
    std::vector<BarLine> lines;
    for (int i = 0; i < 3; ++i) lines.push_back({6 + i, 41, std::string(kActions[i])});
    int chosen = HiLiteBarList(screen, lines, {});
    if (chosen <= 0) return;
    NameListScreen(app, chosen == 1 ? NameListMode::kChange : NameListMode::kErase);
  }
}

void NameListScreen(App& app, NameListMode mode) {
  Screen& screen = app.screen;
  Store& store = app.store;
  const bool change = mode == NameListMode::kChange;
  // An erasure that leaves no fund ends the screen rather than draw an empty list.
  while (store.FundCount() > 0) {
    screen.Use(Role::kNormal);
    screen.Clear();
    screen.Write(1, 12, "List of Fund Names");
    screen.Write(2, 12, "------------------");
    std::vector<BarLine> lines;
    for (int p = 1; p <= store.FundCount(); ++p) {
      lines.push_back({p + 2, 13, store.FundName(store.DisplayOrder(p)).name.Str()});
      screen.Write(p + 2, 13, lines.back().text);
    }
    if (change) {
      screen.Write(2, 42, "Change a fund name");
    } else {
      screen.Write(2, 43, "Erase a fund");
    }
    const auto& help = change ? kChangeHelp : kEraseHelp;
    DrawMessageBox(screen, 3, 36, kHelpWidth,
                   std::vector<std::string_view>(help.begin(), help.end()));
    int chosen = HiLiteBarList(screen, lines, {});
    if (chosen < 0) return;
    int slot = store.DisplayOrder(chosen + 1);

    screen.Use(Role::kNormal);
    screen.SetTextWindow(19, 25);
    screen.WriteRepeat(19, 1, '-', 80);
    if (change) {
      if (!RenameFund(app, slot)) {
        screen.ResetTextWindow();
        return;
      }
    } else {
      ConfirmErasure(app, slot);
    }
    screen.Use(Role::kNormal);
    screen.ClearWindow();
    screen.ResetTextWindow();
  }
}

bool EraseFund(Store& store, int slot, bool* trades_changed) {
  if (slot < 1 || slot > store.FundCount())
    BadStoreIndex("fund to erase", slot, 1, store.FundCount());
  // Its archived rows and its trades go with it (the backup keeps them).
  bool archived = ArchiveEraseFund(store, store.FundName(slot).name);
  const bool traded = TradesEraseFund(store, store.FundName(slot).name);
  if (trades_changed != nullptr) *trades_changed = traded;
  const int position = store.FundName(slot).position;
  const int count = store.FundCount() - 1;
  store.SetFundCount(count);
  for (int m = slot; m <= count; ++m) {
    store.FundName(m) = store.FundName(m + 1);
    for (int k = 1; k <= kDividendEntries; ++k) store.Dividend(k, m) = store.Dividend(k, m + 1);
    for (int d = 1; d <= kPriceDates; ++d) store.Price(d, m) = store.Price(d, m + 1);
  }
  if (count == 0) {
    // Without funds the dates and index values have nothing to belong to.
    for (int d = 1; d <= kPriceDates; ++d) {
      store.PriceDate(d) = {0.0f, DateText::From(kEmptyDateMarker)};
      store.Price(d, kIndexSeries) = 0.0f;
    }
    if (store.archive.DateCount() > 0) {
      store.archive.Edit().dates.clear();
      archived = true;
    }
  }
  // The freed record's dividends and prices stay as they are: adding a fund clears them.
  store.FundName(count + 1) = {NameText::From(kVacantFundName), 0};
  for (int i = 1; i <= count; ++i) {
    if (store.FundName(i).position > position) --store.FundName(i).position;
  }
  store.BuildDisplayOrder();
  return archived;
}

}  // namespace torvex

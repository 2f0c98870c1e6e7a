#include "ui/menubar.h"

#include <optional>
#include <stdexcept>

#include "ui/tablelabel.h"

namespace torvex {

void ApplyDisplayMode(Screen& screen, DisplayKind kind, const Store& store) {
  if (kind == DisplayKind::kMonochrome) {
    screen.SetScheme(kMonochromeScheme);
    screen.SetColourAllowed(false);
    return;
  }
  auto pair = [&](int record) {
    return ColourPair{store.Tables(record).foreground, store.Tables(record).background};
  };
  screen.SetScheme(ColourScheme{pair(1), pair(2), pair(3)});
  screen.SetColourAllowed(true);
}

void ShowTooSmallRefusal(Screen& screen) {
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 1, "This program will operate in color if");
  screen.Write(2, 1, "set for 80 or more columns or in");
  screen.Write(3, 1, "mono modes if set for 80 columns.");
  screen.Write(4, 1, "Press any key to continue...");
  screen.ReadKey();
}

MenuBar::MenuBar() {
  items_[0] = {" Update share prices     ", " Update dividend records ",
               " Add a new fund to list  ", "", ""};
  items_[1] = {" Fund names list            ", " Dates of share prices      ",
               " Share prices for a fund    ", " Dividend record for a fund ",
               " Market index history       "};
  for (int n = 1; n <= 5; ++n) items_[2][n - 1] = TableMenuLabel(n, {0, 0, 0, 0});
  items_[3] = {" Adjust performance table periods  ", " Select new colors for the display ",
               " Re-order the list of funds        ", " Select market index annual return ",
               " Select name of market index       "};
  items_[4] = {" Do not quit       ", " Quit this program ", "", "", ""};
}

const std::string& MenuBar::ItemText(int menu, int item) const {
  if (menu < 1 || menu > kMenus || item < 1 || item > kMenuSpecs[menu - 1].items) {
    throw std::out_of_range("menu item");
  }
  return items_[menu - 1][item - 1];
}

void MenuBar::SetTableLabel(int table, const std::array<int16_t, 4>& periods) {
  if (table < 1 || table > 5) throw std::out_of_range("table label");
  items_[2][table - 1] = TableMenuLabel(table, periods);
}

void MenuBar::SetTableLabels(const Store& store) {
  for (int n = 1; n <= 5; ++n) SetTableLabel(n, store.Tables(n).periods);
}

void MenuBar::SetAction(int menu, int item, ItemAction action) {
  ItemText(menu, item);  // checks the numbers
  actions_[menu - 1][item - 1] = std::move(action);
}

void MenuBar::SetTitle(std::string title) {
  title_ = std::move(title);
  title_col_ = TitleColumn(static_cast<int>(title_.size()));
}

void MenuBar::DrawWholeScreen(Screen& screen) const {
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 26, kProgramHeading);
  screen.Write(2, title_col_, title_);
  screen.WriteRepeat(3, 2, box::kH, 78);
  screen.WriteRepeat(5, 2, box::kH, 78);
  for (const MenuSpec& m : kMenuSpecs) screen.Write(4, m.title_col, m.title);
  screen.Write(24, 1, " <F1>=Help ", Role::kHelp);
  screen.Use(Role::kNormal);
  screen.Write(
      24, 14, std::string{static_cast<char>(24), static_cast<char>(25)} + " moves hi-lite bar || ");
  screen.Write(24, 38,
               std::string{static_cast<char>(27), static_cast<char>(26)} + " changes menu || ");
  screen.Write(24, 57, "<Enter/Return> = select");
}

void MenuBar::DrawOpenMenu(Screen& screen) {
  const MenuSpec& m = kMenuSpecs[current_ - 1];
  int c = m.items, w = m.width, b = m.box_col;
  screen.Write(4, m.title_col, m.title, Role::kHiLite);
  screen.Use(Role::kNormal);
  DrawBoxEdge(screen, 5, b, w - 2, true, true);
  for (int i = 1; i <= c; ++i) {
    screen.Write(
        5 + i, b,
        std::string(1, box::kDV) + " " + ItemText(current_, i) + " " + std::string(1, box::kDV));
  }
  DrawBoxEdge(screen, 6 + c, b, w - 2, false, true);
  bar_row_ = 5 + preselect_;
  screen.Write(bar_row_, b + 2, ItemText(current_, preselect_), Role::kHiLite);
  preselect_ = 1;
  screen.Use(Role::kNormal);
  box_drawn_ = true;
}

// Up or Down: the bar moves to the next or the previous item, wrapping round; the help area
// under the box is cleared.
void MenuBar::MoveBar(Screen& screen, bool down) {
  const MenuSpec& m = kMenuSpecs[current_ - 1];
  const int c = m.items;
  const int item = bar_row_ - 5;
  const int next = down ? (item % c) + 1 : (item == 1 ? c : item - 1);
  screen.ClearBand(7 + c, 23, Role::kNormal);
  screen.Write(bar_row_, m.box_col + 2, ItemText(current_, item), Role::kNormal);
  bar_row_ = 5 + next;
  screen.Write(bar_row_, m.box_col + 2, ItemText(current_, next), Role::kHiLite);
  screen.Use(Role::kNormal);
}

// F1: the help of the hi-lited item under the box. Gives the key that left it, which is
// handled next as if it had just been pressed.
Key MenuBar::ShowItemHelp(App& app) {
  Screen& screen = app.screen;
  screen.Use(Role::kHelp);
  if (help_) help_(app, current_, kMenuSpecs[current_ - 1].items, bar_row_);
  screen.ResetTextWindow();
  const Key key = screen.ReadKey();
  screen.Use(Role::kNormal);
  return key;
}

// Right or Left: the next or the previous menu opens, wrapping round, with its first item
// hi-lited; the line under the old box is drawn again.
void MenuBar::ChangeMenu(Screen& screen, bool right) {
  const MenuSpec& m = kMenuSpecs[current_ - 1];
  screen.ClearBand(6, 23, Role::kNormal);
  screen.Write(4, m.title_col, m.title);
  screen.WriteRepeat(5, m.box_col, box::kH, m.width);
  current_ = right ? (current_ % kMenus) + 1 : (current_ == 1 ? kMenus : current_ - 1);
  box_drawn_ = false;
  bar_row_ = 5;
}

// Esc: the help area under the box is cleared; the menu stays open.
void MenuBar::ClearHelpArea(Screen& screen) const {
  screen.ClearBand(7 + kMenuSpecs[current_ - 1].items, 23, Role::kNormal);
}

// Enter: the item's screen runs on a cleared screen, and afterwards the whole menu screen is
// drawn again with the bar on the same item. False when the item ends the program.
bool MenuBar::StartItem(App& app) {
  Screen& screen = app.screen;
  const int item = bar_row_ - 5;
  screen.Use(Role::kNormal);
  screen.Clear();
  box_drawn_ = false;
  redraw_ = true;
  bar_row_ = 5;
  preselect_ = item;
  if (current_ == 5) {
    if (item == 2) {
      screen.HideCursor();
      screen.Present();
      return false;
    }
    current_ = 1;
    preselect_ = 1;
    return true;
  }
  const bool colour_item = current_ == 4 && item == 2;
  const ItemAction& action = actions_[current_ - 1][item - 1];
  if (action && (!colour_item || screen.ColourAllowed())) {
    action(app);
    screen.HideCursor();
    screen.ResetTextWindow();
    screen.Use(Role::kNormal);
    screen.Clear();
  }
  return true;
}

// One key of the menu but F1; false when it ends the program. Every key not named is ignored.
bool MenuBar::HandleKey(App& app, Key key) {
  if (key.Extended()) {
    if (key.scan == code::kDown || key.scan == code::kUp) {
      MoveBar(app.screen, key.scan == code::kDown);
    } else if (key.scan == code::kRight || key.scan == code::kLeft) {
      ChangeMenu(app.screen, key.scan == code::kRight);
    }
    return true;
  }
  if (key.code == code::kEsc) ClearHelpArea(app.screen);
  if (key.code == code::kEnter) return StartItem(app);
  return true;
}

void MenuBar::Run(App& app) {
  Screen& screen = app.screen;
  current_ = 1;
  preselect_ = 1;
  bar_row_ = 5;
  box_drawn_ = false;
  redraw_ = true;
  std::optional<Key> pending;  // the key that left a help text, handled as the next key
  while (true) {
    if (redraw_) {
      DrawWholeScreen(screen);
      redraw_ = false;
    }
    if (!box_drawn_) DrawOpenMenu(screen);
    const Key key = pending ? *pending : screen.ReadKey();
    pending.reset();
    if (key.Extended() && key.scan == code::kF1) {
      pending = ShowItemHelp(app);
    } else if (!HandleKey(app, key)) {
      return;
    }
  }
}

}  // namespace torvex

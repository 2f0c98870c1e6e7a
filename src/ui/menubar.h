// The program's top level: the heading, the user's title and the menu bar with its five
// pull-down menus. Every item starts one screen procedure; when it returns, the menu screen is
// drawn again with the same menu open and the bar on the item that was used.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/title.h"
#include "ui/app.h"

namespace torvex {

inline constexpr std::string_view kProgramHeading = "Fund Performance - TORVEX, V1.1";
inline constexpr int kMenus = 5;

using ItemAction = std::function<void(App&)>;
// Shows the help of the hi-lited item under the menu box (menu 1..5, its item count, the bar
// row); the caller resets the text window afterwards.
using MenuHelpAction = std::function<void(App&, int menu, int items, int bar_row)>;

struct MenuSpec {
  std::string_view title;
  int title_col;
  int box_col;
  int width;
  int items;
};

inline constexpr std::array<MenuSpec, kMenus> kMenuSpecs{{
    {" Add/Update ", 4, 2, 29, 3},
    {" View/Edit Files ", 18, 11, 32, 5},
    {" Performance Tables ", 37, 27, 39, 5},
    {" Configure ", 59, 39, 39, 5},
    {" Quit ", 72, 57, 23, 2},
}};

// The colours the display allows: on a monochrome terminal the monochrome set and no colour
// choice; otherwise the three stored pairs.
void ApplyDisplayMode(Screen& screen, DisplayKind kind, const Store& store);
// The four-line notice for a display too small for the program; waits for a key.
void ShowTooSmallRefusal(Screen& screen);

class MenuBar {
 public:
  MenuBar();

  const std::string& ItemText(int menu, int item) const;
  // Item n of the Performance Tables menu from the periods of table n.
  void SetTableLabel(int table, const std::array<int16_t, 4>& periods);
  void SetTableLabels(const Store& store);
  void SetAction(int menu, int item, ItemAction action);
  void SetHelp(MenuHelpAction help) { help_ = std::move(help); }
  void SetTitle(std::string title);
  const std::string& Title() const { return title_; }
  int TitleCol() const { return title_col_; }

  // Runs the menu loop until " Quit this program " is chosen; ends with a cleared screen.
  void Run(App& app);

 private:
  void DrawWholeScreen(Screen& screen) const;
  void DrawOpenMenu(Screen& screen);
  // The steps of the key handling, one for each key that does something.
  bool HandleKey(App& app, Key key);
  void MoveBar(Screen& screen, bool down);
  Key ShowItemHelp(App& app);
  void ChangeMenu(Screen& screen, bool right);
  void ClearHelpArea(Screen& screen) const;
  bool StartItem(App& app);

  std::array<std::array<std::string, 5>, kMenus> items_;
  std::array<std::array<ItemAction, 5>, kMenus> actions_;
  MenuHelpAction help_;
  std::string title_;
  int title_col_ = 41;

  // Menu state.
  int current_ = 1;
  int preselect_ = 1;
  int bar_row_ = 5;
  bool box_drawn_ = false;
  bool redraw_ = true;  // the whole screen is to be drawn
};

}  // namespace torvex

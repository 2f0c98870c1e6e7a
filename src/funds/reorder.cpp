#include "funds/reorder.h"

#include <cstdio>
#include <string>

namespace torvex {
namespace {

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%2d", n);
  return text;
}

bool IsDigit(int k, char low) { return k >= low && k <= '9'; }

void DrawLine(Screen& screen, const Store& store, int position) {
  screen.Write(
      position + 2, 28,
      store.FundName(store.DisplayOrder(position)).name.Str() + "    " + TwoDigits(position),
      Role::kNormal);
}

enum class Step { kNone, kApply, kLeave };

// The typed position of the bar's line: one digit, or 1 and a second digit. Returns what the
// keys ask for; a key other than Enter or Esc after the number drops it.
Step TypePosition(Screen& screen, int row, int first_digit, int& position) {
  auto show = [&] { screen.Write(row, 49, TwoDigits(position), Role::kHiLite); };
  position = first_digit;
  show();
  if (first_digit == 1) {
    int k = screen.ReadKey().Folded();
    if (IsDigit(k, '0')) {
      position = 10 + (k - '0');
      show();
    } else if (k == code::kEnter) {
      return Step::kApply;
    } else if (k == code::kEsc) {
      return Step::kLeave;
    }
  }
  int k = screen.ReadKey().Folded();
  if (k == code::kEnter) return Step::kApply;
  if (k == code::kEsc) return Step::kLeave;
  return Step::kNone;
}

// The title, the column heads and the key hints.
void DrawReorderScreen(Screen& screen) {
  screen.Write(1, 5, "Re-order fund names:     Names           Position");
  screen.Write(2, 28, "--------------      ----");
  screen.WriteRepeat(20, 1, '-', 80);
  screen.Write(21, 8, "Use up or down cursor keys to go to the name which is to be moved.");
  screen.Write(22, 8, "Type a new position number for the selected name and then....");
  screen.Write(23, 8, "    press <Enter/Return>.  Repeat if other moves are to be made.");
  screen.Write(24, 8, "         Press <Esc> when the order is as you want it.");
}

// Every fund's line in the cleared window, in display order.
void DrawFundList(Screen& screen, const Store& store) {
  screen.Use(Role::kNormal);
  screen.ClearWindow();
  for (int d = 1; d <= store.FundCount(); ++d) DrawLine(screen, store, d);
}

// A move of the fund at display position `from` to position `to`, or the end of the screen.
struct Move {
  bool leave = false;
  int from = 0;
  int to = 0;
};

// The bar from the first line until Enter, which moves the bar's fund to the position typed
// (its own when none was), or Esc.
Move ChooseMove(Screen& screen, const Store& store) {
  const int count = store.FundCount();
  int bar = 1;
  while (true) {
    const int row = bar + 2;
    // The bar covers the line's position number, so a typed one stands alone.
    screen.Write(row, 28, store.FundName(store.DisplayOrder(bar)).name.Str() + "      ",
                 Role::kHiLite);
    screen.Use(Role::kNormal);
    int k = screen.ReadKey().Folded();
    int target = bar;
    Step step = Step::kNone;
    if (k == code::kDown || k == code::kUp) {
      DrawLine(screen, store, bar);
      bar = k == code::kDown ? bar % count + 1 : (bar + count - 2) % count + 1;
    } else if (IsDigit(k, '1')) {
      step = TypePosition(screen, row, k - '0', target);
      // A number beyond the list means its end; the number typed stays on the screen.
      if (target > count) target = count;
    } else if (k == code::kEnter) {
      step = Step::kApply;
    } else if (k == code::kEsc) {
      step = Step::kLeave;
    }
    if (step == Step::kApply) return {false, bar, target};
    if (step == Step::kLeave) return {true};
  }
}

}  // namespace

bool MoveFund(Store& store, int from, int to) {
  const int count = store.FundCount();
  if (from < 1 || from > count) BadStoreIndex("position to move from", from, 1, count);
  if (to < 1 || to > count) BadStoreIndex("position to move to", to, 1, count);
  if (from == to) return false;
  const int moved = store.DisplayOrder(from);
  for (int slot = 1; slot <= count; ++slot) {
    int16_t& p = store.FundName(slot).position;
    if (from < to && p > from && p <= to) --p;
    if (to < from && p >= to && p < from) ++p;
  }
  store.FundName(moved).position = static_cast<int16_t>(to);
  store.BuildDisplayOrder();
  return true;
}

void ReorderFunds(App& app) {
  Screen& screen = app.screen;
  Store& store = app.store;
  screen.Use(Role::kNormal);
  screen.Clear();
  DrawReorderScreen(screen);
  if (store.FundCount() == 0) {
    screen.Write(4, 28, "No names on list.");
    AnyKeyWait(screen, 6, 22, kPressAnyKeyProceed);
    return;
  }
  // Moves are made at once; the file is written once, when the screen is left.
  bool changed = false;
  screen.SetTextWindow(3, 19);
  while (true) {
    DrawFundList(screen, store);
    const Move move = ChooseMove(screen, store);
    if (move.leave) break;
    if (MoveFund(store, move.from, move.to)) changed = true;
  }
  screen.Use(Role::kNormal);
  screen.ResetTextWindow();
  if (changed) SaveFundNames(store, {.words = "changed the order of the funds"});
}

}  // namespace torvex

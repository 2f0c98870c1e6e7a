#include "ui/fundpicker.h"

namespace torvex {

std::optional<int> FundPicker(App& app) {
  Screen& screen = app.screen;
  const Store& store = app.store;
  screen.Use(Role::kNormal);
  if (store.FundCount() == 0) {
    screen.Write(4, 29, "No names on list.");
    AnyKeyWait(screen, 6, 26, kPressAnyKeyProceed);
    return std::nullopt;
  }
  std::vector<BarLine> lines;
  for (int p = 1; p <= store.FundCount(); ++p) {
    lines.push_back({p + 2, 29, store.FundName(store.DisplayOrder(p)).name.Str()});
    screen.Write(p + 2, 29, lines.back().text);
  }
  screen.WriteRepeat(19, 1, '-', 80);
  screen.Write(21, 6, "Use the Up/Down cursors to move the Hi-Lite bar to the desired fund.");
  screen.Write(22, 17, "Then press <Enter/Return> to select the fund.");
  screen.Write(24, 24, "Press <Esc> to stop this option.");
  int chosen = HiLiteBarList(screen, lines, {});
  if (chosen < 0) return std::nullopt;
  return store.DisplayOrder(chosen + 1);
}

}  // namespace torvex

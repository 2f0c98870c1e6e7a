#include "funds/addfund.h"

#include "funds/nameentry.h"

namespace torvex {

void AddNewFund(App& app) {
  Screen& screen = app.screen;
  const Store& store = app.store;
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 31, "Add a New Fund Name");
  screen.Write(3, 11, "Current list is:");
  if (store.FundCount() > 0) {
    for (int p = 1; p <= store.FundCount(); ++p) {
      screen.Write(p + 2, 32, store.FundName(store.DisplayOrder(p)).name.View());
    }
  } else {
    screen.Write(3, 32, "EMPTY");
  }
  if (store.FundCount() == kMaxFunds) {
    screen.Write(21, 23, "All 16 possible names are in use.");
    AnyKeyWait(screen, 23, 26, kPressAnyKeyProceed);
    return;
  }
  screen.WriteRepeat(19, 1, '-', 80);
  screen.Write(20, 15, "Type new fund name below - Max. of 17 characters.");
  screen.Write(21, 17, "Press <Enter/Return> to save the name entered.");
  screen.Write(22, 12, "Press <Esc> to reject the entry and return to the menu.");
  screen.Write(24, 10, "Type the new fund name: ");
  NameEntryField(app, std::string(kNameLength, ' '), NameMode::kNewFund, 24, 34);
}

}  // namespace torvex

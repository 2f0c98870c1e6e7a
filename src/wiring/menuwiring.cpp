#include "wiring/menuwiring.h"

#include "dividends/update.h"
#include "funds/addfund.h"
#include "help/menuhelp.h"
#include "prices/datelist.h"
#include "prices/update.h"
#include "tables/periods.h"
#include "tables/tablescreens.h"

namespace torvex {

void WireMenu(MenuBar& menu) {
  // Add/Update
  menu.SetAction(1, 1, UpdateSharePrices);
  menu.SetAction(1, 2, UpdateDividendRecords);
  menu.SetAction(1, 3, AddNewFund);
  // View/Edit Files
  menu.SetAction(2, 2, PriceDateList);

  // Performance Tables
  for (int n = 1; n <= 5; ++n) {
    menu.SetAction(3, n, [n](App& app) { ShowPerformanceTables(app, n); });
  }
  // Configure
  menu.SetAction(4, 1, AdjustTablePeriods);

  menu.SetHelp(ShowMenuHelp);
}

void InstallNumberHelp(App& app) {
  app.number_help = [](App& a, int context) {
    if (context == 0) DrawFractionHelp(a.screen);
  };
}

}  // namespace torvex

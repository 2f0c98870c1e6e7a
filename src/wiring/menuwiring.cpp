#include "wiring/menuwiring.h"

#include "dividends/record.h"
#include "dividends/update.h"
#include "funds/addfund.h"
#include "funds/namelist.h"
#include "funds/reorder.h"
#include "help/menuhelp.h"
#include "prices/datelist.h"
#include "prices/history.h"
#include "prices/update.h"
#include "settings/colours.h"
#include "settings/indexname.h"
#include "settings/indexreturn.h"
#include "tables/periods.h"
#include "tables/tablescreens.h"

namespace torvex {

void WireMenu(MenuBar& menu) {
  // Add/Update
  menu.SetAction(1, 1, UpdateSharePrices);
  menu.SetAction(1, 2, UpdateDividendRecords);
  menu.SetAction(1, 3, AddNewFund);
  // View/Edit Files
  menu.SetAction(2, 1, FundNamesList);
  menu.SetAction(2, 2, PriceDateList);
  menu.SetAction(2, 3, [](App& app) { PriceHistory(app, HistoryMode::kFund); });
  menu.SetAction(2, 4, DividendRecordForAFund);
  menu.SetAction(2, 5, [](App& app) { PriceHistory(app, HistoryMode::kMarketIndex); });
  // Performance Tables
  for (int n = 1; n <= 5; ++n) {
    menu.SetAction(3, n, [n](App& app) { ShowPerformanceTables(app, n); });
  }
  // Configure
  menu.SetAction(4, 1, AdjustTablePeriods);
  menu.SetAction(4, 2, SelectNewColours);  // the menu starts it only where colour is allowed
  menu.SetAction(4, 3, ReorderFunds);
  menu.SetAction(4, 4, SelectIndexAnnualReturn);
  menu.SetAction(4, 5, SelectMarketIndexName);

  menu.SetHelp(ShowMenuHelp);
}

void InstallNumberHelp(App& app) {
  app.number_help = [](App& a, int context) {
    if (context == 0) DrawFractionHelp(a.screen);
    if (context == 3) DrawAnnualReturnHelp(a.screen);
  };
}

}  // namespace torvex

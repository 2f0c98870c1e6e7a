#include "exchange/ledger.h"

#include <stdexcept>

#include "exchange/cells.h"
#include "exchange/records.h"

namespace torvex::exchange {

std::string CommodityName(const NameText& name) {
  std::string out = "\"";
  for (char c : NameOf(name)) out += c == '"' ? '\'' : c == ';' ? ',' : c;
  return out + "\"";
}

std::string PriceDirectives(const Store& store) {
  std::vector<int> series;
  for (int p = 1; p <= store.FundCount(); ++p) series.push_back(store.DisplayOrder(p));
  series.push_back(kIndexSeries);
  std::vector<std::string> names;
  for (int s : series) names.push_back(CommodityName(store.FundName(s).name));
  int dates = PriceDatesInUse(store);
  std::string out =
      "; Share prices and market index values of a TORVEX record, written by torvex-data:\n"
      "; " +
      std::to_string(store.FundCount()) + " funds and the index, " + std::to_string(dates) +
      " price dates, oldest first. A date without a price has no line.\n";
  for (int d = dates; d >= 1; --d) {
    std::string iso = IsoDate(store.PriceDate(d).date_text.View());
    if (iso.empty()) {
      throw std::runtime_error("shrdts.dta: price date " + std::to_string(d) + " holds \"" +
                               store.PriceDate(d).date_text.Str() + "\", which is no date");
    }
    for (size_t i = 0; i < series.size(); ++i) {
      float price = store.Price(d, series[i]);
      if (price == 0.0f) continue;
      out += "P " + iso + " " + names[i] + " " + NumberText(price) + "\n";
    }
  }
  return out;
}

}  // namespace torvex::exchange

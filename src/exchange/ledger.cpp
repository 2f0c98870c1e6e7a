#include "exchange/ledger.h"

#include <set>
#include <stdexcept>

#include "exchange/cells.h"
#include "exchange/quotefill.h"
#include "exchange/records.h"
#include "store/archive.h"

namespace torvex::exchange {

namespace {

constexpr size_t kMaxCommodityLength = 24;

// The funds in display order, then the index.
std::vector<int> SeriesShown(const Store& store) {
  std::vector<int> series;
  for (int p = 1; p <= store.FundCount(); ++p) series.push_back(store.DisplayOrder(p));
  series.push_back(kIndexSeries);
  return series;
}

// The dates written: the stored ones, and with the archive its dates before them.
int DatesWritten(const PriceHistory& history, bool archive) {
  return archive ? history.Length() : history.StoredLength();
}

// Calls emit(iso_date, i, price) for each stored price of series[i], oldest date first (the
// archived ones first of all, when they are asked for).
template <class Emit>
void EachStoredPrice(const Store& store, const std::vector<int>& series, bool archive, Emit emit) {
  const PriceHistory history(store);
  for (int d = DatesWritten(history, archive); d >= 1; --d) {
    std::string iso = IsoDate(history.Date(d).date_text.View());
    if (iso.empty()) {
      throw std::runtime_error("shrdts.dta: price date " + std::to_string(d) + " holds \"" +
                               history.Date(d).date_text.Str() + "\", which is no date");
    }
    for (size_t i = 0; i < series.size(); ++i) {
      float price = history.Price(d, series[i]);
      if (price != 0.0f) emit(iso, i, price);
    }
  }
}

// A price as an amount of money: at least the two decimals of cents, never rounded.
std::string MoneyText(float price) {
  std::string text = NumberText(price);
  size_t point = text.find('.');
  if (point == std::string::npos) return text + ".00";
  if (text.size() - point == 2) text += '0';
  return text;
}

std::string Header(const Store& store, const std::string& currency, bool archive) {
  return "; Share prices and market index values of a TORVEX record, written by torvex-data:\n"
         "; " +
         std::to_string(store.FundCount()) + " funds and the index, " +
         std::to_string(DatesWritten(PriceHistory(store), archive)) + " price dates" +
         (archive ? " with the archive's" : "") + ", oldest first" +
         (currency.empty() ? "" : ", in " + currency) + ". A date without a price has no line.\n";
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The capital letters of a PC letter: ASCII upper-cased, the accented letters of the PC set
// without their accents; empty for any other character.
std::string_view CapitalOf(char pc) {
  const auto c = static_cast<unsigned char>(pc);
  static constexpr std::string_view kAccented[] = {
      "C", "U",  "E",  "A", "A", "A", "A", "C", "E", "E", "E", "I", "I", "I", "A", "A",  // 128
      "E", "AE", "AE", "O", "O", "O", "U", "U", "Y", "O", "U", "",  "",  "",  "",  "F",  // 144
      "A", "I",  "O",  "U", "N", "N"};                                                   // 160
  static constexpr std::string_view kAscii = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (c >= 'a' && c <= 'z') return kAscii.substr(c - 'a', 1);
  if (c >= 'A' && c <= 'Z') return kAscii.substr(c - 'A', 1);
  if (c >= 128 && c - 128u < std::size(kAccented)) return kAccented[c - 128];
  if (c == 225) return "SS";  // the PC set's sharp s
  return "";
}

// Drops what may not end a commodity, after a cut to the longest length.
std::string Ended(std::string text, size_t length) {
  if (text.size() > length) text.resize(length);
  while (!text.empty() && !IsUpper(text.back()) && !IsDigit(text.back())) text.pop_back();
  return text;
}

// A symbol as a commodity of ledger and hledger: bare when it is letters alone, else quoted;
// empty when it cannot be written (a quote or a semicolon in it).
std::string LedgerSymbol(const std::string& symbol) {
  if (symbol.empty() || symbol.find_first_of("\";") != std::string::npos) return "";
  for (char c : symbol) {
    if (!(IsUpper(c) || (c >= 'a' && c <= 'z'))) return "\"" + symbol + "\"";
  }
  return symbol;
}

}  // namespace

std::string SymbolOfName(std::string_view name, const SymbolNames& symbols) {
  for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) {
    if (SameName(it->second, name) && SameName(NameOfSymbol(it->first, symbols), name)) {
      return it->first;
    }
  }
  return "";
}

bool IsBeancountCommodity(std::string_view text) {
  if (text.size() < 2 || text.size() > kMaxCommodityLength || !IsUpper(text.front()) ||
      !(IsUpper(text.back()) || IsDigit(text.back()))) {
    return false;
  }
  for (char c : text) {
    if (!IsUpper(c) && !IsDigit(c) && c != '\'' && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

std::string CommodityName(const NameText& name) {
  std::string out = "\"";
  for (char c : NameOf(name)) {
    if (c == '"') {
      out += kCommodityQuote;
    } else if (c == ';') {
      out += kCommoditySemicolon;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string LedgerCommodity(const Store& store, int series, const SymbolNames& symbols) {
  const std::string symbol =
      LedgerSymbol(SymbolOfName(NameOf(store.FundName(series).name), symbols));
  return symbol.empty() ? CommodityName(store.FundName(series).name) : symbol;
}

std::string PriceDirectives(const Store& store, const std::string& currency,
                            const SymbolNames& symbols, bool archive) {
  std::vector<int> series = SeriesShown(store);
  std::vector<std::string> names;
  for (int s : series) names.push_back(LedgerCommodity(store, s, symbols));
  std::string out = Header(store, currency, archive);
  EachStoredPrice(store, series, archive, [&](const std::string& iso, size_t i, float price) {
    out += "P " + iso + " " + names[i] + " ";
    out += currency.empty() ? NumberText(price) : MoneyText(price) + " " + currency;
    out += "\n";
  });
  return out;
}

std::string BeancountCommodity(std::string_view pc_name, bool index) {
  std::string out;
  bool gap = false;  // characters with no place in a commodity since the last one kept
  for (char c : pc_name) {
    std::string_view kept = IsDigit(c) ? std::string_view(&c, 1) : CapitalOf(c);
    if (kept.empty()) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += '-';
    gap = false;
    out += kept;
  }
  // It starts with a letter: a leading digit gets an X before it.
  if (!out.empty() && IsDigit(out.front())) out = "X-" + out;
  out = Ended(out, kMaxCommodityLength);
  const std::string kind = index ? "INDEX" : "FUND";
  if (out.empty()) return kind;
  if (out.size() < 2) out += "-" + kind;
  return out;
}

std::vector<std::string> BeancountCommodities(const Store& store, const std::vector<int>& series,
                                              const std::string& currency,
                                              const SymbolNames& symbols) {
  std::set<std::string> taken = {currency};
  std::vector<std::string> out;
  for (int s : series) {
    const std::string symbol = SymbolOfName(NameOf(store.FundName(s).name), symbols);
    std::string base = IsBeancountCommodity(symbol)
                           ? symbol
                           : BeancountCommodity(store.FundName(s).name.View(), s == kIndexSeries);
    std::string name = base;
    for (int n = 2; taken.count(name) != 0; ++n) {
      std::string suffix = "-" + std::to_string(n);
      name = Ended(base, kMaxCommodityLength - suffix.size()) + suffix;
    }
    taken.insert(name);
    out.push_back(name);
  }
  return out;
}

std::string BeancountPrices(const Store& store, const std::string& currency,
                            const SymbolNames& symbols, bool archive) {
  std::vector<int> series = SeriesShown(store);
  std::vector<std::string> names = BeancountCommodities(store, series, currency, symbols);
  std::string out = Header(store, currency, archive), renamed;
  for (size_t i = 0; i < series.size(); ++i) {
    std::string name = NameOf(store.FundName(series[i]).name);
    // A symbol that its line of torvex.ini maps already needs no line here.
    if (names[i] != name && SymbolOfName(name, symbols) != names[i])
      renamed += ";   symbol " + names[i] + " = " + name + "\n";
  }
  if (!renamed.empty()) {
    out +=
        "; Beancount's commodities are capital letters, digits and hyphens, so these names\n"
        "; changed; the symbol lines of torvex.ini that map them back:\n" +
        renamed;
  }
  EachStoredPrice(store, series, archive, [&](const std::string& iso, size_t i, float price) {
    out += iso + " price " + names[i] + " " + MoneyText(price) + " " + currency + "\n";
  });
  return out;
}

}  // namespace torvex::exchange

// The dividends table: fund,date,fraction (or amount, cash per share), one row per dividend;
// and a quote site's download of one fund's dividends, Date,Dividends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "core/numfmt.h"
#include "exchange/importframe.h"
#include "exchange/quotefill.h"
#include "store/archive.h"
#include "store/ownfiles.h"

namespace torvex::exchange {

namespace {

enum Column { kFund, kDate, kFraction, kAmount };
constexpr const char* kColumnNames[] = {"fund", "date", "fraction", "amount"};

struct DividendColumns {
  std::array<int, 4> at{-1, -1, -1, -1};
  int download_slot = 0;  // a download of one fund's dividends: that fund
};

// Date,Dividends, or Date,Dividends,Stock Splits as some download both events in one file.
bool IsDownload(const CsvRecord& header) {
  const size_t n = header.fields.size();
  return (n == 2 || (n == 3 && Lower(header.fields[2].text) == "stock splits")) &&
         Lower(header.fields[0].text) == "date" && Lower(header.fields[1].text) == "dividends";
}

// The fund that a download's file name stands for, or 0 with a problem.
int FundOfDownload(ImportFrame& f, const CashDividends& cash) {
  const std::string symbol = SymbolOfDividendFile(cash.file);
  const SymbolNames none;
  const std::string_view name = NameOfSymbol(symbol, cash.symbols ? *cash.symbols : none);
  for (int slot = 1; slot <= f.store().FundCount(); ++slot) {
    if (SameName(NameOf(f.store().FundName(slot).name), name)) return slot;
  }
  f.Problem(0, 0,
            "a download of dividends for " + Quoted(symbol) + ", and no fund is named " +
                Quoted(name) + " (a line symbol " + symbol +
                " = NAME in torvex.ini, or --symbol, maps it)");
  return 0;
}

DividendColumns ReadDividendHeader(ImportFrame& f, const CashDividends& cash) {
  const CsvRecord& header = f.header();
  DividendColumns c;
  const bool download = IsDownload(header);
  if (download) {
    c.at[kDate] = 0;
    c.at[kAmount] = 1;
    c.download_slot = FundOfDownload(f, cash);
  }
  for (size_t i = 0; i < header.fields.size() && !download; ++i) {
    const std::string name = Lower(header.fields[i].text);
    const int col = static_cast<int>(i + 1);
    auto known = std::find(std::begin(kColumnNames), std::end(kColumnNames), name);
    if (known == std::end(kColumnNames)) {
      f.Problem(header.line, col,
                "unknown column " + Quoted(header.fields[i].text) +
                    " (the columns are fund, date and fraction, or amount: cash per share)");
    } else if (int& at = c.at[known - std::begin(kColumnNames)]; at >= 0) {
      f.Problem(header.line, col, Quoted(name) + " is also column " + std::to_string(at + 1));
    } else {
      at = static_cast<int>(i);
    }
  }
  for (int k : {kFund, kDate, kFraction}) {
    if (c.at[k] < 0 && !(k == kFund && download) && !(k == kFraction && c.at[kAmount] >= 0)) {
      f.Problem(header.line, 0,
                std::string("the header has no \"") + kColumnNames[k] + "\" column");
    }
  }
  if (c.at[kFraction] >= 0 && c.at[kAmount] >= 0) {
    f.Problem(header.line, c.at[kAmount] + 1, "the header has both fraction and amount");
  }
  return c;
}

// The fund of a row, found or added by name; 0 after a problem.
int FundOfRow(ImportFrame& f, const CsvRecord& record, const DividendColumns& c) {
  if (c.download_slot > 0) return c.download_slot;
  const int col = c.at[kFund] + 1;
  const std::string& cell = record.fields[c.at[kFund]].text;
  std::string why;
  auto name = ReadName(cell, why);
  if (!name) {
    f.Problem(record.line, col, why);
    return 0;
  }
  // A fund of that name, even when it is called "Index".
  if (int slot = FindFund(f.store(), *name); slot != 0) {
    if (slot > 0) return slot;
    f.Problem(record.line, col, SharedName(f.store(), *name));
    return 0;
  }
  if (SaysIndex(f.store(), cell, *name)) {
    f.Problem(record.line, col, "the market index has no dividends");
    return 0;
  }
  int slot = AddFund(f.store(), *name, f.summary());
  if (slot == 0) f.Problem(record.line, col, NoSlot(*name));
  return slot;
}

// What the dividend field would store for a fraction: as many decimals as its 11 cells hold.
float FractionAsTyped(double fraction) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", fraction < 1.0 ? 10 : 9, fraction);
  std::string cells = text;
  if (cells.rfind("0.", 0) == 0) cells.erase(0, 1);
  cells.resize(std::min<size_t>(cells.size(), static_cast<size_t>(kNumberCells)));
  return ReadNumberCells(cells);
}

// The fraction of a cash amount: amount / the fund's quoted price on the date.
std::optional<float> FractionOfAmount(ImportFrame& f, const CsvRecord& record, int col, int slot,
                                      const CellDate& date, const CashDividends& cash) {
  const std::string& cell = record.fields[col - 1].text;
  std::string why;
  if (TrimBlanks(cell).empty()) {
    f.Problem(record.line, col, "no amount is given");
    return std::nullopt;
  }
  std::optional<float> amount = ReadNumber(cell, why);
  if (!amount) {
    f.Problem(record.line, col, why);
    return std::nullopt;
  }
  const std::string fund = NameOf(f.store().FundName(slot).name);
  // The quotes given, else the record's own price on a stored price date.
  std::optional<float> price;
  if (cash.quotes != nullptr) {
    const SymbolNames none;
    const QuoteSeries* quotes =
        QuotesOfName(*cash.quotes, cash.symbols ? *cash.symbols : none, fund);
    std::optional<int> day = DayOfDateText(date.text);
    price = quotes && day ? PriceOn(*quotes, *day) : std::nullopt;
  }
  const bool stored = !price;
  const Store& store = f.input();
  for (int d = 1; d <= PriceDatesInUse(store) && !price; ++d) {
    if (store.PriceDate(d).date_text == date.text && slot <= store.FundCount() &&
        store.Price(d, slot) != 0.0f) {
      price = store.Price(d, slot);
    }
  }
  if (!price) {
    f.Problem(record.line, col,
              cash.quotes != nullptr
                  ? "the quotes give no price of " + Quoted(fund) + " within 7 days up to " +
                        date.text +
                        " and it is no stored price date of the fund, so the amount "
                        "cannot become a fraction"
                  : "the record holds no price of " + Quoted(fund) + " on " + date.text +
                        ", so the amount cannot become a fraction: give the quotes too");
    return std::nullopt;
  }
  const std::string text(TrimBlanks(cell));
  const float fraction = FractionAsTyped(std::strtod(text.c_str(), nullptr) / *price);
  f.summary().cash.push_back({date.text, fund, *amount, *price, fraction, stored});
  return fraction;
}

// The limits of the dividend field: refused above 9.999, a warning above 0.5.
std::optional<float> CheckedFraction(ImportFrame& f, int line, int col, float fraction) {
  if (fraction > kFractionLimit) {
    f.Problem(line, col,
              "the fraction " + NumberText(fraction) +
                  " is too large: the program cannot handle dividend fractions of 10 or greater "
                  "(a percentage is 100 times the fraction)");
    return std::nullopt;
  }
  if (fraction > kFractionWarning) {
    f.Warning(line, col,
              "the fraction " + NumberText(fraction) +
                  " is unusually large; make sure it is not a percentage");
  }
  return fraction;
}

std::optional<float> FractionOfRow(ImportFrame& f, const CsvRecord& record,
                                   const DividendColumns& c, int slot,
                                   const std::optional<CellDate>& date, const CashDividends& cash) {
  std::optional<float> fraction;
  if (c.at[kAmount] >= 0) {
    if (slot == 0 || !date) return std::nullopt;
    fraction = FractionOfAmount(f, record, c.at[kAmount] + 1, slot, *date, cash);
    if (!fraction) return std::nullopt;
    return CheckedFraction(f, record.line, c.at[kAmount] + 1, *fraction);
  }
  const int col = c.at[kFraction] + 1;
  const std::string& cell = record.fields[c.at[kFraction]].text;
  std::string why;
  if (TrimBlanks(cell).empty()) {
    f.Problem(record.line, col, "no fraction is given");
  } else if (fraction = ReadNumber(cell, why); !fraction) {
    f.Problem(record.line, col, why);
  } else {
    return CheckedFraction(f, record.line, col, *fraction);
  }
  return std::nullopt;
}

struct FileDividend {
  int line;
  CellDate date;
  float fraction;
};

std::map<int, std::vector<FileDividend>> ReadDividendRows(ImportFrame& f, const DividendColumns& c,
                                                          const CashDividends& cash) {
  std::map<int, std::vector<FileDividend>> by_slot;
  std::map<std::pair<int, std::string>, int> line_of;
  f.ForEachRow(f.header().fields.size(), [&](const CsvRecord& record) {
    // A row of a split in a download of both events: no dividend.
    if (c.download_slot > 0 &&
        TrimBlanks(record.fields[c.at[kAmount]].text).find_first_not_of("0.") ==
            std::string_view::npos) {
      return;
    }
    const int slot = FundOfRow(f, record, c);
    std::string why;
    // Downloads may give the time of day with its zone: the date is as written.
    std::string date_cell = record.fields[c.at[kDate]].text;
    if (c.download_slot > 0) {
      if (std::optional<int> day = ReadQuoteDay(TrimBlanks(date_cell))) date_cell = IsoOfDay(*day);
    }
    auto date = ReadDate(date_cell, why);
    if (!date) f.Problem(record.line, c.at[kDate] + 1, why);
    std::optional<float> fraction = FractionOfRow(f, record, c, slot, date, cash);
    if (slot == 0 || !date || !fraction) return;
    if (auto [it, fresh] = line_of.emplace(std::pair(slot, date->text), record.line); !fresh) {
      f.Problem(record.line, c.at[kDate] + 1,
                "the dividend of " + NameOf(f.store().FundName(slot).name) + " on " + date->text +
                    " is also on line " + std::to_string(it->second));
      return;
    }
    by_slot[slot].push_back({record.line, *date, *fraction});
  });
  return by_slot;
}

// One fund's stored and archived dividends with the file's merged in: a date already stored
// or archived takes the new fraction, new dates join in date order; the newest 51 are stored
// and the older ones go to the archive. In time that grows with the dividends (a record of
// daily dividends holds many thousands).
void MergeDividends(ImportFrame& f, int slot, const std::vector<FileDividend>& file_dividends) {
  Store& store = f.store();
  const std::string fund = NameOf(store.FundName(slot).name);
  std::vector<DividendEntry> entries;
  const std::vector<DividendEntry>& archived = ArchivedDividendsOf(store, slot);
  const int stored = DividendsInUse(store, slot);
  entries.reserve(static_cast<size_t>(stored) + archived.size() + file_dividends.size());
  for (int e = 1; e <= stored; ++e) entries.push_back(store.Dividend(e, slot));
  std::set<std::string> archived_before;
  std::map<std::string, size_t> entry_of;  // by date text
  for (size_t e = 0; e < entries.size(); ++e) entry_of.emplace(entries[e].date_text.Str(), e);
  for (const DividendEntry& a : archived) {
    archived_before.insert(a.date_text.Str());
    // A day both stored and archived is the record's.
    if (entry_of.emplace(a.date_text.Str(), entries.size()).second) entries.push_back(a);
  }
  for (const FileDividend& fd : file_dividends) {
    const auto [at, fresh] = entry_of.emplace(fd.date.text, entries.size());
    if (fresh) {
      entries.push_back({fd.fraction, fd.date.value, DateText::From(fd.date.text)});
      f.summary().dividends_added.push_back({fd.date.text, fund, 0.0f, fd.fraction});
    } else if (DividendEntry& same = entries[at->second]; same.fraction != fd.fraction) {
      f.summary().dividends_changed.push_back({fd.date.text, fund, same.fraction, fd.fraction});
      same.fraction = fd.fraction;
    }
  }
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const DividendEntry& a, const DividendEntry& b) { return a.date_value > b.date_value; });
  // Beyond the 51 a fund's record holds, the oldest are archived.
  std::vector<DividendEntry> beyond;
  for (size_t e = kDividendEntries; e < entries.size(); ++e) {
    beyond.push_back(entries[e]);
    if (archived_before.count(entries[e].date_text.Str()) == 0) {
      f.summary().dividends_archived.push_back(
          {entries[e].date_text.Str(), fund, 0.0f, entries[e].fraction});
    }
  }
  ReplaceArchivedDividends(store, slot, std::move(beyond));
  for (int e = 1; e <= kDividendEntries; ++e) {
    store.Dividend(e, slot) = e <= static_cast<int>(entries.size())
                                  ? entries[e - 1]
                                  : DividendEntry{0.0f, 0.0f, DateText::From(kEmptyDateMarker)};
  }
}

}  // namespace

std::string DividendsCsv(const Store& store, bool archive) {
  std::string out = CsvLine({"fund", "date", "fraction"});
  for (int p = 1; p <= store.FundCount(); ++p) {
    int slot = store.DisplayOrder(p);
    std::string name = NameOf(store.FundName(slot).name);
    int count = DividendsInUse(store, slot);
    for (int k = 1; k <= count; ++k) {
      const DividendEntry& e = store.Dividend(k, slot);
      out +=
          CsvLine({name,
                   IsoOrThrow(e.date_text, "div.dta",
                              "dividend " + std::to_string(k) + " of fund " + std::to_string(slot)),
                   NumberText(e.fraction)});
    }
    // A fund's archived dividends follow its stored ones, newest first still.
    if (!archive) continue;
    for (const DividendEntry& e : ArchivedDividendsOf(store, slot)) {
      out += CsvLine({name, IsoOrThrow(e.date_text, kArchiveFile, "a dividend of " + name),
                      NumberText(e.fraction)});
    }
  }
  return out;
}

ImportResult ImportDividends(const Store& input, std::string_view text, const CashDividends& cash) {
  ImportFrame f(input);
  if (!f.Read(text, "fund,date,fraction")) return f.Finish();
  const DividendColumns columns = ReadDividendHeader(f, cash);
  if (f.Refusing()) return f.Finish();
  const auto by_slot = ReadDividendRows(f, columns, cash);
  if (f.Refusing()) return f.Finish();
  for (const auto& [slot, file_dividends] : by_slot) {
    MergeDividends(f, slot, file_dividends);
  }
  return f.Finish();
}

}  // namespace torvex::exchange

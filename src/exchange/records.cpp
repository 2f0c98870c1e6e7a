#include "exchange/records.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "exchange/cells.h"
#include "tables/performance.h"

namespace torvex::exchange {

namespace {

std::string Lower(std::string_view text) {
  std::string out(TrimBlanks(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string IsoOrThrow(const DateText& text, const char* file, const std::string& where) {
  std::string iso = IsoDate(text.View());
  if (iso.empty()) {
    throw std::runtime_error(std::string(file) + ": " + where + " holds the date text \"" +
                             text.Str() + "\", which is no date");
  }
  return iso;
}

bool IndexUnnamed(const Store& store) {
  return store.FundName(kIndexSeries).name.View().substr(0, 12) == kDefaultIndexName.substr(0, 12);
}

bool SaysIndex(const Store& store, std::string_view cell, const NameText& name) {
  return Lower(cell) == "index" || name == store.FundName(kIndexSeries).name;
}

// Funds looked up by name, and added at the next free slot as the add-a-fund screen adds them
// (at the end of the display order, with the slot's old prices and dividends cleared).
int FindFund(const Store& store, const NameText& name) {
  for (int slot = 1; slot <= store.FundCount(); ++slot) {
    if (store.FundName(slot).name == name) return slot;
  }
  return 0;
}

int AddFund(Store& store, const NameText& name, ImportSummary& summary) {
  if (store.FundCount() >= kMaxFunds) return 0;
  int slot = store.FundCount() + 1;
  store.FundName(slot) = {name, static_cast<int16_t>(slot)};
  store.ClearFundSlot(slot);
  store.SetFundCount(slot);
  store.SetDisplayOrder(slot, slot);
  summary.funds_added.push_back(NameOf(name));
  return slot;
}

std::string NoSlot(const NameText& name) {
  return "no fund is named " + Quoted(NameOf(name)) + " and all 16 fund slots are taken";
}

ImportResult Refused(ImportResult r, const Store& input) {
  r.store = input;
  r.summary = {};
  r.warnings.clear();
  return r;
}

// The first record with fields, or records.size().
size_t HeaderIndex(const CsvText& csv) {
  size_t k = 0;
  while (k < csv.records.size() && csv.records[k].fields.empty()) ++k;
  return k;
}

// What every import does first: read the CSV and find its header row. Returns the header's
// index, or nothing when r already holds the refusal (a CSV fault, or no header row; the
// header the file should have is named by expected_header).
std::optional<size_t> ReadWithHeader(std::string_view text, const char* expected_header,
                                     CsvText& csv, ImportResult& r) {
  csv = ReadCsv(text);
  if (!csv.problems.empty()) {
    r.problems = csv.problems;
    return std::nullopt;
  }
  size_t k = HeaderIndex(csv);
  if (k == csv.records.size()) {
    r.problems.push_back(
        {0, 0, std::string("the file holds no header row (") + expected_header + ")"});
    return std::nullopt;
  }
  return k;
}

}  // namespace

int PriceDatesInUse(const Store& store) {
  int n = 0;
  while (n < kPriceDates && store.PriceDate(n + 1).date_text != kEmptyDateMarker) ++n;
  return n;
}

int DividendsInUse(const Store& store, int slot) {
  int n = 0;
  while (n < kDividendEntries && store.Dividend(n + 1, slot).date_text != kEmptyDateMarker) ++n;
  return n;
}

bool ImportSummary::Empty() const {
  return funds_added.empty() && index_named.empty() && dates_added.empty() &&
         dates_dropped.empty() && values_changed.empty() && dividends_added.empty() &&
         dividends_changed.empty() && funds_moved.empty() && settings_changed.empty() &&
         values_filled.empty();
}

std::string PricesCsv(const Store& store) {
  std::vector<int> series;
  for (int p = 1; p <= store.FundCount(); ++p) series.push_back(store.DisplayOrder(p));
  series.push_back(kIndexSeries);
  std::vector<std::string> fields{"date"};
  for (int s : series) fields.push_back(NameOf(store.FundName(s).name));
  std::string out = CsvLine(fields);
  int dates = PriceDatesInUse(store);
  for (int d = 1; d <= dates; ++d) {
    fields.assign(1, IsoOrThrow(store.PriceDate(d).date_text, "shrdts.dta",
                                "price date " + std::to_string(d)));
    for (int s : series) {
      float price = store.Price(d, s);
      fields.push_back(price == 0.0f ? std::string() : NumberText(price));
    }
    out += CsvLine(fields);
  }
  return out;
}

std::string DividendsCsv(const Store& store) {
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
  }
  return out;
}

namespace {

std::string PeriodsText(const TablesRecord& t) {
  std::string out;
  for (int c = 0; c < kPeriodsPerTable; ++c) {
    if (c > 0) out += ' ';
    out += std::to_string(t.periods[c]);
  }
  return out;
}

constexpr const char* kAnnualReturnSetting = "index annual return";

std::string PeriodsSetting(int table) { return "table " + std::to_string(table) + " periods"; }

}  // namespace

std::string FundsCsv(const Store& store) {
  std::string out = CsvLine({"position", "name"});
  for (int slot = 1; slot <= store.FundCount(); ++slot) {
    out +=
        CsvLine({std::to_string(store.FundName(slot).position), NameOf(store.FundName(slot).name)});
  }
  out += CsvLine({"index", NameOf(store.FundName(kIndexSeries).name)});
  out += CsvLine({});
  out += CsvLine({"setting", "value"});
  for (int j = 1; j <= kTablesRecords; ++j) {
    out += CsvLine({PeriodsSetting(j), PeriodsText(store.Tables(j))});
  }
  out += CsvLine({kAnnualReturnSetting, NumberText(store.Tables(1).index_annual_return)});
  return out;
}

ImportResult ImportPrices(const Store& input, std::string_view text, bool drop_oldest) {
  ImportResult r;
  r.store = input;
  Store& store = r.store;
  auto problem = [&](int line, int column, std::string message) {
    r.problems.push_back({line, column, std::move(message)});
  };
  CsvText csv;
  std::optional<size_t> header_at = ReadWithHeader(text, "date,<fund>...,<index>", csv, r);
  if (!header_at) return Refused(std::move(r), input);
  const size_t k = *header_at;
  const CsvRecord& header = csv.records[k];
  const size_t columns = header.fields.size();
  if (Lower(header.fields[0].text) != "date") {
    problem(header.line, 1,
            "the first column must be \"date\", not " + Quoted(header.fields[0].text));
  }
  if (columns < 2) problem(header.line, 0, "the header names no fund and no index");

  // Series of each column (0: the date, or a column that could not be used).
  std::vector<int> series(columns, 0);
  std::vector<std::string> column_names(columns);
  std::map<int, size_t> column_of_series;
  for (size_t c = 1; c < columns; ++c) {
    const std::string& cell = header.fields[c].text;
    const int col = static_cast<int>(c + 1);
    std::string why;
    auto name = ReadName(cell, why);
    if (!name) {
      problem(header.line, col, why);
      continue;
    }
    column_names[c] = NameOf(*name);
    const bool last = c + 1 == columns;
    int s = 0;
    // A fund may be called "Index": before the last column its name means the fund.
    const int fund = FindFund(store, *name);
    if (SaysIndex(store, cell, *name) && (last || fund == 0)) {
      if (!last) {
        problem(header.line, col, "the market index must be the last column");
        continue;
      }
      s = kIndexSeries;
    } else if (fund > 0) {
      s = fund;
    } else if (last && IndexUnnamed(store)) {
      // The index has no name yet: the last column names it.
      store.FundName(kIndexSeries).name = *name;
      r.summary.index_named = NameOf(*name);
      s = kIndexSeries;
    } else if (int added = AddFund(store, *name, r.summary); added > 0) {
      s = added;
    } else {
      problem(header.line, col, NoSlot(*name));
      continue;
    }
    if (auto seen = column_of_series.find(s); seen != column_of_series.end()) {
      problem(header.line, col,
              Quoted(column_names[c]) + " is also column " + std::to_string(seen->second + 1));
      continue;
    }
    column_of_series[s] = c;
    series[c] = s;
  }

  struct FileRow {
    int line;
    CellDate date;
    std::array<std::optional<float>, kSeries> values;
  };
  std::vector<FileRow> file_rows;
  std::map<std::string, int> line_of_date;
  for (size_t i = k + 1; i < csv.records.size(); ++i) {
    const CsvRecord& record = csv.records[i];
    if (record.fields.empty()) continue;
    if (record.fields.size() != columns) {
      problem(record.line, 0,
              "the row has " + std::to_string(record.fields.size()) + " fields, the header " +
                  std::to_string(columns));
      continue;
    }
    std::string why;
    auto date = ReadDate(record.fields[0].text, why);
    if (!date) {
      problem(record.line, 1, why);
      continue;
    }
    if (auto [it, fresh] = line_of_date.emplace(date->text, record.line); !fresh) {
      problem(record.line, 1,
              "the date " + date->text + " is also on line " + std::to_string(it->second));
      continue;
    }
    FileRow row{record.line, *date, {}};
    for (size_t c = 1; c < columns; ++c) {
      if (series[c] == 0) continue;
      const std::string& cell = record.fields[c].text;
      if (TrimBlanks(cell).empty()) continue;  // leaves the stored price
      auto value = ReadNumber(cell, why);
      if (value && *value > kLargestPrice) {
        why = Quoted(TrimBlanks(cell)) +
              " is too large for a price: the price field takes 11 digits at most (99999999999)";
        value.reset();
      } else if (value && *value > 0.0f && *value < kSmallestPrice) {
        why = Quoted(TrimBlanks(cell)) +
              " is too small for a price: the price field takes 10 decimals at most (.0000000001)";
        value.reset();
      }
      if (!value) {
        problem(record.line, static_cast<int>(c + 1), why + " (" + column_names[c] + ")");
        continue;
      }
      row.values[series[c] - 1] = *value;
    }
    file_rows.push_back(std::move(row));
  }
  if (!r.problems.empty()) return Refused(std::move(r), input);

  auto name_of_series = [&](int s) { return NameOf(store.FundName(s).name); };
  struct Row {
    float value;
    std::string text;
    std::array<float, kSeries> prices;
    int line;  // 0 for a stored date
  };
  std::vector<Row> rows;
  const int stored = PriceDatesInUse(store);
  std::map<std::string, size_t> row_of_date;
  for (int d = 1; d <= stored; ++d) {
    Row row{store.PriceDate(d).date_value, store.PriceDate(d).date_text.Str(), {}, 0};
    for (int s = 1; s <= kSeries; ++s) row.prices[s - 1] = store.Price(d, s);
    row_of_date[row.text] = rows.size();
    rows.push_back(std::move(row));
  }
  for (const FileRow& f : file_rows) {
    auto found = row_of_date.find(f.date.text);
    if (found == row_of_date.end()) {
      Row row{f.date.value, f.date.text, {}, f.line};
      for (int s = 1; s <= kSeries; ++s) row.prices[s - 1] = f.values[s - 1].value_or(0.0f);
      rows.push_back(std::move(row));
      continue;
    }
    Row& row = rows[found->second];
    for (int s = 1; s <= kSeries; ++s) {
      if (!f.values[s - 1] || *f.values[s - 1] == row.prices[s - 1]) continue;
      r.summary.values_changed.push_back(
          {row.text, name_of_series(s), row.prices[s - 1], *f.values[s - 1]});
      row.prices[s - 1] = *f.values[s - 1];
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.value > b.value; });
  if (rows.size() > static_cast<size_t>(kPriceDates)) {
    size_t extra = rows.size() - kPriceDates;
    if (!drop_oldest) {
      problem(0, 0,
              "the record would hold " + std::to_string(rows.size()) + " price dates (" +
                  std::to_string(stored) + " stored, " + std::to_string(rows.size() - stored) +
                  " new) and it holds 121 at most; --drop-oldest drops the " +
                  std::to_string(extra) + " oldest");
      return Refused(std::move(r), input);
    }
    for (size_t i = kPriceDates; i < rows.size(); ++i)
      r.summary.dates_dropped.push_back(rows[i].text);
    rows.resize(kPriceDates);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].line == 0) continue;
    r.summary.dates_added.push_back(rows[i].text);
    // The monthly update asks before it takes a date off the one-month rhythm.
    if (i + 1 < rows.size()) {
      float d = rows[i].value - rows[i + 1].value;
      if (d < 0.5f || d > 1.5f) {
        r.warnings.push_back({rows[i].line, 1,
                              rows[i].text +
                                  " is more than two weeks off the one-month interval "
                                  "after " +
                                  rows[i + 1].text});
      }
    }
  }
  for (int d = 1; d <= kPriceDates; ++d) {
    if (d <= static_cast<int>(rows.size())) {
      const Row& row = rows[d - 1];
      store.PriceDate(d) = {row.value, DateText::From(row.text)};
      for (int s = 1; s <= kSeries; ++s) store.Price(d, s) = row.prices[s - 1];
    } else {
      store.PriceDate(d) = {0.0f, DateText::From(kEmptyDateMarker)};
      for (int s = 1; s <= kSeries; ++s) store.Price(d, s) = 0.0f;
    }
  }
  return r;
}

ImportResult ImportDividends(const Store& input, std::string_view text) {
  ImportResult r;
  r.store = input;
  Store& store = r.store;
  auto problem = [&](int line, int column, std::string message) {
    r.problems.push_back({line, column, std::move(message)});
  };
  CsvText csv;
  std::optional<size_t> header_at = ReadWithHeader(text, "fund,date,fraction", csv, r);
  if (!header_at) return Refused(std::move(r), input);
  const size_t k = *header_at;
  const CsvRecord& header = csv.records[k];
  const size_t columns = header.fields.size();
  static const char* const kColumns[] = {"fund", "date", "fraction"};
  int column_of[3] = {-1, -1, -1};
  for (size_t c = 0; c < columns; ++c) {
    std::string name = Lower(header.fields[c].text);
    const int col = static_cast<int>(c + 1);
    auto known = std::find(std::begin(kColumns), std::end(kColumns), name);
    if (known == std::end(kColumns)) {
      problem(header.line, col,
              "unknown column " + Quoted(header.fields[c].text) +
                  " (the columns are fund, date and fraction)");
    } else if (int& at = column_of[known - std::begin(kColumns)]; at >= 0) {
      problem(header.line, col, Quoted(name) + " is also column " + std::to_string(at + 1));
    } else {
      at = static_cast<int>(c);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (column_of[i] < 0) {
      problem(header.line, 0, std::string("the header has no \"") + kColumns[i] + "\" column");
    }
  }
  if (!r.problems.empty()) return Refused(std::move(r), input);

  struct FileDividend {
    int line;
    CellDate date;
    float fraction;
  };
  std::map<int, std::vector<FileDividend>> by_slot;
  std::map<std::pair<int, std::string>, int> line_of;
  for (size_t i = k + 1; i < csv.records.size(); ++i) {
    const CsvRecord& record = csv.records[i];
    if (record.fields.empty()) continue;
    if (record.fields.size() != columns) {
      problem(record.line, 0,
              "the row has " + std::to_string(record.fields.size()) + " fields, the header " +
                  std::to_string(columns));
      continue;
    }
    const int fund_col = column_of[0] + 1, date_col = column_of[1] + 1,
              fraction_col = column_of[2] + 1;
    const std::string& fund_cell = record.fields[column_of[0]].text;
    std::string why;
    auto name = ReadName(fund_cell, why);
    int slot = 0;
    if (!name) {
      problem(record.line, fund_col, why);
    } else if (slot = FindFund(store, *name); slot > 0) {
      // A fund of that name, even when it is called "Index".
    } else if (SaysIndex(store, fund_cell, *name)) {
      problem(record.line, fund_col, "the market index has no dividends");
    } else {
      slot = AddFund(store, *name, r.summary);
      if (slot == 0) problem(record.line, fund_col, NoSlot(*name));
    }
    auto date = ReadDate(record.fields[column_of[1]].text, why);
    if (!date) problem(record.line, date_col, why);
    const std::string& fraction_cell = record.fields[column_of[2]].text;
    std::optional<float> fraction;
    if (TrimBlanks(fraction_cell).empty()) {
      problem(record.line, fraction_col, "no fraction is given");
    } else if (fraction = ReadNumber(fraction_cell, why); !fraction) {
      problem(record.line, fraction_col, why);
    } else if (*fraction > kFractionLimit) {
      problem(record.line, fraction_col,
              "the fraction " + NumberText(*fraction) +
                  " is too large: the program cannot handle dividend fractions of 10 or greater "
                  "(a percentage is 100 times the fraction)");
      fraction.reset();
    } else if (*fraction > kFractionWarning) {
      r.warnings.push_back({record.line, fraction_col,
                            "the fraction " + NumberText(*fraction) +
                                " is unusually large; make sure it is not a percentage"});
    }
    if (slot == 0 || !date || !fraction) continue;
    if (auto [it, fresh] = line_of.emplace(std::pair(slot, date->text), record.line); !fresh) {
      problem(record.line, date_col,
              "the dividend of " + NameOf(*name) + " on " + date->text + " is also on line " +
                  std::to_string(it->second));
      continue;
    }
    by_slot[slot].push_back({record.line, *date, *fraction});
  }
  if (!r.problems.empty()) return Refused(std::move(r), input);

  for (const auto& [slot, file_dividends] : by_slot) {
    std::string fund = NameOf(store.FundName(slot).name);
    std::vector<DividendEntry> entries;
    const int stored = DividendsInUse(store, slot);
    for (int e = 1; e <= stored; ++e) entries.push_back(store.Dividend(e, slot));
    int added = 0, first_added_line = 0;
    for (const FileDividend& f : file_dividends) {
      auto same = std::find_if(entries.begin(), entries.end(),
                               [&](const DividendEntry& e) { return e.date_text == f.date.text; });
      if (same == entries.end()) {
        entries.push_back({f.fraction, f.date.value, DateText::From(f.date.text)});
        r.summary.dividends_added.push_back({f.date.text, fund, 0.0f, f.fraction});
        if (added++ == 0) first_added_line = f.line;
      } else if (same->fraction != f.fraction) {
        r.summary.dividends_changed.push_back({f.date.text, fund, same->fraction, f.fraction});
        same->fraction = f.fraction;
      }
    }
    if (entries.size() > static_cast<size_t>(kDividendEntries)) {
      problem(first_added_line, column_of[0] + 1,
              Quoted(fund) + " would hold " + std::to_string(entries.size()) + " dividends (" +
                  std::to_string(stored) + " stored, " + std::to_string(added) +
                  " new) and a fund holds 51 at most");
      continue;
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const DividendEntry& a, const DividendEntry& b) { return a.date_value > b.date_value; });
    for (int e = 1; e <= kDividendEntries; ++e) {
      store.Dividend(e, slot) = e <= static_cast<int>(entries.size())
                                    ? entries[e - 1]
                                    : DividendEntry{0.0f, 0.0f, DateText::From(kEmptyDateMarker)};
    }
  }
  if (!r.problems.empty()) return Refused(std::move(r), input);
  return r;
}

ImportResult ImportFunds(const Store& input, std::string_view text) {
  ImportResult r;
  r.store = input;
  Store& store = r.store;
  auto problem = [&](int line, int column, std::string message) {
    r.problems.push_back({line, column, std::move(message)});
  };
  CsvText csv;
  std::optional<size_t> header_at = ReadWithHeader(text, "position,name", csv, r);
  if (!header_at) return Refused(std::move(r), input);
  const size_t k = *header_at;
  const CsvRecord& header = csv.records[k];
  if (header.fields.size() != 2 || Lower(header.fields[0].text) != "position" ||
      Lower(header.fields[1].text) != "name") {
    problem(header.line, 0, "the header must be position,name");
    return Refused(std::move(r), input);
  }

  struct FundRow {
    int line;
    int position;
    NameText name;
  };
  std::vector<FundRow> fund_rows;
  std::optional<NameText> index_name;
  int index_line = 0;
  std::map<std::string, int> line_of_setting;
  bool in_settings = false;
  std::map<int, int> line_of_position;
  std::map<std::string, int> line_of_name;
  for (size_t i = k + 1; i < csv.records.size(); ++i) {
    const CsvRecord& record = csv.records[i];
    if (record.fields.empty()) continue;
    if (record.fields.size() != 2) {
      problem(record.line, 0,
              "the row has " + std::to_string(record.fields.size()) + " fields, not 2");
      continue;
    }
    const std::string& first = record.fields[0].text;
    const std::string& second = record.fields[1].text;
    std::string why;
    if (!in_settings && Lower(first) == "setting" && Lower(second) == "value") {
      in_settings = true;
      continue;
    }
    if (in_settings) {
      std::string key = Lower(first);
      if (auto [it, fresh] = line_of_setting.emplace(key, record.line); !fresh) {
        problem(record.line, 1, Quoted(key) + " is also on line " + std::to_string(it->second));
        continue;
      }
      int table = 0;
      for (int j = 1; j <= kTablesRecords; ++j) {
        if (key == PeriodsSetting(j)) table = j;
      }
      if (table > 0) {
        std::array<int16_t, kPeriodsPerTable> periods{};
        std::string_view rest = TrimBlanks(second);
        int count = 0;
        bool ok = true;
        while (ok && !rest.empty()) {
          size_t end = rest.find_first_of(" \t");
          std::string_view word = rest.substr(0, end);
          rest = end == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(end));
          int value = -1;
          if (word.size() <= 3 && word.find_first_not_of("0123456789") == std::string_view::npos) {
            value = std::stoi(std::string(word));
          }
          ok = count < kPeriodsPerTable && std::find(kPeriodChoices.begin(), kPeriodChoices.end(),
                                                     value) != kPeriodChoices.end();
          if (ok) periods[count++] = static_cast<int16_t>(value);
        }
        if (!ok || count != kPeriodsPerTable) {
          problem(record.line, 2,
                  Quoted(second) +
                      " is not four periods in months, each 0 (none), 1, 2, 3, 6, 12, 24, 36, 48, "
                      "60, 72, 84, 96, 108 or 120");
          continue;
        }
        TablesRecord& t = store.Tables(table);
        if (t.periods != periods) {
          r.summary.settings_changed.push_back(key + ": " + PeriodsText(t) + " -> " + second);
          t.periods = periods;
        }
      } else if (key == kAnnualReturnSetting) {
        auto value = ReadNumber(second, why);
        if (!value) {
          problem(record.line, 2, why);
        } else if (*value > kAnnualReturnLimit) {
          problem(record.line, 2,
                  "the annual return " + NumberText(*value) +
                      " is too large: the program cannot handle fractions near 10.0 (a "
                      "percentage is 100 times the fraction)");
        } else {
          if (*value > kAnnualReturnWarning) {
            r.warnings.push_back({record.line, 2,
                                  "the annual return " + NumberText(*value) +
                                      " is unusually large; make sure it is not a percentage"});
          }
          float& stored = store.Tables(1).index_annual_return;
          if (stored != *value) {
            r.summary.settings_changed.push_back(key + ": " + NumberText(stored) + " -> " +
                                                 NumberText(*value));
            stored = *value;
          }
        }
      } else {
        problem(record.line, 1,
                "unknown setting " + Quoted(first) +
                    " (known: table 1 periods to table 5 periods, index annual return)");
      }
      continue;
    }
    auto name = ReadName(second, why);
    if (!name) {
      problem(record.line, 2, why);
      continue;
    }
    if (Lower(first) == "index") {
      if (index_name) {
        problem(record.line, 1, "the index is also named on line " + std::to_string(index_line));
        continue;
      }
      index_name = *name;
      index_line = record.line;
      continue;
    }
    std::string_view pos = TrimBlanks(first);
    int position = 0;
    if (pos.size() <= 2 && !pos.empty() &&
        pos.find_first_not_of("0123456789") == std::string_view::npos) {
      position = std::stoi(std::string(pos));
    }
    if (position < 1 || position > kMaxFunds) {
      problem(record.line, 1, Quoted(first) + " is not a display position (1 to 16) or \"index\"");
      continue;
    }
    if (auto [it, fresh] = line_of_position.emplace(position, record.line); !fresh) {
      problem(record.line, 1,
              "position " + std::to_string(position) + " is also on line " +
                  std::to_string(it->second));
      continue;
    }
    if (auto [it, fresh] = line_of_name.emplace(name->Str(), record.line); !fresh) {
      problem(record.line, 2,
              Quoted(NameOf(*name)) + " is also on line " + std::to_string(it->second));
      continue;
    }
    fund_rows.push_back({record.line, position, *name});
  }
  const int listed = static_cast<int>(fund_rows.size());
  for (const FundRow& f : fund_rows) {
    if (f.position > listed) {
      problem(f.line, 1,
              "the positions of the " + std::to_string(listed) +
                  " funds must be the numbers 1 to " + std::to_string(listed) + ", each once");
    }
  }
  if (!r.problems.empty()) return Refused(std::move(r), input);

  // The listed funds take their positions; funds of the record that the file leaves out keep
  // their order after them.
  std::vector<std::pair<int, int>> positions;  // slot, new position
  std::vector<bool> listed_slot(kMaxFunds + 1, false);
  for (const FundRow& f : fund_rows) {
    int slot = FindFund(store, f.name);
    if (slot == 0) slot = AddFund(store, f.name, r.summary);
    if (slot == 0) {
      problem(f.line, 2, NoSlot(f.name));
      continue;
    }
    listed_slot[slot] = true;
    positions.emplace_back(slot, f.position);
  }
  if (!r.problems.empty()) return Refused(std::move(r), input);
  int next = listed;
  for (int p = 1; p <= store.FundCount(); ++p) {
    int slot = store.DisplayOrder(p);
    if (!listed_slot[slot]) positions.emplace_back(slot, ++next);
  }
  const int before_added = input.FundCount();
  for (auto [slot, position] : positions) {
    int16_t& stored = store.FundName(slot).position;
    if (slot <= before_added && stored != position) {
      r.summary.funds_moved.push_back(NameOf(store.FundName(slot).name) + ": position " +
                                      std::to_string(stored) + " -> " + std::to_string(position));
    }
    stored = static_cast<int16_t>(position);
  }
  store.BuildDisplayOrder();
  if (index_name && *index_name != store.FundName(kIndexSeries).name) {
    store.FundName(kIndexSeries).name = *index_name;
    r.summary.index_named = NameOf(*index_name);
  }
  return r;
}

}  // namespace torvex::exchange

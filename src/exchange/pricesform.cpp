// The prices table: date,<fund>...,<index>, one row per price date.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "exchange/importframe.h"
#include "store/archive.h"
#include "store/monthly.h"

namespace torvex::exchange {

namespace {

// The series of each column (0: the date, or a column that could not be used).
struct PriceColumns {
  std::vector<int> series;
  std::vector<std::string> names;
};

// The series that a header cell names: a fund, the index, a new fund, or 0 with a problem.
int SeriesOfColumn(ImportFrame& f, const NameText& name, const std::string& cell, bool last,
                   int line, int col) {
  Store& store = f.store();
  // A fund may be called "Index": before the last column its name means the fund.
  const int fund = FindFund(store, name);
  if (fund < 0) {
    f.Problem(line, col, SharedName(store, name));
    return 0;
  }
  if (SaysIndex(store, cell, name) && (last || fund == 0)) {
    if (last) return kIndexSeries;
    f.Problem(line, col, "the market index must be the last column");
    return 0;
  }
  if (fund > 0) return fund;
  if (last && IndexUnnamed(store)) {
    // The index has no name yet: the last column names it.
    store.FundName(kIndexSeries).name = name;
    f.summary().index_named = NameOf(name);
    return kIndexSeries;
  }
  if (int added = AddFund(store, name, f.summary()); added > 0) return added;
  f.Problem(line, col, NoSlot(name));
  return 0;
}

PriceColumns ReadPriceHeader(ImportFrame& f) {
  const CsvRecord& header = f.header();
  const size_t columns = header.fields.size();
  if (Lower(header.fields[0].text) != "date") {
    f.Problem(header.line, 1,
              "the first column must be \"date\", not " + Quoted(header.fields[0].text));
  }
  if (columns < 2) f.Problem(header.line, 0, "the header names no fund and no index");
  PriceColumns pc{std::vector<int>(columns, 0), std::vector<std::string>(columns)};
  std::map<int, size_t> column_of_series;
  for (size_t c = 1; c < columns; ++c) {
    const std::string& cell = header.fields[c].text;
    const int col = static_cast<int>(c + 1);
    std::string why;
    auto name = ReadName(cell, why);
    if (!name) {
      f.Problem(header.line, col, why);
      continue;
    }
    pc.names[c] = NameOf(*name);
    int s = SeriesOfColumn(f, *name, cell, c + 1 == columns, header.line, col);
    if (s == 0) continue;
    if (auto seen = column_of_series.find(s); seen != column_of_series.end()) {
      f.Problem(header.line, col,
                Quoted(pc.names[c]) + " is also column " + std::to_string(seen->second + 1));
      continue;
    }
    column_of_series[s] = c;
    pc.series[c] = s;
  }
  return pc;
}

struct FileRow {
  int line;
  CellDate date;
  std::array<std::optional<float>, kSeries> values;
};

// The prices of one row; an empty cell leaves the stored price.
void ReadPriceCells(ImportFrame& f, const PriceColumns& pc, const CsvRecord& record, FileRow& row) {
  for (size_t c = 1; c < pc.series.size(); ++c) {
    if (pc.series[c] == 0) continue;
    const std::string& cell = record.fields[c].text;
    if (TrimBlanks(cell).empty()) continue;
    std::string why;
    std::optional<float> value = ReadNumber(cell, why);
    if (value) value = WithinPriceLimits(*value, cell, why);
    if (!value) {
      f.Problem(record.line, static_cast<int>(c + 1), why + " (" + pc.names[c] + ")");
      continue;
    }
    row.values[pc.series[c] - 1] = *value;
  }
}

std::vector<FileRow> ReadPriceRows(ImportFrame& f, const PriceColumns& pc) {
  std::vector<FileRow> rows;
  std::map<std::string, int> line_of_date;
  f.ForEachRow(pc.series.size(), [&](const CsvRecord& record) {
    std::string why;
    auto date = ReadDate(record.fields[0].text, why);
    if (!date) {
      f.Problem(record.line, 1, why);
      return;
    }
    if (auto [it, fresh] = line_of_date.emplace(date->text, record.line); !fresh) {
      f.Problem(record.line, 1,
                "the date " + date->text + " is also on line " + std::to_string(it->second));
      return;
    }
    FileRow row{record.line, *date, {}};
    ReadPriceCells(f, pc, record, row);
    rows.push_back(std::move(row));
  });
  return rows;
}

struct Row {
  float value;
  std::string text;
  std::array<float, kSeries> prices;
  int line;                   // the file's line of a new date, 0 for one held already
  bool was_archived = false;  // a date of the archive
};

// The stored and the archived dates with the file's rows merged in: a date held already takes
// the file's values where it gives them, a new date joins; newest first. In time that grows
// with the dates (an archive may hold very many).
std::vector<Row> MergedRows(ImportFrame& f, const std::vector<FileRow>& file_rows) {
  const Store& store = f.store();
  const PriceHistory history(store);
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(history.Length()) + file_rows.size());
  std::unordered_map<std::string, size_t> row_of_date;
  for (int d = 1; d <= history.Length(); ++d) {
    const bool archived = d > history.StoredLength();
    Row row{history.Date(d).date_value, history.Date(d).date_text.Str(), {}, 0, archived};
    for (int s = 1; s <= kSeries; ++s) row.prices[s - 1] = history.Price(d, s);
    row_of_date[row.text] = rows.size();
    rows.push_back(std::move(row));
  }
  for (const FileRow& fr : file_rows) {
    auto found = row_of_date.find(fr.date.text);
    if (found == row_of_date.end()) {
      Row row{fr.date.value, fr.date.text, {}, fr.line};
      for (int s = 1; s <= kSeries; ++s) row.prices[s - 1] = fr.values[s - 1].value_or(0.0f);
      rows.push_back(std::move(row));
      continue;
    }
    Row& row = rows[found->second];
    for (int s = 1; s <= kSeries; ++s) {
      if (!fr.values[s - 1] || *fr.values[s - 1] == row.prices[s - 1]) continue;
      f.summary().values_changed.push_back(
          {row.text, NameOf(store.FundName(s).name), row.prices[s - 1], *fr.values[s - 1]});
      row.prices[s - 1] = *fr.values[s - 1];
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.value > b.value; });
  return rows;
}

// More than 121 dates: the oldest go to the archive, stored ones and the file's alike, so that
// every archived date stays older than every stored one.
void FitRows(ImportFrame& f, std::vector<Row>& rows) {
  Store& store = f.store();
  std::vector<PriceRow> beyond;
  for (size_t i = kPriceDates; i < rows.size(); ++i) {
    if (!rows[i].was_archived) f.summary().dates_archived.push_back(rows[i].text);
    beyond.push_back({{rows[i].value, DateText::From(rows[i].text)}, rows[i].prices});
  }
  if (!beyond.empty() || store.archive.DateCount() > 0) ReplaceArchivedDates(store, beyond);
  if (rows.size() > static_cast<size_t>(kPriceDates)) rows.resize(kPriceDates);
}

void WriteRows(ImportFrame& f, const std::vector<Row>& rows) {
  Store& store = f.store();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].line == 0) continue;
    f.summary().dates_added.push_back(rows[i].text);
    // The monthly update asks before it takes a date off the one-month rhythm.
    if (i + 1 < rows.size() &&
        IntervalAfter(rows[i + 1].value, rows[i].value) == UpdateInterval::kOffInterval) {
      f.Warning(rows[i].line, 1,
                rows[i].text + " is more than two weeks off the one-month interval after " +
                    rows[i + 1].text);
    }
  }
  for (int d = 1; d <= kPriceDates; ++d) {
    const bool used = d <= static_cast<int>(rows.size());
    store.PriceDate(d) = used ? PriceDateRecord{rows[d - 1].value, DateText::From(rows[d - 1].text)}
                              : PriceDateRecord{0.0f, DateText::From(kEmptyDateMarker)};
    for (int s = 1; s <= kSeries; ++s) store.Price(d, s) = used ? rows[d - 1].prices[s - 1] : 0;
  }
}

}  // namespace

std::string PricesCsv(const Store& store, bool archive) {
  std::vector<int> series;
  for (int p = 1; p <= store.FundCount(); ++p) series.push_back(store.DisplayOrder(p));
  series.push_back(kIndexSeries);
  std::vector<std::string> fields{"date"};
  for (int s : series) fields.push_back(NameOf(store.FundName(s).name));
  std::string out = CsvLine(fields);
  // The archive's dates follow the stored ones, newest first still.
  const PriceHistory history(store);
  const int dates = archive ? history.Length() : history.StoredLength();
  for (int d = 1; d <= dates; ++d) {
    fields.assign(
        1, IsoOrThrow(history.Date(d).date_text, "shrdts.dta", "price date " + std::to_string(d)));
    for (int s : series) {
      float price = history.Price(d, s);
      fields.push_back(price == 0.0f ? std::string() : NumberText(price));
    }
    out += CsvLine(fields);
  }
  return out;
}

// More than 121 dates go to the archive whether or not --drop-oldest asks for it.
ImportResult ImportPrices(const Store& input, std::string_view text, bool /*drop_oldest*/) {
  ImportFrame f(input);
  if (!f.Read(text, "date,<fund>...,<index>")) return f.Finish();
  const PriceColumns columns = ReadPriceHeader(f);
  std::vector<FileRow> file_rows = ReadPriceRows(f, columns);
  if (f.Refusing()) return f.Finish();
  std::vector<Row> rows = MergedRows(f, file_rows);
  FitRows(f, rows);
  WriteRows(f, rows);
  return f.Finish();
}

}  // namespace torvex::exchange

// The funds table: position,name per fund, index,<name>, then after an empty line the
// settings (setting,value): the periods of each table and the index annual return.
#include <algorithm>
#include <map>

#include "exchange/importframe.h"
#include "performance/performance.h"
#include "store/archive.h"

namespace torvex::exchange {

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

// "1 3 6 12": four of the period lengths that the table periods screen offers.
std::optional<std::array<int16_t, kPeriodsPerTable>> ReadPeriods(std::string_view text) {
  std::array<int16_t, kPeriodsPerTable> periods{};
  std::string_view rest = TrimBlanks(text);
  int count = 0;
  while (!rest.empty()) {
    size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(end));
    int value = -1;
    if (word.size() <= 3 && word.find_first_not_of("0123456789") == std::string_view::npos) {
      value = std::stoi(std::string(word));
    }
    if (count == kPeriodsPerTable ||
        std::find(kPeriodChoices.begin(), kPeriodChoices.end(), value) == kPeriodChoices.end()) {
      return std::nullopt;
    }
    periods[count++] = static_cast<int16_t>(value);
  }
  if (count != kPeriodsPerTable) return std::nullopt;
  return periods;
}

void SetPeriods(ImportFrame& f, int table, const std::string& key, const CsvRecord& record) {
  const std::string& value = record.fields[1].text;
  auto periods = ReadPeriods(value);
  if (!periods) {
    f.Problem(record.line, 2,
              Quoted(value) +
                  " is not four periods in months, each 0 (none), 1, 2, 3, 6, 12, 24, 36, 48, "
                  "60, 72, 84, 96, 108 or 120");
    return;
  }
  TablesRecord& t = f.store().Tables(table);
  if (t.periods != *periods) {
    f.summary().settings_changed.push_back(key + ": " + PeriodsText(t) + " -> " + value);
    t.periods = *periods;
  }
}

void SetAnnualReturn(ImportFrame& f, const std::string& key, const CsvRecord& record) {
  std::string why;
  auto value = ReadNumber(record.fields[1].text, why);
  if (!value) {
    f.Problem(record.line, 2, why);
    return;
  }
  if (*value > kAnnualReturnLimit) {
    f.Problem(record.line, 2,
              "the annual return " + NumberText(*value) +
                  " is too large: the program cannot handle fractions near 10.0 (a "
                  "percentage is 100 times the fraction)");
    return;
  }
  if (*value > kAnnualReturnWarning) {
    f.Warning(record.line, 2,
              "the annual return " + NumberText(*value) +
                  " is unusually large; make sure it is not a percentage");
  }
  float& stored = f.store().Tables(1).index_annual_return;
  if (stored != *value) {
    f.summary().settings_changed.push_back(key + ": " + NumberText(stored) + " -> " +
                                           NumberText(*value));
    stored = *value;
  }
}

void ReadSetting(ImportFrame& f, const CsvRecord& record,
                 std::map<std::string, int>& line_of_setting) {
  const std::string key = Lower(record.fields[0].text);
  if (auto [it, fresh] = line_of_setting.emplace(key, record.line); !fresh) {
    f.Problem(record.line, 1, Quoted(key) + " is also on line " + std::to_string(it->second));
    return;
  }
  for (int j = 1; j <= kTablesRecords; ++j) {
    if (key == PeriodsSetting(j)) return SetPeriods(f, j, key, record);
  }
  if (key == kAnnualReturnSetting) return SetAnnualReturn(f, key, record);
  f.Problem(record.line, 1,
            "unknown setting " + Quoted(record.fields[0].text) +
                " (known: table 1 periods to table 5 periods, index annual return)");
}

struct FundRow {
  int line;
  int position;  // 0: none given (an empty cell)
  NameText name;
};

// What the rows before the settings say: funds at positions and the index name.
struct FundRows {
  std::vector<FundRow> funds;
  std::optional<NameText> index_name;
  int index_line = 0;
  std::map<int, int> line_of_position;
  std::map<std::string, int> line_of_name;
};

void ReadFundRow(ImportFrame& f, const CsvRecord& record, FundRows& rows) {
  const std::string& first = record.fields[0].text;
  std::string why;
  auto name = ReadName(record.fields[1].text, why);
  if (!name) return f.Problem(record.line, 2, why);
  if (Lower(first) == "index") {
    if (rows.index_name) {
      return f.Problem(record.line, 1,
                       "the index is also named on line " + std::to_string(rows.index_line));
    }
    rows.index_name = *name;
    rows.index_line = record.line;
    return;
  }
  std::string_view pos = TrimBlanks(first);
  if (pos.empty()) {
    // No position: a new fund goes after the others, one that is there keeps its place.
    if (auto [it, fresh] = rows.line_of_name.emplace(name->Str(), record.line); !fresh) {
      return f.Problem(record.line, 2,
                       Quoted(NameOf(*name)) + " is also on line " + std::to_string(it->second));
    }
    rows.funds.push_back({record.line, 0, *name});
    return;
  }
  int position = 0;
  if (pos.size() <= 2 && pos.find_first_not_of("0123456789") == std::string_view::npos) {
    position = std::stoi(std::string(pos));
  }
  if (position < 1 || position > kMaxFunds) {
    return f.Problem(record.line, 1,
                     Quoted(first) +
                         " is not a display position (1 to 16), \"index\", or empty for a fund "
                         "added after the others");
  }
  if (auto [it, fresh] = rows.line_of_position.emplace(position, record.line); !fresh) {
    return f.Problem(
        record.line, 1,
        "position " + std::to_string(position) + " is also on line " + std::to_string(it->second));
  }
  if (auto [it, fresh] = rows.line_of_name.emplace(Lower(NameOf(*name)), record.line); !fresh) {
    return f.Problem(record.line, 2,
                     Quoted(NameOf(*name)) + " is also on line " + std::to_string(it->second));
  }
  rows.funds.push_back({record.line, position, *name});
}

FundRows ReadFundsAndSettings(ImportFrame& f) {
  FundRows rows;
  std::map<std::string, int> line_of_setting;
  bool in_settings = false;
  f.ForEachRow(2, [&](const CsvRecord& record) {
    if (in_settings) return ReadSetting(f, record, line_of_setting);
    if (Lower(record.fields[0].text) == "setting" && Lower(record.fields[1].text) == "value") {
      in_settings = true;
      return;
    }
    ReadFundRow(f, record, rows);
  });
  const int listed = static_cast<int>(std::count_if(
      rows.funds.begin(), rows.funds.end(), [](const FundRow& fr) { return fr.position > 0; }));
  for (const FundRow& fr : rows.funds) {
    if (fr.position > listed) {
      f.Problem(fr.line, 1,
                "the positions of the " + std::to_string(listed) +
                    " funds must be the numbers 1 to " + std::to_string(listed) + ", each once");
    }
  }
  return rows;
}

// The listed funds take their positions; funds of the record that the file leaves out keep
// their order after them, and the new funds listed without a position come last.
void ApplyPositions(ImportFrame& f, const FundRows& rows) {
  Store& store = f.store();
  std::vector<std::pair<int, int>> positions;  // slot, new position
  std::vector<bool> listed_slot(kMaxFunds + 1, false);
  int placed = 0;
  for (const FundRow& fr : rows.funds) {
    if (fr.position == 0) continue;
    ++placed;
    int slot = FindFund(store, fr.name);
    if (slot < 0) {
      f.Problem(fr.line, 2, SharedName(store, fr.name));
      continue;
    }
    if (slot == 0) slot = AddFund(store, fr.name, f.summary());
    if (slot == 0) {
      f.Problem(fr.line, 2, NoSlot(fr.name));
      continue;
    }
    listed_slot[slot] = true;
    positions.emplace_back(slot, fr.position);
  }
  if (f.Refusing()) return;
  int next = placed;
  for (int p = 1; p <= store.FundCount(); ++p) {
    int slot = store.DisplayOrder(p);
    if (!listed_slot[slot]) positions.emplace_back(slot, ++next);
  }
  for (const FundRow& fr : rows.funds) {
    if (fr.position != 0 || FindFund(store, fr.name) != 0) continue;
    const int slot = AddFund(store, fr.name, f.summary());
    if (slot == 0) {
      f.Problem(fr.line, 2, NoSlot(fr.name));
      continue;
    }
    positions.emplace_back(slot, ++next);
  }
  if (f.Refusing()) return;
  for (auto [slot, position] : positions) {
    int16_t& stored = store.FundName(slot).position;
    if (slot <= f.input().FundCount() && stored != position) {
      f.summary().funds_moved.push_back(NameOf(store.FundName(slot).name) + ": position " +
                                        std::to_string(stored) + " -> " + std::to_string(position));
    }
    stored = static_cast<int16_t>(position);
  }
  store.BuildDisplayOrder();
}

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

ImportResult ImportFunds(const Store& input, std::string_view text) {
  ImportFrame f(input);
  if (!f.Read(text, "position,name")) return f.Finish();
  const CsvRecord& header = f.header();
  if (header.fields.size() != 2 || Lower(header.fields[0].text) != "position" ||
      Lower(header.fields[1].text) != "name") {
    f.Problem(header.line, 0, "the header must be position,name");
    return f.Finish();
  }
  FundRows rows = ReadFundsAndSettings(f);
  if (f.Refusing()) return f.Finish();
  ApplyPositions(f, rows);
  if (f.Refusing()) return f.Finish();
  Store& store = f.store();
  if (rows.index_name && *rows.index_name != store.FundName(kIndexSeries).name) {
    store.FundName(kIndexSeries).name = *rows.index_name;
    ArchiveRenameIndex(store);
    f.summary().index_named = NameOf(*rows.index_name);
  }
  return f.Finish();
}

}  // namespace torvex::exchange

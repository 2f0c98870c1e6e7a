#include "analyses/reports.h"

#include <algorithm>

#include "core/csv.h"
#include "core/numfmt.h"
#include "core/title.h"
#include "exchange/cells.h"
#include "exchange/tablereport.h"

namespace torvex {

namespace {

constexpr int kNameColumn = 7;  // as in the print-outs of the tables
constexpr int kCellsColumn = 24;
constexpr size_t kYearsPerBlock = 6;
constexpr const char* kYearDash = "     -  ";      // under the units of "######.#"
constexpr const char* kRiskDash = "       -    ";  // as in the tables

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A line whose text starts in column col (1-based).
std::string At(int col, const std::string& text) {
  return std::string(static_cast<size_t>(col - 1), ' ') + text;
}

std::string Centred(const std::string& text) {
  return At(TitleColumn(static_cast<int>(text.size())), text);
}

// A record of the whole history: the stored dates, then the archived ones.
std::string DateOf(const Store& store, int record) {
  return record == 0 ? "" : HistoryDateText(store, record).Str();
}

std::string IsoOf(const Store& store, int record) {
  return record == 0 ? "" : IsoDate(DateOf(store, record));
}

std::string Optional(const std::optional<float>& value) {
  return value ? ReportFigure(*value) : "";
}

// The heading of a year's column: the year, or "YTD" for the year so far.
std::string YearHeading(const CalendarColumn& c) {
  return c.to_date ? "YTD" : std::to_string(c.year);
}

void AddCalendarBlock(const Store& store, const CalendarYears& years, size_t first,
                      std::vector<std::string>& lines) {
  const size_t end = std::min(years.columns.size(), first + kYearsPerBlock);
  std::string headings = At(kCellsColumn, ""), captions = headings, rules = headings;
  for (size_t i = first; i < end; ++i) {
    const CalendarColumn& c = years.columns[i];
    headings += " " + RightAligned(YearHeading(c), 8);
    captions += " " + RightAligned(DateOf(store, c.end_record), 8);
    rules += " --------";
  }
  lines.push_back(headings);
  lines.push_back(captions);
  lines.push_back(rules);
  for (const CalendarRow& row : years.rows) {
    std::string line = At(kNameColumn, store.FundName(row.series).name.Str());
    for (size_t i = first; i < end; ++i) {
      line += " ";
      line += row.percent[i] ? FormatUsing("######.#", *row.percent[i]) : kYearDash;
    }
    lines.push_back(line);
  }
}

std::string DateCell(const Store& store, int record) {
  return RightAligned(DateOf(store, record), 12);
}

std::string RiskFigure(float value) { return FormatUsing("##########.#", value); }

}  // namespace

CellRows CalendarCells(const Store& store, const CalendarYears& years) {
  CellRows rows(1, {"fund"});
  for (const CalendarColumn& c : years.columns) {
    rows[0].push_back(c.to_date ? "YTD to " + IsoOf(store, c.end_record) : std::to_string(c.year));
  }
  for (const CalendarRow& row : years.rows) {
    std::vector<std::string> cells = {ReportName(store, row.series)};
    for (const auto& percent : row.percent) cells.push_back(Optional(percent));
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::vector<std::string> CalendarNotes(const Store& store, const CalendarYears& years) {
  std::vector<std::string> notes;
  if (years.columns.empty()) {
    notes.push_back("No year starts in the record up to " + DateOf(store, years.end_record) +
                    " (a price date near Dec 31).");
    return notes;
  }
  for (const CalendarColumn& c : years.columns) {
    if (c.to_date && c.start_record != 0) {
      notes.push_back("YTD runs from " + DateOf(store, c.start_record) + " to " +
                      DateOf(store, c.end_record) + ".");
    }
    for (int y : {c.year - 1, c.year}) {
      const int record = y == c.year ? c.end_record : c.start_record;
      if (record == 0 && !(c.to_date && y == c.year)) {
        notes.push_back("No price date lies within 10 days of Dec 31, " + std::to_string(y) + ".");
      }
    }
  }
  // A year-end without a date is named once, not for both years it bounds.
  std::vector<std::string> unique;
  for (const std::string& n : notes) {
    if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
  }
  return unique;
}

std::vector<std::string> CalendarLines(const Store& store, const CalendarYears& years,
                                       const std::string& title, int title_col) {
  std::vector<std::string> lines;
  lines.push_back(Centred("Calendar Year Percent Changes in Share Prices"));
  lines.push_back(At(title_col + 2, title));
  lines.push_back("");
  lines.push_back(At(37, "Years up to the price date " + DateOf(store, years.end_record)));
  for (size_t first = 0; first < years.columns.size(); first += kYearsPerBlock) {
    if (first > 0) lines.push_back("");
    AddCalendarBlock(store, years, first, lines);
  }
  lines.push_back("");
  std::vector<std::string> notes = CalendarNotes(store, years);
  if (!years.columns.empty()) {
    notes.insert(notes.begin(),
                 {"A year runs from the price date nearest Dec 31 of the year before to the",
                  "one nearest its own Dec 31, each within 10 days, dividends reinvested."});
  }
  for (const std::string& note : notes) lines.push_back(At(kNameColumn, note));
  lines.push_back(" ");
  return lines;
}

std::string RiskRangeText(const Store& store, const RiskFigures& risk) {
  if (risk.start_record == 0) {
    return "No stored price date lies near enough to " + std::to_string(risk.months) +
           (risk.months == 1 ? " month" : " months") + " before " + DateOf(store, risk.end_record);
  }
  return "Monthly returns from " + DateOf(store, risk.start_record) + (risk.approx ? "*" : "") +
         " to " + DateOf(store, risk.end_record);
}

CellRows RiskCells(const Store& store, const RiskFigures& risk) {
  CellRows rows(
      1, {"fund", "volatility", "maximum drawdown", "peak", "trough", "best month",
          "best month ended", "worst month", "worst month ended", "monthly returns", "note"});
  for (const RiskRow& r : risk.rows) {
    std::vector<std::string> cells = {ReportName(store, r.series)};
    if (r.HasFigures()) {
      for (std::string cell :
           {Optional(r.volatility), ReportFigure(r.drawdown), IsoOf(store, r.peak_record),
            IsoOf(store, r.trough_record), ReportFigure(r.best), IsoOf(store, r.best_record),
            ReportFigure(r.worst), IsoOf(store, r.worst_record), std::to_string(r.returns)}) {
        cells.push_back(cell);
      }
    } else {
      cells.resize(10);
    }
    cells.push_back(r.note);
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::vector<std::string> RiskNotes(const Store& store, const RiskFigures& risk) {
  std::vector<std::string> notes;
  if (risk.start_record == 0) {
    notes.push_back(RiskRangeText(store, risk) + "; the tables show no period there.");
    return notes;
  }
  if (risk.approx) {
    notes.push_back("* The nearest stored date to " + std::to_string(risk.months) +
                    (risk.months == 1 ? " month" : " months") +
                    " before the end, as in the tables.");
  }
  for (const RiskRow& r : risk.rows) {
    if (!r.HasFigures()) {
      std::string name = store.FundName(r.series).name.Str();
      name.erase(name.find_last_not_of(' ') + 1);
      notes.push_back(name + ": " + r.note + ", no figures.");
    }
  }
  return notes;
}

std::vector<std::string> RiskLines(const Store& store, const RiskFigures& risk,
                                   const std::string& title, int title_col) {
  std::vector<std::string> lines;
  lines.push_back(Centred("Risk of Share Prices over " + std::to_string(risk.months) +
                          (risk.months == 1 ? " Month" : " Months")));
  lines.push_back(At(title_col + 2, title));
  lines.push_back("");
  lines.push_back(At(kCellsColumn, RiskRangeText(store, risk)));
  auto rows = [&](const std::vector<std::string>& headings, auto cells_of) {
    std::string heading_line = At(kCellsColumn, ""), rule_line = heading_line;
    for (const std::string& h : headings) {
      heading_line += RightAligned(h, h == "Returns" ? 8 : 12);
      rule_line += h == "Returns" ? " -------" : "  ----------";
    }
    lines.push_back(heading_line);
    lines.push_back(rule_line);
    for (const RiskRow& r : risk.rows) {
      lines.push_back(At(kNameColumn, store.FundName(r.series).name.Str()) + cells_of(r));
    }
  };
  const std::string dash_dates = kRiskDash + std::string(kRiskDash);
  rows({"Volatility", "Drawdown", "Peak", "Trough", "Returns"}, [&](const RiskRow& r) {
    if (!r.HasFigures()) return kRiskDash + dash_dates + kRiskDash + "     -  ";
    return (r.volatility ? RiskFigure(*r.volatility) : kRiskDash) + RiskFigure(r.drawdown) +
           DateCell(store, r.peak_record) + DateCell(store, r.trough_record) +
           RightAligned(std::to_string(r.returns), 8);
  });
  lines.push_back("");
  rows({"Best month", "ended on", "Worst month", "ended on"}, [&](const RiskRow& r) {
    if (!r.HasFigures()) return dash_dates + dash_dates;
    return RiskFigure(r.best) + DateCell(store, r.best_record) + RiskFigure(r.worst) +
           DateCell(store, r.worst_record);
  });
  lines.push_back("");
  std::vector<std::string> notes = RiskNotes(store, risk);
  if (risk.start_record != 0) {
    notes.insert(notes.begin(),
                 {"Volatility: the standard deviation of the monthly returns x sqrt(12).",
                  "Drawdown: the deepest fall from a high, with the dates of high and low."});
  }
  for (const std::string& note : notes) lines.push_back(At(kNameColumn, note));
  lines.push_back(" ");
  return lines;
}

std::string CellsCsv(const CellRows& rows) {
  std::string out;
  for (const auto& row : rows) out += CsvLine(row);
  return out;
}

}  // namespace torvex

#include "page/page.h"

#include <algorithm>

#include "analyses/reports.h"
#include "chart/growth.h"
#include "chart/svg.h"
#include "core/cp437.h"
#include "performance/performance.h"
#include "exchange/tablereport.h"

namespace torvex {

namespace {

// Readable from a phone to a wide screen; on paper no table or chart is cut between pages.
constexpr const char* kStyle = R"(
body{margin:0 auto;max-width:76rem;padding:1rem;font-family:system-ui,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;line-height:1.4;color:#111;background:#fff}
h1{font-size:1.6rem;margin:.2rem 0}
h2{font-size:1.25rem;margin:2rem 0 .4rem;padding-bottom:.2rem;border-bottom:2px solid #555}
p{margin:.3rem 0}
.grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,34rem),1fr));gap:0 2.5rem}
.scroll{overflow-x:auto;margin:.6rem 0}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:bold;padding:.3rem 0}
th,td{padding:.2rem .45rem;border-bottom:1px solid #d4d4d4}
thead th{vertical-align:bottom;text-align:right;font-weight:600;border-bottom:2px solid #555}
thead th:first-child,tbody th{text-align:left}
tbody th{font-weight:normal;white-space:nowrap}
td{text-align:right;white-space:nowrap}
td:empty::after{content:"-";color:#666}
td.words{text-align:left;white-space:normal}
td.words:empty::after{content:""}
tr.index th,tr.index td{border-top:1px solid #555;font-style:italic}
.sub{font-weight:normal;font-size:.9em}
.note{font-size:.9rem;color:#333}
figure{margin:1rem 0}
svg{max-width:100%;height:auto}
dt{font-weight:600;margin-top:.4rem}
dd{margin:0 0 0 1.5rem}
@media (max-width:40rem){body{padding:.5rem;font-size:.85rem}th,td{padding:.15rem .25rem}tbody th{white-space:normal;min-width:6rem}}
@media print{
@page{margin:12mm}
body{max-width:none;padding:0;font-size:8pt}
.grid{display:block}
.scroll{overflow:visible}
table,figure,.keep{break-inside:avoid;page-break-inside:avoid}
h2{break-after:avoid;page-break-after:avoid}
th,td{padding:1pt 2.5pt}
tbody th{white-space:normal;min-width:6.5em}
}
)";

constexpr std::array<const char*, 3> kKindNames = {"percent", "annual", "relative"};

std::string Html(const std::string& utf8) { return XmlEscaped(utf8); }
std::string PcHtml(const std::string& pc) { return XmlEscaped(Cp437ToUtf8(pc)); }

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A record of the whole history: the stored dates, then the archived ones.
std::string DateOf(const Store& store, int record) {
  return HistoryDateText(store, record).Str();
}

// One table: a head row, then a row per series, the index last; the first cell of each row
// names it. A cell without a figure is left empty (the style shows a dash).
struct Grid {
  std::string id;
  std::string caption;            // HTML
  std::vector<std::string> head;  // HTML, the first cell over the names
  CellRows body;                  // UTF-8 cells, as the CSV writes them
  size_t words_column = 0;        // a column of words rather than figures, 0 for none
};

std::string TableHtml(const Grid& g) {
  std::string out = "<div class=\"scroll keep\" role=\"region\" aria-labelledby=\"" + g.id +
                    "-caption\" tabindex=\"0\">\n<table id=\"" + g.id + "\">\n<caption id=\"" +
                    g.id + "-caption\">" + g.caption + "</caption>\n<thead><tr>";
  for (const std::string& h : g.head) out += "<th scope=\"col\">" + h + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (size_t r = 0; r < g.body.size(); ++r) {
    const auto& row = g.body[r];
    out += r + 1 == g.body.size() ? "<tr class=\"index\">" : "<tr>";
    out += "<th scope=\"row\">" + Html(row[0]) + "</th>";
    for (size_t c = 1; c < row.size(); ++c) {
      out += c == g.words_column ? "<td class=\"words\">" : "<td>";
      out += Html(row[c]) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n";
}

std::string Notes(const std::vector<std::string>& pc_notes) {
  std::string out;
  for (const std::string& n : pc_notes) out += "<p class=\"note\">" + PcHtml(n) + "</p>\n";
  return out;
}

// "1, 3, 6 and 12 months"
std::string PeriodsList(const std::array<int16_t, 4>& periods) {
  std::vector<std::string> lengths;
  for (int16_t p : periods) {
    if (p != 0) lengths.push_back(std::to_string(p));
  }
  if (lengths.empty()) return "no periods";
  std::string text;
  for (size_t i = 0; i < lengths.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == lengths.size() ? " and " : ", ") + lengths[i];
  }
  return text + (lengths.size() == 1 && lengths[0] == "1" ? " month" : " months");
}

// The caption of a kind: the print-out's title line, and for the relative kind its second.
std::string KindCaption(const Store& store, int kind) {
  switch (kind) {
    case 1: return "Percent Changes in Share Prices";
    case 2: return "ANNUALIZED Percent Changes in Share Prices";
    default:
      return "Relative Percent Changes in Share Prices<br><span class=\"sub\">Differences "
             "between annualized fund and " +
             PcHtml(Trimmed(store.FundName(kIndexSeries).name.Str())) + "</span>";
  }
}

Grid PerformanceGrid(const Store& store, const PerformanceResult& r, int kind) {
  Grid g;
  g.id = "table-" + std::to_string(r.table) + "-" + kKindNames[kind - 1];
  g.caption = KindCaption(store, kind);
  g.head.push_back("Fund");
  for (int i = 0; i < 4; ++i) {
    std::string head = Html(Trimmed(r.heading[i]));
    if (r.period[i] != 0) {
      head += "<br><span class=\"sub\">from<br>" + Html(Trimmed(r.caption[i])) + "</span>";
    }
    g.head.push_back(head);
  }
  for (int p = 1; p <= store.FundCount(); ++p) {
    g.body.push_back(ReportFields(store, r, kind, store.DisplayOrder(p)));
  }
  g.body.push_back(ReportFields(store, r, kind, kIndexSeries));
  return g;
}

std::string TablesSection(const Store& store, int table, int end_record,
                          std::optional<PerformanceResult>& result) {
  const std::string id = "table-" + std::to_string(table);
  std::string out = "<section aria-labelledby=\"" + id + "-heading\">\n<h2 id=\"" + id +
                    "-heading\">Table " + std::to_string(table) + ": " +
                    PeriodsList(store.Tables(table).periods) + "</h2>\n";
  try {
    result = ComputeReport(store, {table, DateOf(store, end_record), 1});
  } catch (const ReportError& e) {
    return out + "<p>" + Html(e.what()) + "</p>\n</section>\n";
  }
  out += "<p>All time periods end on " + DateOf(store, end_record) + "</p>\n<div class=\"grid\">\n";
  for (int kind = 1; kind <= 3; ++kind) out += TableHtml(PerformanceGrid(store, *result, kind));
  out += "</div>\n";
  if (result->approx_note != " ") out += Notes({result->approx_note});
  return out + "</section>\n";
}

// The growth chart of table 1's longest period that found a start, with the index.
std::string ChartSection(const Store& store, int end_record,
                         const std::optional<PerformanceResult>& table1) {
  std::string out =
      "<section aria-labelledby=\"chart-heading\">\n<h2 id=\"chart-heading\">Growth of "
      "10,000</h2>\n";
  int months = 0;
  if (table1) months = *std::max_element(table1->period.begin(), table1->period.end());
  if (months == 0)
    return out + "<p>Table 1 has no period here, so there is no chart.</p>\n</section>\n";
  std::string svg;
  try {
    svg = ChartSvg(ComputeGrowthChart(store, {DateOf(store, end_record), months, {}, true}), "");
  } catch (const ChartError& e) {
    return out + "<p>" + Html(e.what()) + "</p>\n</section>\n";
  }
  // Inside HTML the picture needs no XML declaration.
  svg.erase(0, svg.find("<svg"));
  return out + "<figure class=\"keep\">\n" + svg + "<figcaption>Table 1's longest period, " +
         std::to_string(months) +
         " months, dividends reinvested; the index credited with its annual return.</figcaption>\n"
         "</figure>\n</section>\n";
}

std::string CalendarSection(const Store& store, int end_record) {
  // Every year the record and its archive cover.
  const CalendarYears years = ComputeCalendarYears(store, end_record, 0);
  std::string out =
      "<section aria-labelledby=\"calendar-heading\">\n<h2 id=\"calendar-heading\">Calendar "
      "years</h2>\n";
  if (!years.columns.empty()) {
    Grid g;
    g.id = "calendar";
    g.caption = "Calendar Year Percent Changes in Share Prices";
    g.head.push_back("Fund");
    for (const CalendarColumn& c : years.columns) {
      const std::string end = c.end_record == 0 ? "" : DateOf(store, c.end_record);
      g.head.push_back((c.to_date ? "YTD" : std::to_string(c.year)) + "<br><span class=\"sub\">" +
                       (c.to_date ? "to " : "") + end + "</span>");
    }
    CellRows cells = CalendarCells(store, years);
    g.body.assign(cells.begin() + 1, cells.end());
    out += TableHtml(g);
  }
  return out + Notes(CalendarNotes(store, years)) + "</section>\n";
}

std::string RiskTable(const Store& store, int end_record, int months) {
  const RiskFigures risk = ComputeRisk(store, end_record, months);
  if (risk.start_record == 0) return Notes(RiskNotes(store, risk));
  Grid g;
  g.id = "risk-" + std::to_string(months);
  g.caption = "Over " + std::to_string(months) + " months<br><span class=\"sub\">" +
              Html(RiskRangeText(store, risk)) + "</span>";
  g.head = {"Fund",
            "Volatility<br><span class=\"sub\">% a year</span>",
            "Maximum drawdown<br><span class=\"sub\">%</span>",
            "Peak",
            "Trough",
            "Best month<br><span class=\"sub\">%</span>",
            "ended",
            "Worst month<br><span "
            "class=\"sub\">%</span>",
            "ended",
            "Monthly returns",
            "Note"};
  CellRows cells = RiskCells(store, risk);
  g.body.assign(cells.begin() + 1, cells.end());
  g.words_column = 10;
  return TableHtml(g) + Notes(RiskNotes(store, risk));
}

constexpr const char* kDefinitions = R"(<section aria-labelledby="definitions-heading">
<h2 id="definitions-heading">How the figures are made</h2>
<dl>
<dt>Tables</dt><dd>As the program prints them: each period starts on the stored price date nearest its start, within a tolerance that grows with its length; a start that is not exact is marked * and the change rescaled to the full period. Dividends are reinvested; the index is credited with its annual return.</dd>
<dt>Calendar year</dt><dd>The growth from the stored price date nearest Dec 31 of the year before to the one nearest Dec 31 of the year, each within 10 days, dividends reinvested as in the tables, in percent. YTD runs from the date nearest the last year's end to the end date.</dd>
<dt>Volatility</dt><dd>The sample standard deviation of the monthly returns (the growth between consecutive stored dates, minus 1) times the square root of 12, in percent. The period starts where the percent table starts it.</dd>
<dt>Maximum drawdown</dt><dd>The deepest fall of the value from its highest point so far, in percent, with the dates of that high (peak) and of the low (trough).</dd>
<dt>Best and worst month</dt><dd>The highest and the lowest monthly return, with the date each ended on.</dd>
</dl>
</section>
)";

}  // namespace

std::string PerformancePage(const Store& store, const std::string& title, int end_record) {
  const std::string end = DateOf(store, end_record);
  const std::string heading = title.empty() ? "Fund performance" : title;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      Html(heading) + " - " + end + "</title>\n<style>" + kStyle +
      "</style>\n</head>\n<body>\n<header>\n<h1>" + Html(heading) +
      "</h1>\n<p>Performance up to the price date " + end + "</p>\n</header>\n<main>\n";
  std::optional<PerformanceResult> table1;
  for (int table = 1; table <= kTablesRecords; ++table) {
    std::optional<PerformanceResult> result;
    out += TablesSection(store, table, end_record, result);
    if (table == 1) table1 = std::move(result);
  }
  out += ChartSection(store, end_record, table1);
  out += CalendarSection(store, end_record);
  out += "<section aria-labelledby=\"risk-heading\">\n<h2 id=\"risk-heading\">Risk figures</h2>\n";
  for (int months : kPageRiskMonths) out += RiskTable(store, end_record, months);
  out += "</section>\n";
  out += kDefinitions;
  return out + "</main>\n</body>\n</html>\n";
}

}  // namespace torvex

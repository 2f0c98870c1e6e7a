#include "page/page.h"

#include <algorithm>
#include <set>

#include "analyses/reports.h"
#include "chart/growth.h"
#include "chart/svg.h"
#include "core/cp437.h"
#include "core/numfmt.h"
#include "exchange/cells.h"
#include "exchange/tablereport.h"
#include "page/monthgrid.h"
#include "performance/performance.h"

namespace torvex {

namespace {

// Readable from a phone to a wide screen; on paper no table or chart is cut between pages.
constexpr const char* kStyle = R"(
body{margin:0 auto;max-width:76rem;padding:1rem;font-family:system-ui,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;line-height:1.4;color:#111;background:#fff}
h1{font-size:1.6rem;margin:.2rem 0}
h2{font-size:1.25rem;margin:2rem 0 .4rem;padding-bottom:.2rem;border-bottom:2px solid #555}
h3{font-size:1.05rem;margin:1rem 0 .3rem}
p{margin:.3rem 0}
nav ol{margin:.3rem 0;padding-left:1.6rem;columns:2 16rem}
a{color:#0645ad}
.grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,34rem),1fr));gap:0 2.5rem}
.scroll{overflow-x:auto;margin:.6rem 0;max-width:100%;background:linear-gradient(to left,#fff 40%,rgba(255,255,255,0)) right/3rem 100% no-repeat local,radial-gradient(farthest-side at 100% 50%,rgba(0,0,0,.3),rgba(0,0,0,0)) right/1rem 100% no-repeat scroll}
table{border-collapse:separate;border-spacing:0;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:bold;padding:.3rem 0;position:sticky;left:0;max-width:calc(100vw - 2rem)}
th,td{padding:.2rem .45rem;border-bottom:1px solid #d4d4d4}
thead th{vertical-align:bottom;text-align:right;font-weight:600;border-bottom:2px solid #555}
thead th:first-child,tbody th{text-align:left;position:sticky;left:0;z-index:1;background:#fff}
tbody th{font-weight:normal;white-space:nowrap}
td{text-align:right;white-space:nowrap}
td:empty::after{content:"-";color:#595959}
td.words{text-align:left;white-space:normal;min-width:10rem}
td.words:empty::after{content:""}
tr.index th,tr.index td{border-top:1px solid #555;font-style:italic}
.sub{font-weight:normal;font-size:.9em}
.cue{display:none;font-weight:normal;font-size:.85em;color:#444}
.note{font-size:.9rem;color:#333}
figure{margin:1rem 0}
svg{max-width:100%;height:auto}
.chart-narrow{display:none}
details{margin:.4rem 0;border:1px solid #d4d4d4;border-radius:4px;padding:.2rem .6rem}
summary{cursor:pointer;font-weight:600;padding:.2rem 0}
dt{font-weight:600;margin-top:.4rem}
dd{margin:0 0 0 1.5rem}
@media (max-width:45rem){.chart-wide{display:none}.chart-narrow{display:block}.chart-narrow svg{max-width:min(100%,32rem)}.cue{display:inline}}
@media (max-width:40rem){body{padding:.5rem;font-size:.85rem}th,td{padding:.15rem .2rem}tbody th{white-space:normal;min-width:5rem;max-width:7rem}thead .sub{font-size:.75em}}
@media print{
@page{margin:12mm}
body{max-width:none;padding:0;font-size:8pt}
a{color:inherit;text-decoration:none}
nav{display:none}
.grid{display:block}
.scroll{overflow:visible;background:none}
.chart-wide{display:block}.chart-narrow{display:none}.cue{display:none}
thead th:first-child,tbody th,caption{position:static}
table,figure,.keep{break-inside:avoid;page-break-inside:avoid}
.long{columns:6 8em;column-gap:1.5em}
.long table{break-inside:auto;page-break-inside:auto}
.long tr{break-inside:avoid}
h2,h3,.lead{break-after:avoid;page-break-after:avoid}
.grid>:first-child{break-before:avoid;page-break-before:avoid}
details{border:none;padding:0}
details::details-content{display:block;content-visibility:visible}
summary{list-style:none;font-size:1.1em;break-after:avoid;page-break-after:avoid}
.lead+details{break-before:avoid;page-break-before:avoid}
th,td{padding:1pt 2.5pt}
tbody th{white-space:normal;min-width:6.5em}
}
)";

constexpr std::array<const char*, 3> kKindNames = {"percent", "annual", "relative"};
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Html(const std::string& utf8) { return XmlEscaped(utf8); }
std::string PcHtml(const std::string& pc) { return XmlEscaped(Cp437ToUtf8(pc)); }

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A record of the whole history: the stored dates, then the archived ones.
std::string DateOf(const Store& store, int record) { return HistoryDateText(store, record).Str(); }

std::string Months(int months) {
  return std::to_string(months) + (months == 1 ? " month" : " months");
}

// One part of the page: its heading's id and text, for the contents list, and its HTML.
struct Section {
  std::string id;       // of the h2
  std::string heading;  // HTML
  std::string html;
};

std::string SectionHtml(const Section& s) {
  return "<section aria-labelledby=\"" + s.id + "\">\n<h2 id=\"" + s.id + "\">" + s.heading +
         "</h2>\n" + s.html + "</section>\n";
}

// One table: a head row, then a row per series, the index last; the first cell of each row
// names it and stays in view while the figures scroll sideways. A cell without a figure is
// left empty (the style shows a dash).
struct Grid {
  std::string id;
  std::string caption;            // HTML
  std::vector<std::string> head;  // HTML, the first cell over the names
  CellRows body;                  // UTF-8 cells, as the CSV writes them
  size_t words_column = 0;        // a column of words rather than figures, 0 for none
  bool index_last = true;         // the last row is the index, set apart
  bool wide = false;              // too many columns for a phone: says that it scrolls
  bool long_list = false;         // many rows of two columns: on paper in columns side by side
};

std::string TableHtml(const Grid& g) {
  std::string out = std::string("<section class=\"scroll ") + (g.long_list ? "long" : "keep") +
                    "\" aria-labelledby=\"" + g.id + "-caption\" tabindex=\"0\">\n<table id=\"" +
                    g.id + "\">\n<caption id=\"" + g.id + "-caption\">" + g.caption +
                    (g.wide ? "<span class=\"cue\" aria-hidden=\"true\"> (scroll sideways for "
                              "every column)</span>"
                            : "") +
                    "</caption>\n<thead><tr>";
  for (const std::string& h : g.head) out += "<th scope=\"col\">" + h + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (size_t r = 0; r < g.body.size(); ++r) {
    const auto& row = g.body[r];
    out += g.index_last && r + 1 == g.body.size() ? "<tr class=\"index\">" : "<tr>";
    out += "<th scope=\"row\">" + Html(row[0]) + "</th>";
    for (size_t c = 1; c < row.size(); ++c) {
      out += c == g.words_column ? "<td class=\"words\">" : "<td>";
      out += Html(row[c]) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</section>\n";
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

// The columns of a result that have a period; a column without one has nothing to show.
std::vector<int> ColumnsWithPeriods(const PerformanceResult& r) {
  std::vector<int> columns;
  for (int i = 0; i < 4; ++i) {
    if (r.period[i] != 0) columns.push_back(i);
  }
  return columns;
}

Grid PerformanceGrid(const Store& store, const PerformanceResult& r, int kind) {
  Grid g;
  g.id = "table-" + std::to_string(r.table) + "-" + kKindNames[kind - 1];
  g.caption = "Table " + std::to_string(r.table) + ", " + kKindNames[kind - 1] + ": " +
              KindCaption(store, kind);
  g.head.push_back("Fund");
  const std::vector<int> columns = ColumnsWithPeriods(r);
  for (int i : columns) {
    g.head.push_back(Html(Trimmed(r.heading[i])) + "<br><span class=\"sub\">from<br>" +
                     Html(Trimmed(r.caption[i])) + "</span>");
  }
  auto row = [&](int series) {
    const std::vector<std::string> fields = ReportFields(store, r, kind, series);
    std::vector<std::string> cells = {fields[0]};
    for (int i : columns) cells.push_back(fields[static_cast<size_t>(i) + 1]);
    return cells;
  };
  for (int p = 1; p <= store.FundCount(); ++p) g.body.push_back(row(store.DisplayOrder(p)));
  g.body.push_back(row(kIndexSeries));
  return g;
}

Section TablesSection(const Store& store, int table, int end_record,
                      std::optional<PerformanceResult>& result) {
  Section s{"table-" + std::to_string(table) + "-heading",
            "Table " + std::to_string(table) + ": " + PeriodsList(store.Tables(table).periods), ""};
  try {
    result = ComputeReport(store, {table, DateOf(store, end_record), 1});
  } catch (const ReportError& e) {
    s.html = "<p>" + Html(e.what()) + "</p>\n";
    return s;
  }
  if (ColumnsWithPeriods(*result).empty()) {
    s.html = "<p>No period of table " + std::to_string(table) +
             " finds a stored price date near enough to its start before " +
             DateOf(store, end_record) + ", so it has no figures.</p>\n";
    return s;
  }
  s.html = "<p class=\"lead\">All time periods end on " + DateOf(store, end_record) +
           "</p>\n<div class=\"grid\">\n";
  for (int kind = 1; kind <= 3; ++kind) s.html += TableHtml(PerformanceGrid(store, *result, kind));
  s.html += "</div>\n";
  if (result->approx_note != " ") s.html += Notes({result->approx_note});
  return s;
}

// The growth chart of table 1's longest period that found a start, with the index: one
// picture for a wide screen and paper, one for a phone; the style shows one of them.
Section ChartSection(const Store& store, int end_record,
                     const std::optional<PerformanceResult>& table1) {
  Section s{"chart-heading", "Growth of 10,000", ""};
  int months = 0;
  if (table1) months = *std::max_element(table1->period.begin(), table1->period.end());
  if (months == 0) {
    s.html = "<p>Table 1 has no period here, so there is no chart.</p>\n";
    return s;
  }
  GrowthChart chart;
  try {
    chart = ComputeGrowthChart(store, {DateOf(store, end_record), months, {}, true});
  } catch (const ChartError& e) {
    s.html = "<p>" + Html(e.what()) + "</p>\n";
    return s;
  }
  s.html = "<figure class=\"keep\">\n";
  for (const bool narrow : {false, true}) {
    ChartLook look;
    look.narrow = narrow;
    look.id_prefix = narrow ? "narrow-" : "wide-";
    std::string svg = ChartSvg(chart, look);
    svg.erase(0, svg.find("<svg"));  // inside HTML the picture needs no XML declaration
    s.html += std::string("<div class=\"") + (narrow ? "chart-narrow" : "chart-wide") + "\">\n" +
              svg + "</div>\n";
  }
  s.html += "<figcaption>Table 1's longest period, " + Months(months) +
            ", dividends reinvested; the index credited with its annual return.</figcaption>\n"
            "</figure>\n";
  return s;
}

Section CalendarSection(const Store& store, int end_record) {
  // Every year the record and its archive cover.
  const CalendarYears years = ComputeCalendarYears(store, end_record, 0);
  Section s{"calendar-heading", "Calendar years", ""};
  if (!years.columns.empty()) {
    Grid g;
    g.id = "calendar";
    g.caption = "Calendar Year Percent Changes in Share Prices";
    g.wide = true;
    g.head.push_back("Fund");
    for (const CalendarColumn& c : years.columns) {
      const std::string end = c.end_record == 0 ? "" : DateOf(store, c.end_record);
      g.head.push_back((c.to_date ? "YTD" : std::to_string(c.year)) + "<br><span class=\"sub\">" +
                       (c.to_date ? "to " : "") + end + "</span>");
    }
    CellRows cells = CalendarCells(store, years);
    g.body.assign(cells.begin() + 1, cells.end());
    s.html += TableHtml(g);
  }
  s.html += Notes(CalendarNotes(store, years));
  return s;
}

std::string RiskTable(const Store& store, int end_record, int months) {
  const RiskFigures risk = ComputeRisk(store, end_record, months);
  if (risk.start_record == 0) return Notes(RiskNotes(store, risk));
  Grid g;
  g.id = "risk-" + std::to_string(months);
  g.caption = "Risk over " + Months(months) + "<br><span class=\"sub\">" +
              Html(RiskRangeText(store, risk)) + "</span>";
  g.wide = true;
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
  // A series without figures says why in its Note cell; only the start's note goes below.
  std::vector<std::string> notes;
  if (risk.approx) notes.push_back(RiskNotes(store, risk).front());
  return TableHtml(g) + Notes(notes);
}

Section RiskSection(const Store& store, int end_record) {
  Section s{"risk-heading", "Risk figures", ""};
  for (int months : kPageRiskMonths) s.html += RiskTable(store, end_record, months);
  return s;
}

std::string PercentCell(const std::optional<float>& percent) {
  return percent ? ReportFigure(*percent) : "";
}

// The monthly returns of a series, a row per year (newest first) and the year's total.
std::string MonthGridHtml(const std::string& id, const std::string& name,
                          const std::vector<MonthGridYear>& years) {
  if (years.empty()) return "<p>No prices are stored.</p>\n";
  Grid g;
  g.id = id + "-months";
  g.caption = "Monthly returns of " + Html(name) + ", percent";
  g.wide = true;
  g.index_last = false;
  g.head.push_back("Year");
  for (const char* m : kMonthNames) g.head.push_back(m);
  g.head.push_back("Year's total");
  for (const MonthGridYear& y : years) {
    std::vector<std::string> row = {std::to_string(y.year)};
    for (const std::optional<float>& m : y.months) row.push_back(PercentCell(m));
    row.push_back(PercentCell(y.total));
    g.body.push_back(row);
  }
  return TableHtml(g);
}

std::string PriceListHtml(const std::string& id, const std::string& name, const SeriesHistory& h,
                          bool index) {
  Grid g;
  g.id = id + "-prices";
  g.caption = (index ? "Values of " : "Share prices of ") + Html(name) + ", newest first";
  g.long_list = true;
  g.index_last = false;
  g.head = {"Date", index ? "Value" : "Price"};
  for (auto d = h.dates.rbegin(); d != h.dates.rend(); ++d) {
    g.body.push_back({d->text, d->price > 0 ? exchange::NumberText(d->price) : std::string()});
  }
  return TableHtml(g);
}

std::string DividendListHtml(const std::string& id, const std::string& name,
                             const SeriesHistory& h) {
  if (h.dividends.empty()) return "<p>No dividends are recorded.</p>\n";
  Grid g;
  g.id = id + "-dividends";
  g.caption = "Dividends of " + Html(name) + ", newest first";
  g.long_list = true;
  g.index_last = false;
  g.head = {"Trade date", "Fraction<br><span class=\"sub\">dividend per share / price</span>"};
  for (const HistoryDividend& d : h.dividends)
    g.body.push_back({d.text, exchange::NumberText(d.fraction)});
  return TableHtml(g);
}

// A folded section for one series: its monthly returns, its prices and its dividends.
std::string SeriesDetails(const Store& store, int series, int end_record) {
  const bool index = series == kIndexSeries;
  const std::string id = index ? "index" : "fund-" + std::to_string(series);
  const std::string name = ReportName(store, series);
  const SeriesHistory h = StoredHistory(store, series, end_record);
  std::string out = "<details id=\"" + id + "\">\n<summary>" + Html(name) +
                    (index ? " (the index)" : "") + "</summary>\n";
  out += "<h3>Monthly returns</h3>\n" + MonthGridHtml(id, name, ComputeMonthGrid(h));
  out += "<h3>" + std::string(index ? "Values" : "Share prices") + "</h3>\n" +
         PriceListHtml(id, name, h, index);
  if (!index) out += "<h3>Dividends</h3>\n" + DividendListHtml(id, name, h);
  return out + "</details>\n";
}

Section FundsSection(const Store& store, int end_record) {
  Section s{"funds-heading", "Each fund and the index", ""};
  s.html =
      "<p class=\"lead\">Each section opens with a click: the monthly returns, the stored "
      "prices and the dividends. On paper every section prints open.</p>\n";
  for (int p = 1; p <= store.FundCount(); ++p) {
    s.html += SeriesDetails(store, store.DisplayOrder(p), end_record);
  }
  s.html += SeriesDetails(store, kIndexSeries, end_record);
  return s;
}

constexpr const char* kDefinitions = R"(<dl>
<dt>Tables</dt><dd>As the program prints them: each period starts on the stored price date nearest its start, within a tolerance that grows with its length; a start that is not exact is marked * and the change rescaled to the full period. Dividends are reinvested; the index is credited with its annual return. A fund without a price on the start or the end date has no figure.</dd>
<dt>Calendar year</dt><dd>The growth from the stored price date nearest Dec 31 of the year before to the one nearest Dec 31 of the year, each within 10 days, dividends reinvested as in the tables, in percent. YTD runs from the date nearest the last year's end to the end date.</dd>
<dt>Volatility</dt><dd>The sample standard deviation of the monthly returns (the growth between consecutive stored dates, minus 1) times the square root of 12, in percent. The period starts where the percent table starts it.</dd>
<dt>Maximum drawdown</dt><dd>The deepest fall of the value from its highest point so far, in percent, with the dates of that high (peak) and of the low (trough).</dd>
<dt>Best and worst month</dt><dd>The highest and the lowest monthly return, with the date each ended on.</dd>
<dt>Monthly returns</dt><dd>The growth from the last priced date of a month to the last priced date of the next, dividends reinvested and the index credited as in the tables, in percent; a month without a price, or after a month without one, is empty. The year's total runs from the last priced date of the December before to the year's last priced date.</dd>
</dl>
)";

Section DefinitionsSection() {
  return {"definitions-heading", "How the figures are made", kDefinitions};
}

// "4.00 %": the index annual return as the settings screen shows it, in percent.
std::string IndexReturnText(const Store& store) {
  return Trimmed(FormatUsing("######.##", 100.0 * store.Tables(1).index_annual_return)) + " %";
}

std::string PageHeader(const Store& store, const std::string& heading, const std::string& end,
                       const std::vector<Section>& sections) {
  std::string out =
      "<header>\n<h1>" + Html(heading) + "</h1>\n<p>Performance up to the price date " + end +
      "</p>\n<p>Index annual "
      "return: " +
      IndexReturnText(store) + ". The " + PcHtml(Trimmed(store.FundName(kIndexSeries).name.Str())) +
      " carries no dividends, so every index figure, and with it the relative "
      "tables, credits it with this return a year.</p>\n"
      "<nav aria-labelledby=\"contents-heading\">\n<h2 id=\"contents-heading\">"
      "Contents</h2>\n<ol>\n";
  for (const Section& s : sections) {
    out += "<li><a href=\"#" + s.id + "\">" + s.heading + "</a></li>\n";
  }
  return out + "</ol>\n</nav>\n</header>\n";
}

}  // namespace

std::string PerformancePage(const Store& store, const std::string& title, int end_record) {
  const std::string end = DateOf(store, end_record);
  const std::string heading = title.empty() ? "Fund performance" : title;
  std::vector<Section> tables;
  std::optional<PerformanceResult> table1;
  for (int table = 1; table <= kTablesRecords; ++table) {
    std::optional<PerformanceResult> result;
    tables.push_back(TablesSection(store, table, end_record, result));
    if (table == 1) table1 = std::move(result);
  }
  std::vector<Section> sections = {ChartSection(store, end_record, table1)};
  sections.insert(sections.end(), tables.begin(), tables.end());
  sections.push_back(CalendarSection(store, end_record));
  sections.push_back(RiskSection(store, end_record));
  sections.push_back(FundsSection(store, end_record));
  sections.push_back(DefinitionsSection());

  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      Html(heading) + " - " + end + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" +
      PageHeader(store, heading, end, sections) + "<main>\n";
  for (const Section& s : sections) out += SectionHtml(s);
  return out + "</main>\n</body>\n</html>\n";
}

}  // namespace torvex

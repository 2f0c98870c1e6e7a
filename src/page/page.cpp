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
#include "page/blocks.h"
#include "page/holdings.h"
#include "page/monthgrid.h"
#include "page/pagestyle.h"
#include "performance/performance.h"

namespace torvex {

namespace {

using page::Grid;
using page::Html;
using page::Notes;
using page::PcHtml;
using page::Section;
using page::TableHtml;
using page::Trimmed;

constexpr std::array<const char*, 3> kKindNames = {"percent", "annual", "relative"};
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A record of the whole history: the stored dates, then the archived ones.
std::string DateOf(const Store& store, int record) { return HistoryDateText(store, record).Str(); }

std::string Months(int months) {
  return std::to_string(months) + (months == 1 ? " month" : " months");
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

// The note that explains the "*" of an approximate start.
std::string ApproxNoteId(int table) { return "table-" + std::to_string(table) + "-approx"; }

Grid PerformanceGrid(const Store& store, const PerformanceResult& r, int kind) {
  Grid g;
  g.id = "table-" + std::to_string(r.table) + "-" + kKindNames[kind - 1];
  g.caption = "Table " + std::to_string(r.table) + ", " + kKindNames[kind - 1] + ": " +
              KindCaption(store, kind);
  g.star_note = ApproxNoteId(r.table);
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
  if (result->approx_note != " ") s.html += Notes({result->approx_note}, ApproxNoteId(table));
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
  g.star_note = g.id + "-approx";
  // A series without figures says why in its Note cell; only the start's note goes below.
  std::vector<std::string> notes;
  if (risk.approx) notes.push_back(RiskNotes(store, risk).front());
  return TableHtml(g) + Notes(notes, g.star_note);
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
  for (const DividendEntry& d : h.dividends)
    g.body.push_back({d.date_text.Str(), exchange::NumberText(d.fraction)});
  return TableHtml(g);
}

// The section of one series: its name as the heading, then folded its monthly returns, its
// prices and its dividends under sub-headings of their own.
std::string SeriesDetails(const Store& store, int series, int end_record) {
  const bool index = series == kIndexSeries;
  const std::string id = index ? "index" : "fund-" + std::to_string(series);
  const std::string name = ReportName(store, series);
  const SeriesHistory h = HistoryOfSeries(store, series, end_record);
  std::string out =
      "<div class=\"series\">\n<h3 id=\"" + id + "-name\">" + Html(name) +
      (index ? " (the index)" : "") + "</h3>\n<details id=\"" + id + "\">\n<summary>" +
      (index ? "Monthly returns and values" : "Monthly returns, share prices and dividends") +
      "</summary>\n";
  out += "<h4>Monthly returns</h4>\n" + MonthGridHtml(id, name, ComputeMonthGrid(h));
  out += "<h4>" + std::string(index ? "Values" : "Share prices") + "</h4>\n" +
         PriceListHtml(id, name, h, index);
  if (!index) out += "<h4>Dividends</h4>\n" + DividendListHtml(id, name, h);
  return out + "</details>\n</div>\n";
}

Section FundsSection(const Store& store, int end_record) {
  Section s{"funds-heading", "Each fund and the index", ""};
  s.html =
      "<p class=\"lead\">Each section opens with a click: the monthly returns, the prices "
      "and the dividends, the archived ones included. On paper every section prints open.</p>\n";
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

std::string PerformancePage(const Store& store, const std::string& title, int end_record,
                            const std::vector<std::string>& cash_funds) {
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
  if (Section holdings = page::HoldingsSection(store, cash_funds, end_record);
      !holdings.html.empty())
    sections.insert(sections.begin(), std::move(holdings));
  sections.insert(sections.end(), tables.begin(), tables.end());
  sections.push_back(CalendarSection(store, end_record));
  sections.push_back(RiskSection(store, end_record));
  sections.push_back(FundsSection(store, end_record));
  sections.push_back(DefinitionsSection());

  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      Html(heading) + " - " + end + "</title>\n<style>" + std::string(page::PageStyle()) +
      "</style>\n</head>\n<body>\n" + PageHeader(store, heading, end, sections) + "<main>\n";
  for (const Section& s : sections) out += page::SectionHtml(s);
  return out + "</main>\n</body>\n</html>\n";
}

}  // namespace torvex

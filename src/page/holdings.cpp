/*
 * Builds the holdings section by computing each set of figures, turning it into report cells and
 * setting those in the page's tables, with notes and charts between them. HoldingsSection first
 * rules out a record without trades and trades with known problems, and only then lets
 * HoldingsHtml compute. A runtime error on the way becomes a message in the section.
 */
#include "page/holdings.h"

#include <stdexcept>

#include "analyses/holdingsreport.h"
#include "core/datevalue.h"
#include "exchange/tablereport.h"
#include "page/holdingcharts.h"
#include "performance/holdings.h"

namespace torvex::page {

namespace {

// A table of report cells in the page's box: the head row, then the rows, the total last.
std::string CellsTable(const std::string& id, const std::string& caption, const CellRows& cells,
                       size_t words_column) {
  Grid g;
  g.id = id;
  g.caption = Html(caption);
  g.body = CellRows(cells.begin() + 1, cells.end());
  for (const std::string& h : cells[0]) g.head.push_back(Html(h));
  g.words_column = words_column;
  g.wide = cells[0].size() > 6;
  return TableHtml(g);
}

// The section's HTML; throws std::runtime_error when a holding has no price to value it.
std::string HoldingsHtml(const Holdings& h, int end_record) {
  const HoldingsTable table = ComputeHoldings(h, end_record);
  if (table.funds.empty()) return "";
  const Store& store = h.store();
  const std::string date = IsoDate(HistoryDateText(store, end_record).View());
  std::string html =
      CellsTable("holdings", "What you hold on " + date, HoldingsCells(h, table), 0) +
      Notes(HoldingsNotes(h, table)) + ValueFigure(ValuesOverTime(h, end_record)) +
      ShareFigure(store, table);
  std::vector<int> months;
  for (int16_t p : store.Tables(1).periods) {
    // A zero marks an unused period and is left out of the returns.
    if (p != 0) months.push_back(p);
  }
  const std::vector<PeriodReturns> returns = ComputeReturns(h, end_record, months);
  html += CellsTable("holding-returns", "Returns over table 1's periods, in percent",
                     ReturnsCells(h, returns), 1) +
          Notes(ReturnsNotes(h, returns));
  const IncomeTable income = ComputeIncome(h, end_record, 10);
  if (!income.years.empty()) {
    html +=
        CellsTable("holding-income", "Dividends earned in each year", IncomeCells(h, income), 1);
  }
  return html;
}

}  // namespace

Section HoldingsSection(const Store& store, const std::vector<std::string>& cash_funds,
                        int end_record) {
  Section s{"holdings-heading", "Your holdings", ""};
  if (store.trades.empty()) return s;
  const Holdings h(store, cash_funds);
  if (!h.Problems().empty()) {
    s.html = "<p>The trades cannot be valued:</p>\n<ul>\n";
    for (const HoldingProblem& p : h.Problems())
      s.html += "<li>" + Html(ProblemText(p)) + "</li>\n";
    s.html += "</ul>\n";
    return s;
  }
  try {
    // The HTML is assigned only when complete, so an error part way leaves no half-built tables
    // before the message.
    s.html = HoldingsHtml(h, end_record);
  } catch (const std::runtime_error& e) {
    s.html = "<p>The trades cannot be valued: " + Html(e.what()) + "</p>\n";
  }
  return s;
}

}  // namespace torvex::page

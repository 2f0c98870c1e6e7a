// The page as torvex-data writes it: every table cell against report --format csv, read back
// with an HTML reader; self-contained and readable by a screen reader; clean for tidy; drawn
// and printed by a real browser when one is installed.
#include "page/page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "chart/svg.h"
#include "core/csv.h"
#include "demodata.h"
#include "page/htmlread.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::Data;
using testing::HaveCommand;
using testing::HtmlReader;
using testing::PdfPages;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::TempDir;
using testing::XmlElement;

// The demo record with a name that HTML must escape, a fund without a price on one date of the
// last year, and table 5 without periods.
class PageTest : public ::testing::Test {
 protected:
  PageTest() {
    Store demo;
    demo.dir = dir.path();
    FillDemo(demo);
    demo.FundName(2).name = NameText::From("Caf\x82 & <Bar>");
    demo.Price(5, 7) = 0;
    demo.Tables(5).periods = {0, 0, 0, 0};
    SaveFiles(demo, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                     DataFile::kDates, DataFile::kTables});
    std::ofstream(dir.path() / "torvex.ini") << "title = Smith & Sons <funds>\n";
    const Result r = Data(dir.path(), "page . --output page.html");
    EXPECT_EQ(r.status, 0) << r.err;
    html = ReadFile(dir.path() / "page.html");
    try {
      root = HtmlReader::Parse(html);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }

  // The table with this id: its rows, each the texts of its cells.
  std::vector<std::vector<std::string>> Rows(const std::string& id) const {
    std::vector<std::vector<std::string>> rows;
    const auto tables = root->All("table", "id", id);
    EXPECT_EQ(tables.size(), 1u) << id;
    if (tables.size() != 1) return rows;
    for (const XmlElement* tr : tables[0]->All("tr")) {
      std::vector<std::string> cells;
      for (const auto& cell : tr->children) cells.push_back(cell->text);
      rows.push_back(cells);
    }
    return rows;
  }

  std::vector<std::vector<std::string>> Csv(const std::string& args) const {
    const Result r = Data(dir.path(), "report . --format csv " + args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    std::vector<std::vector<std::string>> rows;
    for (const auto& record : ReadCsv(r.out).records) {
      std::vector<std::string> fields;
      for (const auto& f : record.fields) fields.push_back(f.text);
      rows.push_back(fields);
    }
    return rows;
  }

  // The rows after the header must be the same; the header cells are compared by `same_head`.
  template <typename SameHead>
  void ExpectSameCells(const std::string& id, const std::string& args, SameHead same_head) {
    SCOPED_TRACE(id);
    const auto page = Rows(id);
    const auto csv = Csv(args);
    ASSERT_EQ(page.size(), csv.size());
    ASSERT_GT(page.size(), 2u);
    ASSERT_EQ(page[0].size(), csv[0].size());
    for (size_t i = 0; i < csv[0].size(); ++i) same_head(page[0][i], csv[0][i]);
    for (size_t r = 1; r < csv.size(); ++r) EXPECT_EQ(page[r], csv[r]) << "row " << r;
  }

  TempDir dir;
  std::string html;
  std::unique_ptr<XmlElement> root;
};

// "2026-10-31" -> "10/31/26"
std::string ShortDate(const std::string& iso) {
  return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(2, 2);
}

TEST_F(PageTest, EveryCellIsTheReportsCsv) {
  ASSERT_NE(root, nullptr);
  const std::regex from("(.*) from (\\d{4}-\\d\\d-\\d\\d)(\\*?)");
  for (int table = 1; table <= 4; ++table) {
    for (const char* kind : {"percent", "annual", "relative"}) {
      ExpectSameCells("table-" + std::to_string(table) + "-" + kind,
                      "--table " + std::to_string(table) + " --kind " + kind,
                      [&](const std::string& page, const std::string& csv) {
                        std::smatch m;
                        if (!std::regex_match(csv, m, from)) {
                          EXPECT_EQ(page, csv == "fund" ? "Fund" : csv);
                          return;
                        }
                        EXPECT_EQ(page,
                                  m[1].str() + " from (" + ShortDate(m[2]) + ")" + m[3].str());
                      });
    }
  }
  ExpectSameCells("calendar", "--kind calendar",
                  [](const std::string& page, const std::string& csv) {
                    std::string want = csv + " 12/31/" + csv.substr(2);
                    if (csv == "fund") want = "Fund";
                    if (csv.rfind("YTD to ", 0) == 0) want = "YTD to " + ShortDate(csv.substr(7));
                    EXPECT_EQ(page, want);
                  });
  for (int months : kPageRiskMonths) {
    ExpectSameCells(
        "risk-" + std::to_string(months), "--kind risk --months " + std::to_string(months),
        [](const std::string& page, const std::string& csv) { EXPECT_FALSE(page.empty()) << csv; });
  }
  // The fund without a price on 07/31/26 has no risk figures over the last year, and says so.
  const auto risk = Rows("risk-12");
  ASSERT_EQ(risk.size(), 10u);
  EXPECT_EQ(risk[7][0], "Demo Tech Fund");
  EXPECT_EQ(risk[7].back(), "no price on 07/31/26");
  EXPECT_EQ(risk[7][1], "");
  // Table 5 has no periods: the print-out's message instead of its tables.
  EXPECT_TRUE(root->All("table", "id", "table-5-percent").empty());
  EXPECT_NE(html.find("<p>All time periods are zero for Table #5</p>"), std::string::npos);
  EXPECT_EQ(Data(dir.path(), "report . --table 5").status, 1);
}

// 120 monthly dividends of 1 % at a constant price, the oldest 69 in the archive: every month
// of the grid is 1.0 and every year's total 12.7, from the first archived year on, as the
// calendar years of the page and of report have them; the dividend list holds all 120.
TEST(PageArchiveTest, TheMonthlyGridsAndListsGoBackThroughTheArchive) {
  TempDir dir;
  Store store;
  store.dir = dir.path();
  testing::AddFunds(store, 1);
  testing::MonthEndDates(store, kPriceDates, 2026, 12);  // 12/31/26 back to 12/31/16
  for (int d = 1; d <= kPriceDates; ++d) {
    store.Price(d, 1) = 10.0f;
    store.Price(d, kIndexSeries) = 1000.0f;
  }
  for (int k = 1; k <= 120; ++k) {
    const int m = 2026 * 12 + 11 - (k - 1);
    const PriceDateRecord day = testing::DateRecord(m / 12, m % 12 + 1, 15);
    const DividendEntry dividend{0.01f, day.date_value, day.date_text};
    if (k <= kDividendEntries) {
      store.Dividend(k, 1) = dividend;
    } else {
      store.archive.Edit().dividends["Fund 1"].push_back(dividend);
    }
  }
  SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                    DataFile::kDates, DataFile::kTables, DataFile::kArchive});
  const Result r = Data(dir.path(), "page");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::unique_ptr<XmlElement> root = HtmlReader::Parse(r.out);
  const auto rows = [&](const std::string& id) {
    std::vector<std::vector<std::string>> out;
    for (const XmlElement* tr : root->All("table", "id", id).at(0)->All("tr")) {
      std::vector<std::string> cells;
      for (const auto& cell : tr->children) cells.push_back(cell->text);
      out.push_back(cells);
    }
    return out;
  };
  const auto grid = rows("fund-1-months");
  ASSERT_EQ(grid.size(), 1u + 11u);  // the heading, 2026 back to 2016
  for (size_t i = 1; i <= 10; ++i) {
    SCOPED_TRACE(grid[i][0]);
    EXPECT_EQ(grid[i][0], std::to_string(2027 - static_cast<int>(i)));
    for (size_t m = 1; m <= 12; ++m) EXPECT_EQ(grid[i][m], "1.0") << m;
    EXPECT_EQ(grid[i][13], "12.7");
  }
  // The calendar years of the page and of report agree with the grid's totals.
  const auto calendar = rows("calendar");
  const Result csv = Data(dir.path(), "report --kind calendar --format csv");
  const auto report = ReadCsv(csv.out).records;
  ASSERT_EQ(report.size(), 3u) << csv.out;
  ASSERT_EQ(report[1].fields.size(), 11u);
  for (size_t y = 1; y <= 10; ++y) {
    EXPECT_EQ(report[1].fields[y].text, "12.7") << report[0].fields[y].text;
    EXPECT_EQ(calendar[1][y], "12.7");
  }
  EXPECT_EQ(rows("fund-1-dividends").size(), 1u + 120u);
  EXPECT_EQ(rows("fund-1-dividends").back()[0], "01/15/17");
}

TEST_F(PageTest, SelfContainedAndReadableAloud) {
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->attributes["lang"], "en");
  for (const char* element : {"script", "link", "img", "iframe", "object", "embed", "base", "form",
                              "audio", "video", "source", "image", "use", "foreignObject"}) {
    EXPECT_TRUE(root->All(element).empty()) << element;
  }
  // The only links are the contents list's, each to a heading of the page itself.
  std::set<std::string> ids;
  std::function<void(const XmlElement&)> collect_ids = [&](const XmlElement& e) {
    if (e.attributes.count("id")) {
      EXPECT_TRUE(ids.insert(e.attributes.at("id")).second) << e.attributes.at("id");
    }
    for (const auto& child : e.children) collect_ids(*child);
  };
  collect_ids(*root);
  size_t links = 0;
  std::function<void(const XmlElement&)> no_references = [&](const XmlElement& e) {
    for (const auto& [name, value] : e.attributes) {
      if (e.name == "a" && name == "href") {
        ++links;
        EXPECT_EQ(value.substr(0, 1), "#") << value;
        EXPECT_EQ(ids.count(value.substr(1)), 1u) << value;
        continue;
      }
      for (const char* bad : {"src", "href", "xlink:href", "srcset", "action", "formaction",
                              "poster", "data", "background", "ping"}) {
        EXPECT_NE(name, bad) << e.name << " " << value;
      }
      if (value.find("url(") != std::string::npos) {
        EXPECT_EQ(value.substr(0, 5), "url(#") << e.name << " " << value;
      }
    }
    for (const auto& child : e.children) no_references(*child);
  };
  no_references(*root);
  EXPECT_EQ(links, root->All("nav").at(0)->All("a").size());
  EXPECT_GE(links, 9u);
  // Nothing in the style fetches, and the only address is the SVG namespace.
  const std::string style = root->All("style").at(0)->text;
  EXPECT_EQ(style.find("url("), std::string::npos);
  EXPECT_EQ(style.find("@import"), std::string::npos);
  EXPECT_NE(style.find("@media print"), std::string::npos);
  size_t http = 0, addresses = 0;
  while ((http = html.find("http", http)) != std::string::npos) {
    EXPECT_EQ(html.compare(http, 26, "http://www.w3.org/2000/svg"), 0) << html.substr(http, 60);
    ++http;
    ++addresses;
  }
  // The chart twice, for a wide screen and for a phone; the style shows one.
  EXPECT_EQ(root->All("svg").size(), 2u);
  EXPECT_EQ(addresses, 2u);

  const auto metas = root->All("meta", "charset", "utf-8");
  EXPECT_EQ(metas.size(), 1u);
  EXPECT_EQ(root->All("meta", "name", "viewport").size(), 1u);
  EXPECT_EQ(root->All("h1").at(0)->text, "Smith & Sons <funds>");
  EXPECT_NE(root->All("title").at(0)->text.find("Smith & Sons <funds> - 11/30/26"),
            std::string::npos);
  // Real table markup: a caption for each, a scope for every header cell.
  const auto tables = root->All("table");
  size_t report_tables = 0;
  for (const XmlElement* table : tables) {
    const std::string id = table->attributes.at("id");
    report_tables += id.rfind("table-", 0) == 0 || id == "calendar" || id.rfind("risk-", 0) == 0;
  }
  EXPECT_EQ(report_tables, 4u * 3 + 1 + 3);
  for (const XmlElement* table : tables) {
    EXPECT_EQ(table->children.at(0)->name, "caption") << table->attributes.at("id");
    EXPECT_EQ(table->All("thead").size(), 1u);
    EXPECT_EQ(table->All("tbody").size(), 1u);
    for (const XmlElement* th : table->All("th")) {
      const std::string scope = th->attributes.count("scope") ? th->attributes.at("scope") : "";
      EXPECT_TRUE(scope == "col" || scope == "row") << th->text;
    }
  }
  EXPECT_EQ(Rows("table-1-percent").at(2).at(0), "Café & <Bar>");
}

// A record of 23 months: the risk figures over 36 and 60 months and a chart of table 1's ten
// years cannot be made, and the page says so in their place.
TEST(ShortPageTest, WhatCannotBeMadeIsSaid) {
  Store store;
  testing::AddFunds(store, 2);
  testing::MonthEndDates(store, 24, 2026, 11);
  for (int d = 1; d <= 24; ++d) {
    for (int s : {1, 2, kIndexSeries}) store.Price(d, s) = static_cast<float>(10 + d % 3 + s);
  }
  store.Tables(1).periods = {120, 0, 0, 0};
  store.Tables(2).periods = {1, 3, 6, 12};
  store.Tables(3).periods = {0, 1, 120, 12};
  const std::string html = PerformancePage(store, "", 1);
  const auto root = HtmlReader::Parse(html);
  EXPECT_EQ(root->All("h1").at(0)->text, "Fund performance");
  EXPECT_EQ(root->All("table", "id", "risk-12").size(), 1u);
  EXPECT_TRUE(root->All("table", "id", "risk-36").empty());
  EXPECT_TRUE(root->All("table", "id", "risk-60").empty());
  for (const char* months : {"36", "60"}) {
    EXPECT_NE(html.find(std::string("No stored price date lies near enough to ") + months +
                        " months before 11/30/26; the tables show no period there."),
              std::string::npos)
        << months;
  }
  EXPECT_TRUE(root->All("svg").empty());
  EXPECT_NE(html.find("Table 1 has no period here, so there is no chart."), std::string::npos);
  // Table 1's only period finds no start: no table of empty columns, but why.
  EXPECT_TRUE(root->All("table", "id", "table-1-percent").empty());
  EXPECT_NE(html.find("No period of table 1 finds a stored price date near enough to its start "
                      "before 11/30/26, so it has no figures."),
            std::string::npos);
  // Table 3 shows only its two columns with a period, in their order; the others' cells are
  // the CSV's without its "No period" columns.
  for (const char* kind : {"percent", "annual", "relative"}) {
    const auto table = root->All("table", "id", std::string("table-3-") + kind);
    ASSERT_EQ(table.size(), 1u);
    const auto heads = table[0]->All("th", "scope", "col");
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[1]->text, "One Month from (10/31/26)");
    EXPECT_EQ(heads[2]->text, "One Year from (11/30/25)");
    for (const XmlElement* tr : table[0]->All("tbody").at(0)->All("tr")) {
      EXPECT_EQ(tr->children.size(), 3u);
    }
  }
  for (const XmlElement* th : root->All("th")) {
    EXPECT_EQ(th->text.find("No period"), std::string::npos) << th->text;
  }
  // The calendar: the year so far from 12/31/25, and 2025 from 12/31/24.
  const auto years = root->All("table", "id", "calendar").at(0)->All("th", "scope", "col");
  ASSERT_EQ(years.size(), 3u);
  EXPECT_EQ(years[1]->text, "YTD to 11/30/26");
  EXPECT_EQ(years[2]->text, "2025 12/31/25");
}

// The "*" of an approximate start, in a column's head and in a risk table's caption, points
// to the note that explains it.
TEST(ShortPageTest, TheStarPointsToItsNote) {
  Store store;
  testing::AddFunds(store, 2);
  testing::MonthEndDates(store, 121, 2026, 11);
  for (int d = 1; d <= 121; ++d) {
    for (int s : {1, 2, kIndexSeries}) store.Price(d, s) = static_cast<float>(10 + d % 3 + s);
  }
  // Twelve months back lies a week off its month's end: the one-year start is approximate.
  store.PriceDate(13) = testing::DateRecord(2025, 11, 23);
  store.Tables(1).periods = {1, 12, 0, 0};
  const auto root = HtmlReader::Parse(PerformancePage(store, "", 1));
  size_t starred = 0;
  std::function<void(const XmlElement&)> check = [&](const XmlElement& e) {
    if ((e.name == "th" || e.name == "table") && e.attributes.count("aria-describedby")) {
      const std::string id = e.attributes.at("aria-describedby");
      const auto notes = root->All("p", "id", id);
      ASSERT_EQ(notes.size(), 1u) << id;
      EXPECT_EQ(notes[0]->text.rfind("* ", 0), 0u) << notes[0]->text;
      ++starred;
    }
    for (const auto& child : e.children) check(*child);
  };
  check(*root);
  for (const XmlElement* th : root->All("th")) {
    if (th->text.find('*') != std::string::npos) {
      EXPECT_EQ(th->attributes.count("aria-describedby"), 1u) << th->text;
    }
  }
  // The one-year column of the three kinds, and the risk table of 12 months.
  EXPECT_GE(starred, 4u);
  EXPECT_EQ(root->All("table", "id", "risk-12").at(0)->attributes.at("aria-describedby"),
            "risk-12-approx");
}

// At the top the title, the end date, the index annual return and a contents list that links
// every section in the order the page holds them, the chart first; captions that name each
// table's number and kind, none twice.
TEST_F(PageTest, TopContentsAndCaptions) {
  ASSERT_NE(root, nullptr);
  const XmlElement* header = root->All("header").at(0);
  EXPECT_EQ(header->All("h1").at(0)->text, "Smith & Sons <funds>");
  const auto paragraphs = header->All("p");
  ASSERT_GE(paragraphs.size(), 2u);
  EXPECT_EQ(paragraphs[0]->text, "Performance up to the price date 11/30/26");
  EXPECT_EQ(paragraphs[1]->text.rfind("Index annual return: 4.00 %. The Demo Stock Index ", 0), 0u)
      << paragraphs[1]->text;
  std::vector<std::string> linked, headings;
  for (const XmlElement* a : root->All("nav").at(0)->All("a")) {
    linked.push_back(a->attributes.at("href").substr(1));
  }
  for (const XmlElement* h2 : root->All("main").at(0)->All("h2")) {
    headings.push_back(h2->attributes.at("id"));
  }
  EXPECT_EQ(linked, headings);
  ASSERT_EQ(headings.size(), 10u);
  EXPECT_EQ(headings[0], "chart-heading");
  EXPECT_EQ(headings[1], "table-1-heading");
  // Every caption says that its table scrolls sideways, in a part that shows only while it
  // does, hidden from screen readers.
  const std::string cue = " (scroll sideways for every column)";
  std::set<std::string> captions;
  for (const XmlElement* caption : root->All("caption")) {
    EXPECT_TRUE(captions.insert(caption->text).second) << caption->text;
    const auto cues = caption->All("span", "class", "cue");
    ASSERT_EQ(cues.size(), 1u) << caption->text;
    EXPECT_EQ(cues[0]->text, cue);
    EXPECT_EQ(cues[0]->attributes.at("aria-hidden"), "true");
  }
  EXPECT_EQ(root->All("caption", "id", "table-2-annual-caption").at(0)->text,
            "Table 2, annual: ANNUALIZED Percent Changes in Share Prices" + cue);
  EXPECT_EQ(root->All("caption", "id", "table-4-relative-caption").at(0)->text,
            "Table 4, relative: Relative Percent Changes in Share Prices Differences between "
            "annualized fund and Demo Stock Index" +
                cue);
  // A table's box is neither a landmark nor a tab stop of its own (the browser lets a box that
  // scrolls take the focus); its caption names the table.
  for (const XmlElement* box : root->All("div")) {
    const std::string classes = box->attributes.count("class") ? box->attributes.at("class") : "";
    if (classes.rfind("scroll", 0) != 0) continue;
    EXPECT_EQ(box->attributes.count("tabindex"), 0u);
    EXPECT_EQ(box->attributes.count("role"), 0u);
    EXPECT_EQ(box->attributes.count("aria-labelledby"), 0u);
    EXPECT_EQ(box->children.at(0)->name, "table");
  }
  EXPECT_EQ(root->All("section").size(), 10u);  // the sections of the contents, no more
  // The chart's pictures are images named by their title alone and described once.
  for (const XmlElement* svg : root->All("svg")) {
    EXPECT_EQ(svg->attributes.at("role"), "img");
    const std::string title = svg->attributes.at("aria-labelledby");
    EXPECT_EQ(svg->All("title", "id", title).size(), 1u) << title;
    const std::string desc = svg->attributes.at("aria-describedby");
    EXPECT_EQ(svg->All("desc", "id", desc).size(), 1u) << desc;
  }
}

// The chart's description gives each series' end in words, as the percent table has it.
TEST_F(PageTest, TheChartDescribesEachSeriesAsTheTableHasIt) {
  ASSERT_NE(root, nullptr);
  const std::string desc = root->All("desc", "id", "wide-chart-desc").at(0)->text;
  EXPECT_EQ(desc, root->All("desc", "id", "narrow-chart-desc").at(0)->text);
  // Table 1's longest period is its fourth column, One Year.
  const auto rows = Rows("table-1-percent");
  ASSERT_EQ(rows.size(), 10u);
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::string& name = rows[r][0];
    const std::string& figure = rows[r][4];
    ASSERT_FALSE(figure.empty()) << name;
    const bool loss = figure[0] == '-';
    const std::string words =
        (loss ? "a loss of " + figure.substr(1) : "a gain of " + figure) + " %.";
    EXPECT_NE(desc.find(name), std::string::npos) << name;
    EXPECT_NE(desc.find(words), std::string::npos) << name << " " << words << "\n" << desc;
  }
}

std::string IsoToShort(const std::string& iso) {
  return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(2, 2);
}

// A folded section per fund and the index: its prices and dividends as export writes them, its
// last month as table 1's one-month figure, its year 2025 as the calendar's.
TEST_F(PageTest, EachSeriesHasItsWholeRecordFolded) {
  ASSERT_NE(root, nullptr);
  const auto details = root->All("details");
  ASSERT_EQ(details.size(), 9u);
  for (const XmlElement* d : details) EXPECT_EQ(d->attributes.count("open"), 0u);
  const Result exported = Data(dir.path(), "export . --what prices");
  ASSERT_EQ(exported.status, 0);
  const auto csv = ReadCsv(exported.out).records;
  const Result divs = Data(dir.path(), "export . --what dividends");
  ASSERT_EQ(divs.status, 0);
  const auto dividends = ReadCsv(divs.out).records;
  const auto table1 = Rows("table-1-percent");
  const auto calendar = Rows("calendar");
  ASSERT_EQ(calendar[0][2], "2025 12/31/25");
  for (size_t column = 1; column < csv[0].fields.size(); ++column) {
    const std::string name = csv[0].fields[column].text;
    SCOPED_TRACE(name);
    const bool index = column + 1 == csv[0].fields.size();
    const XmlElement* d = details[column - 1];
    const std::string prefix = d->attributes.at("id");
    // The series' name is the heading of its section, over the folded record and its
    // sub-headings.
    const auto names = root->All("h3", "id", prefix + "-name");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]->text, name + (index ? " (the index)" : ""));
    EXPECT_EQ(d->All("h3").size(), 0u);
    EXPECT_EQ(d->All("h4").size(), index ? 2u : 3u);
    // Prices, newest first, every stored date, an empty cell where none is stored.
    const auto price_rows = Rows(prefix + "-prices");
    ASSERT_EQ(price_rows.size(), csv.size());
    for (size_t r = 1; r < csv.size(); ++r) {
      EXPECT_EQ(price_rows[r][0], IsoToShort(csv[r].fields[0].text));
      EXPECT_EQ(price_rows[r][1], csv[r].fields[column].text) << price_rows[r][0];
    }
    // Dividends, newest first.
    std::vector<std::vector<std::string>> want;
    for (size_t r = 1; r < dividends.size(); ++r) {
      if (dividends[r].fields[0].text != name) continue;
      want.push_back({IsoToShort(dividends[r].fields[1].text), dividends[r].fields[2].text});
    }
    if (want.empty()) {
      EXPECT_TRUE(root->All("table", "id", prefix + "-dividends").empty());
    } else {
      auto got = Rows(prefix + "-dividends");
      ASSERT_FALSE(got.empty());
      got.erase(got.begin());
      EXPECT_EQ(got, want);
    }
    // The monthly grid: November 2026 is table 1's one month from 10/31/26, and 2025's total
    // the calendar's 2025, month ends all.
    const auto grid = Rows(prefix + "-months");
    ASSERT_EQ(grid[0].size(), 14u);
    EXPECT_EQ(grid[0][1], "Jan");
    EXPECT_EQ(grid[0][13], "Year's total");
    ASSERT_EQ(grid[1][0], "2026");
    ASSERT_EQ(grid[2][0], "2025");
    EXPECT_EQ(grid[1][11], table1[column][1]);
    EXPECT_EQ(grid[1][12], "");  // December 2026 is not there yet
    EXPECT_EQ(grid[2][13], calendar[column][2]);
    if (name == "Demo Tech Fund") {
      // No price on 07/31/26: neither July nor August has a figure.
      EXPECT_EQ(grid[1][7], "");
      EXPECT_EQ(grid[1][8], "");
      EXPECT_NE(grid[1][9], "");
    }
  }
}

// Each note once: a series without risk figures says why in its row's Note cell only.
TEST_F(PageTest, EachNoteOnce) {
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(html.find(", no figures."), std::string::npos);
  std::set<std::string> notes;
  for (const XmlElement* p : root->All("p", "class", "note")) {
    EXPECT_TRUE(notes.insert(p->text).second) << p->text;
  }
  EXPECT_EQ(Rows("risk-12").at(7).back(), "no price on 07/31/26");
}

// The page is HTML: a name that promises another kind of file is refused, unless asked for.
TEST_F(PageTest, TheOutputNameSaysHtml) {
  for (const char* name : {"x.png", "x.pdf", "x"}) {
    const Result r = Data(dir.path(), std::string("page . -o ") + name);
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_NE(r.err.find("page writes HTML; name the file .html or .htm, or give --format html"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / name));
  }
  EXPECT_EQ(Data(dir.path(), "page . -o x.png --format html").status, 0);
  EXPECT_EQ(ReadFile(dir.path() / "x.png"), html);
  EXPECT_EQ(Data(dir.path(), "page . -o x.HTM").status, 0);
  EXPECT_EQ(Data(dir.path(), "page . --format pdf").status, 2);
}

TEST_F(PageTest, TidyFindsNoError) {
  if (!HaveCommand("tidy")) GTEST_SKIP() << "tidy is not installed";
  const Result r = testing::Shell(dir.path(), "tidy -errors -q page.html");
  // 0: clean, 1: warnings only (the chart's presentation attributes), 2: errors.
  EXPECT_LT(r.status, 2) << r.err;
  EXPECT_EQ(r.err.find("Error:"), std::string::npos) << r.err;
}

// What the browser logged that is about the page and not the machine it runs on (no system
// bus, no graphics card in a test).
std::string PageErrors(const std::string& log) {
  std::istringstream lines(log);
  std::string line, errors;
  while (std::getline(lines, line)) {
    const bool console = line.find("CONSOLE") != std::string::npos;
    const bool error =
        line.find(":ERROR:") != std::string::npos || line.find(":FATAL:") != std::string::npos;
    bool machine = false;
    for (const char* source : {"dbus/", "gpu", "viz", "vaapi", "gl_", "egl", "angle", "ozone",
                               "sandbox", "bluetooth", "upower"}) {
      machine = machine || line.find(source) != std::string::npos;
    }
    if (console || (error && !machine)) errors += line + "\n";
  }
  return errors;
}

struct Drawn {
  std::string pdf, png, log;
};

Drawn Draw(const std::filesystem::path& dir, const std::string& browser, const std::string& page) {
  // The sandbox is left out only where it cannot run, as root.
  const std::string base = Quote(browser) +
                           " --headless --disable-gpu --no-first-run "
                           "--no-default-browser-check --disable-background-networking "
                           "--disable-component-update --disable-sync --enable-logging=stderr "
                           "--v=0 " +
                           (geteuid() == 0 ? "--no-sandbox " : "") +
                           "--user-data-dir=" + Quote((dir / "profile").string()) + " ";
  const std::string url = Quote("file://" + (dir / page).string());
  const Result pdf = testing::Shell(dir, "timeout 120 " + base +
                                             "--no-pdf-header-footer "
                                             "--print-to-pdf=out.pdf " +
                                             url);
  const Result png = testing::Shell(
      dir, "timeout 120 " + base + "--window-size=1280,2000 --screenshot=out.png " + url);
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(png.status, 0) << png.err;
  return {ReadFile(dir / "out.pdf"), ReadFile(dir / "out.png"), pdf.err + png.err};
}

TEST_F(PageTest, ABrowserDrawsAndPrintsIt) {
  const std::string browser = testing::Browser();
  if (browser.empty()) GTEST_SKIP() << "chromium is not installed";
  testing::WriteFile(dir.path() / "blank.html",
                     "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>b"
                     "</title></head><body></body></html>\n");
  // The same page on A4 (the browser's default paper is Letter).
  std::string a4 = html;
  a4.insert(a4.find("</head>"), "<style>@page{size:A4}</style>\n");
  testing::WriteFile(dir.path() / "a4.html", a4);
  const Drawn blank = Draw(dir.path(), browser, "blank.html");
  ASSERT_EQ(blank.pdf.rfind("%PDF", 0), 0u) << blank.log;
  std::map<std::string, Drawn> pages;
  for (const char* page : {"page.html", "a4.html"}) {
    SCOPED_TRACE(page);
    const Drawn& drawn = pages[page] = Draw(dir.path(), browser, page);
    EXPECT_EQ(PageErrors(drawn.log), "");
    ASSERT_EQ(drawn.pdf.rfind("%PDF", 0), 0u);
    ASSERT_EQ(drawn.png.rfind("\x89PNG", 0), 0u);
    // A blank page is one page that compresses to almost nothing.
    EXPECT_EQ(PdfPages(blank.pdf), 1u);
    EXPECT_GE(PdfPages(drawn.pdf), 4u);
    EXPECT_GT(drawn.pdf.size(), 10 * blank.pdf.size());
    EXPECT_GT(drawn.png.size(), 10 * blank.png.size());
  }
  // A4 is 595 x 842 points, Letter 612 x 792.
  EXPECT_NE(pages["a4.html"].pdf.find("/MediaBox [0 0 594.9"), std::string::npos);
  EXPECT_NE(pages["page.html"].pdf.find("/MediaBox [0 0 612 792]"), std::string::npos);
}

}  // namespace
}  // namespace torvex

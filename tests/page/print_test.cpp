// The page on paper, printed by headless Chromium on A4 and Letter and read back with
// pdftotext's word boxes: every figure of every table the paper shows is there whole, inside
// the margins, and every year of a fifty-year calendar is on the paper. The demo record, a
// full one of 16 wide names and one with forty years archived. Skipped without the browser or
// pdftotext.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <sstream>

#include "page/htmlread.h"
#include "page/page.h"
#include "page/pagerecords.h"

namespace torvex {
namespace {

using testing::Browser;
using testing::HaveCommand;
using testing::HtmlReader;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::TempDir;
using testing::XmlElement;

struct Word {
  double x0, y0, x1, y1;
  std::string text;
};
struct Sheet {
  double width = 0, height = 0;
  std::vector<Word> words;
};

std::string Unescaped(std::string s) {
  const std::pair<const char*, const char*> refs[] = {{"&lt;", "<"},    {"&gt;", ">"},
                                                      {"&quot;", "\""}, {"&apos;", "'"},
                                                      {"&#39;", "'"},   {"&amp;", "&"}};
  for (const auto& [ref, c] : refs) {
    for (size_t at = s.find(ref); at != std::string::npos; at = s.find(ref, at + 1)) {
      s.replace(at, std::strlen(ref), c);
    }
  }
  return s;
}

// The sheets of pdftotext -bbox's output, each with its size and its words' boxes in points.
std::vector<Sheet> Sheets(const std::string& bbox) {
  std::vector<Sheet> sheets;
  const std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
  const std::regex word(
      "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">"
      "([^<]*)</word>");
  std::istringstream lines(bbox);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, page)) {
      sheets.push_back({std::stod(m[1]), std::stod(m[2]), {}});
    } else if (std::regex_search(line, m, word) && !sheets.empty()) {
      sheets.back().words.push_back(
          {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), Unescaped(m[5])});
    }
  }
  return sheets;
}

bool HasClass(const XmlElement& e, const std::string& name) {
  const auto it = e.attributes.find("class");
  if (it == e.attributes.end()) return false;
  std::istringstream classes(it->second);
  for (std::string c; classes >> c;) {
    if (c == name) return true;
  }
  return false;
}

// The words of every figure the paper shows: each cell of the tables outside the screen's own
// copies (a names cell only where it holds dates, which never wrap), each head word. A column
// of words wraps and is left out.
void PrintedFigures(const XmlElement& e, bool on_paper, std::map<std::string, int>& words) {
  on_paper = on_paper && !HasClass(e, "screen-only");
  if (e.name == "table" && on_paper) {
    for (const XmlElement* cell : e.All("td")) {
      if (!HasClass(*cell, "words")) {
        std::istringstream text(cell->text);
        for (std::string w; text >> w;) ++words[w];
      }
    }
    for (const XmlElement* th : e.All("th")) {
      const bool date = std::regex_match(th->text, std::regex("\\d\\d/\\d\\d/\\d\\d"));
      if (th->attributes.at("scope") == "row" && !date) continue;
      std::istringstream text(th->text);
      for (std::string w; text >> w;) ++words[w];
    }
    return;
  }
  for (const auto& child : e.children) PrintedFigures(*child, on_paper, words);
}

struct Paper {
  const char* name;
  double width, height;  // points
};

TEST(PagePrintTest, EveryFigureWholeInsideTheMarginsOnA4AndLetter) {
  if (Browser().empty()) GTEST_SKIP() << "chromium is not installed";
  if (!HaveCommand("pdftotext")) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
  const struct {
    const char* what;
    Store store;
    int end_record;
  } records[] = {{"demo", testing::DemoRecord(), 1},
                 {"full", testing::FullRecord(), 1},
                 {"long", testing::LongRecord(), 1}};
  const Paper papers[] = {{"A4", 595.28, 841.89}, {"letter", 612, 792}};
  const double margin = 12 / 25.4 * 72;
  TempDir dir;
  for (const auto& record : records) {
    SCOPED_TRACE(record.what);
    const std::string html =
        PerformancePage(record.store, "Smith & Sons <funds>", record.end_record);
    std::map<std::string, int> figures;
    PrintedFigures(*HtmlReader::Parse(html), true, figures);
    ASSERT_GT(figures.size(), 100u);
    for (const Paper& paper : papers) {
      SCOPED_TRACE(paper.name);
      std::string page = html;
      page.insert(page.find("</head>"),
                  std::string("<style>@page{size:") + paper.name + "}</style>\n");
      testing::WriteFile(dir.path() / "print.html", page);
      const Result printed =
          testing::Shell(dir.path(), testing::BrowserCommand(dir.path()) +
                                         "--no-pdf-header-footer --print-to-pdf=out.pdf " +
                                         Quote("file://" + (dir.path() / "print.html").string()));
      ASSERT_EQ(printed.status, 0) << printed.err;
      const Result read = testing::Shell(dir.path(), "pdftotext -bbox out.pdf out.txt");
      ASSERT_EQ(read.status, 0) << read.err;
      const std::vector<Sheet> sheets = Sheets(ReadFile(dir.path() / "out.txt"));
      ASSERT_GE(sheets.size(), 4u);
      std::map<std::string, int> found;
      for (size_t i = 0; i < sheets.size(); ++i) {
        const Sheet& sheet = sheets[i];
        EXPECT_NEAR(sheet.width, paper.width, 1);
        EXPECT_NEAR(sheet.height, paper.height, 1);
        for (const Word& w : sheet.words) {
          ++found[w.text];
          // Half a point for the boxes' rounding.
          const bool inside = w.x0 >= margin - 0.5 && w.x1 <= sheet.width - margin + 0.5 &&
                              w.y0 >= margin - 0.5 && w.y1 <= sheet.height - margin + 0.5;
          EXPECT_TRUE(inside) << "sheet " << i + 1 << ": \"" << w.text << "\" at " << w.x0 << "-"
                              << w.x1 << ", " << w.y0 << "-" << w.y1;
        }
      }
      // Each figure as often as the tables hold it: one cut at the paper's edge reads shorter.
      size_t missing = 0;
      for (const auto& [word, count] : figures) {
        if (found[word] < count && ++missing <= 20) {
          ADD_FAILURE() << "\"" << word << "\" " << count << " times in the tables, " << found[word]
                        << " on paper";
        }
      }
      EXPECT_EQ(missing, 0u);
    }
  }
}

// A calendar of fifty years prints every year, in parts of a width the paper holds that each
// repeat the fund names, while the screen keeps the one table that scrolls.
TEST(PagePrintTest, TheLongCalendarPrintsInPartsWithTheNames) {
  const std::string html = PerformancePage(testing::LongRecord(), "", 1);
  const auto root = HtmlReader::Parse(html);
  const auto whole = root->All("table", "id", "calendar");
  ASSERT_EQ(whole.size(), 1u);
  const auto years = whole[0]->All("th", "scope", "col");
  ASSERT_EQ(years.size(), 51u);  // the names, the year to date and 49 years
  EXPECT_EQ(years[1]->text, "YTD to 11/30/30");
  EXPECT_EQ(years[2]->text, "2029 12/31/29");
  EXPECT_EQ(years.back()->text, "1981 12/31/81");
  std::vector<std::string> printed;
  size_t parts = 0;
  for (const XmlElement* box : root->All("div", "class", "print-only")) {
    for (const XmlElement* table : box->All("table")) {
      ++parts;
      const auto head = table->All("th", "scope", "col");
      ASSERT_GE(head.size(), 2u);
      EXPECT_EQ(head[0]->text, "Fund");
      EXPECT_LE(head.size(), 12u);
      for (size_t i = 1; i < head.size(); ++i) printed.push_back(head[i]->text);
      // Each row as the whole table's, names first.
      const auto rows = table->All("tbody").at(0)->All("tr");
      const auto whole_rows = whole[0]->All("tbody").at(0)->All("tr");
      ASSERT_EQ(rows.size(), whole_rows.size());
      for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r]->children.at(0)->text, whole_rows[r]->children.at(0)->text);
      }
      EXPECT_NE(table->All("caption").at(0)->text.find("(part " + std::to_string(parts) + " of "),
                std::string::npos);
    }
  }
  EXPECT_GE(parts, 4u);
  std::vector<std::string> all;
  for (size_t i = 1; i < years.size(); ++i) all.push_back(years[i]->text);
  EXPECT_EQ(printed, all);
  // The screen's table is the one kept off paper.
  EXPECT_EQ(html.find("<div class=\"scroll keep wide screen-only\">\n<table id=\"calendar\""),
            html.rfind("<div", html.find("<table id=\"calendar\"")));
}

}  // namespace
}  // namespace torvex

// The page as a browser and the validators meet it: headless Chromium at the widths of a phone,
// a tablet and a laptop, measured from inside the drawn page; html-validate and tidy without
// errors; on paper, the folded sections open. The demo record and a full one of 16 funds with
// names of the field's whole 17 characters. Each tool that is not installed skips its test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>

#include "demodata.h"
#include "page/page.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::Browser;
using testing::HaveCommand;
using testing::PdfPages;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::TempDir;

// 16 funds of 17 characters (the widest letters, characters HTML escapes, one beyond ASCII),
// ten years of month ends, one fund up 6,281 % so that the chart is logarithmic, dividends.
Store FullRecord() {
  Store store;
  testing::AddFunds(store, 16);
  testing::MonthEndDates(store, 121, 2026, 11);
  store.FundName(1).name = NameText::From("WWWWWWWWWWWWWWWWW");
  store.FundName(2).name = NameText::From("Z\x81rich & <Income>");
  for (int slot = 3; slot <= 16; ++slot) {
    store.FundName(slot).name = NameText::From("Wide Fund Name " + std::to_string(10 + slot));
  }
  store.FundName(kIndexSeries).name = NameText::From("Market Index 2026");
  for (int d = 1; d <= 121; ++d) {
    const double months = 121 - d;
    for (int s = 1; s <= kSeries; ++s) {
      const double yearly = s == 1 ? std::pow(63.81, 12.0 / 120) : 1.02 + 0.01 * (s % 9);
      const double wiggle = 1.0 + 0.03 * std::sin(d * 0.7 + s);
      store.Price(d, s) = static_cast<float>(10.0 * std::pow(yearly, months / 12) * wiggle);
    }
  }
  for (int slot = 1; slot <= 16; ++slot) {
    for (int k = 1; k <= 8; ++k) {
      const PriceDateRecord date = store.PriceDate(3 * k);
      store.Dividend(k, slot) = {0.005f, date.date_value, date.date_text};
    }
  }
  store.Tables(1).index_annual_return = 0.04f;
  store.Tables(1).periods = {1, 12, 60, 120};
  store.Tables(2).periods = {3, 6, 24, 36};
  return store;
}

Store DemoRecord() {
  Store store;
  FillDemo(store);
  return store;
}

// The browser's command line: headless, nothing fetched or synced, a fresh profile; the
// sandbox is left out only where it cannot run, as root.
std::string BrowserCommand(const std::filesystem::path& dir) {
  static int profiles = 0;
  return "timeout 120 " + Quote(Browser()) +
         " --headless --disable-gpu --no-first-run --no-default-browser-check "
         "--disable-background-networking --disable-component-update --disable-sync "
         "--hide-scrollbars " +
         (geteuid() == 0 ? "--no-sandbox " : "") +
         "--user-data-dir=" + Quote((dir / ("profile" + std::to_string(++profiles))).string()) +
         " ";
}

// Measured inside the drawn page, written into it for --dump-dom: each table that is wider
// than its box, whether the box shows the scrolling cue and keeps the name column in view when
// scrolled to its end; the smallest text of the chart on the screen, in CSS pixels; legend
// names that run into their values.
constexpr const char* kMeasure = R"(<script>
addEventListener('load', () => {
  const out = [];
  const vw = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > vw) out.push('PAGE-WIDER ' + document.documentElement.scrollWidth);
  for (const t of document.querySelectorAll('table')) {
    if (t.closest('details')) t.closest('details').open = true;
  }
  for (const t of document.querySelectorAll('table')) {
    const box = t.closest('.scroll');
    if (!box) { out.push('NO-BOX ' + t.id); continue; }
    if (box.getBoundingClientRect().right > vw + 0.5) out.push('BOX-WIDER ' + t.id);
    if (box.scrollWidth <= box.clientWidth + 1) continue;
    const cs = getComputedStyle(box);
    const cue = cs.overflowX === 'auto' && cs.backgroundImage.includes('radial-gradient') &&
                cs.backgroundAttachment.includes('local') && cs.backgroundAttachment.includes('scroll');
    box.scrollLeft = box.scrollWidth;
    const name = t.querySelector('tbody th').getBoundingClientRect();
    const kept = Math.abs(name.left - box.getBoundingClientRect().left) < 1.5;
    box.scrollLeft = 0;
    out.push('SCROLLS ' + t.id + ' cue=' + cue + ' kept=' + kept);
  }
  for (const svg of document.querySelectorAll('svg')) {
    if (svg.getBoundingClientRect().width === 0) continue;
    const scale = svg.getScreenCTM().a;
    let smallest = 1e9;
    for (const text of svg.querySelectorAll('text')) {
      smallest = Math.min(smallest, parseFloat(getComputedStyle(text).fontSize) * scale);
    }
    out.push('CHART ' + smallest.toFixed(2));
    for (const e of svg.querySelectorAll('.legend-entry')) {
      const n = e.querySelector('.legend-name').getBBox(), v = e.querySelector('.legend-value').getBBox();
      const across = n.x + n.width > v.x, level = n.y < v.y + v.height && v.y < n.y + n.height;
      if (across && level) out.push('OVERLAP ' + e.textContent);
    }
  }
  const pre = document.createElement('pre');
  pre.id = 'measured';
  pre.textContent = out.join('\n');
  document.body.append(pre);
});
</script>
)";

struct Measured {
  std::vector<std::string> lines;
  int charts = 0;
  double smallest_chart_text = 0;
};

Measured Measure(const std::filesystem::path& dir, const std::string& html, int width) {
  std::string page = html;
  page.insert(page.find("</body>"), kMeasure);
  testing::WriteFile(dir / "measure.html", page);
  const Result r = testing::Shell(
      dir, BrowserCommand(dir) + "--window-size=" + std::to_string(width) + ",900 --dump-dom " +
               Quote("file://" + (dir / "measure.html").string()));
  EXPECT_EQ(r.status, 0) << r.err;
  Measured m;
  const size_t from = r.out.find("<pre id=\"measured\">");
  EXPECT_NE(from, std::string::npos) << r.out.substr(0, 300);
  if (from == std::string::npos) return m;
  const size_t start = from + 19;
  std::istringstream lines(r.out.substr(start, r.out.find("</pre>", start) - start));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("CHART ", 0) == 0) {
      ++m.charts;
      m.smallest_chart_text = std::stod(line.substr(6));
    } else if (!line.empty()) {
      m.lines.push_back(line);
    }
  }
  return m;
}

unsigned PngNumber(const std::string& png, size_t at) {
  unsigned n = 0;
  for (size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(png[at + i]);
  return n;
}

struct Record {
  const char* what;
  Store store;
};

std::vector<Record> Records() { return {{"demo", DemoRecord()}, {"full", FullRecord()}}; }

TEST(PageLayoutTest, ReadsAtPhoneTabletAndLaptopWidths) {
  if (Browser().empty()) GTEST_SKIP() << "chromium is not installed";
  TempDir dir;
  for (const Record& record : Records()) {
    SCOPED_TRACE(record.what);
    const std::string html = PerformancePage(record.store, "Smith & Sons <funds>", 1);
    testing::WriteFile(dir.path() / "page.html", html);
    for (int width : {360, 768, 1366}) {
      SCOPED_TRACE(width);
      // A screenshot of the width asked for.
      const Result shot = testing::Shell(
          dir.path(), BrowserCommand(dir.path()) + "--window-size=" + std::to_string(width) +
                          ",2400 --screenshot=shot.png " +
                          Quote("file://" + (dir.path() / "page.html").string()));
      ASSERT_EQ(shot.status, 0) << shot.err;
      const std::string png = ReadFile(dir.path() / "shot.png");
      ASSERT_GT(png.size(), 24u);
      ASSERT_EQ(png.substr(1, 3), "PNG");
      EXPECT_EQ(PngNumber(png, 16), static_cast<unsigned>(width));

      const Measured m = Measure(dir.path(), html, width);
      // Exactly one chart shows, its smallest text at least 11 CSS pixels.
      EXPECT_EQ(m.charts, 1);
      EXPECT_GE(m.smallest_chart_text, 11.0);
      size_t scrolling = 0;
      for (const std::string& line : m.lines) {
        if (line.rfind("SCROLLS ", 0) == 0) {
          ++scrolling;
          EXPECT_NE(line.find(" cue=true kept=true"), std::string::npos) << line;
        } else {
          ADD_FAILURE() << line;  // the page, or a table's box, wider than the screen
        }
      }
      // The risk tables do not fit a phone, and scroll.
      if (width == 360) {
        EXPECT_GE(scrolling, 3u);
      }
    }
  }
}

TEST(PageLayoutTest, HtmlValidateAndTidyFindNoError) {
  std::string validate;
  const std::filesystem::path installed =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "build" / "node" /
      "node_modules" / ".bin" / "html-validate";
  if (HaveCommand("html-validate")) {
    validate = "html-validate";
  } else if (std::filesystem::exists(installed)) {
    validate = installed.string();
  }
  const bool tidy = HaveCommand("tidy");
  if (validate.empty() && !tidy) GTEST_SKIP() << "neither html-validate nor tidy is installed";
  TempDir dir;
  for (const Record& record : Records()) {
    SCOPED_TRACE(record.what);
    testing::WriteFile(dir.path() / "page.html",
                       PerformancePage(record.store, "Smith & Sons <funds>", 1));
    if (!validate.empty()) {
      const Result r = testing::Shell(dir.path(), Quote(validate) + " page.html");
      EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
    if (tidy) {
      const Result r = testing::Shell(dir.path(), "tidy -errors -q page.html");
      EXPECT_LT(r.status, 2) << r.err;  // 1: warnings only (the chart's presentation attributes)
      EXPECT_EQ(r.err.find("Error:"), std::string::npos) << r.err;
    }
  }
  if (validate.empty())
    GTEST_SKIP() << "html-validate is not installed (npm install html-validate)";
}

// On paper a fund's folded section prints open: the page prints on more sheets than the same
// page whose folded contents are kept hidden.
TEST(PageLayoutTest, FoldedSectionsPrintOpen) {
  if (Browser().empty()) GTEST_SKIP() << "chromium is not installed";
  TempDir dir;
  const std::string html = PerformancePage(DemoRecord(), "", 1);
  std::string folded = html;
  folded.insert(folded.find("</head>"),
                "<style>@media print{details::details-content{display:none!important}}</style>\n");
  size_t pages[2] = {0, 0};
  int i = 0;
  for (const std::string& page : {html, folded}) {
    testing::WriteFile(dir.path() / "print.html", page);
    const Result r = testing::Shell(
        dir.path(), BrowserCommand(dir.path()) + "--no-pdf-header-footer --print-to-pdf=out.pdf " +
                        Quote("file://" + (dir.path() / "print.html").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    pages[i++] = PdfPages(ReadFile(dir.path() / "out.pdf"));
  }
  EXPECT_GE(pages[1], 4u);
  // Nine series, each with a grid of ten years, 121 prices and its dividends: about a sheet
  // each.
  EXPECT_GE(pages[0], pages[1] + 6) << pages[0] << " " << pages[1];
}

}  // namespace
}  // namespace torvex

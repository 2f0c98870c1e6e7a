// The page as a browser and the validators meet it: headless Chromium from the width of a
// small phone to a wide screen, measured from inside the drawn page (the boxes, what scrolls
// and says so, what takes the focus, the targets, the chart's text and the names a screen
// reader hears); dark mode's contrast from the page's own colours; html-validate and tidy
// without errors; on paper, the folded sections open and the page light. The demo record and a
// full one of 16 funds with names of the field's whole 17 characters. Each tool that is not
// installed skips its test.
#include <gtest/gtest.h>

#include <sstream>

#include "page/page.h"
#include "page/pagerecords.h"
#include "store/trades.h"

namespace torvex {
namespace {

using testing::Browser;
using testing::BrowserCommand;
using testing::HaveCommand;
using testing::PdfPages;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::TempDir;

// Measured inside the drawn page once it has settled, written into it for --dump-dom. For each
// table's box that shows: wider than the screen; whether it scrolls, and then whether its
// caption shows the cue and it takes the focus, and whether the names column and the caption
// stay in view scrolled to its end; a box that does not scroll must do neither. The names a
// screen reader hears: each table's its caption's, the box no region, the chart its title.
// Every link and fold at least 24 px high. The smallest text of the chart on the screen, in
// CSS pixels; legend names that run into their values.
constexpr const char* kMeasure = R"(<script>
function measure() {
  const out = [];
  const vw = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > vw) out.push('PAGE-WIDER ' + document.documentElement.scrollWidth);
  const within = (inner, outer) => inner.left >= outer.left - 1.5 && inner.right <= outer.right + 1.5;
  for (const t of document.querySelectorAll('table')) {
    const box = t.closest('.scroll');
    if (!box) { out.push('NO-BOX ' + t.id); continue; }
    if (box.getBoundingClientRect().width === 0) continue;  // the paper's copy
    if (box.getBoundingClientRect().right > vw + 0.5) out.push('BOX-WIDER ' + t.id);
    const caption = t.querySelector('caption'), cue = caption.querySelector('.cue');
    const bare = (text) => text.replace(/\s+/g, '');
    if (bare(t.computedName) !== bare(caption.textContent.replace(cue.textContent, '')))
      out.push('TABLE-NAME ' + t.id + ': ' + t.computedName);
    if (box.computedRole === 'region') out.push('BOX-REGION ' + t.id);
    box.focus();
    const focused = document.activeElement === box;
    box.blur();
    const cued = getComputedStyle(cue).display !== 'none';
    if (box.scrollWidth <= box.clientWidth + 1) {
      if (cued) out.push('CUE-WITHOUT-SCROLL ' + t.id);
      if (focused) out.push('FOCUS-WITHOUT-SCROLL ' + t.id);
      continue;
    }
    const cs = getComputedStyle(box);
    const shadow = cs.overflowX === 'auto' && cs.backgroundImage.includes('radial-gradient') &&
                   cs.backgroundAttachment.includes('local') && cs.backgroundAttachment.includes('scroll');
    box.scrollLeft = box.scrollWidth;
    const b = box.getBoundingClientRect();
    const kept = Math.abs(t.querySelector('tbody th').getBoundingClientRect().left - b.left) < 1.5;
    const captioned = within(caption.getBoundingClientRect(), b);
    box.scrollLeft = 0;
    out.push('SCROLLS ' + t.id + ' shadow=' + shadow + ' cue=' + cued + ' focus=' + focused +
             ' kept=' + kept + ' caption=' + captioned);
  }
  for (const a of document.querySelectorAll('a, summary')) {
    const r = a.getBoundingClientRect();
    if (r.width > 0 && r.height < 24) out.push('SMALL-TARGET ' + a.textContent + ' ' + r.height.toFixed(1));
  }
  for (const svg of document.querySelectorAll('svg')) {
    if (svg.getBoundingClientRect().width === 0) continue;
    const title = svg.querySelector('title').textContent;
    if (svg.computedName !== title) out.push('CHART-NAME ' + svg.computedName);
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
}
// The folds open first; what scrolls is known from the next frames on.
addEventListener('load', () => {
  for (const d of document.querySelectorAll('details')) d.open = true;
  setTimeout(measure, 500);
});
</script>
)";

// The page with a script at its end, drawn at a width; the lines the script wrote.
std::vector<std::string> Drawn(const std::filesystem::path& dir, const std::string& html,
                               const char* script, int width, const std::string& flags = "") {
  std::string page = html;
  page.insert(page.find("</body>"), script);
  testing::WriteFile(dir / "measure.html", page);
  const Result r = testing::Shell(
      dir, BrowserCommand(dir) + "--enable-blink-features=ComputedAccessibilityInfo " +
               "--virtual-time-budget=5000 " + flags + "--window-size=" + std::to_string(width) +
               ",900 --dump-dom " + Quote("file://" + (dir / "measure.html").string()));
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  const size_t from = r.out.find("<pre id=\"measured\">");
  EXPECT_NE(from, std::string::npos) << r.out.substr(0, 300);
  if (from == std::string::npos) return lines;
  const size_t start = from + 19;
  std::istringstream text(r.out.substr(start, r.out.find("</pre>", start) - start));
  for (std::string line; std::getline(text, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

unsigned PngNumber(const std::string& png, size_t at) {
  unsigned n = 0;
  for (size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(png[at + i]);
  return n;
}

struct Record {
  const char* what;
  Store store;
  size_t charts = 1;  // the pictures that show at each width
};

// The demo record with trades of three funds over five years: the page opens with the
// holdings, their value over time and the share of each fund, two pictures more.
Store TradesRecord() {
  Store store = testing::DemoRecord();
  EXPECT_TRUE(ParseTrades("date,fund,action,units,price,fee\r\n"
                          "2021-11-30,Demo Growth Fund,buy,100,30,5\r\n"
                          "2022-06-15,Demo Income Fund,buy,200,10,0\r\n"
                          "2023-02-10,Demo Tech Fund,buy,12.5,80,9.99\r\n"
                          "2024-03-10,Demo Growth Fund,sell,20,40,5\r\n",
                          store.trades)
                  .empty());
  return store;
}

std::vector<Record> Records() {
  return {{"demo", testing::DemoRecord()},
          {"full", testing::FullRecord()},
          {"long", testing::LongRecord()},
          {"trades", TradesRecord(), 3}};
}

TEST(PageLayoutTest, ReadsFromASmallPhoneToAWideScreen) {
  if (Browser().empty()) GTEST_SKIP() << "chromium is not installed";
  TempDir dir;
  for (const Record& record : Records()) {
    SCOPED_TRACE(record.what);
    const std::string html = PerformancePage(record.store, "Smith & Sons <funds>", 1);
    testing::WriteFile(dir.path() / "page.html", html);
    for (int width : {320, 360, 768, 1366, 1600}) {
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

      size_t charts = 0, scrolling = 0;
      for (const std::string& line : Drawn(dir.path(), html, kMeasure, width)) {
        if (line.rfind("CHART ", 0) == 0) {
          // Exactly one chart shows, its text at least 12 px on the smallest phone and from
          // 360 px on as large as the wide chart's on a wide screen.
          ++charts;
          EXPECT_GE(std::stod(line.substr(6)), width < 360 ? 12.0 : 13.0) << line;
        } else if (line.rfind("SCROLLS ", 0) == 0) {
          ++scrolling;
          EXPECT_NE(line.find(" shadow=true cue=true focus=true kept=true caption=true"),
                    std::string::npos)
              << line;
        } else {
          ADD_FAILURE() << line;
        }
      }
      EXPECT_EQ(charts, record.charts);
      // The risk tables do not fit a phone, and scroll.
      const std::string what = record.what;
      if (width <= 360) {
        EXPECT_GE(scrolling, 3u);
      }
      if (what == "long") {
        EXPECT_GE(scrolling, 1u);  // the calendar of fifty years, at every width
      }
    }
  }
}

// The contrast of what the page shows, from its own computed colours: every text against the
// background it stands on (the chart's against the chart's), at least 4.5:1; every line (a
// table's rules, the chart's lines, markers, grid and frame), at least 3:1.
constexpr const char* kContrast = R"(<script>
function rgb(c) {
  const m = c.match(/rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)/);
  return m ? {r: +m[1], g: +m[2], b: +m[3], a: m[4] === undefined ? 1 : +m[4]} : null;
}
function luminance(c) {
  const f = (v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
}
function ratio(a, b) {
  const x = luminance(a), y = luminance(b);
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}
function background(e) {
  const svg = e.closest('svg');
  if (svg) return rgb(getComputedStyle(svg.querySelector('.bg')).fill);
  for (; e; e = e.parentElement) {
    const c = rgb(getComputedStyle(e).backgroundColor);
    if (c && c.a === 1) return c;
  }
  return {r: 255, g: 255, b: 255, a: 1};
}
function measure() {
  const out = [];
  out.push('DARK ' + matchMedia('(prefers-color-scheme: dark)').matches);
  out.push('BODY ' + luminance(background(document.body)).toFixed(3));
  let texts = 0, strokes = 0;
  for (const e of document.querySelectorAll('body *')) {
    if (e.closest('pre') || e.getClientRects().length === 0) continue;
    const cs = getComputedStyle(e);
    if (cs.display === 'none' || cs.visibility === 'hidden') continue;
    const bg = background(e);
    const own = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== '');
    if (own || (e.matches('td:empty'))) {
      ++texts;
      const color = rgb(e.closest('svg') ? cs.fill : cs.color);
      const r = ratio(color, bg);
      if (r < 4.5) out.push('TEXT ' + r.toFixed(2) + ' ' + e.tagName + ' ' + e.textContent.slice(0, 40));
      if (e.matches('td:empty')) {
        const dash = ratio(rgb(getComputedStyle(e, '::after').color), bg);
        if (dash < 4.5) out.push('TEXT ' + dash.toFixed(2) + ' the dash of an empty cell');
      }
    }
    for (const side of ['Top', 'Bottom']) {
      if (parseFloat(cs['border' + side + 'Width']) > 0 && cs['border' + side + 'Style'] !== 'none') {
        ++strokes;
        const r = ratio(rgb(cs['border' + side + 'Color']), bg);
        if (r < 3) out.push('LINE ' + r.toFixed(2) + ' ' + e.tagName + ' border-' + side);
      }
    }
    if (e.closest('svg') && ['path', 'line', 'rect', 'circle', 'polygon'].includes(e.tagName) &&
        !e.classList.contains('bg')) {
      for (const paint of ['stroke', 'fill']) {
        const c = rgb(cs[paint]);
        if (!c || c.a === 0 || (paint === 'fill' && e.tagName === 'line')) continue;
        ++strokes;
        const r = ratio(c, bg);
        if (r < 3) out.push('LINE ' + r.toFixed(2) + ' ' + e.tagName + '.' + e.getAttribute('class') + ' ' + paint);
      }
    }
  }
  out.push('COUNTED ' + texts + ' ' + strokes);
  const pre = document.createElement('pre');
  pre.id = 'measured';
  pre.textContent = out.join('\n');
  document.body.append(pre);
}
addEventListener('load', () => {
  for (const d of document.querySelectorAll('details')) d.open = true;
  setTimeout(measure, 500);
});
</script>
)";

// On a screen set to dark the page is dark, every text at least 4.5:1 and every line at least
// 3:1 on its background, the chart's included; light, its text is as readable; on paper it is
// light whatever the screen.
TEST(PageLayoutTest, DarkModeReadsAndPrintsLight) {
  if (Browser().empty()) GTEST_SKIP() << "chromium is not installed";
  TempDir dir;
  const std::string html = PerformancePage(testing::FullRecord(), "Smith & Sons <funds>", 1);
  const std::string dark = "--blink-settings=preferredColorScheme=0 ";
  // The holdings' pictures and tables too, on the page of a record with trades.
  const std::string trades = PerformancePage(TradesRecord(), "", 1);
  for (const bool is_dark : {true, false}) {
    for (int width : {360, 1366}) {
      for (const std::string* page : {&html, &trades}) {
        SCOPED_TRACE(std::string(is_dark ? "dark " : "light ") + std::to_string(width) +
                     (page == &trades ? " with trades" : ""));
        const std::vector<std::string> measured =
            Drawn(dir.path(), *page, kContrast, width, is_dark ? dark : "");
        ASSERT_GE(measured.size(), 3u);
        EXPECT_EQ(measured[0], is_dark ? "DARK true" : "DARK false");
        const double body = std::stod(measured[1].substr(5));
        if (is_dark) {
          EXPECT_LT(body, 0.02);
        } else {
          EXPECT_GT(body, 0.9);
        }
        // The light page's row rules are pale on purpose; every text must still read.
        for (size_t i = 2; i + 1 < measured.size(); ++i) {
          if (is_dark || measured[i].rfind("LINE ", 0) != 0) ADD_FAILURE() << measured[i];
        }
        ASSERT_EQ(measured.back().rfind("COUNTED ", 0), 0u) << measured.back();
        std::istringstream counted(measured.back().substr(8));
        size_t texts = 0, strokes = 0;
        counted >> texts >> strokes;
        EXPECT_GT(texts, 1000u);
        EXPECT_GT(strokes, 1000u);
      }
    }
  }
  // Printed from a screen set to dark: the first sheet is white paper with dark print.
  if (!HaveCommand("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed (poppler-utils)";
  testing::WriteFile(dir.path() / "print.html", html);
  const Result printed =
      testing::Shell(dir.path(), BrowserCommand(dir.path()) + dark +
                                     "--no-pdf-header-footer --print-to-pdf=out.pdf " +
                                     Quote("file://" + (dir.path() / "print.html").string()));
  ASSERT_EQ(printed.status, 0) << printed.err;
  const Result shown = testing::Shell(dir.path(), "pdftoppm -r 20 -f 1 -l 1 -gray out.pdf sheet");
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::string pgm;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".pgm") pgm = ReadFile(entry.path());
  }
  ASSERT_EQ(pgm.rfind("P5", 0), 0u);
  // The header's three numbers (width, height, the largest value), then a byte a pixel.
  std::istringstream header(pgm);
  std::string magic;
  size_t w = 0, h = 0, top = 0;
  header >> magic >> w >> h >> top;
  ASSERT_GT(w * h, 0u);
  const std::string pixels = pgm.substr(pgm.size() - w * h);
  double sum = 0;
  for (unsigned char p : pixels) sum += p;
  EXPECT_GT(sum / static_cast<double>(pixels.size()), 0.9 * static_cast<double>(top));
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
  const std::string html = PerformancePage(testing::DemoRecord(), "", 1);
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

// The two drawings of a growth chart: the SVG picture and the 80-column text.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "chart/growth.h"
#include "chart/style.h"
#include "chart/svg.h"
#include "chart/textchart.h"
#include "chart/xmlcheck.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::MonthEndDates;
using testing::TempDir;
using testing::XmlElement;
using testing::XmlReader;

// 16 funds (one with every character XML gives a meaning, one with a PC letter) and the index.
Store FullStore() {
  Store store;
  for (int s = 1; s <= kMaxFunds; ++s) {
    store.FundName(s) = {NameText::From("Fund " + std::to_string(s)), static_cast<int16_t>(s)};
  }
  store.FundName(3).name = NameText::From("A&B <\"Q\"> 'x'");
  store.FundName(4).name = NameText::From("Z\x81rich Income");  // ü
  store.FundName(kIndexSeries).name = NameText::From("Index & Co");
  store.BuildDisplayOrder();
  MonthEndDates(store, kPriceDates, 2020, 12);
  for (int d = 1; d <= kPriceDates; ++d) {
    for (int s = 1; s <= kSeries; ++s) {
      store.Price(d, s) = static_cast<float>(20.0 + s + 5.0 * std::sin(0.05 * d * s) - 0.08 * d);
    }
  }
  store.Tables(1).index_annual_return = 0.03f;
  return store;
}

GrowthChart FullChart(const Store& store, int months = 120) {
  return ComputeGrowthChart(store, {store.PriceDate(1).date_text.Str(), months, {}, true});
}

std::unique_ptr<XmlElement> ParsedSvg(const GrowthChart& chart, const std::string& title) {
  std::string svg = ChartSvg(chart, title);
  try {
    return XmlReader::Parse(svg);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << svg;
    return nullptr;
  }
}

TEST(ChartSvgTest, TheCheckerRefusesMalformedXml) {
  for (const char* bad : {"<a><b></a></b>", "<a x=1/>", "<a>&nbsp;</a>", "<a>1 < 2</a>",
                          "<a x=\"1\" x=\"2\"/>", "<a/><b/>", "<a>"}) {
    EXPECT_THROW(XmlReader::Parse(bad), std::runtime_error) << bad;
  }
  EXPECT_EQ(XmlReader::Parse("<?xml version=\"1.0\"?>\n<a k='&lt;'>x&amp;<b/>y</a>")->text, "x&y");
}

// Well-formed, self-contained, one path and one legend entry per series, the names escaped.
TEST(ChartSvgTest, OnePathAndOneLegendEntryPerSeries) {
  const Store store = FullStore();
  for (int months : {1, 12, 120}) {
    SCOPED_TRACE(months);
    const GrowthChart chart = FullChart(store, months);
    ASSERT_EQ(chart.series.size(), 17u);
    auto svg = ParsedSvg(chart, "Smith & sons <funds>");
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svg->name, "svg");
    EXPECT_EQ(svg->attributes["xmlns"], "http://www.w3.org/2000/svg");
    EXPECT_TRUE(svg->All("script").empty());
    EXPECT_TRUE(svg->All("image").empty());
    EXPECT_TRUE(svg->All("use").empty());
    const std::string whole = ChartSvg(chart, "");
    EXPECT_EQ(whole.find("href"), std::string::npos);
    EXPECT_EQ(whole.find("http", whole.find("xmlns") + 40), std::string::npos);

    const auto paths = svg->All("path");
    ASSERT_EQ(paths.size(), chart.series.size());
    const auto entries = svg->All("g", "class", "legend-entry");
    ASSERT_EQ(entries.size(), chart.series.size());
    for (size_t i = 0; i < chart.series.size(); ++i) {
      const GrowthSeries& s = chart.series[i];
      EXPECT_EQ(paths[i]->text, s.name);
      // M plus one L per further point.
      const std::string& d = paths[i]->attributes.at("d");
      EXPECT_EQ(static_cast<size_t>(std::count(d.begin(), d.end(), 'L')), s.points.size() - 1);
      EXPECT_NE(entries[i]->text.find(s.name), std::string::npos) << entries[i]->text;
      EXPECT_NE(entries[i]->text.find(GroupedValue(s.Final()) + " (" + PercentText(s.percent)),
                std::string::npos)
          << entries[i]->text;
    }
    EXPECT_EQ(chart.series[2].name, "A&B <\"Q\"> 'x'");
    EXPECT_EQ(chart.series[3].name, "Zürich Income");
    // The index is the dashed black line; no fund shares its pattern, no two funds share both
    // pattern and marker.
    EXPECT_EQ(paths[16]->attributes.at("stroke-dasharray"), "10 5");
    std::set<std::string> looks;
    for (size_t i = 0; i < 16; ++i) {
      auto dash = paths[i]->attributes.find("stroke-dasharray");
      std::string pattern = dash == paths[i]->attributes.end() ? "" : dash->second;
      EXPECT_NE(pattern, "10 5");
      looks.insert(pattern + "/" + std::to_string(StyleOf(chart.series[i], int(i)).marker));
    }
    EXPECT_EQ(looks.size(), 16u);
    EXPECT_NE(svg->text.find("Smith & sons <funds>"), std::string::npos);
    EXPECT_NE(svg->text.find("to " + chart.end_text), std::string::npos);
  }
}

TEST(ChartSvgTest, NotesForTheStartDateAndSeriesLeftOut) {
  Store store = FullStore();
  store.PriceDate(13) = testing::DateRecord(2019, 12, 29);
  store.Price(13, 5) = 0;
  auto svg = ParsedSvg(FullChart(store, 12), "");
  ASSERT_NE(svg, nullptr);
  const auto notes = svg->All("g", "class", "notes");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0]->text.find("starts on 12/29/19"), std::string::npos) << notes[0]->text;
  EXPECT_NE(notes[0]->text.find("Fund 5: no price on 12/29/19, left out."), std::string::npos);
  EXPECT_EQ(svg->All("path").size(), 16u);
}

unsigned PngNumber(const std::string& png, size_t at) {
  unsigned n = 0;
  for (size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(png[at + i]);
  return n;
}

// The picture renders: rsvg-convert reads it without a complaint into a PNG of its size.
TEST(ChartSvgTest, RendersWithRsvgConvert) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "rsvg-convert is not installed (Debian package librsvg2-bin)";
  }
  TempDir dir;
  const Store store = FullStore();
  const std::string svg = ChartSvg(FullChart(store), "Smith & sons");
  std::ofstream(dir.path() / "chart.svg") << svg;
  const std::string command =
      "cd '" + dir.path().string() + "' && rsvg-convert chart.svg -o chart.png 2>errors.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream errors(dir.path() / "errors.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(errors), {}), "");
  std::ifstream in(dir.path() / "chart.png", std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(png.size(), 24u);
  ASSERT_EQ(png.substr(1, 3), "PNG");
  auto root = XmlReader::Parse(svg);
  EXPECT_EQ(std::to_string(PngNumber(png, 16)), root->attributes["width"]);
  EXPECT_EQ(std::to_string(PngNumber(png, 20)), root->attributes["height"]);
}

size_t Columns(const std::string& line) {
  size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line has no newline";
  return lines;
}

TEST(ChartTextTest, FitsEightyColumnsWithALegendLinePerTwoSeries) {
  Store store = FullStore();
  store.Price(2, 5) = 0;  // left out of the 1-month chart, a gap in the others
  const std::string long_title(72, 'T');
  for (int months : {1, 12, 120}) {
    for (bool ascii : {false, true}) {
      SCOPED_TRACE(std::to_string(months) + (ascii ? " ascii" : " unicode"));
      const GrowthChart chart = FullChart(store, months);
      const std::string text = ChartText(chart, long_title, ascii);
      const std::vector<std::string> lines = Lines(text);
      for (const std::string& line : lines) EXPECT_LE(Columns(line), 80u) << line;
      if (ascii) {
        for (unsigned char c : text) ASSERT_LT(c, 0x80) << "not ASCII";
      } else {
        EXPECT_NE(text.find("┤"), std::string::npos);
        EXPECT_NE(text.find("╌"), std::string::npos);  // the index
      }
      EXPECT_EQ(lines[0], long_title);
      // Every series named in the legend with its final value and its change.
      int fund = 0;
      for (const GrowthSeries& s : chart.series) {
        const std::string symbol =
            s.index ? (ascii ? "-" : "╌") : std::string(1, StyleOf(s, fund++).letter);
        std::string name = s.name;
        if (ascii && name == "Zürich Income") name = "Z?rich Income";
        const std::string entry = " " + symbol + "  " + name;
        bool found = false;
        for (const std::string& line : lines) {
          if (line.find(entry) != std::string::npos &&
              line.find(GroupedValue(s.Final())) != std::string::npos &&
              line.find(PercentText(s.percent)) != std::string::npos) {
            found = true;
          }
        }
        EXPECT_TRUE(found) << s.name << "\n" << text;
      }
      EXPECT_EQ(chart.notes.empty(), months != 1);
      for (const std::string& note : chart.notes) {
        EXPECT_NE(text.find(note.substr(0, 30)), std::string::npos) << note;
      }
    }
  }
}

// A fund that grew 150-fold has value labels and a legend value wider than usual: the plot
// narrows instead of shifting, and legend entries too wide to pair take a line each.
TEST(ChartTextTest, AHundredfoldGrowthStillFitsEightyColumns) {
  Store store = FullStore();
  const std::string end = store.PriceDate(1).date_text.Str();
  store.Price(13, 1) = store.Price(1, 1) / 150.0f;
  const GrowthChart chart = ComputeGrowthChart(store, {end, 12, {1, 2, 3}, true});
  ASSERT_GT(chart.series[0].Final(), 1e6);
  for (bool ascii : {false, true}) {
    const std::string text = ChartText(chart, "", ascii);
    const std::vector<std::string> lines = Lines(text);
    std::set<size_t> axis_columns;  // where the vertical axis stands on each plot row
    for (const std::string& line : lines) {
      EXPECT_LE(Columns(line), 80u) << line;
      const size_t bar = line.find(ascii ? "|" : "│"), tick = line.find(ascii ? "+" : "┤");
      const size_t at = std::min(bar, tick);
      if (at != std::string::npos && line.find_first_not_of(" ,0123456789") == at) {
        axis_columns.insert(Columns(line.substr(0, at)));
      }
    }
    EXPECT_EQ(axis_columns.size(), 1u) << text;
    for (const GrowthSeries& s : chart.series) {
      bool found = false;
      for (const std::string& line : lines) {
        const size_t value = line.find(GroupedValue(s.Final()));
        found = found || (value != std::string::npos &&
                          line.find(PercentText(s.percent), value) != std::string::npos);
      }
      EXPECT_TRUE(found) << s.name << "\n" << text;
    }
  }
}

// A percent too wide for the tables' template is written in full after its sign (never as
// "+%..." with the too-wide mark inside the figure), one beyond a float as "overflow".
TEST(ChartLegendTest, PercentsOfAnyWidth) {
  const struct {
    float percent;
    const char* text;
  } cases[] = {
      {23.46f, "+23.5 %"},
      {-5.0f, "-5.0 %"},
      {0.0f, "0.0 %"},
      {0.04f, "0.0 %"},
      {1e10f, "+10000000000.0 %"},                // 10^10 is a float exactly
      {-1099511627776.0f, "-1099511627776.0 %"},  // -2^40
      {INFINITY, "overflow"},
      {-INFINITY, "overflow"},
      {NAN, "overflow"},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentText(c.percent), c.text) << c.percent;

  // A fund that grew 10^21 times in a month: both legends show its percent in full.
  Store store = FullStore();
  store.Price(2, 1) = 1e-10f;
  store.Price(1, 1) = 99999999999.0f;
  const GrowthChart chart =
      ComputeGrowthChart(store, {store.PriceDate(1).date_text.Str(), 1, {1, 2}, false});
  ASSERT_EQ(chart.series.size(), 2u);
  const std::string percent = PercentText(chart.series[0].percent);
  ASSERT_GT(percent.size(), 20u) << percent;
  ASSERT_EQ(percent.substr(0, 2), "+9") << percent;
  const std::string svg = ChartSvg(chart, "");
  EXPECT_NE(svg.find(" (" + percent + ")"), std::string::npos) << svg;
  const std::string text = ChartText(chart, "", true);
  EXPECT_NE(text.find(percent), std::string::npos) << text;
  for (const std::string& drawing : {svg, text}) {
    EXPECT_EQ(drawing.find("+%"), std::string::npos) << drawing;
    EXPECT_EQ(drawing.find("-%"), std::string::npos) << drawing;
  }
}

// The plot puts each fund's letter in the last column on the row of its final value.
TEST(ChartTextTest, TheLastColumnShowsTheFinalValues) {
  Store store = FullStore();
  const std::string end = store.PriceDate(1).date_text.Str();
  const GrowthChart chart = ComputeGrowthChart(store, {end, 60, {3}, false});
  const std::vector<std::string> lines = Lines(ChartText(chart, "", true));
  // Line 0 names the period, line 1 is blank, the plot follows with its value labels.
  std::vector<std::pair<double, size_t>> labelled;
  size_t letter_row = 0;
  // The plot ends at the date axis, a "+" after nine blanks.
  for (size_t r = 2; r < lines.size() && lines[r].rfind(std::string(9, ' ') + "+", 0) != 0; ++r) {
    const std::string label = lines[r].substr(0, 8);
    if (label.find_first_not_of(' ') != std::string::npos) {
      std::string digits;
      for (char c : label) {
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
      }
      labelled.emplace_back(std::stod(digits), r);
    }
    if (lines[r].size() >= 78 && lines[r][77] == 'A') letter_row = r;
  }
  ASSERT_GE(labelled.size(), 2u);
  ASSERT_NE(letter_row, 0u);
  // The row the final value falls on, from the two outermost labels.
  const auto [top_value, top_row] = labelled.front();
  const auto [bottom_value, bottom_row] = labelled.back();
  const double rows_per_unit =
      (static_cast<double>(bottom_row) - top_row) / (top_value - bottom_value);
  const double expected = top_row + (top_value - chart.series[0].Final()) * rows_per_unit;
  EXPECT_LE(std::fabs(expected - static_cast<double>(letter_row)), 0.5);
}

}  // namespace
}  // namespace torvex

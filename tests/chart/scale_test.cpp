// The chart's value scale, its colours and what it says to a screen reader.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "chart/growth.h"
#include "chart/style.h"
#include "chart/svg.h"
#include "chart/xmlcheck.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::XmlElement;
using testing::XmlReader;

std::vector<std::string> Labels(const std::vector<Tick>& ticks) {
  std::vector<std::string> labels;
  for (const Tick& t : ticks) labels.push_back(t.label);
  return labels;
}

TEST(LogTicksTest, OneTwoFiveThenFewerThenEveryNthPowerOfTen) {
  struct Case {
    double lo, hi;
    int max_count;
    std::vector<std::string> labels;
  } cases[] = {
      // The values just below the lowest and just above the highest, and 1, 2, 5 between.
      {9800, 57298, 10, {"5,000", "10,000", "20,000", "50,000", "100,000"}},
      {10000, 20000, 10, {"10,000", "20,000"}},
      // Flat at the investment: still two ticks.
      {10000, 10000, 10, {"10,000", "20,000"}},
      // 1, 2, 5 would be ten ticks: 1 and 3.
      {10000,
       6.4e6,
       8,
       {"10,000", "30,000", "100,000", "300,000", "1,000,000", "3,000,000", "10,000,000"}},
      // Powers of ten, then every third one.
      {10000, 6.4e6, 5, {"10,000", "100,000", "1,000,000", "10,000,000"}},
      {10, 1e12, 6, {"10", "10,000", "10,000,000", "10,000,000,000", "10,000,000,000,000"}},
      // Below one unit the axis starts at 1.
      {0.2, 30, 10, {"1", "2", "5", "10", "20", "50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + " " + std::to_string(c.hi));
    EXPECT_EQ(Labels(LogValueTicks(c.lo, c.hi, c.max_count)), c.labels);
  }
}

// One fund that ends at `ratio` times the other's final value.
GrowthChart TwoFunds(double ratio) {
  GrowthChart chart;
  chart.months = 12;
  chart.start_text = "11/30/25";
  chart.end_text = "11/30/26";
  chart.start_value = 551;
  chart.end_value = 563;
  for (double end : {10000.0 * ratio, 10000.0}) {
    GrowthSeries s;
    s.name = "Fund " + std::to_string(chart.series.size() + 1);
    s.points = {{chart.start_value, 10000}, {chart.end_value, end}};
    s.growth = static_cast<float>(end / 10000);
    s.percent = static_cast<float>(100 * end / 10000 - 100);
    chart.series.push_back(s);
  }
  return chart;
}

TEST(ChartScaleTest, AutoIsLogarithmicFromTenTimesApart) {
  EXPECT_TRUE(UsesLogScale(TwoFunds(10.0), ChartScale::kAuto));
  EXPECT_FALSE(UsesLogScale(TwoFunds(9.99), ChartScale::kAuto));
  EXPECT_TRUE(UsesLogScale(TwoFunds(0.1), ChartScale::kAuto));
  EXPECT_TRUE(UsesLogScale(TwoFunds(1.5), ChartScale::kLog));
  EXPECT_FALSE(UsesLogScale(TwoFunds(64), ChartScale::kLinear));
}

// On the logarithmic axis equal ratios are equal distances: the labels 10,000, 100,000 and
// 1,000,000 lie evenly, and the note says which scale it is.
TEST(ChartScaleTest, LogAxisSpacesEqualRatiosEvenly) {
  const std::string svg = ChartSvg(TwoFunds(63.81), "");
  const auto root = XmlReader::Parse(svg);
  std::map<std::string, double> y;
  for (const XmlElement* g : root->All("g", "class", "value-labels")) {
    for (const auto& text : g->children) y[text->text] = std::stod(text->attributes.at("y"));
  }
  ASSERT_EQ(y.count("10,000"), 1u) << svg;
  ASSERT_EQ(y.count("100,000"), 1u);
  ASSERT_EQ(y.count("1,000,000"), 1u);
  EXPECT_NEAR(y["10,000"] - y["100,000"], y["100,000"] - y["1,000,000"], 0.15);
  EXPECT_EQ(root->All("text", "class", "scale-note").size(), 1u);
  EXPECT_NE(root->All("desc").at(0)->text.find("The value axis is logarithmic."),
            std::string::npos);
  // Linear: no note, evenly spaced equal steps.
  const auto linear = XmlReader::Parse(ChartSvg(TwoFunds(3), ""));
  EXPECT_TRUE(linear->All("text", "class", "scale-note").empty());
  EXPECT_NE(linear->All("desc").at(0)->text.find("The value axis is linear."), std::string::npos);
}

// An image for screen readers, named by its title alone and described once by each series' end
// in words; ids prefixed so that two pictures can share a page.
TEST(ChartSvgTest, AnImageWithATitleAndADescriptionInWords) {
  GrowthChart chart = TwoFunds(1.5);
  chart.series[1].points.back().value = 9000;
  chart.series[1].percent = -10;
  chart.series[1].index = true;
  chart.series[1].name = "Index & Co";
  ChartLook look;
  look.title = "Smith";
  look.id_prefix = "p-";
  const auto root = XmlReader::Parse(ChartSvg(chart, look));
  EXPECT_EQ(root->attributes.at("role"), "img");
  EXPECT_EQ(root->attributes.at("aria-labelledby"), "p-chart-title");
  EXPECT_EQ(root->attributes.at("aria-describedby"), "p-chart-desc");
  EXPECT_EQ(root->All("title", "id", "p-chart-title").at(0)->text,
            "Smith - Growth of 10,000 over 12 months, 11/30/25 to 11/30/26, dividends reinvested");
  const std::string desc = root->All("desc", "id", "p-chart-desc").at(0)->text;
  EXPECT_NE(desc.find("Fund 1: 15,000, a gain of 50.0 %."), std::string::npos) << desc;
  EXPECT_NE(desc.find("Index & Co (the index, credited with its annual return): 9,000, a loss of "
                      "10.0 %."),
            std::string::npos)
      << desc;
  EXPECT_EQ(root->All("marker", "id", "p-m0").size(), 1u);
  for (const XmlElement* path : root->All("path")) {
    EXPECT_EQ(path->attributes.at("marker-end").rfind("url(#p-m", 0), 0u);
  }
}

// The narrow picture is 320 wide, and by the generous letter widths every text stays inside
// it and no legend name reaches its value, with names of the field's 17 characters.
TEST(ChartSvgTest, NarrowAndWideLayoutsKeepTextApart) {
  GrowthChart chart = TwoFunds(2);
  for (int i = 0; i < 15; ++i) chart.series.push_back(chart.series[i % 2]);
  for (size_t i = 0; i < chart.series.size(); ++i) {
    chart.series[i].name = i % 2 ? "WWWWWWWWWWWWWWWWW" : "Wide Fund Name 17";
  }
  for (bool narrow : {false, true}) {
    SCOPED_TRACE(narrow);
    ChartLook look;
    look.narrow = narrow;
    const auto root = XmlReader::Parse(ChartSvg(chart, look));
    const double width = std::stod(root->attributes.at("width"));
    EXPECT_EQ(width, narrow ? 320 : 800);
    for (const XmlElement* text : root->All("text")) {
      const auto anchor = text->attributes.find("text-anchor");
      if (anchor != text->attributes.end()) continue;  // centred or right-aligned at a known x
      const double size =
          text->attributes.count("font-size") ? std::stod(text->attributes.at("font-size")) : 13;
      EXPECT_LE(std::stod(text->attributes.at("x")) + TextWidthEm(text->text) * size * 0.85, width)
          << text->text;
    }
    const auto entries = root->All("g", "class", "legend-entry");
    ASSERT_EQ(entries.size(), 17u);
    for (size_t i = 0; i < entries.size(); ++i) {
      const XmlElement* e = entries[i];
      const XmlElement* name = e->All("text", "class", "legend-name").at(0);
      const XmlElement* value = e->All("text", "class", "legend-value").at(0);
      const double name_y = std::stod(name->attributes.at("y"));
      const double value_y = std::stod(value->attributes.at("y"));
      if (name_y != value_y) {
        // A value on a line of its own starts under its name, nearer it than the next name.
        EXPECT_EQ(value->attributes.at("x"), name->attributes.at("x")) << name->text;
        EXPECT_EQ(value->attributes.count("text-anchor"), 0u);
        EXPECT_GT(value_y, name_y);
        if (i + 1 < entries.size()) {
          const double next_y = std::stod(
              entries[i + 1]->All("text", "class", "legend-name").at(0)->attributes.at("y"));
          EXPECT_LT(value_y - name_y, next_y - value_y) << name->text;
        }
        continue;
      }
      const double name_end = std::stod(name->attributes.at("x")) + TextWidthEm(name->text) * 13;
      const double value_start =
          std::stod(value->attributes.at("x")) - TextWidthEm(value->text) * 13;
      EXPECT_LT(name_end, value_start) << name->text;
    }
  }
}

// The colours of the funds: each at least 3:1 against white, as WCAG asks of graphics, and
// every two (and each and the index's black) apart by a CIELAB distance of at least 20 for
// normal vision and as protanopes, deuteranopes and tritanopes see them (the simulations of
// Machado, Oliveira and Fernandes, 2009, at full severity).
using Rgb = std::array<double, 3>;

Rgb Linear(const std::string& hex) {
  Rgb c{};
  for (int i = 0; i < 3; ++i) {
    const double v = std::stoi(hex.substr(1 + 2 * static_cast<size_t>(i), 2), nullptr, 16) / 255.0;
    c[static_cast<size_t>(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  return c;
}

double Luminance(const Rgb& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

Rgb Lab(const Rgb& c) {
  const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
  const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

using Matrix = std::array<Rgb, 3>;
constexpr std::array<Matrix, 4> kVision = {{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{0.152286, 1.052583, -0.204868},
      {0.114503, 0.786281, 0.099216},
      {-0.003882, -0.048116, 1.051998}}},  // protanopia
    {{{0.367322, 0.860646, -0.227968},
      {0.280085, 0.672501, 0.047413},
      {-0.011820, 0.042940, 0.968881}}},  // deuteranopia
    {{{1.255528, -0.076749, -0.178779},
      {-0.078411, 0.930809, 0.147602},
      {0.004733, 0.691367, 0.303900}}},  // tritanopia
}};

Rgb Seen(const Rgb& c, const Matrix& m) {
  Rgb out{};
  for (size_t i = 0; i < 3; ++i) {
    const double v = m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2];
    out[i] = std::clamp(v, 0.0, 1.0);
  }
  return out;
}

double Distance(const Rgb& a, const Rgb& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(ChartStyleTest, LineColoursContrastAndStayApartForColourBlindEyes) {
  GrowthSeries fund, index;
  index.index = true;
  std::vector<std::string> colours;
  for (int n = 0; n < 8; ++n) colours.push_back(StyleOf(fund, n).colour);
  EXPECT_EQ(std::string(StyleOf(fund, 8).colour), colours[0]);  // then they repeat
  for (const std::string& c : colours) {
    EXPECT_GE(1.05 / (Luminance(Linear(c)) + 0.05), 3.0) << c;
  }
  colours.push_back(StyleOf(index, 0).colour);
  for (const Matrix& m : kVision) {
    for (size_t i = 0; i < colours.size(); ++i) {
      for (size_t j = i + 1; j < colours.size(); ++j) {
        EXPECT_GE(Distance(Lab(Seen(Linear(colours[i]), m)), Lab(Seen(Linear(colours[j]), m))),
                  20.0)
            << colours[i] << " " << colours[j] << " vision " << (&m - kVision.data());
      }
    }
  }
}

}  // namespace
}  // namespace torvex

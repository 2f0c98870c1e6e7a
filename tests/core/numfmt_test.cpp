#include "core/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvex {
namespace {

TEST(FormatUsingTest, TemplatesOfTheProgram) {
  struct Case {
    const char* tmpl;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {"#######.##", 0.0, "      0.00"},
      {"#######.##", 12.5, "     12.50"},
      {"#######.##", 1234567.891, "1234567.89"},
      {"#######.##", 12345678.0, "%12345678.00"},
      {"#########.##", 3.14159, "        3.14"},
      {"#########.##", 1e10, "%10000000000.00"},
      {"##.######  ", 0.0, " 0.000000  "},
      {"##.######  ", 0.0125, " 0.012500  "},
      {"##.####### ", 0.5, " 0.5000000 "},
      {"##.####### ", 9.999, " 9.9990000 "},
      {"##########.#", 9.9, "         9.9"},
      {"##########.#", -100.0, "      -100.0"},
      {"##########.#", -0.04, "         0.0"},
      {"##########.#", 123456789.0, " 123456789.0"},
      {"##########.#", 12345678901.0, "%12345678901.0"},
      {"##.####", 5.0, " 5.0000"},
      {"####.####", 10.0, "  10.0000"},
      {"####", 120.0, " 120"},
      {"####", 0.0, "   0"},
      {"  #######.##", 7.0, "        7.00"},
      {"######.## ", 42.125, "    42.13 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatUsing(c.tmpl, c.value), c.expected) << c.tmpl << " " << c.value;
  }
}

TEST(FormatUsingTest, ANumberThatIsNotFiniteIsNeverAFigure) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {inf, -inf, nan}) {
    EXPECT_EQ(FormatUsing("##########.#", v), "    overflow") << v;
    EXPECT_EQ(FormatUsing("##.######  ", v), " overflow  ") << v;
    // Narrower than the word: written in full after a "%", like any number too wide.
    EXPECT_EQ(FormatUsing("####", v), "%overflow") << v;
  }
  // The largest float is a figure, written in full.
  std::string widest = FormatUsing("##########.#", std::numeric_limits<float>::max());
  EXPECT_EQ(widest.substr(0, 4), "%340");
  EXPECT_EQ(widest.substr(widest.size() - 2), ".0");
}

TEST(FormatUsingTest, ExactTiesRoundAwayFromZero) {
  EXPECT_EQ(FormatUsing("#.##", 0.125), "0.13");
  EXPECT_EQ(FormatUsing("##.##", -0.125), "-0.13");
  EXPECT_EQ(FormatUsing("##.#", 0.25), " 0.3");
  EXPECT_EQ(FormatUsing("####", 2.5), "   3");
  // 9.95 as a float is a little below 9.95, so it is not a tie.
  EXPECT_EQ(FormatUsing("##.#", static_cast<double>(9.95f)), " 9.9");
  EXPECT_EQ(FormatUsing("##.#", 9.96), "10.0");
  EXPECT_EQ(FormatUsing("#.#", 9.96), "%10.0");
}

TEST(ReadNumberCellsTest, ReadsWhatWasTyped) {
  const std::string unfilled(1, '\0');
  struct Case {
    std::string cells;
    float expected;
  };
  const Case cases[] = {
      {"12.5" + std::string(7, '\0'), 12.5f},
      {std::string(11, '\0'), 0.0f},
      {"1.2.3" + std::string(6, '\0'), 1.2f},
      {"1" + unfilled + "3" + std::string(7, '\0') + " ", 1.0f},
      {"12.5  7    ", 12.57f},
      {" 0.1       ", 0.1f},
      {".5         ", 0.5f},
      {"...........", 0.0f},
      {"16777217   ", 16777216.0f},  // rounded once, to the nearest float
      {"1,234.50   ", 1234.5f},      // a comma between digit groups is passed over
      {"1,234,567  ", 1234567.0f},
      {"49,56      ", 49.0f},  // any other comma ends the number, never 4956
      {"1,2345     ", 1.0f},
      {"1.2,345    ", 1.2f},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumberCells(c.cells), c.expected) << c.cells;
}

TEST(ReadNumberCellsTest, CommasMustGroupThreeDigits) {
  struct Case {
    std::string cells;
    bool groups;
  };
  const Case cases[] = {
      {"1,234.50   ", true},  {"12,345,678 ", true},   {"1234       ", true},
      {"49,56      ", false}, {"1,2345     ", false},  {",234       ", false},
      {"1.2,345    ", false}, {"1, 234      ", false}, {"1,23" + std::string(7, '\0'), false},
      {"1,234", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CommasGroupDigits(c.cells), c.groups) << c.cells;
  EXPECT_TRUE(CommaCanGroup("12", 2));
  EXPECT_FALSE(CommaCanGroup("", 0));
  EXPECT_FALSE(CommaCanGroup("1.5", 3));
  EXPECT_FALSE(CommaCanGroup("1 ", 2));
}

TEST(ShortestDecimalTextTest, EditStartsFromTheShortText) {
  EXPECT_EQ(ShortestDecimalText(12.5f), "12.5");
  EXPECT_EQ(ShortestDecimalText(0.5f), ".5");
  EXPECT_EQ(ShortestDecimalText(0.0f), "0");
  EXPECT_EQ(ShortestDecimalText(120.0f), "120");
  EXPECT_EQ(ShortestDecimalText(12.57f), "12.57");
  EXPECT_EQ(ShortestDecimalText(1234.567f), "1234.567");
  EXPECT_EQ(ShortestDecimalText(0.1f), ".1");
  EXPECT_EQ(ShortestDecimalText(123456789.0f), "123456800");
  EXPECT_EQ(ShortestDecimalText(0.000012345f), ".000012345");
  EXPECT_EQ(ShortestDecimalText(1e-9f), ".000000001");
  EXPECT_EQ(ShortestDecimalText(1e-12f).size(), 11u);
}

}  // namespace
}  // namespace torvex

#include "exchange/cells.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "core/datevalue.h"

namespace torvex::exchange {
namespace {

TEST(CellDateTest, TheFormsAndTheirLimits) {
  struct Case {
    const char* cell;
    const char* text;  // nullptr: refused
    float value;
    const char* why;
  };
  const Case cases[] = {
      {"1995-06-15", "06/15/95", 185.5f, ""},
      {"06/15/95", "06/15/95", 185.5f, ""},
      {" 2000-02-29 ", "02/29/00", 242.0f, ""},
      {"1980-01-31", "01/31/80", 1.0f, ""},
      {"2079-12-31", "12/31/79", 1200.0f, ""},
      {"12/31/79", "12/31/79", 1200.0f, ""},
      // As spreadsheets write them, and as the command line takes them.
      {"6/15/95", "06/15/95", 185.5f, ""},
      {"1/31/26", "01/31/26", 553.0f, ""},
      {"11/30/2026", "11/30/26", 563.0f, ""},
      {"1995/06/15", "06/15/95", 185.5f, ""},
      {"2026-1-31", "01/31/26", 553.0f, ""},
      {"1979-12-31", nullptr, 0, "\"1979-12-31\" is outside the years 1980 to 2079"},
      {"2080-01-31", nullptr, 0, "\"2080-01-31\" is outside the years 1980 to 2079"},
      {"2001-02-29", nullptr, 0, "\"2001-02-29\" is not a date: February 2001 has 28 days"},
      {"13/01/90", nullptr, 0, "\"13/01/90\" is not a date: there is no month 13"},
      {"04/31/90", nullptr, 0, "\"04/31/90\" is not a date: April 1990 has 30 days"},
      {"1/31/2080", nullptr, 0, "\"1/31/2080\" is outside the years 1980 to 2079"},
      {"6/15/995", nullptr, 0,
       "\"6/15/995\" is not a date (YYYY-MM-DD, YYYY/MM/DD, MM/DD/YY or MM/DD/YYYY)"},
      {"1995-06/15", nullptr, 0, "is not a date"},
      {"06/15/95x", nullptr, 0, "is not a date"},
      {"123/1/95", nullptr, 0, "is not a date"},
      {"15.06.1995", nullptr, 0, "is not a date"},
      {"", nullptr, 0, "\"\" is not a date"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto date = ReadDate(c.cell, why);
    if (c.text == nullptr) {
      EXPECT_FALSE(date) << c.cell;
      EXPECT_NE(why.find(c.why), std::string::npos) << c.cell << ": " << why;
      continue;
    }
    ASSERT_TRUE(date) << c.cell << ": " << why;
    EXPECT_EQ(date->text, c.text) << c.cell;
    EXPECT_EQ(date->value, c.value) << c.cell;
    EXPECT_EQ(date->value, *DateValueOfText(c.text)) << c.cell;
  }
  EXPECT_EQ(IsoDate("06/28/24"), "2024-06-28");
  EXPECT_EQ(IsoDate("x       "), "");
}

TEST(CellNumberTest, WhatReadsAsANumber) {
  struct Case {
    const char* cell;
    std::optional<float> value;
    const char* why;
  };
  const Case cases[] = {
      {"12.5", 12.5f, ""},
      {".5", 0.5f, ""},
      {"5.", 5.0f, ""},
      {" 7 ", 7.0f, ""},
      {"0", 0.0f, ""},
      {"1.5e3", 1500.0f, ""},
      {"2E-2", 0.02f, ""},
      {"0.1", 0.1f, ""},  // rounded once to the nearest float, as the entry field does
      {"-1", std::nullopt, "\"-1\" is negative"},
      {"12,5", std::nullopt, "\"12,5\" is not a number"},
      {"1.2.3", std::nullopt, "is not a number"},
      {"abc", std::nullopt, "is not a number"},
      {"inf", std::nullopt, "is not a number"},
      {"nan", std::nullopt, "is not a number"},
      {"0x10", std::nullopt, "is not a number"},
      {"+3", std::nullopt, "is not a number"},
      {"1e", std::nullopt, "is not a number"},
      {"$12", std::nullopt, "is not a number"},
      {"1e39", std::nullopt, "\"1e39\" is beyond what the program can hold"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto value = ReadNumber(c.cell, why);
    EXPECT_EQ(value, c.value) << c.cell;
    if (!c.value) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.cell << ": " << why;
    }
  }
}

// A refusal quotes the cell, but never hands its control codes to the terminal, nor all of a
// cell that runs on for pages.
TEST(CellQuotedTest, ControlCodesAndLongCells) {
  const std::pair<std::string, std::string> cases[] = {
      {"12.x", "\"12.x\""},
      {"G\xC3\xA9n\xC3\xA9ral \xE2\x96\x91", "\"G\xC3\xA9n\xC3\xA9ral \xE2\x96\x91\""},
      {std::string("1\0002", 3), "\"1\\x002\""},
      {"\x1B]0;owned\x07\r\n", "\"\\x1B]0;owned\\x07\\x0D\\x0A\""},
      {"\xC2\x9B"
       "2J \x7F",
       "\"\\xC2\\x9B2J \\x7F\""},  // the C1 code CSI, DEL
      {"bad \xFF\xC3", "\"bad \\xFF\\xC3\""},
      {std::string(100000, '9'), "\"" + std::string(40, '9') + "...\""},
      {std::string(39, 'x') + "\xC3\xA9\xC3\xA9", "\"" + std::string(39, 'x') + "\xC3\xA9...\""},
  };
  for (const auto& [cell, shown] : cases) EXPECT_EQ(Quoted(cell), shown);
  std::string why;
  EXPECT_FALSE(ReadNumber(std::string(5000, '7') + "\x1B[2J", why));
  EXPECT_EQ(why, "\"" + std::string(40, '7') + "...\" is not a number");
  EXPECT_FALSE(ReadName(std::string("A\0B", 3), why));
  EXPECT_EQ(why, "\"A\\x00B\" has characters that the PC character set cannot hold");
}

TEST(CellNumberTest, WrittenNumbersReadBackToTheSameFloat) {
  EXPECT_EQ(NumberText(12.5f), "12.5");
  EXPECT_EQ(NumberText(0.1f), "0.1");
  EXPECT_EQ(NumberText(3443.66f), "3443.66");
  EXPECT_EQ(NumberText(1e10f), "10000000000");
  std::mt19937 random(1980);
  std::vector<float> samples = {0.0f, 1e-45f, 1.17549435e-38f, 3.40282347e38f, 0.005f, 9.999f};
  for (int i = 0; i < 20000; ++i) {
    float f = std::bit_cast<float>(static_cast<uint32_t>(random()) & 0x7FFFFFFFu);
    if (std::isfinite(f)) samples.push_back(f);
  }
  for (float f : samples) {
    std::string text = NumberText(f), why;
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    auto back = ReadNumber(text, why);
    ASSERT_TRUE(back) << text << ": " << why;
    EXPECT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(f)) << text;
  }
}

TEST(CellNameTest, NamesInThePcCharacterSet) {
  struct Case {
    const char* cell;
    const char* stored;  // nullptr: refused
    const char* why;
  };
  const Case cases[] = {
      {"Demo Growth Fund", "Demo Growth Fund ", ""},
      {"Fonds G\xC3\xA9n\xC3\xA9ral", "Fonds G\x82n\x82ral    ", ""},
      {"Seventeen chars!!", "Seventeen chars!!", ""},
      {"Trailing blanks   ", "Trailing blanks  ", ""},
      {"  -", "  -              ", ""},
      {"Eighteen chars!!!!", nullptr, "has 18 characters; a name holds at most 17"},
      {"G\xC3\xA9n\xC3\xA9ral seventeen", "G\x82n\x82ral seventeen", ""},
      {"\xE6\x97\xA5\xE6\x9C\xAC Fund", nullptr,
       "has characters that the PC character set cannot hold"},
      {"Tab\tFund", nullptr, "has characters that the PC character set cannot hold"},
      {"\xE2\x98\xBA smiley", nullptr, "has characters that the PC character set cannot hold"},
      {"bad \xFF byte", nullptr, "has characters that the PC character set cannot hold"},
      {"   ", nullptr, "the name is empty"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto name = ReadName(c.cell, why);
    if (c.stored == nullptr) {
      EXPECT_FALSE(name) << c.cell;
      EXPECT_NE(why.find(c.why), std::string::npos) << c.cell << ": " << why;
      continue;
    }
    ASSERT_TRUE(name) << c.cell << ": " << why;
    EXPECT_EQ(name->Str(), c.stored) << c.cell;
    std::string cell = c.cell;
    EXPECT_EQ(NameOf(*name), cell.substr(0, cell.find_last_not_of(' ') + 1));
  }
}

// Case and blanks at the ends never matter; the full-width quotation mark and semicolon that
// the price directives write for " and ; are those characters, and nothing else is.
TEST(SameNameTest, CaseEndsAndTheStandInsOfTheDirectives) {
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"Demo Growth", "  demo GROWTH ", true},
      {"Fund \"A\"; B",
       "fund \xEF\xBC\x82"
       "a\xEF\xBC\x82\xEF\xBC\x9B b",
       true},
      {"Fund \"A\"", "Fund 'A'", false},
      {"Fund;", "Fund,", false},
      {"Fund", "Fund \xEF\xBC\x82", false},
      {"Fund \xEF\xBC", "Fund \"", false},
      {"Demo", "Demo Growth", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(SameName(c.b, c.a), c.same) << c.b << " | " << c.a;
  }
}

}  // namespace
}  // namespace torvex::exchange

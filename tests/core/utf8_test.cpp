#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp437.h"

namespace torvex {
namespace {

TEST(Utf8Test, DecodesWellFormedCharactersAndRefusesTheRest) {
  const struct {
    std::string bytes;
    char32_t code;
    size_t length;  // 0: refused
  } cases[] = {
      {"a", U'a', 1},
      {std::string(1, '\0'), 0, 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},  // the first two-byte code
      {"\xC3\xBC"
       "x",
       0xFC, 2},  // ü, and the next character is not taken
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xE2\x95\x94", 0x2554, 3},  // a double box corner
      {"\xED\x9F\xBF", 0xD7FF, 3},  // just below the surrogates
      {"\xEE\x80\x80", 0xE000, 3},  // just above them
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"", 0, 0},
      {"\x80", 0, 0},  // a continuation byte alone
      {"\xBF", 0, 0},
      {"\xC0\x80", 0, 0},  // overlong NUL
      {"\xC1\xBF", 0, 0},  // overlong DEL
      {"\xC3", 0, 0},      // cut short
      {"\xE2\x95", 0, 0},
      {"\xC3\x41", 0, 0},      // no continuation
      {"\xE0\x9F\xBF", 0, 0},  // overlong three-byte form
      {"\xED\xA0\x80", 0, 0},  // a surrogate
      {"\xED\xBF\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong four-byte form
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
  };
  for (const auto& c : cases) {
    const Utf8Char got = DecodeUtf8(c.bytes);
    EXPECT_EQ(got.length, c.length) << testing::PrintToString(c.bytes);
    if (c.length != 0) {
      EXPECT_EQ(got.code, c.code) << testing::PrintToString(c.bytes);
    }
  }
}

// The PC set read back from UTF-8: each broken byte is one "?", the rest goes on.
TEST(Utf8Test, TextToThePcSet) {
  EXPECT_EQ(Utf8ToCp437("Z\xC3\xBCrich \xC2\xA3"), "Z\x81rich \x9C");
  EXPECT_EQ(Utf8ToCp437("a\xED\xA0\x80z"), "a???z");  // a surrogate: three stray bytes
  EXPECT_EQ(Utf8ToCp437("\xC0\xBC"), "??");           // an overlong "<" is no "<"
  EXPECT_EQ(Utf8ToCp437("\xE2\x82\xAC"), "?");        // the euro sign: not in the set
  EXPECT_EQ(Cp437UpperCode(0xFC), 129);
  EXPECT_EQ(Cp437UpperCode(0x2554), 201);
  EXPECT_EQ(Cp437UpperCode(0xA0), 255);
  EXPECT_EQ(Cp437UpperCode(0x20AC), 0);
  EXPECT_EQ(Cp437UpperCode(U'a'), 0);  // ASCII is not what it looks up
}

}  // namespace
}  // namespace torvex

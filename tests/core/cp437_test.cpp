#include "core/cp437.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

// The glyphs that the screen shows for the codes 1 to 31, in UTF-8.
const std::string kControlGlyphs =
    "\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
    "\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194"
    "\u25B2\u25BC";

TEST(Cp437Test, ControlCodesLeaveAsTheirGlyphsNeverAsControlCodes) {
  std::string pc;
  for (int code = 1; code < 32; ++code) pc += static_cast<char>(code);
  pc += '\x7F';
  const std::string expected = kControlGlyphs + "\u2302";  // the house
  EXPECT_EQ(Cp437ToUtf8(pc), expected);
  EXPECT_EQ(Cp437ToUtf8(std::string("a\0b", 3)), "a b");
  // The same glyphs for control codes inside UTF-8 text, everything else kept.
  EXPECT_EQ(GlyphsForControlCodes("Caf\xC3\xA9\x1B[2J\x07"),
            "Caf\xC3\xA9\xE2\x86\x90[2J\xE2\x80\xA2");
  EXPECT_EQ(GlyphsForControlCodes(pc), expected);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(IsControlCode(static_cast<char>(code)), (code >= 1 && code < 32) || code == 127)
        << code;
  }
}

TEST(Cp437Test, OrdinaryTextGoesThereAndBack) {
  std::string all;
  for (int c = 32; c < 256; ++c) {
    if (c != 127) all += static_cast<char>(c);
  }
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  // A glyph of a control code is no character of a name: it does not come back as the code.
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8("a\x1B")), "a?");
}

}  // namespace
}  // namespace torvex

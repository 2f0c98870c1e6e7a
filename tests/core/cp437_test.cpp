#include "core/cp437.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

// The glyphs that the screen shows for the codes 1 to 31 and 127.
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(Cp437Test, ControlCodesLeaveAsTheirGlyphsNeverAsControlCodes) {
  std::string pc, expected;
  for (int code = 1; code < 32; ++code) {
    pc += static_cast<char>(code);
    expected += Utf8Of(kControlGlyphs[code]);
  }
  pc += '\x7F';
  expected += "\xE2\x8C\x82";  // U+2302, the house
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

// Reading UTF-8 one character at a time: the one decoder for the text that comes in (torvex.ini,
// the files that are imported, names given on the command line).
#pragma once

#include <cstddef>
#include <string_view>

namespace torvex {

struct Utf8Char {
  char32_t code = 0;
  size_t length = 0;  // bytes taken; 0 when they are not a well-formed character
};

// The character at the start of text. Length 0 for what is not well-formed UTF-8: a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a code beyond
// U+10FFFF, or no text at all.
Utf8Char DecodeUtf8(std::string_view text);
// Whether the whole text is well-formed UTF-8 (an empty one is).
bool IsWellFormedUtf8(std::string_view text);

}  // namespace torvex

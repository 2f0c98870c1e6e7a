// The PC character set (code page 437) and Unicode: the screen, the data files and the
// print-outs hold PC codes; the terminal, torvex.ini and text files speak UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

// The Unicode character shown for a PC code; code 0 shows as a blank.
char32_t Cp437ToUnicode(uint8_t code);
// Appends the UTF-8 of that character to out.
void AppendCp437Utf8(std::string& out, uint8_t code);
// PC text -> UTF-8, every code as the screen shows it: codes 1 to 31 and 127 become their
// glyphs (\u263A, \u2190, \u2302 ...), so that no text from a data file ever reaches a terminal
// or a file as a control code. Line ends belong to the writer, after the conversion.
std::string Cp437ToUtf8(std::string_view pc_text);
// UTF-8 text with the control codes 1 to 31 and 127 replaced by the glyphs the screen shows
// for them; every other byte unchanged.
std::string GlyphsForControlCodes(std::string_view utf8);
// Whether a byte is one of those control codes.
inline bool IsControlCode(char c) {
  auto code = static_cast<unsigned char>(c);
  return (code >= 1 && code < 32) || code == 127;
}
// UTF-8 -> PC text; a character the PC set lacks (or a broken sequence) becomes "?".
std::string Utf8ToCp437(std::string_view utf8);
// The PC code 128..255 that shows a character beyond ASCII, or 0 when the set has none.
uint8_t Cp437UpperCode(char32_t c);

}  // namespace torvex

#pragma once
// Code page 437 <-> Unicode for the terminal (over common/cp437.h). The screen grid holds code page
// 437 bytes; the terminal backend turns them into Unicode once, when it
// flushes, and typed Unicode characters come back through the reverse table.
// Every byte, 0x00-0x1F and 0x7F included, has a visible glyph, so no byte of
// a caption or a file ever reaches the terminal as a control character.

#include <cstdint>
#include <string>
#include <string_view>

namespace vmconf::ui {

// The Unicode character that shows byte b (0x00 shows as a blank).
char32_t GlyphOf(std::uint8_t b);

// The code page 437 byte of a Unicode character, or -1 when it has none.
// Besides the 256 glyphs, the C0 control codes 0x01-0x1F and 0x7F map to
// themselves, so that typed control codes keep their byte.
int Cp437Of(char32_t c);

// UTF-8 of one character.
void AppendUtf8(std::string& out, char32_t c);

// Code page 437 bytes as UTF-8 (each byte through GlyphOf).
std::string ToUtf8(std::string_view cp437);

// UTF-8 text as code page 437 bytes; a character without a byte becomes '?'
// and *lost (if given) is set. For tests and command-line texts.
std::string FromUtf8(std::string_view utf8, bool* lost = nullptr);

}  // namespace vmconf::ui

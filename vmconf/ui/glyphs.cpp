/*
 * Thin layer over the shared code page 437 tables that settles the special cases: blank for byte
 * 0, -1 for no byte, a flag for lost characters.
 */
#include "vmconf/ui/glyphs.h"

#include "common/cp437.h"

namespace vmconf::ui {

char32_t GlyphOf(std::uint8_t b) {
  char32_t g = vm::Cp437ToUnicode(b);
  return g == 0 ? U' ' : g;
}

int Cp437Of(char32_t c) {
  if (c == 0) return -1;
  auto b = vm::UnicodeToCp437(c);
  return b ? int(*b) : -1;
}

void AppendUtf8(std::string& out, char32_t c) { vm::AppendUtf8(out, c); }

std::string ToUtf8(std::string_view cp437) {
  std::string out;
  // A first guess only: box-drawing characters take three bytes each.
  out.reserve(cp437.size() * 2);
  for (unsigned char b : cp437) vm::AppendUtf8(out, GlyphOf(b));
  return out;
}

std::string FromUtf8(std::string_view utf8, bool* lost) {
  std::size_t unmapped = 0;
  std::string out = vm::Utf8ToCp437(utf8, &unmapped);
  if (lost) *lost = unmapped != 0;
  return out;
}

}  // namespace vmconf::ui

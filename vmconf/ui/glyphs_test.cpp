/*
 * Checks the mapping in both directions: a sweep over the byte values, a table of chosen glyphs,
 * and the report for a character that has no byte.
 */
#include "vmconf/ui/glyphs.h"

#include <gtest/gtest.h>

namespace vmconf::ui {
namespace {

TEST(Glyphs, EveryByteRoundTrips) {
  // Starts at 1 because byte 0 shows as a blank, which maps back to 0x20.
  for (int b = 1; b < 256; ++b) {
    char32_t g = GlyphOf(std::uint8_t(b));
    EXPECT_EQ(Cp437Of(g), b == 0x20 ? 0x20 : b) << "byte " << b;
    EXPECT_GE(g, char32_t(0x20)) << "byte " << b << " reaches the terminal as a control code";
    EXPECT_NE(g, char32_t(0x7F)) << "byte " << b;
  }
  EXPECT_EQ(GlyphOf(0), U' ');
}

TEST(Glyphs, KnownGlyphs) {
  struct Row {
    std::uint8_t byte;
    const char* utf8;
  } rows[] = {
      {0x1B, "←"}, {0x84, "ä"}, {0x94, "ö"}, {0x81, "ü"}, {0x8E, "Ä"}, {0x99, "Ö"},
      {0x9A, "Ü"}, {0xE1, "ß"}, {0xC9, "╔"}, {0xCD, "═"}, {0xB3, "│"}, {0xAF, "»"},
      {0xFE, "■"}, {0x19, "↓"}, {0x09, "○"}, {0x7F, "⌂"}, {0x10, "►"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ToUtf8(std::string(1, char(r.byte))), r.utf8) << "byte " << int(r.byte);
    EXPECT_EQ(FromUtf8(r.utf8), std::string(1, char(r.byte))) << r.utf8;
  }
}

TEST(Glyphs, CharacterWithoutByteIsReported) {
  bool lost = false;
  EXPECT_EQ(FromUtf8("a€b", &lost), "a?b");
  EXPECT_TRUE(lost);
  // The literal is split because e is a hex digit and would otherwise be read as part of the \xE1
  // escape.
  EXPECT_EQ(FromUtf8("Grüße", &lost), "Gr\x81\xE1" "e");
  EXPECT_FALSE(lost);
}

}  // namespace
}  // namespace vmconf::ui

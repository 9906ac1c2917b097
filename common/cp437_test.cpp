#include "common/cp437.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::size_t unmapped = 99;
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all), &unmapped), all);
  EXPECT_EQ(unmapped, 0u);
}

TEST(Cp437, NoByteBecomesAControlCharacterOnTheTerminal) {
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<unsigned char>(b));
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << b;
  }
}

TEST(Cp437, KnownCharacters) {
  struct Row {
    unsigned char byte;
    const char* utf8;
  } rows[] = {
      {0x84, "ä"}, {0x94, "ö"}, {0x81, "ü"}, {0x8E, "Ä"}, {0x99, "Ö"}, {0x9A, "Ü"}, {0xE1, "ß"},
      {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xB3, "│"}, {0xC4, "─"}, {0xB2, "▓"},
      {0xB1, "▒"}, {0xE4, "Σ"}, {0xEA, "Ω"}, {0x01, "☺"}, {0x0D, "♪"}, {0x7F, "⌂"}, {0xFF, "\u00A0"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(r.byte))), r.utf8) << int(r.byte);
    EXPECT_EQ(Utf8ToCp437(r.utf8), std::string(1, static_cast<char>(r.byte))) << r.utf8;
  }
}

TEST(Cp437, CharactersWithoutAByteAreReported) {
  std::size_t unmapped = 0;
  char32_t first = 0;
  EXPECT_EQ(Utf8ToCp437("a€b✓", &unmapped, &first), "a?b?");
  EXPECT_EQ(unmapped, 2u);
  EXPECT_EQ(first, U'€');
  // Malformed UTF-8 is not taken for a character either.
  EXPECT_EQ(Utf8ToCp437("\xC3(", &unmapped), "?(");
  EXPECT_EQ(unmapped, 1u);
}

TEST(Cp437, ConsoleTextKeepsLineEnds) {
  EXPECT_EQ(Cp437ToUtf8Text("a\r\n\x84\t"), "a\r\nä\t");
  EXPECT_EQ(Cp437ToUtf8("\r\n"), "♪◙");
}

TEST(Cp437, ConsoleConversionFollowsTheLocale) {
  SetLocaleIsUtf8ForTesting(true);
  EXPECT_EQ(ToConsole("d\x81rfen"), "dürfen");
  EXPECT_EQ(FromCommandLine("Grüße"), "Gr\x81\xE1" "e");
  SetLocaleIsUtf8ForTesting(false);
  EXPECT_EQ(ToConsole("d\x81rfen"), "d\x81rfen");
  EXPECT_EQ(FromCommandLine("Grüße"), "Grüße");
  SetLocaleIsUtf8ForTesting(std::nullopt);
}

TEST(Cp437, ShownConsoleTextSendsNoControlByte) {
  struct Row {
    const char* bytes;
    std::size_t size;
    const char* utf8;
    const char* other;
  } rows[] = {
      {"\x1b]2;T\x07", 6, "←]2;T•", "?]2;T?"},
      {"a\r\nb\t", 5, "a♪◙b○", "a??b?"},
      {"\x7f\x00\x01", 3, "⌂ ☺", "???"},
      {"d\x81rfen", 6, "dürfen", "d\x81rfen"},
  };
  for (const Row& r : rows) {
    const std::string_view bytes(r.bytes, r.size);
    SetLocaleIsUtf8ForTesting(true);
    EXPECT_EQ(ToConsoleShown(bytes), r.utf8) << r.utf8;
    SetLocaleIsUtf8ForTesting(false);
    EXPECT_EQ(ToConsoleShown(bytes), r.other) << r.utf8;
  }
  SetLocaleIsUtf8ForTesting(std::nullopt);
}

TEST(Cp437, UpperCasing) {
  struct Row {
    std::string in, ascii, accented;
  } rows[] = {
      {"abc xyz", "ABC XYZ", "ABC XYZ"},
      {"\x84\x94\x81", "\x84\x94\x81", "\x8E\x99\x9A"},        // ä ö ü
      {"\x82\x86\x91\x87\xA4", "\x82\x86\x91\x87\xA4", "\x90\x8F\x92\x80\xA5"},  // é å æ ç ñ
      {"\xE1\x83", "\xE1\x83", "\xE1\x83"},                     // ß and â have no capital
      {"A1@[`{", "A1@[`{", "A1@[`{"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(UpperAscii(r.in), r.ascii) << r.in;
    EXPECT_EQ(UpperCp437(r.in), r.accented) << r.in;
  }
  EXPECT_TRUE(EqualsUpperCp437("m\x81ller", "M\x9ALLER"));
  EXPECT_FALSE(EqualsUpperCp437("muller", "M\x9ALLER"));
}

}  // namespace
}  // namespace vm

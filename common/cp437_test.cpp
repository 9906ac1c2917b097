#include "common/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vm {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // A start value the conversion has to overwrite; 0 would also pass if nothing were written.
  std::size_t unmapped = 99;
  // Control bytes travel as glyphs and return through the reverse table, while byte 0 stays U+0000
  // both ways.
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all), &unmapped), all);
  EXPECT_EQ(unmapped, 0u);
}

TEST(Cp437, NoByteBecomesAControlCharacterOnTheTerminal) {
  // Starts at 1 because byte 0 maps to U+0000, which the check below would refuse.
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<unsigned char>(b));
    // 0x7F to 0x9F are control characters too. Byte 0xFF gives U+00A0, just past that range.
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
  // The euro sign takes three bytes in UTF-8 but gives one "?": characters are counted, not bytes.
  EXPECT_EQ(Utf8ToCp437("a€b✓", &unmapped, &first), "a?b?");
  EXPECT_EQ(unmapped, 2u);
  EXPECT_EQ(first, U'€');
  // Malformed UTF-8 is not taken for a character either.
  EXPECT_EQ(Utf8ToCp437("\xC3(", &unmapped), "?(");
  // 1 and not 3, as each call starts its count afresh.
  EXPECT_EQ(unmapped, 1u);
}

TEST(Cp437, ConsoleTextKeepsLineEnds) {
  EXPECT_EQ(Cp437ToUtf8Text("a\r\n\x84\t"), "a\r\nä\t");
  // The same two bytes through the plain table: 0x0D is the note and 0x0A the inverse circle.
  EXPECT_EQ(Cp437ToUtf8("\r\n"), "♪◙");
}

TEST(Cp437, ConsoleConversionFollowsTheLocale) {
  SetLocaleIsUtf8ForTesting(true);
  EXPECT_EQ(ToConsole("d\x81rfen"), "dürfen");
  EXPECT_EQ(FromCommandLine("Grüße"), "Gr\x81\xE1" "e");
  SetLocaleIsUtf8ForTesting(false);
  EXPECT_EQ(ToConsole("d\x81rfen\r\n\t\a\x01"), "duerfen\r\n\t\a?");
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
      {"d\x81rfen", 6, "dürfen", "duerfen"},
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

// Without a UTF-8 locale the console gets ASCII only: German letters spelt
// out, frames drawn with "+", "-" and "|".
TEST(Cp437, AsciiFormOfEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string_view ascii = AsciiOf(static_cast<unsigned char>(b));
    ASSERT_FALSE(ascii.empty()) << b;
    for (char c : ascii) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
  }
  struct Row {
    std::string_view cp437, ascii;
  } rows[] = {
      {"Gr\x81\xE1" "e", "Gruesse"},
      {"\x84\x94\x81\x8E\x99\x9A\xE1", "aeoeueAeOeUess"},
      {"\xDA\xC4\xBF\xB3\xC9\xCD\xBB\xBA\xC0\xD9\xC5", "+-+|+-+|+++"},
      {"\xAFVelmoranthicus", ">>Velmoranthicus"},
      {"\x82t\x82", "ete"},
      {"\xDB\xB1", "##"},
      {"plain ~text~", "plain ~text~"},
  };
  for (const Row& r : rows) EXPECT_EQ(Cp437ToAscii(r.cp437), r.ascii) << r.ascii;
}

// Messages on the console keep their line structure, but a control byte
// inside a line (a typed name with an escape sequence) is only shown.
TEST(Cp437, ConsoleLinesShowControlBytesAndKeepLineEnds) {
  struct Row {
    std::string_view in, out;
  } rows[] = {
      {"Name x\x1b[2J.VMC?\n\n", "Name x←[2J.VMC?\n\n"},
      {"a\r\nb\rc", "a\nb\nc\n"},
      {"ohne Zeilenende", "ohne Zeilenende\n"},
      {"", ""},
  };
  SetLocaleIsUtf8ForTesting(true);
  for (const Row& r : rows) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(PrintConsoleLines(r.in, f));
    // A stream that was just written must be repositioned before it is read; this also returns to
    // the first byte.
    std::rewind(f);
    std::string got;
    // c is an int so that EOF stays distinct from the byte values.
    for (int c; (c = std::fgetc(f)) != EOF;) got.push_back(static_cast<char>(c));
    std::fclose(f);
    EXPECT_EQ(got, r.out) << r.in;
  }
  SetLocaleIsUtf8ForTesting(std::nullopt);
}

TEST(Cp437, UpperCasing) {
  struct Row {
    // One expected result per function. The umlauts and accented columns differ only in the row
    // with é, å, æ, ç and ñ.
    std::string_view in, ascii, umlauts, accented, lower;
  } rows[] = {
      {"abc xyz", "ABC XYZ", "ABC XYZ", "ABC XYZ", "abc xyz"},
      {"äöü"_cp437, "äöü"_cp437, "ÄÖÜ"_cp437, "ÄÖÜ"_cp437, "äöü"_cp437},
      {"éåæçñ"_cp437, "éåæçñ"_cp437, "éåæçñ"_cp437, "ÉÅÆÇÑ"_cp437, "éåæçñ"_cp437},
      {"ßâ"_cp437, "ßâ"_cp437, "ßâ"_cp437, "ßâ"_cp437, "ßâ"_cp437},  // no capital in the code page
      {"A1@[`{Z"_cp437, "A1@[`{Z", "A1@[`{Z", "A1@[`{Z", "a1@[`{z"},
      {"ÄÖÜ"_cp437, "ÄÖÜ"_cp437, "ÄÖÜ"_cp437, "ÄÖÜ"_cp437, "ÄÖÜ"_cp437},  // no small letters made
  };
  for (const Row& r : rows) {
    EXPECT_EQ(UpperAscii(r.in), r.ascii) << r.in;
    EXPECT_EQ(UpperAsciiAndUmlauts(r.in), r.umlauts) << r.in;
    EXPECT_EQ(UpperCp437(r.in), r.accented) << r.in;
    EXPECT_EQ(LowerAscii(r.in), r.lower) << r.in;
  }
  EXPECT_TRUE(EqualsUpperCp437("müller"_cp437, "MÜLLER"_cp437));
  // Both texts have six bytes, so the length test does not decide this; u and ü simply stay
  // different.
  EXPECT_FALSE(EqualsUpperCp437("muller", "MÜLLER"_cp437));
}

// The literal is worked out while compiling; these fail the build, not a test.
static_assert("für"_cp437 == std::string_view("f\x81r"));
// Each character becomes one byte, though the box characters take three in the source.
static_assert("ÄÖÜß ╔═╗"_cp437 == std::string_view("\x8E\x99\x9A\xE1 \xC9\xCD\xBB"));
static_assert(""_cp437.size() == 0);

// The literal has its own decoder and its own table search, so this test keeps the two paths in
// step.
TEST(Cp437, LiteralMatchesTheRunTimeConversion) {
  struct Row {
    std::string_view literal;
    const char* utf8;
  } rows[] = {
      {"Quelle und Ziel dürfen nicht identisch sein."_cp437, "Quelle und Ziel dürfen nicht identisch sein."},
      {"Größe: ½ · ±3°"_cp437, "Größe: ½ · ±3°"},
      {"☺♪⌂\u00A0"_cp437, "☺♪⌂\u00A0"},
      {"a\r\n\tb"_cp437, "a\r\n\tb"},
      {"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"_cp437,
       "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.literal, Utf8ToCp437(r.utf8)) << r.utf8;
}

TEST(Cp437, LiteralJoinsWithOtherText) {
  const std::string path = "C:/XP";
  // The first "+" makes a temporary string, and the second appends to that temporary in place.
  EXPECT_EQ("Datei "_cp437 + path + " geändert"_cp437, "Datei C:/XP ge\x84ndert");
  // path is const, so this goes through the string_view overload and leaves it unchanged.
  EXPECT_EQ(path + "ä"_cp437, "C:/XP\x84");
  EXPECT_EQ("ü"_cp437 + "ß"_cp437, "\x81\xE1");
  std::string grown = "x";
  grown += "ö"_cp437;
  EXPECT_EQ(grown, "x\x94");
  // This form needs the implicit operator std::string, as the string's own constructor from a
  // string_view is explicit.
  const std::string whole = "Ö"_cp437;
  EXPECT_EQ(whole, "\x99");
}

}  // namespace
}  // namespace vm

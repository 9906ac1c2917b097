#include "vmconf/core/language.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vmconf {

// GoogleTest finds this through the argument's namespace, so it must stand in vmconf itself, not
// in the unnamed namespace below.
void PrintTo(const LangText& t, std::ostream* os) {
  *os << "{\"" << t.text << "\", " << t.width << ", " << t.lines << "}";
}

namespace {

// @KOMMENTARBISENDE must stay the last key: another "@" line behind it would turn its result from
// corrupt into an empty text, as for @NURKOMMENTAR.
const char kFile[] =
    "; Kopf: vor dem ersten Schluessel\r\n"
    "  @hilfeende  \r\n"
    "Ende-Hilfe\r\n"
    "@EINS\r\n"
    "Erste Zeile\r\n"
    "; ein Kommentar im Text\r\n"
    "die zweite, laengere Zeile\r\n"
    "  @EINS ist kein Schluessel: die Zeile beginnt nicht mit @\r\n"
    "@LEER\r\n"
    "@NURKOMMENTAR\r\n"
    ";nur ein Kommentar\r\n"
    "@DOPPELT\r\n"
    "erster\r\n"
    "@DOPPELT\r\n"
    "zweiter\r\n"
    "@LF\n"
    "mit LF\n"
    "@KOMMENTARBISENDE\r\n"
    ";bis zum Ende\r\n";

struct LookupCase {
  const char* key;
  LangText expected;
};

TEST(Language, LookupFindsTheTextOfTheFirstMatchingLine) {
  const Language lang(kFile);
  const LangText corrupt{"Helpfile corrupt", 16, 1};
  // The width 58 is that of the indented "@EINS ist kein" line, its two leading blanks included;
  // the ";" line is missing from the 3 lines counted.
  const LookupCase cases[] = {
      {"@EINS",
       {"Erste Zeile\rdie zweite, laengere Zeile\r  @EINS ist kein Schluessel: die Zeile beginnt nicht mit @",
        58, 3}},
      // The key line is compared trimmed and in capitals.
      {"@HILFEENDE", {"Ende-Hilfe", 10, 1}},
      {"@hilfeende", {"Ende-Hilfe", 10, 1}},
      {"@LEER", {"", 0, 0}},
      {"@NURKOMMENTAR", {"", 0, 0}},
      {"@DOPPELT", {"erster", 6, 1}},
      {"@LF", {"mit LF", 6, 1}},
      {"@KOMMENTARBISENDE", corrupt},
      {"@GIBTESNICHT", corrupt},
      // A text line is a line like any other for the scan.
      {"ERSTE ZEILE",
       {"die zweite, laengere Zeile\r  @EINS ist kein Schluessel: die Zeile beginnt nicht mit @", 58, 2}},
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(lang.Lookup(c.key), c.expected) << "key " << c.key;
  }
}

TEST(Language, KeyOnTheLastLineIsCorrupt) {
  // A closing CR LF adds no empty line, so the key is the last line in both files.
  EXPECT_EQ(Language("@A\r\nx\r\n@LETZTE\r\n").Lookup("@LETZTE").text, "Helpfile corrupt");
  EXPECT_EQ(Language("@A\r\nx\r\n@LETZTE").Lookup("@LETZTE").text, "Helpfile corrupt");
}

TEST(Language, EmptyFileHasNothing) {
  const Language lang("");
  EXPECT_EQ(lang.Lookup("@EINS").text, "Helpfile corrupt");
  EXPECT_TRUE(lang.CaptionPass({"@EINS"}, 33).empty());
}

TEST(Language, CaptionPassTakesKeysAloneOnTheirLineInFileOrder) {
  const Language lang(
      "@name\r\n"
      "&Name:\r\n"
      " @ADRESSE\r\n"         // blanks are not removed: no caption
      "Adresse\r\n"
      "@TITEL\r\n"
      "@NAME\r\n"             // read as the text of @TITEL, not as a key
      "@NAME\r\n"
      "Zweiter Name\r\n"
      "@ADRESSE \r\n"         // a trailing blank spoils the key too
      "x\r\n"
      "@SPEICHERN\r\n");      // last line: no text to take
  // The keys are given in capitals because CaptionPass converts only the file's lines; "@name"
  // therefore comes back as "@NAME".
  const auto found = lang.CaptionPass({"@NAME", "@ADRESSE", "@TITEL", "@SPEICHERN"}, 33);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], (std::pair<std::string, std::string>("@NAME", "&Name:")));
  EXPECT_EQ(found[1], (std::pair<std::string, std::string>("@TITEL", "@NAME")));
  EXPECT_EQ(found[2], (std::pair<std::string, std::string>("@NAME", "Zweiter Name")));
}

TEST(Language, CaptionPassStopsAfterItsCount) {
  std::string file;
  for (int i = 0; i < 5; ++i) file += "@A\r\ntext" + std::to_string(i) + "\r\n";
  file += "@B\r\nb\r\n";
  const Language lang(file);
  // The limit counts matches, not different keys: text0, text1 and text2 use it up before @B is
  // reached.
  const auto found = lang.CaptionPass({"@A", "@B"}, 3);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[2].second, "text2");
  // Five @A entries and one @B stay below the limit, so the end of the file stops the pass.
  EXPECT_EQ(lang.CaptionPass({"@A", "@B"}, 33).size(), 6u);
}

}  // namespace
}  // namespace vmconf

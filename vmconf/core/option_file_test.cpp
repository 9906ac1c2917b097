#include "vmconf/core/option_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vmconf {
namespace {

// The cases assign std::string literals ("x"s): assigning a plain "x" inside
// the std::function lambdas makes GCC 12 at -O3 warn falsely (-Wrestrict).
using namespace std::string_literals;

// The values of a window before any file is read.
OptionValues Initial() { return OptionValues{}; }

// Each call parses onto new defaults, so nothing carries over from an earlier one. Even Read("")
// returns TZeZivi and TVMBrett filled, because the reader sets them after the switches.
OptionValues Read(const std::string& s) {
  OptionValues v = Initial();
  ApplyOptionString(s, v);
  return v;
}

TEST(OptionFile, OnlyTheLastLineCounts) {
  EXPECT_EQ(LastLine("/U:Erste\r\n/U:Zweite\r\n"), "/U:Zweite");
  EXPECT_EQ(LastLine("/U:Erste\r\n/U:Zweite"), "/U:Zweite");
  EXPECT_EQ(LastLine("/U:Erste\n/U:Zweite\n"), "/U:Zweite");
  // One line end at the very end is dropped, but a second one leaves an empty last line. The
  // result is then empty; the search does not go back to "/U:Erste".
  EXPECT_EQ(LastLine("/U:Erste\r\n\r\n"), "");
  EXPECT_EQ(LastLine(""), "");
  // CR alone ends a line too, so no CR reaches a value.
  EXPECT_EQ(LastLine("/U:Erste\r/U:Zweite /RE\r"), "/U:Zweite /RE");
  EXPECT_EQ(LastLine("/U:Erste\r/U:Zweite"), "/U:Zweite");
  EXPECT_EQ(LastLine("/U:Erste\r\r"), "");
  EXPECT_EQ(Read(LastLine("/U:Alt\r/U:Neu /B:FILTER.TXT\r")).TFilterDatei, "FILTER");
  // The "/RE" of the first line must have no effect, since switches do not add up across lines.
  EXPECT_EQ(Read(LastLine("/U:Alt /RE\r\n/U:Neu\r\n")).TName, "Neu");
  EXPECT_FALSE(Read(LastLine("/U:Alt /RE\r\n/U:Neu\r\n")).KREsEntfernen);
}

// The lambda edits the expected values, not the result, so any field it leaves alone must keep its
// default.
struct ReadCase {
  const char* option_string;
  std::function<void(OptionValues&)> expect;  // applied to Initial() + defaults
};

TEST(OptionFile, ReadingSetsTheFields) {
  const std::string vm_brett(kDefaultVmBrett);
  // File names are upper-cased and lose four characters, whatever the extension: " regeln.dat "
  // gives "REGELN". A value ends at the next "/", so "/MM  Privat /RE" keeps the blank before
  // "/RE" and gives "Privat ", while "/U:" is trimmed at both ends.
  const ReadCase cases[] = {
      {"/U:  Hans Muster  ", [](OptionValues& v) { v.TName = "Hans Muster"s; }},
      {"/I:freunde.txt", [](OptionValues& v) { v.TInclude = "FREUNDE"s; }},
      {"/X:feinde.txt ", [](OptionValues& v) { v.TExclude = "FEINDE"s; }},
      {"/I:A.TXT /X:B.TXT", [](OptionValues& v) { v.TInclude = "A"s; v.TExclude = "B"s; }},
      // A hand-written list without extension is taken whole, trimmed.
      {"/I:liste /RE", [](OptionValues& v) { v.TInclude = "LISTE"s; v.KREsEntfernen = true; }},
      {"/B:filter.txt", [](OptionValues& v) { v.TFilterDatei = "FILTER"s; }},
      {"/B: regeln.dat ", [](OptionValues& v) { v.TFilterDatei = "REGELN"s; }},
      // Fewer than four characters: nothing to remove.
      {"/B:AB", [](OptionValues& v) { v.TFilterDatei = "AB"s; }},
      {"/MM", [](OptionValues& v) { v.KZeZivi = true; }},
      {"/MMZeZivi", [](OptionValues& v) { v.KZeZivi = true; }},
      {"/MM  Privat /RE", [](OptionValues& v) { v.KZeZivi = true; v.TZeZivi = "Privat "s; v.KREsEntfernen = true; }},
      {"/R: a*b@box.de /EM /RPAB /RL",
       [](OptionValues& v) { v.TAdresse = "a*b@box.de"s; v.KEchoMail = true; v.TAlsPuffer = "AB"s; v.KReplyLog = true; }},
      {"/H:", [](OptionValues& v) { v.KTop5 = true; v.TTop5 = ""s; }},
      {"/H: * top maske * ", [](OptionValues& v) { v.KTop5 = true; v.TTop5 = "* TOP MASKE *"s; }},
      {"/ZN /SK /IZ /BS /TK /XP /DB",
       [](OptionValues& v) {
         // This row only shows that the seven switches together set these seven boxes; which
         // switch belongs to which box is checked by the test of single boxes below.
         v.KandereNetze = v.KKleineStatistik = v.KInfoZeile = v.KBrettStatistik = true;
         v.KTerminkalender = v.KXPost = v.KDebug = true;
       }},
      {"/P:7500 /K:-5 /N:Box", [](OptionValues& v) { v.TPuffer = "7500"s; v.TMinAnzMSGs = "-5"s; v.TBoxname = "Box"s; }},
      {"/CB\\STAT\\VM", [](OptionValues& v) { v.TVMBrett = "/STAT/VM"s; }},
      // Later switches win.
      {"/U:Eins /U:Zwei", [](OptionValues& v) { v.TName = "Zwei"s; }},
      // Text in front of the first switch spoils it; unknown codes are ignored.
      {" /U:Name /RE", [](OptionValues& v) { v.KREsEntfernen = true; }},
      {"xx/RE", [](OptionValues&) {}},
      {"/QQ:1 /re /RE", [](OptionValues& v) { v.KREsEntfernen = true; }},
      {"ohne Schalter", [](OptionValues&) {}},
      {"", [](OptionValues&) {}},
      {"/", [](OptionValues&) {}},
      {"//", [](OptionValues&) {}},
  };
  for (const ReadCase& c : cases) {
    OptionValues expected = Initial();
    // The reader's two defaults go in before the lambda runs, so that a row such as "/CB\STAT\VM"
    // can still replace them.
    expected.TZeZivi = std::string(kDefaultZeZivi);
    expected.TVMBrett = vm_brett;
    c.expect(expected);
    EXPECT_EQ(Read(c.option_string), expected) << "option string: [" << c.option_string << "]";
  }
}

TEST(OptionFile, DefaultsAfterReading) {
  const OptionValues v = Read("/U:X");
  // The texts are spelled out instead of taken from the constants, so changing a constant fails
  // here.
  EXPECT_EQ(v.TZeZivi, "ZeZivi");
  // The escape \xAF ends only because "V" is no hex digit; a letter from A to F behind it would be
  // read as part of it.
  EXPECT_EQ(v.TVMBrett, "/\xAFVelmoranthicus");
  EXPECT_EQ(v.TTop5, "* Top 5 Maske *");
}

// The expected text is the complete string, so the order of the switches and the blanks between
// them are checked too.
struct WriteCase {
  std::function<void(OptionValues&)> set;
  const char* expected;
};

TEST(OptionFile, WritingInTheFixedOrderUnderItsConditions) {
  // "/U:" and "/P:" are written even for empty fields, the latter as 7500. The name goes out
  // untrimmed, so " Hans " leaves two blanks before "/P:". An include name suppresses the exclude
  // name, and the board's "/" becomes "\", since a "/" would start a new switch.
  const WriteCase cases[] = {
      {[](OptionValues&) {}, "/U: /P:7500"},
      {[](OptionValues& v) { v.TName = " Hans "s; }, "/U: Hans  /P:7500"},
      {[](OptionValues& v) { v.TInclude = "A  "s; v.TExclude = "B"s; }, "/U: /I:A.TXT /P:7500"},
      {[](OptionValues& v) { v.TExclude = "B "s; }, "/U: /X:B.TXT /P:7500"},
      {[](OptionValues& v) { v.TFilterDatei = "FILTER "s; }, "/U: /B:FILTER.TXT /P:7500"},
      {[](OptionValues& v) { v.KZeZivi = true; v.TZeZivi = "Privat  "s; }, "/U: /MMPrivat /P:7500"},
      {[](OptionValues& v) { v.KZeZivi = true; }, "/U: /MM /P:7500"},
      {[](OptionValues& v) { v.TZeZivi = "Privat"s; }, "/U: /P:7500"},
      // Nothing of the reply frame without an address.
      {[](OptionValues& v) { v.KEchoMail = v.KReplyLog = true; v.TAlsPuffer = "XY"s; }, "/U: /P:7500"},
      // Trailing blanks of the reply setting only decide whether "/RP" is
      // written; the value goes out as typed.
      {[](OptionValues& v) { v.TAdresse = "a/b@c"s; v.KEchoMail = v.KReplyLog = true; v.TAlsPuffer = "XY "s; },
       "/U: /R:a*b@c /EM /RPXY  /RL /P:7500"},
      {[](OptionValues& v) { v.TAdresse = "x"s; v.TAlsPuffer = "  "s; }, "/U: /R:x /P:7500"},
      {[](OptionValues& v) { v.KTop5 = true; v.TTop5 = ""s; }, "/U: /H: /P:7500"},
      {[](OptionValues& v) { v.KTop5 = true; }, "/U: /H:* Top 5 Maske * /P:7500"},
      {[](OptionValues& v) { v.TPuffer = " 0"s; }, "/U: /P:0"},
      {[](OptionValues& v) { v.TBoxname = "BOX"s; v.TMinAnzMSGs = "5"s; }, "/U: /P:7500 /N:BOX /K:5"},
      {[](OptionValues& v) { v.TVMBrett = std::string(kDefaultVmBrett); }, "/U: /P:7500"},
      {[](OptionValues& v) { v.TVMBrett = "/STAT/VM"s; }, "/U: /P:7500 /CB\\STAT\\VM"},
      {[](OptionValues& v) { v.TVMBrett = "  /X"s; }, "/U: /P:7500 /CB\\X"},
      {[](OptionValues& v) {
         // All fields but TExclude and TPuffer are set, so this row fixes the place of every
         // switch except "/X:". A new switch needs its place in this string.
         v.TName = "NAME"s; v.TInclude = "INCLUDE"s; v.TFilterDatei = "FILTER"s; v.KZeZivi = true;
         v.TZeZivi = "AREA"s; v.KREsEntfernen = true; v.TAdresse = "ADDRESS"s; v.KEchoMail = true;
         v.TAlsPuffer = "XX"s; v.KReplyLog = true; v.KTop5 = true; v.TTop5 = "MASK"s;
         v.KandereNetze = true; v.KKleineStatistik = true; v.KInfoZeile = true; v.TBoxname = "BOX"s;
         v.KBrettStatistik = true; v.TMinAnzMSGs = "NUMBER"s; v.KTerminkalender = true;
         v.KXPost = true; v.KDebug = true; v.TVMBrett = "/BOARD"s;
       },
       "/U:NAME /I:INCLUDE.TXT /B:FILTER.TXT /MMAREA /RE /R:ADDRESS /EM /RPXX /RL /H:MASK /ZN "
       "/P:7500 /SK /IZ /N:BOX /BS /K:NUMBER /TK /XP /DB /CB\\BOARD"},
  };
  int row = 0;
  for (const WriteCase& c : cases) {
    // The lambdas only add to the struct, so reusing it would leak one row's values into the next.
    OptionValues v = Initial();
    c.set(v);
    // The lambdas cannot be printed, so the row number, counted from 0, identifies a failing case.
    EXPECT_EQ(BuildOptionString(v), c.expected) << "row " << row;
    ++row;
  }
}

// Each check box on its own, behind an address so that the reply frame's
// boxes are written too: its switch stands in its place and sets that box
// and no other.
TEST(OptionFile, EachCheckBoxHasItsOwnSwitchInItsPlace) {
  struct BoxCase {
    // A pointer to member names the box without an object; v.*c.box below applies it to the struct
    // of that round.
    bool OptionValues::*box;
    const char* expected;
  };
  // KZeZivi and KTop5 are absent because their switches carry a text; the tables above cover them.
  const BoxCase cases[] = {
      {&OptionValues::KREsEntfernen, "/U: /RE /R:a /P:7500"},
      {&OptionValues::KEchoMail, "/U: /R:a /EM /P:7500"},
      {&OptionValues::KReplyLog, "/U: /R:a /RL /P:7500"},
      {&OptionValues::KandereNetze, "/U: /R:a /ZN /P:7500"},
      {&OptionValues::KKleineStatistik, "/U: /R:a /P:7500 /SK"},
      {&OptionValues::KInfoZeile, "/U: /R:a /P:7500 /IZ"},
      {&OptionValues::KBrettStatistik, "/U: /R:a /P:7500 /BS"},
      {&OptionValues::KTerminkalender, "/U: /R:a /P:7500 /TK"},
      {&OptionValues::KXPost, "/U: /R:a /P:7500 /XP"},
      {&OptionValues::KDebug, "/U: /R:a /P:7500 /DB"},
  };
  for (const BoxCase& c : cases) {
    OptionValues v = Initial();
    v.TAdresse = "a"s;
    v.*c.box = true;
    EXPECT_EQ(BuildOptionString(v), c.expected);
    // Reading back gives more than was set: the reader fills the empty area and board, and the
    // buffer size comes from the written "/P:7500". The expected values need all three before the
    // comparison.
    v.TZeZivi = std::string(kDefaultZeZivi);
    v.TVMBrett = std::string(kDefaultVmBrett);
    v.TPuffer = "7500"s;
    EXPECT_EQ(Read(c.expected), v) << c.expected;
  }
}

TEST(OptionFile, WritingChangesTheReplyAddressField) {
  OptionValues v;
  v.TAdresse = "ich/du@box"s;
  const std::string s = BuildOptionString(v);
  EXPECT_EQ(AddressAsWritten(v.TAdresse), "ich*du@box");
  EXPECT_EQ(Read(s).TAdresse, "ich*du@box");
}

// The values are chosen to survive: the mask and file names are in capitals because the reader
// upper-cases them, and TExclude stays empty because it is not written beside an include name.
TEST(OptionFile, RoundTripKeepsEveryValueTheWriterCanExpress) {
  OptionValues v;
  v.TName = "Hans Muster"s;
  v.TBoxname = "MAUS"s;
  v.TFilterDatei = "FILTER"s;
  v.KREsEntfernen = v.KInfoZeile = v.KDebug = v.KTerminkalender = true;
  v.TAdresse = "hans@maus.de"s;
  v.KReplyLog = v.KEchoMail = true;
  v.TAlsPuffer = "ZC"s;
  v.KZeZivi = true;
  v.TZeZivi = "Privat"s;
  v.TInclude = "FREUNDE"s;
  v.KBrettStatistik = v.KKleineStatistik = v.KandereNetze = v.KXPost = v.KTop5 = true;
  v.TVMBrett = "/STAT/VM"s;
  v.TTop5 = "* MASKE *"s;
  v.TPuffer = "7500"s;
  v.TMinAnzMSGs = "-5"s;
  // The writer may change the struct it is given, so it gets a copy and v remains the expected
  // result.
  OptionValues copy = v;
  const std::string s = BuildOptionString(copy);
  // The area's value runs up to the next "/", so it comes back with the
  // blank that separates the switches (only leading blanks are removed).
  v.TZeZivi = "Privat "s;
  EXPECT_EQ(Read(s), v) << s;
  OptionValues again = Read(s);
  // The blank gained by the area does not pile up: the writer trims "Privat " again, so a second
  // save gives the same string.
  EXPECT_EQ(BuildOptionString(again), s);
}

TEST(OptionFile, IncludeAndExcludeBothReadButOnlyIncludeWritten) {
  OptionValues v = Read("/U:X /I:A.TXT /X:B.TXT");
  EXPECT_EQ(v.TInclude, "A");
  EXPECT_EQ(v.TExclude, "B");
  // TExclude is still set in v, but the string has no "/X:", so it would be empty after the next
  // reading.
  EXPECT_EQ(BuildOptionString(v), "/U:X /I:A.TXT /P:7500");
}

// The 7500 comes from the writer alone; reading a line without "/P:" leaves TPuffer empty.
TEST(OptionFile, EmptyBufferSizeIsWrittenAs7500AndReadBack) {
  OptionValues v;
  OptionValues back = Read(BuildOptionString(v));
  EXPECT_EQ(back.TPuffer, "7500");
}

}  // namespace
}  // namespace vmconf

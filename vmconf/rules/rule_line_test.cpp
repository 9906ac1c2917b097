#include "vmconf/rules/rule_line.h"

#include "common/cp437.h"

#include <gtest/gtest.h>

using namespace vm::literals;

namespace vmconf::rules {
namespace {

// Ω, » and ■ as the file holds them.
#define OM "\xEA"
#define TG "\xAF"
#define DT "\xFE"

TEST(RuleLine, ClassifiesEveryKindOfLine) {
  struct Case {
    const char* line;
    LineKind kind;
    int set;
    const char* value;
  };
  const Case cases[] = {
      {"", LineKind::kEmpty, 0, ""},
      {" ", LineKind::kRule, 0, ""},
      {"+++/PRIVAT/ABLAGE", LineKind::kStandardTarget, 0, "/PRIVAT/ABLAGE"},
      {"+++", LineKind::kStandardTarget, 0, ""},
      {OM OM OM "sm", LineKind::kStandardOptions, 0, "sm"},
      {OM OM OM "0sm", LineKind::kStandardOptions, 0, "0sm"},
      {OM OM OM "3sm", LineKind::kStandardOptions, 3, "sm"},
      {OM OM OM "9", LineKind::kStandardOptions, 9, ""},
      {OM OM OM, LineKind::kStandardOptions, 0, ""},
      {OM OM "sm", LineKind::kRule, 0, ""},
      {DT DT DT "14", LineKind::kStandardDate, 0, "14"},
      {"---ALLE", LineKind::kHeader, 0, ""},
      {"---", LineKind::kHeader, 0, ""},
      {"--", LineKind::kRule, 0, ""},
      {"'Kommentar", LineKind::kComment, 0, ""},
      {" 'kein Kommentar", LineKind::kRule, 0, ""},
      {"\"Re: Sitzung\" " OM "sm", LineKind::kRule, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClassifiedLine got = ClassifyLine(c.line);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.set, c.set);
    EXPECT_EQ(got.value, c.value);
  }
}

TEST(RuleLine, ReadsRuleLinesIntoTheirFields) {
  struct Case {
    const char* line;
    RuleFields want;  // terms, target, letters, others, date
  };
  const Case cases[] = {
      {"\"foo\" " OM "smc " TG "/TEST " DT "01.02.97", {"\"foo\"", "/TEST", "smc", "", "01.02.97"}},
      {" ", {"", "", "", "", ""}},
      {"", {"", "", "", "", ""}},
      // A ";" behind the last "Ω": the "Ω" stays in the terms.
      {"\"a\" " OM "s; \"b\"", {"\"a\" " OM "s; \"b\"", "", "", "", ""}},
      // Only the last "Ω" opens the option word.
      {"a " OM "x b " OM "sm", {"a " OM "x b", "", "sm", "", ""}},
      // Other fields: every quoted piece, wherever it stands in the word.
      {"Sitzung " OM "s\"X-Info\" " TG "/INTERN", {"Sitzung", "/INTERN", "s", "\"X-Info\"", ""}},
      {"t " OM "s\"A\"m\"B\"", {"t", "", "sm", "\"A\"\"B\"", ""}},
      // An unclosed quote takes the rest of the word and is closed.
      {"\"x\" " OM "sm\"X-Info", {"\"x\"", "", "sm", "\"X-Info\"", ""}},
      {"\"x\" " OM "\"", {"\"x\"", "", "", "\"\"", ""}},
      // The target runs to the line end and keeps blanks inside and in front.
      {"\"t\" " OM "sm " TG "Mein Brett   ", {"\"t\"", "Mein Brett", "sm", "", ""}},
      {"\"t\" " TG "  /X", {"\"t\"", "  /X", "", "", ""}},
      // The date ends at its blank: the rest goes to the target or the terms.
      {"\"t\" " OM "sm " TG "/X " DT "01.02 97", {"\"t\"", "/X  97", "sm", "", "01.02"}},
      {"\"t\" " OM "sm " DT "01.02 97", {"\"t\"   97", "", "sm", "", "01.02"}},
      {"\"t\" " DT "31.12.96 " TG "/ALT", {"\"t\"", "/ALT", "", "", "31.12.96"}},
      // Leading blanks of the terms stay.
      {"  \"t\" " OM "n", {"  \"t\"", "", "n", "", ""}},
      {"KILLALL", {"KILLALL", "", "", "", ""}},
      {"\"THREAD@07\"", {"\"THREAD@07\"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RuleFields got = ReadRuleLine(c.line);
    EXPECT_EQ(got.terms, c.want.terms);
    EXPECT_EQ(got.target, c.want.target);
    EXPECT_EQ(got.letters, c.want.letters);
    EXPECT_EQ(got.others, c.want.others);
    EXPECT_EQ(got.date, c.want.date);
  }
}

TEST(RuleLine, BuildsLinesFromTheFields) {
  struct Case {
    RuleFields fields;  // terms, target, letters, others, date
    const char* want;
  };
  const Case cases[] = {
      // The blank line inserted by the editor, OK at once.
      {{" ", "", "", "", ""}, "\"\" " OM "sm"},
      {{"foo;bar", "", "", "", ""}, "\"foo\" ; \"bar\" " OM "sm"},
      {{"a; b", "", "", "", ""}, "\"a\" ; \" b\" " OM "sm"},
      {{"  Re: Sitzung;Protokoll ", "/INTERN/PROTOKOLLE", "smc", "", "31.12.96"},
       "\"Re: Sitzung\" ; \"Protokoll\" " OM "smc " TG "/INTERN/PROTOKOLLE " DT "31.12.96"},
      {{"foo", "/X", "", "", "1.1.97"}, "\"foo\" " OM "sm " TG "/X " DT "1.1.97"},
      // KILLALL alone gets no defaults; compared with case.
      {{"KILLALL", "", "", "", ""}, "\"KILLALL\" "},
      {{"killall", "", "", "", ""}, "\"killall\" " OM "sm"},
      {{"KILLALL;KILLALL", "", "", "", ""}, "\"KILLALL\" ; \"KILLALL\" " OM "sm"},
      // Edited again, the quotes are part of the terms: defaults, no quoting.
      {{"\"KILLALL\"", "", "", "", ""}, "\"KILLALL\" " OM "sm"},
      // A typed target mark: the defaults go in front of it.
      {{"Hallo " TG "/ALT", "", "", "", ""}, "\"Hallo\" " OM "sm " TG "/ALT"},
      // "Ω" behind the last ";": no defaults. In front of it: defaults.
      {{"a;b " OM "n", "", "", "", ""}, "\"a\" ; \"b\" " OM "n"},
      {{"\"a\" " OM "s; \"b\"", "", "", "", ""}, "\"a\" " OM "s; \"b\" " OM "sm"},
      // Other fields or a typed double quote: the terms stay unquoted.
      {{"Sitzung", "/INTERN", "s", "\"X-Info\"", ""}, "Sitzung " OM "s\"X-Info\" " TG "/INTERN"},
      {{"a", "", "", "\"X\"", ""}, "a " OM "\"X\""},
      {{"foo\"bar", "", "", "", ""}, "foo\"bar " OM "sm"},
      // A date typed with a blank is written as typed.
      {{"t", "", "sm", "", "01.02 97"}, "\"t\" " OM "sm " DT "01.02 97"},
      // Headers: only the date; letters and target are not written.
      {{"---/TEST/*", "/X", "sm", "\"Y\"", "1.1"}, "---/TEST/* " DT "1.1"},
      {{"  ---ALLE  ", "", "", "", ""}, "---ALLE"},
      // Comments carry their parts but get no defaults and no quoting.
      {{"'Hallo", "/X", "smc", "", "d"}, "'Hallo " OM "smc " TG "/X " DT "d"},
      {{"'Hallo", "", "", "\"O\"", ""}, "'Hallo " OM "\"O\""},
      {{"'Hallo", "", "", "", ""}, "'Hallo"},
      {{"\"THREAD@07\"", "", "", "", ""}, "\"THREAD@07\" " OM "sm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(BuildRuleLine(c.fields), c.want);
  }
}

// Lines as the rule dialog writes them come back unchanged from reading and
// building without an edit.
TEST(RuleLine, DialogLinesSurviveReadAndBuild) {
  const char* lines[] = {
      "\"foo\" " OM "smc " TG "/TEST " DT "01.02.97",
      "\"\" " OM "sm",
      "\"Re: Sitzung\" ; \"Protokoll\" " OM "smc " TG "/INTERN/PROTOKOLLE " DT "31.12.96",
      "Sitzung " OM "s\"X-Info\" " TG "/INTERN",
      "\"a\" ; \" b\" " OM "nm " TG "Brett mit Blanks",
      "\"x\" " OM "sk+\"A\"\"B\" " TG "$B/ARCHIV",
      "\"Re: Termin\" " OM "sm",
      "\"THREAD@12\" " OM "sm " TG "/THREADS",
      "\"a\" " OM "s; \"b\" " OM "sm",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(BuildRuleLine(ReadRuleLine(line)), line);
  }
}

TEST(RuleLine, DateWithABlankIsReadOnlyUpToTheBlank) {
  std::string written = BuildRuleLine({"t", "/X", "sm", "", "01.02 97"});
  EXPECT_EQ(written, "\"t\" " OM "sm " TG "/X " DT "01.02 97");
  RuleFields back = ReadRuleLine(written);
  EXPECT_EQ(back.date, "01.02");
  EXPECT_EQ(back.target, "/X  97");
}

TEST(RuleLine, QuotesEachTermBeforeItsFirstMarker) {
  struct Case {
    const char* line;
    const char* want;
  };
  const Case cases[] = {
      {"foo", "\"foo\" "},
      {"foo " OM "sm", "\"foo\" " OM "sm"},
      {"a;b;c " TG "/X", "\"a\" ; \"b\" ; \"c\" " TG "/X"},
      {" a  " DT "1 " OM "x", "\" a\" " DT "1 " OM "x"},
      {";", "\"\" ; \"\" "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(QuoteTerms(c.line), c.want);
  }
}

TEST(BoardPattern, WalksOnceWithoutBacktracking) {
  struct Case {
    const char* pattern;
    const char* board;
    bool match;
  };
  const Case cases[] = {
      {"*", "/IRGENDWAS", true},
      {"*", "", true},
      {"/TEST/*", "/TEST/ABC", true},
      {"/TEST/*", "/TEST/", true},
      {"/TEST/*", "/TESTX", false},
      {"/TEST/*", "/test/xyz", true},  // the board is turned into capitals
      {"/TEST/ABC", "/TEST/AB", false},
      {"/TEST/AB", "/TEST/ABC", false},
      {"*AB", "XABAB", false},  // only the first occurrence is tried
      {"*AB", "XAB", true},
      {"*B*", "ABC", true},
      {"A*B*C", "AXBYC", true},
      {"A*B", "AB", true},
      {"*A?", "XAY", true},
      {"", "", true},
      {"", "A", false},
      {"?", "A", true},
      {"?", "", false},  // "?" steps past the end
      {"A?C", "ABC", true},
      {"*?", "A", true},  // "*?" acts as "?"
      {"*?", "AB", false},
      {"**", "*", true},  // "**" is a literal "*"
      {"**", "A", false},
      {"A**B", "A*B", true},
      {"/ÄRGER"_cp437.c_str(), "/ärger"_cp437.c_str(), true},  // Ä pattern, ä board
      {"/NEWS/* ", "/NEWS/X", false},      // the blank is part of the pattern
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.board);
    EXPECT_EQ(BoardPatternMatch(c.pattern, c.board), c.match);
  }
}

}  // namespace
}  // namespace vmconf::rules

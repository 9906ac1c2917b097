#include "vmconf/rules/filter_file.h"

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "vmconf/rules/sample_filter.h"

using namespace vm::literals;

namespace vmconf::rules {
namespace {

using Lines = std::vector<std::string>;

TEST(FilterFile, SampleFileSurvivesReadAndSaveByteForByte) {
  const std::string original = SampleFilterFile();
  FilterFile file = ParseFilterFile(original);
  EXPECT_GT(file.lines.size(), 300u);
  EXPECT_EQ(file.standard_target, "/PRIVAT/ABLAGE  ");
  EXPECT_EQ(file.option_sets[3], "sv\"X-Loop\"");
  EXPECT_EQ(SerializeFilterFile(file), original);
}

TEST(FilterFile, StandardLinesAreCollectedWhereverTheyStand) {
  const std::string bytes =
      "\"a\" \xEAsm\r\n"
      "\xFE\xFE\xFE 7\r\n"
      "\xEA\xEA\xEA" "3sm\r\n"
      "---/TEST/*\r\n"
      "\xEA\xEA\xEA" "0sm\r\n"
      "+++  /ZIEL  \r\n"
      "\xEA\xEA\xEA" "1n\r\n"
      "\xEA\xEA\xEA" "3sk\r\n";  // a later line of one kind wins
  FilterFile file = ParseFilterFile(bytes);
  EXPECT_EQ(file.lines, (Lines{"\"a\" \xEAsm", "---/TEST/*"}));
  EXPECT_EQ(file.standard_target, "  /ZIEL  ");
  EXPECT_EQ(file.standard_date, " 7");
  EXPECT_EQ(file.option_sets[0], "0sm");
  EXPECT_EQ(file.option_sets[1], "n");
  EXPECT_EQ(file.option_sets[3], "sk");
  // Written in the fixed order; target and date lose their leading blanks.
  EXPECT_EQ(SerializeFilterFile(file),
            "+++/ZIEL  \r\n"
            "\xEA\xEA\xEA" "0sm\r\n"
            "\xEA\xEA\xEA" "1n\r\n"
            "\xEA\xEA\xEA" "3sk\r\n"
            "\xFE\xFE\xFE" "7\r\n"
            "\"a\" \xEAsm\r\n"
            "---/TEST/*\r\n");
}

TEST(FilterFile, OnlyStandardLinesGiveNoListLinesAndSaveThemAlone) {
  const std::string bytes = "+++/X\r\n\xFE\xFE\xFE" "3\r\n";
  FilterFile file = ParseFilterFile(bytes);
  EXPECT_TRUE(file.lines.empty());
  file.lines.push_back("");  // the editor's empty line is not written
  EXPECT_EQ(SerializeFilterFile(file), bytes);
}

TEST(FilterFile, EmptyLinesVanishBlankLinesStay) {
  struct Case {
    const char* bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\n\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "b"}},  // lone LF, no line end at the last line
      {" \r\n", {" "}},
      {"\r\n\r\n", {}},
      {"a\rb\r\n", {"a\rb"}},  // a lone CR is part of the line
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ParseFilterFile(c.bytes).lines, c.lines);
  }
}

TEST(FilterFile, HeadersAreWrittenWithoutOptionWords) {
  FilterFile file;
  file.lines = {"---/TEST/* \xEAsm", "---ALLE\xEAx \xEAy", "\"a\" \xEAsm", "'---x \xEAsm"};
  EXPECT_EQ(SerializeFilterFile(file),
            "---/TEST/* \r\n---ALLE\r\n\"a\" \xEAsm\r\n'---x \xEAsm\r\n");
}

TEST(FilterFile, ThreadRuleGoesBehindTheFirstMatchingHeader) {
  struct Case {
    Lines lines;
    const char* board;
    Lines want;
    size_t selected;
  };
  const std::string rule = "\"Re: Termin\" \xEAsm";
  const Case cases[] = {
      {{"---ALLE", "r1", "---/TEST/*", "r2"}, "/TEST/XYZ",
       {"---ALLE", "r1", "---/TEST/*", rule, "r2"}, 3},
      {{"---ALLE", "r1", "---/test/*"}, "/Test/Xyz", {"---ALLE", "r1", "---/test/*", rule}, 3},
      // Only "---ALLE": nothing is compared, the name keeps its case.
      {{"---ALLE", "r1"}, "/Test/Xyz", {"---ALLE", "r1", "---/Test/Xyz", rule}, 3},
      // A header was compared: the appended header carries capitals.
      {{"---/ANDERS", "r1"}, "/Test/Xyz", {"---/ANDERS", "r1", "---/TEST/XYZ", rule}, 3},
      {{""}, "/X", {"", "---/X", rule}, 2},
      {{"---/A/*", "---/*"}, "/B", {"---/A/*", "---/*", rule}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    Lines lines = c.lines;
    EXPECT_EQ(InsertThreadRule(lines, c.board, rule), c.selected);
    EXPECT_EQ(lines, c.want);
  }
}

TEST(FilterFile, SearchWrapsAroundAndEndsOnTheSelectedLine) {
  const Lines lines = {"ABC eins", "zwei", "drei abc", "MüLLER"_cp437};
  struct Case {
    size_t selected;
    const char* text;
    std::optional<size_t> want;
  };
  const Case cases[] = {
      {0, "abc", 2},
      {2, "abc", 0},           // from behind the selection, then from the top
      {3, "abc", 0},           // started on the last line
      {1, "zwei", 1},          // the selected line itself comes last
      {0, "müller"_cp437.c_str(), 3},     // ü matches Ü
      {0, "vier", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SearchLines(lines, c.selected, c.text), c.want);
  }
}

struct FakeBoards {
  std::vector<std::string> known;  // in capitals
  bool database = true;
  std::vector<std::string> asked, queued, shown;

  BoardServices Services() {
    return {
        [this](const std::string& name) {
          asked.push_back(name);
          if (!database) return -1;
          std::string upper = name;
          for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
          for (const std::string& k : known) {
            if (k == upper) return 1;
          }
          return 0;
        },
        [this](const std::string& name) { queued.push_back(name); },
        [this](const std::string& key) { shown.push_back(key); },
    };
  }
};

TEST(FilterFile, CreateBoardsSkipsWhatIsNoPlainBoard) {
  FakeBoards boards;
  boards.known = {"/DA"};
  const Lines lines = {
      "---/NEU",                                  // no target mark
      "\"a\" \xEAsm \xAF/NEU",                    // looked up as /NEU
      "\"b\" \xEAsm \xAFNEU",                     // the "/" is added
      "\"c\" \xEAsm \xAF/neu",                    // FindBoard compares in capitals
      "\"d\" \xEAsr \xAF/ANTWORT",                // reply
      "\"e\" \xEAse \xAF/EXTERN",                 // external program
      "\"f\" \xEAs+ \xAF/HEADER",                 // header changes
      "\"g\" \xEAs\"X-Info\" \xAF/FELD",          // "-" inside the other fields
      "\"h\" \xEAsm \xAF gelesen ",               // special targets
      "\"i\" \xEAsm \xAFNone",
      "\"j\" \xEAsm \xAF$b/ALT",                  // placeholders, message once
      "\"k\" \xEAsm \xAF/X/$E",
      "\"l\" \xEAsm \xAF",                        // empty target
      "\"m\" \xAF/OHNE \xFE" "01.01.97",          // no option word; date cut off
      "\"n\" \xEAsm \xAF/DA",                     // known
      "\"o\" \xAF/MIT\xEAsm",                     // "Ω" inside the target part
  };
  EXPECT_TRUE(CreateBoards(lines, " /STANDARD ", boards.Services()));
  EXPECT_EQ(boards.asked, (Lines{"/NEU", "/NEU", "/neu", "/OHNE", "/DA", "/MIT", "/STANDARD"}));
  EXPECT_EQ(boards.queued, (Lines{"NEU", "NEU", "neu", "OHNE", "MIT", "STANDARD"}));
  EXPECT_EQ(boards.shown, (Lines{"@KEINE$ANLEGEN", "@BRETTERANGELEGT"}));
}

TEST(FilterFile, CreateBoardsStopsWithoutBoardDatabase) {
  FakeBoards boards;
  boards.database = false;
  EXPECT_FALSE(CreateBoards({"\"a\" \xAF/A", "\"b\" \xAF/B"}, "/C", boards.Services()));
  EXPECT_EQ(boards.asked, (Lines{"/A"}));
  EXPECT_TRUE(boards.queued.empty());
  EXPECT_TRUE(boards.shown.empty());
}

TEST(FilterFile, CreateBoardsHandlesAnEmptyStandardTarget) {
  FakeBoards boards;
  EXPECT_TRUE(CreateBoards({}, "", boards.Services()));
  EXPECT_TRUE(boards.asked.empty());
  EXPECT_EQ(boards.shown, (Lines{"@BRETTERANGELEGT"}));
}

}  // namespace
}  // namespace vmconf::rules

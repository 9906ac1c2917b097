#include "vmconf/rules/option_letters.h"

#include <gtest/gtest.h>

namespace vmconf::rules {
namespace {

TEST(OptionLetters, EveryLetterHasOneControl) {
  std::string seen;
  for (const LetterControl& c : kCheckBoxes) seen += c.letter;
  for (const LetterControl& c : kActions) seen += c.letter;
  EXPECT_EQ(seen.size(), 21u);
  for (char c : std::string_view("dfhpmkre+-nsbvlqcgxiy")) {
    SCOPED_TRACE(c);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 1);
  }
}

TEST(OptionLetters, LettersSwitchTheirControls) {
  struct Case {
    const char* letters;
    const char* boxes_on;  // letters of the boxes that are on
    int action;            // -1: no action letter
  };
  const Case cases[] = {
      {"smc", "sc", 0},
      {"SMC", "sc", 0},  // read alike in both cases
      {"nk+", "n", 4},   // the last action letter counts
      {"s-m", "s", 0},
      {"iv  ", "vi", -1},
      {"s\"9\"z", "s", -1},  // other characters are ignored
      {"", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    LetterState state = ControlsFromLetters(c.letters);
    for (int i = 0; i < kCheckBoxCount; ++i) {
      bool want = std::string_view(c.boxes_on).find(kCheckBoxes[i].letter) != std::string_view::npos;
      EXPECT_EQ(state.boxes[i], want) << kCheckBoxes[i].name;
    }
    EXPECT_EQ(state.action.value_or(-1), c.action);
  }
}

TEST(OptionLetters, ControlsSetAndClearTheirLetters) {
  struct Case {
    const char* letters;
    char letter;
    bool on;
    const char* want;
  };
  const Case cases[] = {
      {"sm", 'v', true, "smv"},
      {"smv", 's', false, "mv"},
      {"sm", 's', true, "sm"},
      {"Sm", 's', false, "Sm"},  // looked for with case: the capital stays
      {"sm", 'x', false, "sm"},
      {"s m  ", 's', false, " m"},  // the rest loses its trailing blanks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    EXPECT_EQ(SetLetter(c.letters, c.letter, c.on), c.want);
  }
  EXPECT_EQ(SelectAction("sm+", 1), "sk");
  EXPECT_EQ(SelectAction("sk", 0), "sm");
  EXPECT_EQ(SelectAction("s", 5), "s-");
}

TEST(OptionLetters, TypedLettersReplaceOtherActions) {
  struct Case {
    const char* letters;
    char key;
    bool accepted;
    const char* want;  // the letters before the key is entered
  };
  const Case cases[] = {
      {"sm+", 'k', true, "s+"},  // entered at the end: s+k
      {"S", 's', false, "S"},     // compared in small letters
      {"s", 'S', false, "s"},
      {"smr", 'e', true, "s"},
      {"sM", 'k', true, "sM"},  // the capital M is not removed
      {"s+", '-', true, "s+"},
      {"sm", 'v', true, "sm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.letters) + c.key);
    std::string letters = c.letters;
    EXPECT_EQ(AcceptTypedLetter(&letters, c.key), c.accepted);
    EXPECT_EQ(letters, c.want);
  }
  // The cursor keeps its place among the letters that stay.
  std::string letters = "smrv";
  int caret = 3;  // behind the r
  ASSERT_TRUE(AcceptTypedLetter(&letters, 'k', &caret));
  EXPECT_EQ(letters, "sv");
  EXPECT_EQ(caret, 1);
}

TEST(OptionLetters, StandardDateCountsDaysFromToday) {
  struct Case {
    const char* days;
    const char* want;
  };
  const Case cases[] = {
      {"7", "03.01.97"}, {"0", "27.12.96"}, {"", "27.12.96"}, {"abc", "27.12.96"},
      {" 5", "01.01.97"}, {"-27", "30.11.96"}, {"1095", "27.12.99"}, {"1099", "31.12.99"},
      {"1100", "01.01.00"}, {"99999999999999", "27.12.96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(StandardDate(1996, 12, 27, c.days), c.want);
  }
}

}  // namespace
}  // namespace vmconf::rules

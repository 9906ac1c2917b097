#include "vmconf/core/colours.h"

#include <gtest/gtest.h>

#include <string>

namespace vmconf {
namespace {

struct ColourCase {
  const char* file;
  ColourSet expected;
};

ColourSet With(std::initializer_list<ColourPair> mbox, ColourPair b1 = {0, 7}, ColourPair b2 = {15, 7}) {
  ColourSet s;
  int i = 0;
  for (ColourPair p : mbox) s.mbox[i++] = p;
  s.button1 = b1;
  s.button2 = b2;
  return s;
}

TEST(Colours, GroupsOfMboxAndButtonsLines) {
  const ColourCase cases[] = {
      {"", ColourSet{}},
      // Black on light grey, white on blue, yellow on red; small letters.
      {"mbox $70 $1F $4E\r\n", With({{0, 7}, {15, 1}, {14, 4}})},
      {"MBOX=$1F,$70\r\n", With({{15, 1}, {0, 7}, {0, 7}})},
      // Further groups are ignored; the later line of a kind wins.
      {"MBOX $11 $22 $33 $44\r\nMBOX $5A\r\n", With({{10, 5}, {2, 2}, {3, 3}})},
      {"BUTTONS $30\r\n", With({{0, 7}, {0, 7}, {0, 7}}, {0, 3})},
      {"Buttons $30 $1E\n", With({{0, 7}, {0, 7}, {0, 7}}, {0, 3}, {14, 1})},
      // Not hexadecimal, or missing: 0.
      {"MBOX $G7 $7\r\n", With({{7, 0}, {0, 7}, {0, 7}})},
      {"MBOX $\r\n", With({{0, 0}, {0, 7}, {0, 7}})},
      // The next group starts at the next "$", even inside the group before.
      {"MBOX $$1F\r\n", With({{1, 0}, {15, 1}, {0, 7}})},
      // Only lines that begin with the word count.
      {" MBOX $1F\r\nXMBOX $1F\r\nMENU $1F\r\n", ColourSet{}},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(ParseColourFile(c.file), c.expected) << "file: [" << c.file << "]";
  }
}

TEST(Colours, ButtonsInWindowColoursOnlyWithAFile) {
  const std::string file = "MBOX $1F $70 $4E\r\nBUTTONS $30 $3E\r\n";
  const std::string_view contents = file;
  const ColourSet normal = MakeColourSet(&contents, false);
  EXPECT_EQ(normal.button1, (ColourPair{0, 3}));
  const ColourSet bt = MakeColourSet(&contents, true);
  EXPECT_EQ(bt.button1, (ColourPair{15, 1}));
  EXPECT_EQ(bt.button2, (ColourPair{14, 3}));
  EXPECT_EQ(MakeColourSet(nullptr, true), ColourSet{});
}

TEST(Colours, ActiveTitleStandsApartFromTheWindowContent) {
  const struct {
    const char* file;
    ColourPair expected;
  } cases[] = {
      {nullptr, {15, 1}},                        // no colour file: white on blue
      {"MBOX $1F $3F\r\n", {15, 3}},             // the title frames' pair
      {"MBOX $1F $1F\r\n", {15, 1}},             // the same as the content
      {"MBOX $70 $70 $4E\r\n", {15, 1}},
  };
  for (const auto& c : cases) {
    std::string_view contents = c.file ? c.file : "";
    const ColourSet set = MakeColourSet(c.file ? &contents : nullptr, false);
    EXPECT_EQ(ActiveTitleColours(set), c.expected) << (c.file ? c.file : "(none)");
  }
}

}  // namespace
}  // namespace vmconf

/*
 * Tests the list helpers on strings and on files written to a temporary directory. The box and
 * origin file tests mix entries that qualify with ones that fail a single condition, so a dropped
 * check shows up as an extra result. The pick text test works out by count where each limit stops.
 */
#include "vmconf/shuffler/lists.h"

#include <gtest/gtest.h>

#include "common/temp_dir.h"

namespace vmconf::shuffler {
namespace {

TEST(ShufflerLists, RecipientFieldIsAlways25Characters) {
  const std::string exact(25, 'e');
  const std::string longer = "abcd" + std::string(22, 'z');  // 26 characters
  const std::pair<std::string, std::string> cases[] = {
      {"/FIDO/TEST", "/FIDO/TEST               "},
      {exact, exact},
      {longer, "..." + std::string(22, 'z')},
      {"", std::string(25, ' ')},
  };
  for (const auto& [recipient, expected] : cases) {
    EXPECT_EQ(RecipientField(recipient), expected) << recipient;
    EXPECT_EQ(RecipientField(recipient).size(), 25u);
  }
}

TEST(ShufflerLists, EntryCarriesItsMidBehindFiveTabs) {
  BufferMessage message;
  message.recipient = "/FIDO/TEST";
  // The subject has a TAB followed by "MID" without a colon, so a search that stopped at the first
  // TAB or at a bare "MID" would return the wrong text.
  message.subject = "Tab\tMIDnicht";
  message.mid = "MID: 1@2:240/5";
  const std::string entry = ListEntry(message);
  EXPECT_EQ(entry, "/FIDO/TEST               Tab\tMIDnicht\t\t\t\t\tMID: 1@2:240/5");
  EXPECT_EQ(MidOfEntry(entry), "MID: 1@2:240/5");
  EXPECT_EQ(MidOfEntry("ohne"), "");
}

TEST(ShufflerLists, OnlyFidoBuffersWithABoxNameAreOffered) {
  vm::TempDir dir;
  dir.Write("02400005.PP", "");
  // The scan asks for "02400005.BFG", so this name is found only if letter case is ignored. The
  // second BoxName line must not win over the first.
  dir.Write("02400005.bfg", "Telefon=123\r\n  BoxName = 2:240/5  \r\nBoxName=2:9/9\r\n");
  dir.Write("00010002.pp", "");
  dir.Write("00010002.BFG", "boxname=1:1/2.7\n");
  dir.Write("0240000X.PP", "");    // node not a number
  dir.Write("0240000X.BFG", "BOXNAME=2:240/0\r\n");
  dir.Write("00000005.PP", "");    // net 0
  dir.Write("00000005.BFG", "BOXNAME=2:0/5\r\n");
  dir.Write("ZERBERUS.PP", "");    // no FidoNet box
  dir.Write("00030004.PP", "");    // no box file
  dir.Write("00050006.PP", "");    // box file without BOXNAME
  dir.Write("00050006.BFG", "Pointname=Otto\r\n");
  const std::vector<Box> boxes = ScanBoxes(dir.path() + "/");
  ASSERT_EQ(boxes.size(), 2u);
  // This file was written second but comes first, because the result follows the file names.
  EXPECT_EQ(boxes[0].name, "1:1/2.7");
  EXPECT_EQ(boxes[0].buffer_path, dir.Path("00010002.pp"));
  EXPECT_EQ(boxes[1].name, "2:240/5");
  EXPECT_EQ(boxes[1].buffer_path, dir.Path("02400005.PP"));
}

TEST(ShufflerLists, PickTextLimits) {
  vm::TempDir dir;
  // Origin files: the line that would cross 32726 characters is left out.
  std::string origins;
  for (int i = 0; i < 700; ++i) origins += std::string(49, 'o') + "\r\n";  // 50 each
  dir.Write("VIELE.ORG", origins);
  std::string pick;
  bool too_big = false;
  ASSERT_TRUE(ReadPickText(dir.Path("VIELE.ORG"), PickLimit::kOrigin, &pick, &too_big).ok());
  EXPECT_TRUE(too_big);
  // 654 * 50 = 32700 fits; one more line would make 32750 and cross 32726.
  EXPECT_EQ(pick.size(), 654u * 50);
  EXPECT_EQ(SplitPickText(pick).size(), 654u);

  // The tearline file stops once the text is longer than 31499.
  ASSERT_TRUE(ReadPickText(dir.Path("VIELE.ORG"), PickLimit::kTearline, &pick, &too_big).ok());
  EXPECT_TRUE(too_big);
  // 629 lines make 31450, still within the limit; the 630th brings 31500, is kept and ends the
  // reading.
  EXPECT_EQ(pick.size(), 630u * 50);

  dir.Write("KLEIN.ORG", "Erste Box\r\nZweite Box\n");
  // pick and too_big still hold the previous result, so this also shows that each call resets
  // them.
  ASSERT_TRUE(ReadPickText(dir.Path("KLEIN.ORG"), PickLimit::kOrigin, &pick, &too_big).ok());
  EXPECT_FALSE(too_big);
  EXPECT_EQ(pick, "Erste Box\xFEZweite Box\xFE");
  EXPECT_EQ(SplitPickText(pick), (std::vector<std::string>{"Erste Box", "Zweite Box"}));
}

TEST(ShufflerLists, OriginFilesInAnyLetterCase) {
  vm::TempDir dir;
  dir.Write("b.org", "x");
  dir.Write("A.ORG", "x");
  dir.Write("TEARLINE.TXT", "x");
  // A directory with a fitting name must not be offered as an origin file.
  dir.MakeDirectory("C.ORG");
  EXPECT_EQ(OriginFiles(dir.path()), (std::vector<std::string>{"A.ORG", "b.org"}));
}

TEST(ShufflerLists, RandomLineNumbers) {
  EXPECT_EQ(RandomLineNumber(0.0, 5), 1u);
  // 0.999999 * 5 is just under 5, so its whole part 4 plus 1 gives the last line.
  EXPECT_EQ(RandomLineNumber(0.999999, 5), 5u);
  EXPECT_EQ(RandomLineNumber(0.5, 4), 3u);
}

}  // namespace
}  // namespace vmconf::shuffler

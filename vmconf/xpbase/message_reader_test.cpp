#include "vmconf/xpbase/message_reader.h"

#include <gtest/gtest.h>

#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf::xp {
namespace {

// Reads header lines until the empty line or the end, like the statistics do.
std::vector<std::string> Header(MessageLineReader& reader) {
  std::vector<std::string> lines;
  for (int guard = 0; guard < 1000; ++guard) {
    MessageLine line = reader.ReadLine();
    if (line.text == "\r\n") break;
    if (!line.text.empty()) lines.push_back(line.text);
    if (line.end_of_file) break;
  }
  return lines;
}

TEST(MessageLineReader, LinesKeepTheirCrLfAndTheTextFollows) {
  MemorySource source("xx" + ComposeStoredMessage({"ABS: a@b.de", "BET: Hallo"}, "Text\r\nmehr"));
  MessageLineReader reader(&source);
  reader.Start(2);
  EXPECT_EQ(Header(reader), (std::vector<std::string>{"ABS: a@b.de\r\n", "BET: Hallo\r\n", "LEN: 10\r\n"}));
  const MessageText text = reader.ReadText(10);
  EXPECT_EQ(text.outcome, TextOutcome::kRead);
  EXPECT_EQ(text.text, "Text\r\nmehr");
}

TEST(MessageLineReader, HeaderLineLongerThanABlockReadsWhole) {
  const std::string long_subject = "BET: " + std::string(450, 'x');
  MemorySource source(ComposeStoredMessage({"ABS: a@b.de", long_subject}, "T"));
  MessageLineReader reader(&source);
  reader.Start(0);
  const std::vector<std::string> lines = Header(reader);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], long_subject + "\r\n");
  EXPECT_EQ(reader.ReadText(1).text, "T");
}

TEST(MessageLineReader, EndOfFileInsideTheHeader) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;  // what Header() collects
  };
  const Case cases[] = {
      {"ABS: a\r\nBET: abgeschnit", {"ABS: a\r\n", "***"}},  // a partial last line
      {"ABS: a\r\n", {"ABS: a\r\n"}},                       // header without its empty line
      {"", {}},
  };
  for (const Case& c : cases) {
    MemorySource source(c.bytes);
    MessageLineReader reader(&source);
    reader.Start(0);
    EXPECT_EQ(Header(reader), c.lines) << c.bytes;
    const MessageLine after = reader.ReadLine();
    EXPECT_TRUE(after.end_of_file);
    EXPECT_EQ(after.text, "");
  }
}

TEST(MessageLineReader, EndlessLineStaysBounded) {
  // 100 KB without a line end: the reader keeps at most the pending limit and
  // ends with the cut-line marker instead of growing or looping.
  MemorySource source(std::string(100000, 'g'));
  MessageLineReader reader(&source);
  reader.Start(0);
  const MessageLine line = reader.ReadLine();
  EXPECT_TRUE(line.end_of_file);
  EXPECT_EQ(line.text, "***");

  // A huge line that does end: its tail comes back, never more than the limit.
  MemorySource ending(std::string(50000, 'g') + "\r\nLEN: 0\r\n");
  MessageLineReader second(&ending);
  second.Start(0);
  const MessageLine tail = second.ReadLine();
  EXPECT_FALSE(tail.end_of_file);
  EXPECT_LE(tail.text.size(), kPendingLimit + kLineBlockSize);
  EXPECT_EQ(tail.text.substr(tail.text.size() - 2), "\r\n");
  EXPECT_EQ(second.ReadLine().text, "LEN: 0\r\n");
}

TEST(MessageLineReader, TextLengths) {
  struct Case {
    std::int64_t length;
    TextOutcome outcome;
    std::string text;
  };
  const std::string body = "0123456789";
  const Case cases[] = {
      {10, TextOutcome::kRead, body},
      {4, TextOutcome::kRead, "0123"},  // shorter than what the carry holds
      {0, TextOutcome::kEmpty, ""},
      {-5, TextOutcome::kNegative, ""},
      {16000, TextOutcome::kCutOff, body},  // runs past the end of the file
      {16001, TextOutcome::kOverflow, "\xFEOverflow\xFE"},
      {20000, TextOutcome::kOverflow, "\xFEOverflow\xFE"},
  };
  for (const Case& c : cases) {
    MemorySource source(ComposeStoredMessage({"ABS: a"}, body));
    MessageLineReader reader(&source);
    reader.Start(0);
    Header(reader);
    const MessageText text = reader.ReadText(c.length);
    EXPECT_EQ(text.outcome, c.outcome) << c.length;
    EXPECT_EQ(text.text, c.text) << c.length;
  }
}

TEST(MessageLineReader, OverflowLeavesThePositionOnTheText) {
  // After the overflow marker nothing of the text is consumed: the position
  // is the first text byte, whatever the carry buffer held.
  const std::string stored = ComposeStoredMessage({"ABS: a", "LEN: 20000"}, "Anfang");
  MemorySource source(stored);
  MessageLineReader reader(&source);
  reader.Start(0);
  Header(reader);
  EXPECT_EQ(reader.ReadText(20000).outcome, TextOutcome::kOverflow);
  EXPECT_EQ(reader.NextPosition(), stored.size() - 6);
}

TEST(MessageLineReader, TextLongerThanTheCarryIsReadFromTheFile) {
  const std::string text(5000, 't');
  MemorySource source(ComposeStoredMessage({"ABS: a"}, text) + "NEXT");
  MessageLineReader reader(&source);
  reader.Start(0);
  Header(reader);
  EXPECT_EQ(reader.ReadText(5000).text, text);
  EXPECT_EQ(reader.ReadLine().text, "***");  // "NEXT" without a line end
}

TEST(LenValue, ParsesLikeTheReaders) {
  struct Case {
    const char* value;
    std::int64_t number;
  };
  const Case cases[] = {{"25", 25}, {"  25", 25}, {"", 0}, {"abc", 0}, {"-7", -7},
                        {"12x", 12}, {"99999999999999999999", 0xFFFFFFFFLL}};
  for (const Case& c : cases) EXPECT_EQ(ParseLenValue(c.value), c.number) << c.value;
}

}  // namespace
}  // namespace vmconf::xp

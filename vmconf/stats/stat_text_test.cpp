#include "vmconf/stats/stat_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string_view>

#include "common/text.h"
#include "common/zconnect_forms_test.h"

#include "vmconf/stats/day_number.h"

namespace vmconf::stats {
namespace {

TEST(DayNumber, DatesAndNumbersBothWays) {
  struct Case {
    const char* date;
    int32_t number;
  };
  const Case cases[] = {
      {"29.02.1996", 2450143}, {"01.03.1996", 2450144}, {"01.01.2000", 2451545},
      {"09.03.1996", 2450152}, {"31.12.1999", 2451544}, {"15.10.1582", 0},
      {"01.01.1583", 2299239},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DateToDayNumber(c.date), c.number);
    // 0 is the answer for "no date" and has no way back, so 15.10.1582 is converted forwards only.
    if (c.number != 0) {
      EXPECT_EQ(DayNumberToDate(c.number), c.date);
    }
  }
}

TEST(DayNumber, TextsThatAreNoDate) {
  for (const char* text : {"", "abc", "01.01.82", "01.01.1582", "01.01.99999999"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DateToDayNumber(text), 0);
  }
  // Separators and ranges are not checked: 30.02. is the 1st of March.
  EXPECT_EQ(DateToDayNumber("30-02-1996"), DateToDayNumber("01.03.1996"));
}

TEST(DayNumber, PeriodLengthAndWeekday) {
  // Both end days belong to the period, hence the + 1: the numbers differ by 6, the period has 7
  // days.
  EXPECT_EQ(DateToDayNumber("07.03.1996") - DateToDayNumber("01.03.1996") + 1, 7);
  EXPECT_EQ(WeekdayOf(DateToDayNumber("01.01.2000")), 7);  // Saturday
  EXPECT_EQ(WeekdayOf(DateToDayNumber("02.01.2000")), 1);  // Sunday
  // 1393 days before 01.01.2000, exactly 199 weeks, so a Saturday again.
  EXPECT_EQ(WeekdayOf(DateToDayNumber("09.03.1996")), 7);
}

TEST(QuoteShare, Examples) {
  struct Case {
    std::string text;
    int share;
  };
  const Case cases[] = {
      {"", 0},
      {">abc\r\ndef\r\n--- x\r\n", 31},  // 4 / (18 - 5)
      {">a\r\n>b\r\n", 100},             // quoted lines alone: all of it is quoted
      {" > a\r\n>b\r\n--- t\r\n", 100},   // tearlines do not count against it
      {">a\r\n>b\r\nx", 44},            // text behind the last CR: 4 / 9
      {"abc\r\ndef\r\n", 0},
      {"     >x\r\nabc\r\n", 14},        // blanks go first, then ">" counts: 2 / 14
      {"123456>\r\n", 0},                // ">" only as seventh character
      {">abc", 0},                       // no CR: no line at all
      {">ab\r\nxy\r\n* Origin: x\r\n", 27},  // 3 / (22 - 11): the origin line is left out
      {">ab\r\n* Origin: x\r\n", 100},
      {"* Origin: x\r\n>ab\r\n", 17},    // an origin line that is not the last counts: 3 / 18
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QuoteShare(c.text), c.share);
  }
}

// The share counted line by line, one search per line: what QuoteShare
// must answer for any text.
int QuoteShareByLines(std::string_view text) {
  // Without this an empty text would leave 0 as the divisor below.
  if (text.empty()) return 0;
  int64_t quoted = 0, excluded = 0, plain_lines = 0;
  std::string_view last_line;
  bool have_line = false, last_plain = false;
  size_t start = 0;
  for (size_t cr; (cr = text.find('\r', start)) != std::string_view::npos;) {
    std::string_view line = text.substr(start, cr - start);
    while (!line.empty() && line[0] == ' ') line.remove_prefix(1);
    // The blanks removed above are missing from the line's size but stay in the divisor: five
    // blanks and ">x" add only 2 to quoted.
    const bool is_quote = line.substr(0, 6).find('>') != std::string_view::npos;
    // A line can be both: "--- >x" has its ">" in fifth place and is added to quoted and to
    // excluded.
    const bool is_tearline = line.substr(0, 4) == "--- ";
    if (is_quote) quoted += static_cast<int64_t>(line.size());
    if (is_tearline) excluded += static_cast<int64_t>(line.size());
    last_plain = !is_quote && !is_tearline;
    // An empty line is plain too: ">a" and an empty line, each with CR LF, give 2 / 6, so 33 and
    // not 100.
    if (last_plain) ++plain_lines;
    last_line = line;
    have_line = true;
    start = cr + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  // Whether an origin line is the last is known only after the loop, so its count as a plain line
  // is taken back here.
  if (have_line && last_line.substr(0, 6) == "* Orig") {
    excluded += static_cast<int64_t>(last_line.size());
    if (last_plain) --plain_lines;
  }
  // Line ends stay in the divisor, so ">a" and ">b" alone would reach only 4 / 8; this case lifts
  // them to 100. Text behind the last line end rules it out.
  if (quoted > 0 && plain_lines == 0 && start >= text.size()) return 100;
  // The divisor is at least 1: a line is excluded at most once, and its CR stays in the whole.
  const double x = static_cast<double>(quoted) /
                   static_cast<double>(static_cast<int64_t>(text.size()) - excluded);
  // Lines counted both ways can pass 1: "--- >x" and "a", each with CR LF, give 6 / (11 - 6).
  if (x >= 1) return 100;
  return static_cast<int>(vm::RoundHalfEven(x * 100));
}

TEST(QuoteShare, LinesAcrossEveryOffsetCountAsLineByLine) {
  // Pieces glued in a fixed pseudo-random order, so that line ends, blanks
  // and '>' fall at every offset of a 16-byte step.
  const std::string_view pieces[] = {"\r\n", "\r", "\n", " ", "   ", ">", "abc", "--- ",
                                     "* Origin: x", "\r\r\n", "Hallo Welt, wie geht's", ">>"};
  std::uint32_t seed = 12345;
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // Runs through 0 to 59 pieces, so the empty text comes up as well.
    const int count = round % 60;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after a few steps, so the choice is taken from the
      // high ones.
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    SCOPED_TRACE(text);
    EXPECT_EQ(QuoteShare(text), QuoteShareByLines(text));
  }
}

TEST(BareSubject, ReplyPrefixesGo) {
  struct Case {
    const char* subject;
    const char* bare;
  };
  // The colon makes the prefix: "Re" and "RE^2 Hallo" stay whole, while "Re:" alone leaves
  // nothing.
  const Case cases[] = {
      {"Re: AW", "AW"},        {"RE^2: Hallo", "Hallo"}, {"A: RE: Test", "Test"},
      {"Test", "Test"},        {"Re", "Re"},             {"re:re:  x", "x"},
      {"RE^2 Hallo", "RE^2 Hallo"}, {"Re:", ""},         {"A^3: Re: y", "y"},
      {"Antwort", "Antwort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    EXPECT_EQ(BareSubject(c.subject), c.bare);
  }
}

MessageHeader Parse(StatMode mode, const std::vector<std::string>& lines) {
  MessageHeader header;
  for (const std::string& line : lines) TakeHeaderLine(line + "\r\n", mode, header);
  return header;
}

TEST(MessageHeaderLines, NamesAndRecipients) {
  struct Case {
    StatMode mode;
    std::vector<std::string> lines;
    const char* name;
    const char* recipient;
  };
  // In subject mode a missing BET: line gives "<...>", but one that is present and empty gives an
  // empty name.
  const Case cases[] = {
      {StatMode::kUser, {"ABS: Testuser@box.zer", "X-XP-FTO: Otto"}, "Testuser", "Otto"},
      {StatMode::kUser, {"  abs:   \tTab@x", "X-XP-FTO:\tAnna"}, "Tab", "Anna"},
      {StatMode::kUser, {"ABS: OhneAt"}, "OhneAt", ""},
      {StatMode::kUser, {"BET: Nur Betreff"}, "", ""},
      {StatMode::kUser, {"X-XP-ATT: 1"}, "", ""},
      {StatMode::kSubject, {"BET: Re: Test", "X-XP-FTO: Otto"}, "Test", ""},
      {StatMode::kSubject, {"ABS: a@b"}, "<...>", ""},
      {StatMode::kSubject, {"BET: "}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    // Must stay a named variable: the name and recipient compared below are views that may point
    // into it.
    const MessageHeader header = Parse(c.mode, c.lines);
    EXPECT_EQ(NameOf(header, c.mode), c.name);
    EXPECT_EQ(RecipientOf(header, c.mode), c.recipient);
  }
}

// Header lines as other programs write them: the keyword in any letter
// case, blanks or TABs behind the colon.
TEST(MessageHeaderLines, EveryFormOfTheKeywords) {
  for (const vm::testing::HeaderForm& form : vm::testing::HeaderForms()) {
    SCOPED_TRACE(form.name);
    MessageHeader header = Parse(StatMode::kUser, {form.Line("ABS:", "Testuser@box.zer"),
                                                   form.Line("EDA:", "19920607140703S+2"),
                                                   form.Line("LEN:", "1234"), form.Line("X-XP-FTO:", "Otto")});
    EXPECT_EQ(NameOf(header, StatMode::kUser), "Testuser");
    EXPECT_EQ(RecipientOf(header, StatMode::kUser), "Otto");
    EXPECT_EQ(header.hours, std::vector<std::int8_t>{14});
    EXPECT_EQ(header.text_length, 1234);
    header = Parse(StatMode::kSubject, {form.Line("BET:", "Re: Test")});
    EXPECT_EQ(NameOf(header, StatMode::kSubject), "Test");
  }
}

// Every EDA: line counts its hour; one with an hour outside 0-23 counts
// nothing and takes nothing from the others.
TEST(MessageHeaderLines, EveryDateLineCountsItsHour) {
  const struct Case {
    std::vector<std::string> lines;
    std::vector<std::int8_t> hours;
  } cases[] = {
      {{"EDA: 19960309143000W+1", "EDA: 19960309160000W+1"}, {14, 16}},
      {{"EDA: 19960309143000W+1", "EDA: 19960309993000W+1"}, {14}},
      {{"EDA: 19960309993000W+1", "EDA: 19960309080000W+1"}, {8}},
      {{"EDA: 19960309143000W+1", "EDA: 19960309143000W+1"}, {14, 14}},
  };
  for (const Case& c : cases) {
    // Both lines are read here, so a case needs at least two.
    SCOPED_TRACE(c.lines[0] + " / " + c.lines[1]);
    EXPECT_EQ(Parse(StatMode::kUser, c.lines).hours, c.hours);
  }
}

TEST(MessageHeaderLines, LengthHourAndEnd) {
  MessageHeader header = Parse(StatMode::kUser, {"LEN:  1234", "EDA: 19960309143000W+1"});
  EXPECT_EQ(header.text_length, 1234);
  EXPECT_EQ(header.hours, std::vector<std::int8_t>{14});
  header = Parse(StatMode::kUser, {"EDA: 19960309993000W+1"});
  EXPECT_TRUE(header.hours.empty());
  // Too short to hold an hour, which must add no entry.
  header = Parse(StatMode::kUser, {"EDA: 1996"});
  EXPECT_TRUE(header.hours.empty());
  EXPECT_EQ(header.text_length, 0);
  EXPECT_TRUE(IsHeaderEnd("\r\n"));
  EXPECT_TRUE(IsHeaderEnd("   \r\n"));
  EXPECT_FALSE(IsHeaderEnd("\n"));
  EXPECT_FALSE(IsHeaderEnd("x\r\n"));
}

}  // namespace
}  // namespace vmconf::stats

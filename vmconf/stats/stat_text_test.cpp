#include "vmconf/stats/stat_text.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(DateToDayNumber("07.03.1996") - DateToDayNumber("01.03.1996") + 1, 7);
  EXPECT_EQ(WeekdayOf(DateToDayNumber("01.01.2000")), 7);  // Saturday
  EXPECT_EQ(WeekdayOf(DateToDayNumber("02.01.2000")), 1);  // Sunday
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

TEST(BareSubject, ReplyPrefixesGo) {
  struct Case {
    const char* subject;
    const char* bare;
  };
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
    const MessageHeader header = Parse(c.mode, c.lines);
    EXPECT_EQ(NameOf(header, c.mode), c.name);
    EXPECT_EQ(RecipientOf(header, c.mode), c.recipient);
  }
}

TEST(MessageHeaderLines, LengthHourAndEnd) {
  MessageHeader header = Parse(StatMode::kUser, {"LEN:  1234", "EDA: 19960309143000W+1"});
  EXPECT_EQ(header.text_length, 1234);
  EXPECT_EQ(header.hour, 14);
  header = Parse(StatMode::kUser, {"EDA: 19960309993000W+1"});
  EXPECT_EQ(header.hour, -1);
  header = Parse(StatMode::kUser, {"EDA: 1996"});
  EXPECT_EQ(header.hour, -1);
  EXPECT_EQ(header.text_length, 0);
  EXPECT_TRUE(IsHeaderEnd("\r\n"));
  EXPECT_TRUE(IsHeaderEnd("   \r\n"));
  EXPECT_FALSE(IsHeaderEnd("\n"));
  EXPECT_FALSE(IsHeaderEnd("x\r\n"));
}

}  // namespace
}  // namespace vmconf::stats

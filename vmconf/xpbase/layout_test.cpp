#include "vmconf/xpbase/layout.h"

#include <gtest/gtest.h>

#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf::xp {
namespace {

// Goes through a full-size record rather than calling DecodePackedDate directly, so the offsets
// 134 to 136 are tested along with the bit arithmetic. The length must be at least
// kMinMessageRecord, which DecodeMessageRecord requires.
std::string MessageRecordWithDate(unsigned char b134, unsigned char b135, unsigned char b136) {
  std::string record(kMinMessageRecord, '\0');
  record[134] = static_cast<char>(b134);
  record[135] = static_cast<char>(b135);
  record[136] = static_cast<char>(b136);
  return record;
}

TEST(PackedDate, DecodesDayMonthAndCentury) {
  struct Case {
    unsigned char b134, b135, b136;
    const char* text;
  };
  const Case cases[] = {
      {0x80, 0x34, 96, "09.03.1996"},  // day 1 + 2 * 4, month 3
      {0x80, 0x34, 5, "09.03.2005"},
      {0x80, 0x34, 69, "09.03.2069"},
      {0x80, 0x34, 70, "09.03.1970"},  // CrossPoint's 1970, the first year it stores
      {0x80, 0x34, 71, "09.03.1971"},
      {0x80, 0x34, 105, "09.03.2005"},  // CrossPoint's own form: plus 100 from 2000 on
      {0x80, 0x34, 169, "09.03.2069"},
      {0x7F, 0x34, 96, "08.03.1996"},  // the low seven bits are not the date
      {0x80, 0xCF, 99, "31.12.1999"},
      {0x00, 0x10, 0, "00.01.2000"},   // day 0: not a date, read as it is
  };
  for (const Case& c : cases) {
    const MessageRecord message = DecodeMessageRecord(MessageRecordWithDate(c.b134, c.b135, c.b136));
    EXPECT_EQ(message.date.Text(), c.text) << int(c.b134) << " " << int(c.b135) << " " << int(c.b136);
  }
}

TEST(PackedDate, EncodingRoundTripsAndKeepsTheLowBits) {
  for (const PackedDate date : {PackedDate{9, 3, 1996}, PackedDate{31, 12, 2069}, PackedDate{1, 1, 1970}}) {
    unsigned char b134 = 0x55, b135 = 0, b136 = 0;
    EncodePackedDate(date, b134, b135, b136);
    EXPECT_EQ(b134 & 0x7F, 0x55);
    EXPECT_EQ(DecodePackedDate(b134, b135, b136).Text(), date.Text());
  }
  unsigned char b134 = 0, b135 = 0, b136 = 0;
  EncodePackedDate(PackedDate{9, 3, 2005}, b134, b135, b136);
  EXPECT_EQ(b136, 105);
}

TEST(DayNumber, MatchesTheCalendarCount) {
  struct Case {
    PackedDate date;
    std::int32_t number;
  };
  // 29.02.1996 and 01.03.1996 must be consecutive numbers, which pins the leap day. The rows with
  // 0 cover both reasons for that answer: a year before 1583 and a day or month outside the
  // calendar.
  const Case cases[] = {
      {{1, 1, 2000}, 2451545},
      {{29, 2, 1996}, 2450143},
      {{1, 3, 1996}, 2450144},
      {{1, 1, 1500}, 0},   // before 1583
      {{0, 3, 1996}, 0},   // not a date
      {{9, 13, 1996}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.date.DayNumber(), c.number) << c.date.Text();
    // 0 means that there is no day number, so there is nothing to convert back.
    if (c.number != 0) {
      EXPECT_EQ(DateOfDayNumber(c.number).Text(), c.date.Text());
    }
  }
}

TEST(MessageRecord, EveryFieldAtItsOffset) {
  // The filler 0x77 differs from what a cleared buffer would hold, so a byte the encoder wrongly
  // touches shows up below. The record has to be longer than 158 bytes for the check of byte 158
  // to see filler.
  std::string record(kFixtureMessageRecord, '\x77');
  MessageRecord message;
  message.status = 0;
  message.board_type = 'A';
  message.board = BoardNumber::FromBoardBytes(0x12, 0x34);
  message.date = {9, 3, 1996};
  message.text_length = 0x01020304;
  message.flags = 0x11;
  message.storage = 13;
  // Every byte is above 0x7F, so a decoder that joins plain chars without going through unsigned
  // char would give a wrong value.
  message.position = 0xA0B0C0D0;
  message.stored_length = 0x00000501;
  EncodeMessageRecord(message, record);

  // Byte 9 holds board-record byte 2, byte 10 board-record byte 1.
  EXPECT_EQ(record[9], '\x34');
  EXPECT_EQ(record[10], '\x12');
  EXPECT_EQ(record.substr(141, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(record[148], '\x11');
  EXPECT_EQ(record[149], '\x0D');
  EXPECT_EQ(record.substr(150, 4), std::string("\xD0\xC0\xB0\xA0", 4));
  // The explicit length 4 is needed: without it the string would end at the first zero byte.
  EXPECT_EQ(record.substr(154, 4), std::string("\x01\x05\x00\x00", 4));
  // Bytes that no field names stay as CrossPoint left them.
  EXPECT_EQ(record[1], '\x77');
  EXPECT_EQ(record[133], '\x77');
  EXPECT_EQ(record[137], '\x77');
  EXPECT_EQ(record[158], '\x77');

  const MessageRecord back = DecodeMessageRecord(record);
  EXPECT_EQ(back.board, message.board);
  EXPECT_EQ(back.date.Text(), "09.03.1996");
  EXPECT_EQ(back.text_length, message.text_length);
  EXPECT_EQ(back.flags, message.flags);
  EXPECT_EQ(back.storage, 13);
  EXPECT_EQ(back.position, message.position);
  EXPECT_EQ(back.stored_length, message.stored_length);

  PatchMessageLengths(record, 7, 8);
  EXPECT_EQ(DecodeMessageRecord(record).text_length, 7u);
  EXPECT_EQ(DecodeMessageRecord(record).stored_length, 8u);
  // The position occupies bytes 150 to 153, directly before the second patched length at 154, so a
  // patch that starts too early would damage it.
  EXPECT_EQ(DecodeMessageRecord(record).position, message.position);
}

// Pointing a record at a new stored copy writes the three fields in two
// pieces and no other byte: a record whose every other byte is 0xEE keeps
// them all, the status bits and the storage number between the pieces too.
TEST(MessageRecord, StoredCopyWritesTouchOnlyTheirFields) {
  const std::vector<FieldWrite> writes = StoredCopyWrites({0x04030201, 0x14131211, 0x24232221});
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], (FieldWrite{141, "\x01\x02\x03\x04"}));
  EXPECT_EQ(writes[1], (FieldWrite{150, "\x11\x12\x13\x14\x21\x22\x23\x24"}));
  std::string record(200, '\xEE');
  ApplyFieldWrites(writes, record);
  const MessageRecord back = DecodeMessageRecord(record);
  EXPECT_EQ(back.text_length, 0x04030201u);
  EXPECT_EQ(back.position, 0x14131211u);
  EXPECT_EQ(back.stored_length, 0x24232221u);
  std::string others = record;
  others.replace(150, 8, 8, '\xEE');
  others.replace(141, 4, 4, '\xEE');
  EXPECT_EQ(others, std::string(200, '\xEE'));
  EXPECT_EQ(back.flags, 0xEE);
  EXPECT_EQ(back.storage, 0xEE);
}

TEST(MessageRecord, ShufflerCandidatesHaveBitZeroAndNotBitFour) {
  const struct {
    std::uint8_t flags;
    bool candidate;
  } rows[] = {{0x01, true}, {0x00, false}, {0x11, false}, {0x10, false}, {0xEF, true}, {0xFF, false}};
  for (const auto& row : rows) {
    EXPECT_EQ(IsShufflerCandidate(row.flags), row.candidate) << int(row.flags);
  }
}

TEST(BoardRecord, DisplayNameAndListingRules) {
  struct Case {
    std::uint8_t status;
    std::string field;
    bool listed;
    const char* name;
  };
  const Case cases[] = {
      {0, "A/TEST", true, "/TEST"},
      {0, "A/Z-NETZ/ALT/TEST", true, "/Z-NETZ/ALT/TEST"},
      {1, "A/TEST", false, "/TEST"},       // status 1
      {0, "$/TIMEOUT", false, "/TIMEOUT"},  // "$/T" boards
      {0, "$/ANDERES", true, "/ANDERES"},
      {2, "U/hans@box.de", true, "/hans@box.de"},
      {0, "", false, ""},                   // no field at all
      {0, "A", false, ""},                  // type character only
  };
  for (const Case& c : cases) {
    BoardRecord board{c.status, BoardNumber{7}, c.field};
    // 40 bytes hold the longest field here (6 + 17 = 23), so the encoder cuts nothing and the
    // names can be compared whole.
    std::string record(40, '\0');
    EncodeBoardRecord(board, record);
    BoardRecord back;
    ASSERT_EQ(DecodeBoardRecord(record, back), RecordCheck::kOk) << c.field;
    EXPECT_EQ(back.IsListed(), c.listed) << c.field;
    EXPECT_EQ(back.DisplayName(), c.name) << c.field;
    EXPECT_EQ(back.number.value, 7) << c.field;
  }
}

TEST(BoardRecord, FieldRunningPastTheRecordIsRefused) {
  std::string record(20, '\0');
  // One byte too many is the smallest overrun, which pins the exact limit: n = 14 would still fit.
  record[5] = 15;  // 6 + 15 > 20
  BoardRecord board;
  EXPECT_EQ(DecodeBoardRecord(record, board), RecordCheck::kFieldBeyondRecord);
  EXPECT_TRUE(board.field.empty());
}

TEST(DbHeader, ShapesOfDamagedFiles) {
  struct Case {
    std::uint32_t r, h;
    std::uint64_t size;
    DbShape shape;
  };
  // Rows are built so that the expected shape is decided by one rule where possible. With R = 100,
  // ten records fit exactly and only the minimum of 158 fails; with R = 65535, two records fit
  // exactly and only the all-ones rule objects. The 20-byte file also breaks the rules for R and
  // H, so the length test has to come first, just as R = 0 must be reported before "too short".
  const Case cases[] = {
      {200, 256, 256, DbShape::kSound},  // no records
      {200, 256, 256 + 3 * 200, DbShape::kSound},
      {200, 256, 256 + 3 * 200 + 7, DbShape::kTrailingPartial},
      {0, 256, 1000, DbShape::kRecordLengthZero},
      {5000, 256, 1000, DbShape::kRecordLongerThanFile},
      {200, 4000, 1000, DbShape::kHeaderBeyondEnd},
      {200, 10, 1000, DbShape::kHeaderBeyondEnd},  // H inside the header fields
      {100, 256, 1256, DbShape::kRecordTooShort},  // messages need 158 bytes
      {200, 256, 20, DbShape::kTooShort},
      {65535, 256, 256 + 2 * 65535, DbShape::kLengthAllOnes},  // a wiped header
      {200, 65535, 65535 + 200, DbShape::kLengthAllOnes},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckDbShape({c.r, c.h}, c.size, kMinMessageRecord), c.shape)
        << "R=" << c.r << " H=" << c.h << " size=" << c.size;
  }
  // The 7 left-over bytes are dropped: 607 / 200 gives 3.
  EXPECT_EQ(WholeRecords({200, 256}, 256 + 3 * 200 + 7), 3u);
  EXPECT_NE(DescribeDbShape(DbShape::kRecordLengthZero, "MSGS.DB1").find("MSGS.DB1"), std::string::npos);
  const std::string head = EncodeDbHeader(200, 256);
  EXPECT_EQ(head.size(), 256u);
  EXPECT_EQ(DecodeDbHeader(head).record_length, 200u);
  EXPECT_EQ(DecodeDbHeader(head).header_length, 256u);
}

TEST(BoardEntry, NameTabsMarkAndNumberBytes) {
  // The second number byte is deliberately 0xFE, the same value as the mark. Splitting therefore
  // has to count 8 bytes from the end; a search for the last character 254 would hit the number
  // instead.
  const std::string entry = MakeBoardEntry("/TEST", BoardNumber::FromBoardBytes(0x01, 0xFE));
  EXPECT_EQ(entry, std::string("/TEST\t\t\t\t\t\xFE\x01\xFE", 13));
  std::string name;
  BoardNumber number;
  ASSERT_TRUE(SplitBoardEntry(entry, name, number));
  EXPECT_EQ(name, "/TEST");
  EXPECT_EQ(number.first(), 0x01);
  EXPECT_EQ(number.second(), 0xFE);
  EXPECT_FALSE(SplitBoardEntry("/TEST", name, number));
}

TEST(TallyRecord, HighByteFirstSignedAndCapped) {
  TallyRecord tally;
  tally.name = "Hans Meier";
  tally.max_quote = 80;
  tally.received = ClampTally(300);
  tally.written = ClampTally(32767 + 1);  // an increment past the top stays there
  tally.average_quote = 12;
  tally.size_hundreds = ClampTally(1000000);
  const std::string record = EncodeTallyRecord(tally);
  ASSERT_EQ(record.size(), kTallyRecordSize);
  EXPECT_EQ(record.substr(0, 22), "Hans Meier            ");
  EXPECT_EQ(record.substr(23, 2), std::string("\x01\x2C", 2));  // 300 = 1 * 256 + 44
  EXPECT_EQ(record.substr(25, 2), std::string("\x7F\xFF", 2));
  const TallyRecord back = DecodeTallyRecord(record);
  EXPECT_EQ(back.received, 300);
  EXPECT_EQ(back.written, 32767);
  EXPECT_EQ(back.size_hundreds, 32767);
  EXPECT_EQ(back.max_quote, 80);
  EXPECT_EQ(back.average_quote, 12);
  // A high byte of 128 or more reads negative.
  EXPECT_EQ(GetTally16(std::string("\x80\x00", 2), 0), -32768);
  tally.name = std::string(30, 'x');
  EXPECT_EQ(EncodeTallyRecord(tally).substr(0, 22), std::string(22, 'x'));
}

TEST(DefaultBox, FirstLineWithTheKeyInCapitals) {
  struct Case {
    const char* config;
    const char* box;
  };
  // The first row holds two matching lines: the earlier one wins although its key is in mixed
  // case, so the key is compared without regard to case, and its value loses the leading blanks.
  const Case cases[] = {
      {"Foo=1\r\nDefaultBox=   meinbox\r\nDEFAULTBOX=zweite\r\n", "MEINBOX"},
      {"defaultbox=a=b\n", "A=B"},  // the value starts behind the first "="
      {"XDEFAULTBOX=x\r\n", "X"},   // "contains" is enough
      {"Box=1\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultBoxFromConfig(c.config), c.box) << c.config;
}

}  // namespace
}  // namespace vmconf::xp

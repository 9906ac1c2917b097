#include "vmconf/xpbase/layout.h"

#include <algorithm>
#include <cstdio>

#include "common/cp437.h"
#include "common/text.h"

using namespace vm::literals;

namespace vmconf::xp {

namespace {

// The cast matters where char is signed: a byte such as 0xFE would otherwise widen to a negative
// number and spoil the shifts and ORs built on it. The offset is not checked.
unsigned char Byte(std::string_view bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset]);
}

}  // namespace

// Low byte first: the bytes 34 12 (hex) give 0x1234.
std::uint16_t Get16(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(Byte(bytes, offset) | (Byte(bytes, offset + 1) << 8));
}

std::uint32_t Get32(std::string_view bytes, std::size_t offset) {
  // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 does not
  // fit a signed int.
  return static_cast<std::uint32_t>(Byte(bytes, offset)) |
         (static_cast<std::uint32_t>(Byte(bytes, offset + 1)) << 8) |
         (static_cast<std::uint32_t>(Byte(bytes, offset + 2)) << 16) |
         (static_cast<std::uint32_t>(Byte(bytes, offset + 3)) << 24);
}

// Overwrites in place and never grows the string, which must already reach past the last byte
// written.
void Put16(std::string& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// --- database header --------------------------------------------------------

DbHeader DecodeDbHeader(std::string_view head) {
  DbHeader header;
  // With too few bytes the fields keep their defaults; CheckDbShape reports such a file from its
  // size before it looks at them.
  if (head.size() < kMinHeaderBytes) return header;
  header.record_length = Get16(head, kRecordLengthOffset);
  header.header_length = Get16(head, kHeaderLengthOffset);
  return header;
}

// The first failing test decides the answer, and the order protects the last one: the modulo needs
// a record length other than 0, and the unsigned subtraction needs a header that ends within the
// file.
DbShape CheckDbShape(const DbHeader& header, std::uint64_t file_size,
                     std::size_t min_record) {
  if (file_size < kMinHeaderBytes) return DbShape::kTooShort;
  if (header.record_length == 0) return DbShape::kRecordLengthZero;
  // All bits set is what a wiped or garbled header holds, not a length that
  // a database is written with; its records would read as noise.
  if (header.record_length == 0xFFFF || header.header_length == 0xFFFF) {
    return DbShape::kLengthAllOnes;
  }
  // H inside the two fields it is read from cannot be a real header.
  if (header.header_length < kMinHeaderBytes || header.header_length > file_size) {
    return DbShape::kHeaderBeyondEnd;
  }
  if (header.record_length > file_size) return DbShape::kRecordLongerThanFile;
  if (header.record_length < min_record) return DbShape::kRecordTooShort;
  if ((file_size - header.header_length) % header.record_length != 0) {
    return DbShape::kTrailingPartial;
  }
  return DbShape::kSound;
}

// Rounds down, so an incomplete last record is not counted: with a header of 100 and records of 90
// bytes, a file of 1010 bytes has 10 records and 10 bytes left over. It guards against division by
// zero and wrap-around itself, so it can be called without CheckDbShape.
std::uint64_t WholeRecords(const DbHeader& header, std::uint64_t file_size) {
  if (header.record_length == 0 || header.header_length > file_size) return 0;
  return (file_size - header.header_length) / header.record_length;
}

// An empty result means the file can be read. That includes a partial last record, which has its
// own text in DescribeTrailingPartial because only that record is skipped.
std::string DescribeDbShape(DbShape shape, std::string_view file_name) {
  std::string why;
  switch (shape) {
    case DbShape::kSound:
    case DbShape::kTrailingPartial:
      return {};
    case DbShape::kTooShort:
      why = "die Datei ist zu kurz für einen Dateikopf"_cp437;
      break;
    case DbShape::kRecordLengthZero:
      why = "die Satzlänge ist 0"_cp437;
      break;
    case DbShape::kRecordTooShort:
      why = "die Satzlänge ist zu klein"_cp437;
      break;
    case DbShape::kRecordLongerThanFile:
      why = "die Satzlänge ist größer als die Datei"_cp437;
      break;
    case DbShape::kHeaderBeyondEnd:
      why = "die Kopflänge zeigt hinter das Dateiende"_cp437;
      break;
    case DbShape::kLengthAllOnes:
      why = "Satz- oder Kopflänge ist 65535, der Dateikopf ist zerstört"_cp437;
      break;
  }
  return std::string(file_name) + " ist beschädigt: "_cp437 + why +
         ". Die Datei wird nicht gelesen.";
}

std::string DescribeTrailingPartial(std::string_view file_name) {
  return std::string(file_name) +
         " ist beschädigt: der letzte Satz ist unvollständig und wird "
         "übergangen."_cp437;
}

// The buffer has at least the minimum size so that both length fields fit. Both lengths must fit
// 16 bits, as the casts drop anything higher.
std::string EncodeDbHeader(std::uint32_t record_length, std::uint32_t header_length) {
  std::string head(std::max<std::size_t>(header_length, kMinHeaderBytes), '\0');
  Put16(head, kRecordLengthOffset, static_cast<std::uint16_t>(record_length));
  Put16(head, kHeaderLengthOffset, static_cast<std::uint16_t>(header_length));
  return head;
}

// --- board record -----------------------------------------------------------

std::string BoardRecord::DisplayName() const {
  // The first byte of the field is not part of the name, so "$/Tabc" shows as "/Tabc"; a field of
  // one byte or none has no name.
  return field.size() < 2 ? std::string() : field.substr(1);
}

bool BoardRecord::IsListed() const {
  if (status == kBoardStatusHidden) return false;
  if (field.size() < 2) return false;
  return field.compare(0, 3, "$/T") != 0;
}

// Status and number are filled in even when the field runs past the record; the field itself is
// then left as in a fresh BoardRecord.
RecordCheck DecodeBoardRecord(std::string_view record, BoardRecord& out) {
  out = BoardRecord{};
  out.status = Byte(record, kBoardStatusOffset);
  out.number = BoardNumber::FromBoardBytes(Byte(record, kBoardNumberOffset),
                                           Byte(record, kBoardNumberOffset + 1));
  const std::size_t n = Byte(record, kBoardFieldLengthOffset);
  // Must come before substr, which would silently shorten the field instead of reporting it.
  if (kBoardFieldOffset + n > record.size()) return RecordCheck::kFieldBeyondRecord;
  out.field.assign(record.substr(kBoardFieldOffset, n));
  return RecordCheck::kOk;
}

// Writes only the bytes it knows; the rest of the record, including what follows a shorter new
// field, keeps its old content.
void EncodeBoardRecord(const BoardRecord& board, std::string& record) {
  record[kBoardStatusOffset] = static_cast<char>(board.status);
  record[kBoardNumberOffset] = static_cast<char>(board.number.first());
  record[kBoardNumberOffset + 1] = static_cast<char>(board.number.second());
  const std::size_t room = record.size() > kBoardFieldOffset ? record.size() - kBoardFieldOffset : 0;
  // The length is a single byte, hence at most 255, and a field too long for the record is cut.
  const std::size_t n = std::min({board.field.size(), room, std::size_t{255}});
  record[kBoardFieldLengthOffset] = static_cast<char>(n);
  std::copy_n(board.field.begin(), n, record.begin() + kBoardFieldOffset);
}

// --- dates --------------------------------------------------------------------

std::string PackedDate::Text() const {
  char text[48];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
  return text;
}

// Gives 0 for a day or month out of range. The day is not checked against its month: 31 February
// counts on to 2 or 3 March.
std::int32_t PackedDate::DayNumber() const {
  if (day < 1 || day > 31 || month < 1 || month > 12) return 0;
  return DayNumberOf(day, month, year);
}

PackedDate DecodePackedDate(unsigned char b134, unsigned char b135, unsigned char b136) {
  PackedDate date;
  date.day = (b134 >> 7) + 2 * (b135 & 15);
  date.month = b135 >> 4;
  date.year = b136 >= 70 ? 1900 + b136 : 2000 + b136;
  return date;
}

void EncodePackedDate(const PackedDate& date, unsigned char& b134, unsigned char& b135,
                      unsigned char& b136) {
  b134 = static_cast<unsigned char>((b134 & 0x7F) | ((date.day & 1) << 7));
  b135 = static_cast<unsigned char>(((date.month & 15) << 4) | ((date.day >> 1) & 15));
  b136 = static_cast<unsigned char>(date.year - 1900);
}

// Counts from March, so that January and February are months 10 and 11 of the year before and a
// leap day falls at the year's end. 1.1.2000 becomes m 10, c 19, y 99: 693960 + 36159 + 306 + 1 +
// 1721119 = 2451545. Years before 1583 give 0.
std::int32_t DayNumberOf(int day, int month, int year) {
  if (year < 1583) return 0;
  int m;
  if (month > 2) {
    m = month - 3;
  } else {
    m = month + 9;
    year -= 1;
  }
  const std::int32_t c = year / 100;
  const std::int32_t y = year % 100;
  return (146097 * c) / 4 + (1461 * y) / 4 + (153 * m + 2) / 5 + day + 1721119;
}

// Reverses DayNumberOf, but m here starts at 1 for March. 2451545 gives c 19, y 99, d 307 and m
// 11, hence 1.1.2000. j must be above 1721119, since the divisions need a non-negative a; the 0
// that stands for a bad date must not come here.
PackedDate DateOfDayNumber(std::int32_t j) {
  const std::int32_t a = 4 * j - 6884477;
  const std::int32_t c = a / 146097;
  const std::int32_t r = (a % 146097) / 4;
  const std::int32_t b = 4 * r + 3;
  const std::int32_t y = b / 1461;
  const std::int32_t d = (b % 1461) / 4 + 1;
  const std::int32_t e = 5 * d - 3;
  const std::int32_t m = e / 153 + 1;
  PackedDate date;
  date.day = (e % 153) / 5 + 1;
  if (m < 11) {
    date.month = m + 2;
    date.year = 100 * c + y;
  } else {
    date.month = m - 10;
    date.year = 100 * c + y + 1;
  }
  return date;
}

// --- message record ---------------------------------------------------------

MessageRecord DecodeMessageRecord(std::string_view record) {
  MessageRecord message;
  message.status = Byte(record, kMsgStatusOffset);
  message.board_type = record[kMsgBoardTypeOffset];
  // Bytes 9 and 10 hold the board number the other way round.
  message.board = BoardNumber::FromBoardBytes(Byte(record, kMsgBoardNumberOffset + 1),
                                              Byte(record, kMsgBoardNumberOffset));
  message.date = DecodePackedDate(Byte(record, kMsgDateOffset), Byte(record, kMsgDateOffset + 1),
                                  Byte(record, kMsgDateOffset + 2));
  // The seven bits beside the day's lowest bit are kept so that encoding can put them back.
  message.date_low_bits = Byte(record, kMsgDateOffset) & 0x7F;
  message.text_length = Get32(record, kMsgTextLengthOffset);
  message.flags = Byte(record, kMsgFlagsOffset);
  message.storage = Byte(record, kMsgStorageOffset);
  message.position = Get32(record, kMsgPositionOffset);
  message.stored_length = Get32(record, kMsgStoredLengthOffset);
  return message;
}

void EncodeMessageRecord(const MessageRecord& message, std::string& record) {
  record[kMsgStatusOffset] = static_cast<char>(message.status);
  record[kMsgBoardTypeOffset] = message.board_type;
  record[kMsgBoardNumberOffset] = static_cast<char>(message.board.second());
  record[kMsgBoardNumberOffset + 1] = static_cast<char>(message.board.first());
  // Set before the call, because EncodePackedDate only adds the day bit to this byte.
  unsigned char b134 = message.date_low_bits & 0x7F;
  unsigned char b135 = 0;
  unsigned char b136 = 0;
  EncodePackedDate(message.date, b134, b135, b136);
  record[kMsgDateOffset] = static_cast<char>(b134);
  record[kMsgDateOffset + 1] = static_cast<char>(b135);
  record[kMsgDateOffset + 2] = static_cast<char>(b136);
  Put32(record, kMsgTextLengthOffset, message.text_length);
  record[kMsgFlagsOffset] = static_cast<char>(message.flags);
  record[kMsgStorageOffset] = static_cast<char>(message.storage);
  Put32(record, kMsgPositionOffset, message.position);
  Put32(record, kMsgStoredLengthOffset, message.stored_length);
}

// Leaves every other byte alone, including those that MessageRecord does not carry.
void PatchMessageLengths(std::string& record, std::uint32_t text_length,
                         std::uint32_t stored_length) {
  Put32(record, kMsgTextLengthOffset, text_length);
  Put32(record, kMsgStoredLengthOffset, stored_length);
}

bool IsShufflerCandidate(std::uint8_t flags) {
  return (flags & kMsgFlagShufflerCandidate) != 0 && (flags & kMsgFlagShufflerExcluded) == 0;
}

std::vector<FieldWrite> StoredCopyWrites(const StoredCopy& copy) {
  std::string text_length(4, '\0');
  Put32(text_length, 0, copy.text_length);
  std::string place(kMsgStoredLengthOffset + 4 - kMsgPositionOffset, '\0');
  Put32(place, 0, copy.position);
  Put32(place, kMsgStoredLengthOffset - kMsgPositionOffset, copy.stored_length);
  return {{kMsgTextLengthOffset, std::move(text_length)}, {kMsgPositionOffset, std::move(place)}};
}

void ApplyFieldWrites(const std::vector<FieldWrite>& writes, std::string& record) {
  for (const FieldWrite& write : writes) record.replace(write.offset, write.bytes.size(), write.bytes);
}

std::string StorageFileName(int storage) {
  return "MPUFFER." + std::to_string(storage);
}

// --- board entry --------------------------------------------------------------

std::string MakeBoardEntry(std::string_view display_name, BoardNumber number) {
  std::string entry(display_name);
  entry += "\t\t\t\t\t";
  entry += '\xFE';
  entry += static_cast<char>(number.first());
  entry += static_cast<char>(number.second());
  return entry;
}

// Looks for the tail from the end, so tabs or 0xFE within the name do no harm. On false both
// outputs are unchanged.
bool SplitBoardEntry(std::string_view entry, std::string& display_name, BoardNumber& number) {
  if (entry.size() < kBoardEntryTail) return false;
  const std::size_t tail = entry.size() - kBoardEntryTail;
  if (entry.substr(tail, 6) != std::string_view("\t\t\t\t\t\xFE", 6)) return false;
  display_name.assign(entry.substr(0, tail));
  number = BoardNumber::FromBoardBytes(Byte(entry, tail + 6), Byte(entry, tail + 7));
  return true;
}

std::string BoardEntryDisplayName(std::string_view entry) {
  return std::string(entry.size() >= kBoardEntryTail ? entry.substr(0, entry.size() - kBoardEntryTail)
                                                     : entry);
}

// --- tally record -------------------------------------------------------------

std::int16_t ClampTally(std::int64_t value) {
  if (value > kTallyMax) return kTallyMax;
  if (value < -32768) return -32768;
  return static_cast<std::int16_t>(value);
}

void PutTally16(std::string& out, std::size_t offset, std::int16_t value) {
  // Made unsigned first, since / and % on a negative value would not give its two bytes; -2 is
  // stored as FF FE.
  const auto raw = static_cast<std::uint16_t>(value);
  out[offset] = static_cast<char>(raw / 256);
  out[offset + 1] = static_cast<char>(raw % 256);
}

std::int16_t GetTally16(std::string_view in, std::size_t offset) {
  const auto raw = static_cast<std::uint16_t>((Byte(in, offset) << 8) | Byte(in, offset + 1));
  return static_cast<std::int16_t>(raw);
}

// The name keeps its padding blanks. The offsets must stay in step with AppendTallyRecord.
TallyRecord DecodeTallyRecord(std::string_view record) {
  TallyRecord tally;
  tally.name.assign(record.substr(0, kTallyNameWidth));
  tally.max_quote = Byte(record, 22);
  tally.received = GetTally16(record, 23);
  tally.written = GetTally16(record, 25);
  tally.average_quote = Byte(record, 27);
  tally.size_hundreds = GetTally16(record, 28);
  return tally;
}

std::string EncodeTallyRecord(const TallyRecord& tally) {
  std::string record;
  AppendTallyRecord(tally, record);
  return record;
}

void AppendTallyRecord(const TallyRecord& tally, std::string& out) {
  const std::size_t at = out.size();
  out.append(kTallyRecordSize, ' ');
  std::copy_n(tally.name.begin(), kTallyNameWidth, out.begin() + at);
  out[at + 22] = static_cast<char>(tally.max_quote);
  PutTally16(out, at + 23, tally.received);
  PutTally16(out, at + 25, tally.written);
  out[at + 27] = static_cast<char>(tally.average_quote);
  PutTally16(out, at + 28, tally.size_hundreds);
}

// --- XPOINT2.CFG ----------------------------------------------------------------

std::string DefaultBoxFromConfig(std::string_view config) {
  for (std::string_view line : vm::SplitLines(config, vm::LoneCr::kEndsLine)) {
    const std::string upper = vm::UpperAscii(line);
    if (upper.find("DEFAULTBOX=") != std::string::npos) {
      return vm::TrimLeft(std::string_view(upper).substr(upper.find('=') + 1));
    }
  }
  return {};
}

}  // namespace vmconf::xp

#pragma once
// Byte layouts of CrossPoint's files as this suite reads and writes them:
// the database header shared by BRETTER.DB1 and MSGS.DB1, the board record,
// the message record, the packed message date, the board entry of the board
// lists and the tally record of USRMAIL.QVZ.
//
// Everything here works on bytes already in memory; nothing opens a file.
// All offsets count from 0. Numbers are little-endian and unsigned unless a
// field says otherwise. A record is handed in as the R bytes read from the
// file; decoders never look past the bytes they are given.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vmconf::xp {

// ---------------------------------------------------------------------------
// Database header (BRETTER.DB1 and MSGS.DB1 alike)
//
//   offset 34, 2 bytes: record length R (16-bit LE)
//   offset 36, 2 bytes: header length H (16-bit LE) = offset of the first record
//
// The records follow back to back, R bytes each, up to the end of the file.
// No other header byte is read or ever written.
inline constexpr std::size_t kRecordLengthOffset = 34;
inline constexpr std::size_t kHeaderLengthOffset = 36;
// A file shorter than this cannot hold the two fields.
inline constexpr std::size_t kMinHeaderBytes = 38;

struct DbHeader {
  std::uint32_t record_length = 0;  // R
  std::uint32_t header_length = 0;  // H
};

// What a database file looks like once its header has been checked against
// its size and the smallest record the reader needs.
enum class DbShape {
  kSound,               // size == H + k * R
  kTrailingPartial,     // whole records fit, then a piece shorter than R
  kTooShort,            // fewer than 38 bytes: no header to read
  kRecordLengthZero,    // R == 0
  kRecordTooShort,      // R smaller than the fields the reader needs
  kRecordLongerThanFile,// R larger than the whole file
  kHeaderBeyondEnd,     // H past the end of the file (or inside the two fields)
  kLengthAllOnes,       // R or H is 65535: the header was wiped or overwritten
};

// Reads R and H from the first bytes of a file (at least kMinHeaderBytes).
DbHeader DecodeDbHeader(std::string_view head);

// Classifies a file of file_size bytes with the given header. min_record is
// the smallest R whose records hold every field the reader uses
// (kMinBoardRecord, kMinMessageRecord). A file of H bytes exactly (no records)
// is sound.
DbShape CheckDbShape(const DbHeader& header, std::uint64_t file_size,
                     std::size_t min_record);

// Number of whole records behind the header (0 for the unusable shapes).
std::uint64_t WholeRecords(const DbHeader& header, std::uint64_t file_size);

// German text for a damaged file, naming it: "BRETTER.DB1 ist beschädigt:
// ...". Code page 437 bytes. Empty for kSound and kTrailingPartial (which
// callers report as a warning of their own, see DescribeTrailingPartial).
std::string DescribeDbShape(DbShape shape, std::string_view file_name);
std::string DescribeTrailingPartial(std::string_view file_name);

// Header bytes for a new file of H bytes (H >= 38) with R and H filled in
// and every other byte 0. Used by the fixture writers only.
std::string EncodeDbHeader(std::uint32_t record_length,
                           std::uint32_t header_length);

// ---------------------------------------------------------------------------
// Board record (BRETTER.DB1)
//
//   offset 0, 1 byte : status; 1 = not listed (a deleted record: CrossPoint
//                      puts a free-list link over bytes 1-4 and leaves the
//                      rest as it was)
//   offset 1, 2 bytes: board number, kept as two raw bytes (see BoardNumber)
//   offset 5, 1 byte : length n of the board field
//   offset 6, n bytes: board field = type character + board name
//                      (the name, n - 1 bytes, starts at offset 7)
//
// The display name is the name part: board field "A/Z-NETZ/ALT/TEST" shows
// as "/Z-NETZ/ALT/TEST". A field that begins with "$/T" is not listed.
inline constexpr std::size_t kBoardStatusOffset = 0;
inline constexpr std::size_t kBoardNumberOffset = 1;
inline constexpr std::size_t kBoardFieldLengthOffset = 5;
inline constexpr std::size_t kBoardFieldOffset = 6;
inline constexpr std::size_t kMinBoardRecord = 6;
inline constexpr std::uint8_t kBoardStatusHidden = 1;

// A board number as its two bytes. `value` joins them so that sets and maps
// can use one integer: value = board-record byte 1 + 256 * byte 2, which is
// message-record byte 10 + 256 * byte 9.
struct BoardNumber {
  std::uint16_t value = 0;
  unsigned char first() const { return static_cast<unsigned char>(value & 0xFF); }
  unsigned char second() const { return static_cast<unsigned char>(value >> 8); }
  // From board-record bytes 1 and 2 in that order.
  static BoardNumber FromBoardBytes(unsigned char byte1, unsigned char byte2) {
    return BoardNumber{static_cast<std::uint16_t>(byte1 | (byte2 << 8))};
  }
  friend bool operator==(BoardNumber a, BoardNumber b) { return a.value == b.value; }
  friend bool operator<(BoardNumber a, BoardNumber b) { return a.value < b.value; }
};

struct BoardRecord {
  std::uint8_t status = 0;
  BoardNumber number;
  std::string field;  // type character + name, as stored (n bytes)

  // The type character, or 0 for an empty field.
  char type() const { return field.empty() ? '\0' : field[0]; }
  // The n - 1 bytes behind the type character ("" for n of 0 or 1).
  std::string DisplayName() const;
  // Listed in the board lists: status not 1, field not beginning with "$/T",
  // and a field of at least two bytes (a record without a name is not
  // listed: there would be nothing to show or pick).
  bool IsListed() const;
};

enum class RecordCheck { kOk, kFieldBeyondRecord };

// Decodes one board record of R bytes (record.size() >= kMinBoardRecord).
// A board field whose length n runs past the record yields
// kFieldBeyondRecord and leaves `out` with status and number only.
RecordCheck DecodeBoardRecord(std::string_view record, BoardRecord& out);

// Writes status, number, n and the field into a record of R bytes (other
// bytes untouched). The field is cut to what fits and to 255 bytes.
void EncodeBoardRecord(const BoardRecord& board, std::string& record);

// ---------------------------------------------------------------------------
// Message record (MSGS.DB1)
//
//   offset   0, 1 byte : status; the statistics count only status 0; 1 is a
//                        deleted record (a free-list link in bytes 1-4, the
//                        other bytes stale)
//   offset   6, 1 byte : type character of the message's board ("A" counts)
//   offset   9, 2 bytes: board number in the opposite order: byte 9 = board
//                        record byte 2, byte 10 = board record byte 1
//   offset 134, 3 bytes: packed date (see PackedDate)
//   offset 141, 4 bytes: length of the message text (32-bit LE)
//   offset 148, 1 byte : status bits (the Shuffler: bit 0 set, bit 4 clear)
//   offset 149, 1 byte : storage number nn -> file MPUFFER.nn
//   offset 150, 4 bytes: position of the stored message in MPUFFER.nn (LE)
//   offset 154, 4 bytes: length of the stored message, header + text (LE)
//
// Bytes 133 and 137 belong to neighbouring fields that the suite never reads.
inline constexpr std::size_t kMsgStatusOffset = 0;
inline constexpr std::uint8_t kMsgStatusDeleted = 1;
inline constexpr std::size_t kMsgBoardTypeOffset = 6;
inline constexpr std::size_t kMsgBoardNumberOffset = 9;
inline constexpr std::size_t kMsgDateOffset = 134;
inline constexpr std::size_t kMsgTextLengthOffset = 141;
inline constexpr std::size_t kMsgFlagsOffset = 148;
inline constexpr std::size_t kMsgStorageOffset = 149;
inline constexpr std::size_t kMsgPositionOffset = 150;
inline constexpr std::size_t kMsgStoredLengthOffset = 154;
inline constexpr std::size_t kMinMessageRecord = 158;

// Storage numbers whose files the readers open.
inline constexpr int kFirstStorage = 10;
inline constexpr int kLastStorage = 19;

// Packed date, three bytes at 134..136 (b134, b135, b136):
//   day   = (b134 >> 7) + 2 * (b135 & 15)   (bits 7-11 of the LE word at 134)
//   month = b135 >> 4
//   year  = 1900 + b136 when b136 >= 70, else 2000 + b136
// CrossPoint stores the two-digit year plus 100 for 2000-2069 (2005 is 105,
// 1970 is 70); a byte below 70 is read as a year of 2000-2069 too.
// The low seven bits of b134 are not part of the date; readers ignore them.
struct PackedDate {
  int day = 0;
  int month = 0;
  int year = 0;  // four digits

  // "DD.MM.YYYY".
  std::string Text() const;
  // Day number (astronomical day count, 01.01.2000 = 2451545); 0 when the
  // date is not a calendar date (month 0, day 0, month above 12 ...).
  std::int32_t DayNumber() const;
};

PackedDate DecodePackedDate(unsigned char b134, unsigned char b135,
                            unsigned char b136);
// Sets bit 7 of b134 and all of b135, b136 from the date as CrossPoint does
// (years 1970-2069, b136 = year - 1900); the low seven bits of b134 are kept.
void EncodePackedDate(const PackedDate& date, unsigned char& b134,
                      unsigned char& b135, unsigned char& b136);

// Day number of a calendar date by the Gregorian day count the statistics
// use (01.01.2000 = 2451545), computed in 32 bits; 0 for a year before 1583.
// Does not check day and month.
std::int32_t DayNumberOf(int day, int month, int year);

// Reverse of DayNumberOf.
PackedDate DateOfDayNumber(std::int32_t day_number);

struct MessageRecord {
  std::uint8_t status = 0;
  char board_type = 'A';
  BoardNumber board;  // normalised to board-record order
  PackedDate date;
  std::uint8_t date_low_bits = 0;   // low seven bits of b134, carried as found
  std::uint32_t text_length = 0;
  std::uint8_t flags = 0;
  std::uint8_t storage = 10;
  std::uint32_t position = 0;
  std::uint32_t stored_length = 0;
};

// Decodes the fields above from a record of R >= kMinMessageRecord bytes.
MessageRecord DecodeMessageRecord(std::string_view record);

// Writes every field above into a record of R >= kMinMessageRecord bytes,
// leaving all other bytes as they are (so a rewrite keeps what CrossPoint
// stored there).
void EncodeMessageRecord(const MessageRecord& message, std::string& record);

// Rewrites only the two length fields (offsets 141 and 154).
void PatchMessageLengths(std::string& record, std::uint32_t text_length,
                         std::uint32_t stored_length);

// Status bits at offset 148 that the Shuffler tests: a record with bit 0
// set and bit 4 clear is a message whose stored copy it may replace.
inline constexpr std::uint8_t kMsgFlagShufflerCandidate = 0x01;  // bit 0
inline constexpr std::uint8_t kMsgFlagShufflerExcluded = 0x10;   // bit 4
bool IsShufflerCandidate(std::uint8_t flags);

// The fields that point a message record at its stored copy.
struct StoredCopy {
  std::uint32_t text_length = 0;    // offset 141
  std::uint32_t position = 0;       // offset 150
  std::uint32_t stored_length = 0;  // offset 154
};

// Bytes of a record written in place: `bytes` go to `offset`, counted
// within the record.
struct FieldWrite {
  std::size_t offset = 0;
  std::string bytes;
  bool operator==(const FieldWrite&) const = default;
};

// The writes that point a message record at a new stored copy, and nothing
// else: the text length (141-144), then position and stored length
// (150-157), which lie side by side and go in one piece. The bytes between
// them (145-149, the status bits and the storage number among them) are
// never written, so what another program changed there stays.
std::vector<FieldWrite> StoredCopyWrites(const StoredCopy& copy);

// The record as it is after the writes.
void ApplyFieldWrites(const std::vector<FieldWrite>& writes, std::string& record);

// "MPUFFER.nn" for a storage number.
std::string StorageFileName(int storage);

// ---------------------------------------------------------------------------
// Board entry of the statistics dialog's board lists:
//   display name + 5 TABs + character 254 + board-record bytes 1 and 2.
// The TABs push the number out of sight; the last eight bytes are not part
// of the name. The board picker lists the display name alone.
inline constexpr std::size_t kBoardEntryTail = 8;

std::string MakeBoardEntry(std::string_view display_name, BoardNumber number);

// Splits an entry made by MakeBoardEntry. Answers false (and leaves the
// outputs alone) for a text without the 8-byte tail.
bool SplitBoardEntry(std::string_view entry, std::string& display_name,
                     BoardNumber& number);

// The display name of an entry: the entry without its 8-byte tail (a text
// shorter than the tail stands as it is).
std::string BoardEntryDisplayName(std::string_view entry);

// ---------------------------------------------------------------------------
// Tally record (USRMAIL.QVZ in VmDir): 30 bytes, no file header, appended.
//
//   offset  0, 22 bytes: name (sender, subject or recipient), cut to 22 or
//                        padded with blanks to 22
//   offset 22,  1 byte : highest quote share, 0-100
//   offset 23,  2 bytes: messages received, 16-bit, HIGH byte first, signed
//   offset 25,  2 bytes: messages written, 16-bit, high byte first, signed
//   offset 27,  1 byte : average quote share, 0-100
//   offset 28,  2 bytes: size in units of 100 bytes, high byte first, signed
//
// The 16-bit fields read as signed numbers (high byte >= 128 reads
// negative); the encoder therefore never stores more than 32767.
inline constexpr std::size_t kTallyRecordSize = 30;
inline constexpr std::size_t kTallyNameWidth = 22;
inline constexpr std::int32_t kTallyMax = 32767;

// The name of a tally record: always its 22 bytes, cut or padded with
// blanks when it is set. Held in the record itself, so that a tally of a
// hundred thousand names needs no string of its own for each.
class TallyRecordName {
 public:
  TallyRecordName() { bytes_.fill(' '); }
  TallyRecordName(std::string_view name) { assign(name); }  // NOLINT: as a string would be
  TallyRecordName& operator=(std::string_view name) {
    assign(name);
    return *this;
  }
  void assign(std::string_view name) {
    const std::size_t n = std::min(name.size(), bytes_.size());
    std::copy_n(name.begin(), n, bytes_.begin());
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(n), bytes_.end(), ' ');
  }
  const char* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return kTallyNameWidth; }
  const char* begin() const { return bytes_.data(); }
  const char* end() const { return bytes_.data() + bytes_.size(); }
  std::string_view view() const { return {bytes_.data(), bytes_.size()}; }
  operator std::string_view() const { return view(); }  // NOLINT: read as a string
  friend bool operator==(const TallyRecordName& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const TallyRecordName& name) {
    return out << name.view();
  }

 private:
  std::array<char, kTallyNameWidth> bytes_;
};

struct TallyRecord {
  TallyRecordName name;
  std::uint8_t max_quote = 0;
  std::int16_t received = 0;
  std::int16_t written = 0;
  std::uint8_t average_quote = 0;
  std::int16_t size_hundreds = 0;
};

// Decodes 30 bytes (record.size() >= 30).
TallyRecord DecodeTallyRecord(std::string_view record);
// 30 bytes; the name cut or blank-padded to 22.
std::string EncodeTallyRecord(const TallyRecord& tally);
// The same 30 bytes, appended to `out`.
void AppendTallyRecord(const TallyRecord& tally, std::string& out);
// Clamps a count before it is stored: above 32767 gives 32767, below
// -32768 gives -32768.
std::int16_t ClampTally(std::int64_t value);
// The two bytes of a count, high byte first (value / 256, value % 256).
void PutTally16(std::string& out, std::size_t offset, std::int16_t value);
std::int16_t GetTally16(std::string_view in, std::size_t offset);

// ---------------------------------------------------------------------------
// XPOINT2.CFG: CrossPoint's default box is the value of the first line that
// contains "DEFAULTBOX=" in capitals: the text behind the line's first "=",
// leading blanks removed, in capitals. Empty when no line has it.
// `config` is the whole file; CR LF and lone LF both end a line.
std::string DefaultBoxFromConfig(std::string_view config);

// Little-endian helpers for the layouts above (bounds are the caller's).
std::uint16_t Get16(std::string_view bytes, std::size_t offset);
std::uint32_t Get32(std::string_view bytes, std::size_t offset);
void Put16(std::string& bytes, std::size_t offset, std::uint16_t value);
void Put32(std::string& bytes, std::size_t offset, std::uint32_t value);

}  // namespace vmconf::xp

#pragma once
// Writers for CrossPoint-style message bases: small fixtures in tests, the
// demo installation and the large synthetic bases of the benchmarks.
//
// The program itself never creates or extends BRETTER.DB1 or MSGS.DB1; only
// tests and tools use these. Every byte written follows layout.h; the bytes
// that layout.h does not name are 0.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "vmconf/xpbase/layout.h"

namespace vmconf::xp {

// Record and header lengths the writers use unless told otherwise. They are
// deliberately not the smallest possible ones, so that readers that assume
// a fixed length fail the tests.
inline constexpr std::uint32_t kFixtureBoardRecord = 96;
inline constexpr std::uint32_t kFixtureBoardHeader = 128;
inline constexpr std::uint32_t kFixtureMessageRecord = 200;
inline constexpr std::uint32_t kFixtureMessageHeader = 256;
// The lengths of CrossPoint's own files (later versions append fields at the
// end of a record; every offset in layout.h stays where it is).
inline constexpr std::uint32_t kCrossPointBoardRecord = 236;
inline constexpr std::uint32_t kCrossPointBoardHeader = 384;
inline constexpr std::uint32_t kCrossPointMessageRecord = 247;
inline constexpr std::uint32_t kCrossPointMessageHeader = 704;

// The bytes of a whole BRETTER.DB1: header, then one record per board.
std::string BuildBoardDb(const std::vector<BoardRecord>& boards,
                         std::uint32_t record_length = kFixtureBoardRecord,
                         std::uint32_t header_length = kFixtureBoardHeader);

// The bytes of one message record of record_length bytes.
std::string BuildMessageRecord(const MessageRecord& message,
                               std::uint32_t record_length = kFixtureMessageRecord);

// The bytes of a whole MSGS.DB1: header, then one record per message.
std::string BuildMessageDb(const std::vector<MessageRecord>& messages,
                           std::uint32_t record_length = kFixtureMessageRecord,
                           std::uint32_t header_length = kFixtureMessageHeader);

// A stored message in ZCONNECT form: each header line + CR LF, then
// "LEN: " + the text's length + CR LF (unless a LEN: line, in any letter case, is
// among header_lines: then that one stands as given, for damaged-file
// fixtures), the empty line, the text.
std::string ComposeStoredMessage(const std::vector<std::string>& header_lines,
                                 std::string_view text);

// A storage file under construction: appends stored messages and answers
// where each one begins.
class StoreFileBuilder {
 public:
  // Appends the bytes; returns their position (counted from 0).
  std::uint32_t Append(std::string_view stored_message);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// One message for XpBaseFixture::AddMessage.
struct FixtureMessage {
  BoardNumber board;
  char board_type = 'A';
  std::uint8_t status = 0;
  std::uint8_t flags = 0;
  PackedDate date{1, 1, 2000};
  int storage = 10;
  std::vector<std::string> header_lines;  // without CR LF and without LEN:
  std::string text;
};

// A whole message base in memory, written into a directory at once:
//
//   XpBaseFixture base;
//   BoardNumber test = base.AddBoard("A/TEST");
//   base.AddMessage({.board = test, .date = {9, 3, 1996},
//                    .header_lines = {"ABS: a@b.de", "BET: Hallo"},
//                    .text = "Text\r\n"});
//   ASSERT_TRUE(base.WriteTo(dir).ok());
//
// Board numbers are given out from 1 upwards unless AddBoard is told one.
//
// XpBaseFixture::LikeCrossPoint() lays the files out as CrossPoint's own
// are (record and header lengths above); AddDeletedBoard and
// AddDeletedRecord put in deleted records as CrossPoint leaves them.
class XpBaseFixture {
 public:
  // A fixture with the record and header lengths of CrossPoint's files.
  static XpBaseFixture LikeCrossPoint();

  BoardNumber AddBoard(std::string field, std::uint8_t status = 0);
  void AddBoard(const BoardRecord& board);

  // Stores the message in its storage file and adds its record; returns the
  // record (with position, text_length and stored_length filled in).
  const MessageRecord& AddMessage(const FixtureMessage& message);
  // Adds a record as given, pointing wherever it points (damaged fixtures).
  void AddRawRecord(const MessageRecord& record) { records_.push_back(record); }

  // A deleted record as CrossPoint leaves it: status 1, bytes 1-4 a link of
  // its free list (32-bit LE, over the board number), every other byte as
  // the record held it before (stale, given here).
  void AddDeletedBoard(const BoardRecord& stale, std::uint32_t free_link);
  void AddDeletedRecord(const MessageRecord& stale, std::uint32_t free_link);

  std::vector<BoardRecord>& boards() { return boards_; }
  std::vector<MessageRecord>& records() { return records_; }
  // Storage file contents by number (10..19, or others for damaged fixtures).
  std::map<int, StoreFileBuilder>& stores() { return stores_; }

  std::uint32_t board_record_length = kFixtureBoardRecord;
  std::uint32_t board_header_length = kFixtureBoardHeader;
  std::uint32_t message_record_length = kFixtureMessageRecord;
  std::uint32_t message_header_length = kFixtureMessageHeader;

  // Writes BRETTER.DB1, MSGS.DB1 and every MPUFFER.nn that holds a message
  // into dir (a directory path, with or without a trailing "/"), through the
  // file layer, replacing files of those names.
  vm::Status WriteTo(const std::string& dir) const;
  // Only BRETTER.DB1 / only MSGS.DB1 and the storage files.
  vm::Status WriteBoardsTo(const std::string& dir) const;
  vm::Status WriteMessagesTo(const std::string& dir) const;

 private:
  std::uint16_t next_number_ = 1;
  std::vector<BoardRecord> boards_;
  std::vector<MessageRecord> records_;
  std::map<int, StoreFileBuilder> stores_;
  // Deleted records by their index: the free-list link in bytes 1-4.
  std::map<std::size_t, std::uint32_t> deleted_boards_;
  std::map<std::size_t, std::uint32_t> deleted_records_;
};

// Writes `bytes` as the file dir + name through the file layer (replacing).
vm::Status WriteFixtureFile(const std::string& dir, std::string_view name,
                            std::string_view bytes);

}  // namespace vmconf::xp

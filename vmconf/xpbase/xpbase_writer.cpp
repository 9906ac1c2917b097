#include "vmconf/xpbase/xpbase_writer.h"

#include <algorithm>

#include "common/files.h"
#include "common/zconnect.h"

namespace vmconf::xp {

std::string BuildBoardDb(const std::vector<BoardRecord>& boards, std::uint32_t record_length,
                         std::uint32_t header_length) {
  std::string bytes = EncodeDbHeader(record_length, header_length);
  // Pads or cuts the encoded header, so the first record begins exactly at header_length.
  bytes.resize(header_length);
  std::string record;
  for (const BoardRecord& board : boards) {
    // Zeroed again for each board, so nothing of the previous one remains where the encoder writes
    // nothing.
    record.assign(record_length, '\0');
    EncodeBoardRecord(board, record);
    bytes += record;
  }
  return bytes;
}

std::string BuildMessageRecord(const MessageRecord& message, std::uint32_t record_length) {
  // The encoder gets at least kMinMessageRecord bytes even for a smaller record_length; the resize
  // below then cuts off what lies beyond it.
  std::string record(std::max<std::uint32_t>(record_length, kMinMessageRecord), '\0');
  EncodeMessageRecord(message, record);
  record.resize(record_length);
  return record;
}

std::string BuildMessageDb(const std::vector<MessageRecord>& messages,
                           std::uint32_t record_length, std::uint32_t header_length) {
  std::string bytes = EncodeDbHeader(record_length, header_length);
  bytes.resize(header_length);
  bytes.reserve(header_length + messages.size() * record_length);
  for (const MessageRecord& message : messages) bytes += BuildMessageRecord(message, record_length);
  return bytes;
}

std::string ComposeStoredMessage(const std::vector<std::string>& header_lines,
                                 std::string_view text) {
  std::string bytes;
  bool has_len = false;
  for (const std::string& line : header_lines) {
    if (vm::MatchHeaderKeyword(line, "LEN:")) has_len = true;
    bytes += line;
    bytes += "\r\n";
  }
  if (!has_len) bytes += "LEN: " + std::to_string(text.size()) + "\r\n";
  bytes += "\r\n";
  bytes += text;
  return bytes;
}

std::uint32_t StoreFileBuilder::Append(std::string_view stored_message) {
  const auto position = static_cast<std::uint32_t>(bytes_.size());
  bytes_ += stored_message;
  return position;
}

namespace {

// Status 1 and the free-list link over bytes 1-4 of the records listed.
void MarkDeleted(std::string& db, std::uint32_t header_length, std::uint32_t record_length,
                 const std::map<std::size_t, std::uint32_t>& deleted) {
  for (const auto& [index, link] : deleted) {
    const std::size_t at = header_length + index * record_length;
    db[at] = 1;
    for (int i = 0; i < 4; ++i) db[at + 1 + i] = static_cast<char>((link >> (8 * i)) & 0xFF);
  }
}

}  // namespace

XpBaseFixture XpBaseFixture::LikeCrossPoint() {
  XpBaseFixture base;
  base.board_record_length = kCrossPointBoardRecord;
  base.board_header_length = kCrossPointBoardHeader;
  base.message_record_length = kCrossPointMessageRecord;
  base.message_header_length = kCrossPointMessageHeader;
  return base;
}

void XpBaseFixture::AddDeletedBoard(const BoardRecord& stale, std::uint32_t free_link) {
  deleted_boards_[boards_.size()] = free_link;
  boards_.push_back(stale);
}

void XpBaseFixture::AddDeletedRecord(const MessageRecord& stale, std::uint32_t free_link) {
  deleted_records_[records_.size()] = free_link;
  records_.push_back(stale);
}

BoardNumber XpBaseFixture::AddBoard(std::string field, std::uint8_t status) {
  BoardRecord board;
  board.status = status;
  board.number = BoardNumber{next_number_};
  board.field = std::move(field);
  AddBoard(board);
  return board.number;
}

void XpBaseFixture::AddBoard(const BoardRecord& board) {
  // Keeps automatic numbers above explicit ones: after board 7 the next is 8, while a lower number
  // leaves the counter alone.
  if (board.number.value >= next_number_) next_number_ = static_cast<std::uint16_t>(board.number.value + 1);
  boards_.push_back(board);
}

const MessageRecord& XpBaseFixture::AddMessage(const FixtureMessage& message) {
  const std::string stored = ComposeStoredMessage(message.header_lines, message.text);
  MessageRecord record;
  record.status = message.status;
  record.board_type = message.board_type;
  record.board = message.board;
  record.date = message.date;
  record.flags = message.flags;
  record.storage = static_cast<std::uint8_t>(message.storage);
  record.position = stores_[message.storage].Append(stored);
  // Counts the actual text, even where header_lines brings a LEN: line with another number.
  record.text_length = static_cast<std::uint32_t>(message.text.size());
  record.stored_length = static_cast<std::uint32_t>(stored.size());
  records_.push_back(record);
  // The reference points into records_, so adding another record may invalidate it.
  return records_.back();
}

vm::Status WriteFixtureFile(const std::string& dir, std::string_view name, std::string_view bytes) {
  return vm::Files().ReplaceAll(vm::JoinPath(dir, name), bytes);
}

vm::Status XpBaseFixture::WriteBoardsTo(const std::string& dir) const {
  std::string db = BuildBoardDb(boards_, board_record_length, board_header_length);
  MarkDeleted(db, board_header_length, board_record_length, deleted_boards_);
  return WriteFixtureFile(dir, "BRETTER.DB1", db);
}

vm::Status XpBaseFixture::WriteMessagesTo(const std::string& dir) const {
  std::string db = BuildMessageDb(records_, message_record_length, message_header_length);
  MarkDeleted(db, message_header_length, message_record_length, deleted_records_);
  vm::Status written = WriteFixtureFile(dir, "MSGS.DB1", db);
  if (!written.ok()) return written;
  for (const auto& [storage, store] : stores_) {
    written = WriteFixtureFile(dir, StorageFileName(storage), store.bytes());
    if (!written.ok()) return written;
  }
  return {};
}

vm::Status XpBaseFixture::WriteTo(const std::string& dir) const {
  vm::Status written = WriteBoardsTo(dir);
  if (!written.ok()) return written;
  return WriteMessagesTo(dir);
}

}  // namespace vmconf::xp

/*
 * Builds a message base in memory and writes it out as whole files. The fixture's Add methods
 * collect board and message records and append each stored message to the builder of its storage
 * file; the Write methods then encode the records and pass the bytes to WriteFixtureFile.
 * Positions in the message records come from the builders, so they match the storage bytes.
 */
#include "vmconf/xpbase/xpbase_writer.h"

#include <algorithm>

#include "common/files.h"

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
    // A line shorter than four characters simply does not match. A given value is not compared
    // with the text's size.
    if (line.compare(0, 4, "LEN:") == 0) has_len = true;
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
  return WriteFixtureFile(dir, "BRETTER.DB1",
                          BuildBoardDb(boards_, board_record_length, board_header_length));
}

vm::Status XpBaseFixture::WriteMessagesTo(const std::string& dir) const {
  vm::Status written = WriteFixtureFile(
      dir, "MSGS.DB1", BuildMessageDb(records_, message_record_length, message_header_length));
  if (!written.ok()) return written;
  // Goes by ascending storage number and stops at the first failure; files already written stay.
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

#pragma once
// Reading a FidoNet box's outgoing buffer (net + node ".PP", a ZCONNECT
// buffer) message by message, the way all Shuffler windows read it: header
// lines without their CR LF through the line reader with 50-byte blocks,
// each line trimmed of blanks, its keyword matched in any letter case, the
// blanks and TABs behind its colon skipped before the value.
//
// A buffer that ends inside a header or a body, or whose LEN: is negative,
// is damaged: the scan stops with a German message naming the file. Nothing
// here writes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/status.h"
#include "common/zconnect.h"

namespace vmconf::shuffler {

// The header of one message of a buffer, as read.
struct BufferMessage {
  // Empty lines (CR LF alone) in front of the header; a sound buffer has
  // none, the rewrite carries them over as they are.
  int empty_lines_before = 0;
  // Every header line in its order, trimmed of blanks on both sides.
  std::vector<std::string> lines;
  std::string recipient;  // value of the last EMP: line
  std::string subject;    // value of the last BET: line
  std::string sender;     // value of the last ABS: line
  std::string mid;        // the last MID: line, whole and trimmed
  std::string mailer;     // value of the MAILER: line ("" when none)
  std::uint64_t length = 0;         // body length from LEN: (0 when none)
  std::uint64_t header_offset = 0;  // first byte of the first header line
  std::uint64_t body_offset = 0;    // first body byte in the file

  // A board message: its recipient has no "@" (personal mail has).
  bool IsBoardMessage() const { return recipient.find('@') == std::string::npos; }
};

// True when the trimmed header line begins with keyword ("EMP:", "MID:"
// ...), its letters compared without regard to case.
bool KeywordIs(std::string_view line, std::string_view keyword);
// True for a MAILER: line (its first seven characters in capitals are
// "MAILER:"; a different keyword that merely begins with "MAIL" is not).
bool IsMailerLine(std::string_view line);
// True for a LEN: line.
bool IsLengthLine(std::string_view line);

class BufferScanner {
 public:
  // Opens the buffer for reading.
  static vm::Status Open(const std::string& path, std::unique_ptr<BufferScanner>* out);
  // A second scanner of the same open buffer, from its first byte, with a
  // reader of its own: the two may be used on two threads at the same time
  // (both read at offsets only, never moving the file's position).
  std::unique_ptr<BufferScanner> Another() const;

  // Reads the next message's header and leaves the reader on its first body
  // byte. *end is set (and *message holds only the empty lines counted) when
  // the buffer has no further message.
  vm::Status Next(BufferMessage* message, bool* end);
  // The bytes of the header that Next read last, from header_offset to the
  // body: its lines as they stand in the file, each with CR LF, and the
  // empty line.
  const std::string& raw_header() const { return raw_header_; }
  // Goes to byte offset (the next Next reads from there).
  vm::Status Seek(std::uint64_t offset) { return reader_->Seek(offset); }
  // The open buffer (to copy its bytes as they are).
  vm::File& file() { return *file_; }

  // Skips the body of the message that Next returned last.
  vm::Status SkipBody(const BufferMessage& message);
  // Reads that body whole.
  vm::Status ReadBody(const BufferMessage& message, std::string* body);
  // Copies that body to out in pieces of at most 32000 bytes.
  vm::Status CopyBody(const BufferMessage& message, vm::Sink& out);
  // Reads the body's bytes [from, to) into *bytes, straight from the file.
  vm::Status ReadBodyRange(const BufferMessage& message, std::uint64_t from, std::uint64_t to,
                           std::string* bytes);
  // Copies the body's bytes [from, to) to out (they may be read any number
  // of times, in any order); SkipBody goes on behind the body.
  vm::Status CopyBodyRange(const BufferMessage& message, std::uint64_t from, std::uint64_t to,
                           vm::Sink& out);

  std::uint64_t FileSize() const { return reader_->FileSize(); }
  // What the open buffer is now (taken before reading it, the stamp that a
  // replacement must still find).
  vm::Status Stamp(vm::FileStamp* stamp) { return file_->Stamp(stamp); }
  const std::string& path() const { return file_->path(); }

 private:
  vm::Status Damaged(std::string_view what) const;

  std::shared_ptr<vm::File> file_;
  std::unique_ptr<vm::HeaderLineReader> reader_;
  std::string line_;  // the line being read, kept for its allocation
  std::string raw_header_;
};

// The board messages of a buffer, in buffer order (the message list).
vm::Status ScanBoardMessages(const std::string& buffer_path,
                             std::vector<BufferMessage>* messages);

// The first message whose trimmed MID: line equals mid, with up to the last
// `max_bytes` bytes of its body in *body_tail. *found tells whether there was
// one.
vm::Status ReadMessageTail(const std::string& buffer_path, std::string_view mid,
                           std::size_t max_bytes, BufferMessage* message,
                           std::string* body_tail, bool* found);

}  // namespace vmconf::shuffler

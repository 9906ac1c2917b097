#pragma once
// Reading one stored message out of a storage file MPUFFER.nn: its header
// lines through a carry buffer of 200-byte blocks, then its text.
//
// A stored message has the ZCONNECT form: header lines ending in CR LF, an
// empty line, then exactly LEN: bytes of text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"

namespace vmconf::xp {

// Random-access bytes of one file (a storage file, a database). The real
// one reads through the file layer (OpenByteSource in message_base.h); tests
// may hand in bytes from memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Size of the file when it was opened.
  virtual std::uint64_t Size() const = 0;
  // Replaces `out` with up to `length` bytes from `offset`; fewer only at
  // the end of the file. A read error gives a failed status naming the file.
  virtual vm::Status ReadAt(std::uint64_t offset, std::size_t length, std::string& out) = 0;
};

// Bytes held in memory (tests, and files small enough to read whole).
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  vm::Status ReadAt(std::uint64_t offset, std::size_t length, std::string& out) override;

 private:
  std::string bytes_;
};

inline constexpr std::size_t kLineBlockSize = 200;
// The pending part of an unfinished line plus a new block never exceed this:
// a longer line loses its front part (keeps memory bounded on garbage).
inline constexpr std::size_t kPendingLimit = 32400;
// Texts longer than this are not read; ReadText answers the marker instead.
inline constexpr std::uint32_t kMaxTextLength = 16000;
// Text of a line cut off by the end of the file.
inline constexpr std::string_view kCutLineMarker = "***";
// Character 254, "Overflow", character 254.
inline constexpr std::string_view kOverflowMarker = "\xFEOverflow\xFE";

struct MessageLine {
  // The line up to and including its LF (the CR stays in), or "***" for a
  // line that the end of the file cut off, or "" at the end of the file.
  std::string text;
  // True for "***" and for "" at the end: there is no further line.
  bool end_of_file = false;
};

enum class TextOutcome {
  kRead,         // text holds the L bytes
  kEmpty,        // L was 0: text is empty
  kOverflow,     // L above 16000: text is the overflow marker, nothing read
  kNegative,     // L below 0 (a damaged LEN: line): text is empty
  kCutOff,       // the file ended before L bytes: text holds what there was
  kReadError,    // the file could not be read: text is empty
};

struct MessageText {
  std::string text;
  TextOutcome outcome = TextOutcome::kEmpty;
};

// Line reader over one storage file. Start() must be called before the first
// line of every message; it empties the carry buffer. The reader never holds
// more than kPendingLimit + kLineBlockSize bytes.
class MessageLineReader {
 public:
  explicit MessageLineReader(ByteSource* source) : source_(source) {}

  // Sets the read position to the message's first byte (a position past the
  // end of the file simply reads as the end) and empties the carry buffer.
  void Start(std::uint64_t position);

  // The next header line (see MessageLine). A read error ends the message
  // like the end of the file; status() then tells why.
  MessageLine ReadLine();
  // The same into `line`, reusing its storage (the statistics' inner loop).
  void ReadLine(MessageLine& line);

  // The text behind the header, `length` taken from the LEN: line. Call it
  // right after the empty line that ends the header.
  MessageText ReadText(std::int64_t length);

  // Position of the first byte not yet handed out (read position minus the
  // bytes still in the carry buffer).
  std::uint64_t NextPosition() const { return position_ - Pending(); }

  // Ok, or the first read error since Start().
  const vm::Status& status() const { return status_; }

 private:
  // Bytes read from the file but not handed out yet.
  std::size_t Pending() const { return carry_.size() - taken_; }
  // Sets the read position back to the first byte not handed out and
  // empties the carry buffer.
  void Unread();

  ByteSource* source_;
  std::uint64_t position_ = 0;  // next byte to read from the file
  std::string carry_;           // bytes read; those before taken_ are handed out
  std::size_t taken_ = 0;
  std::string block_;           // the last block read (kept for its storage)
  vm::Status status_;
};

// The number of a LEN: value as readers take it: leading blanks skipped, an
// optional sign, digits as far as they go; no digits gives 0. Values beyond
// the 32-bit range are capped so that a damaged line cannot overflow.
std::int64_t ParseLenValue(std::string_view value);

}  // namespace vmconf::xp

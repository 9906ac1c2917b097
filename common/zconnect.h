#pragma once
// ZCONNECT header lines and buffers. A buffer is a file of messages with
// nothing between them; a message is header lines ("KEY: value" CR LF), an
// empty line (CR LF alone) and exactly LEN: bytes of body, read as raw bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/status.h"
#include "common/text.h"

namespace vm {

inline constexpr std::string_view kCrLf = "\r\n";
// Block sizes of the header line readers: the converter reads 80 bytes at a
// time, the Shuffler 50.
inline constexpr std::size_t kConverterBlock = 80;
inline constexpr std::size_t kShufflerBlock = 50;
// Bodies move in pieces of at most this many bytes.
inline constexpr std::size_t kBodyPiece = 32000;
// A header line longer than this is damage (a file without line ends must
// not make memory grow without bound).
inline constexpr std::size_t kMaxHeaderLine = 1024 * 1024;

// Reads header lines from a buffer file through a carry buffer.
//
// Positions are those of a block-wise line reader, which the rest of the
// suite counts on: blocks of block_size bytes are appended to a carry until it holds CR LF; the line is cut up to
// and including the LF; with P the bytes read from the file and C the bytes
// still in the carry, the next line (or the body) begins at byte P - C.
// Position() is that byte. Underneath, the file is read in large pieces;
// no byte position differs from the block-wise reading.
//
// Only CR LF ends a line; a lone CR or LF is part of the line. A CR that is
// the last byte of a block takes the LF that follows it in the file.
class HeaderLineReader {
 public:
  enum class LineEnds {
    kKeep,  // variant (a): the line comes with its CR LF (the converter)
    kDrop,  // variant (b): without CR LF (the Shuffler)
  };
  enum class Result {
    kLine,       // *line holds a complete line
    kEnd,        // the file ended at the start of a line (no byte left)
    kCutOff,     // the file ended inside a line: *line holds the rest, no line end
    kTooLong,    // a line longer than max_line: damage; the reader stops
    kReadError,  // the file could not be read; error() tells why
  };

  // file must stay open while the reader is used; reading starts at the
  // file's current position. block_size is kept for the contract (80 or
  // 50); max_line caps a line.
  HeaderLineReader(File& file, LineEnds ends, std::size_t block_size = kConverterBlock,
                   std::size_t max_line = kMaxHeaderLine);

  // Reads the next line (see Result). After kTooLong or kReadError every
  // further call returns the same result.
  Result ReadLine(std::string* line);

  // Reads up to n raw bytes from Position() on (bodies); *got < n only at
  // the end of the file.
  Status ReadBytes(char* buffer, std::size_t n, std::size_t* got);
  // Up to n raw bytes from Position() on, as a view into the read-ahead
  // (valid until the next call), and moves past them; an empty view at the
  // end of the file.
  Status ReadPiece(std::size_t n, std::string_view* piece);

  // Takes up to n bytes that are already held in the read-ahead, without
  // reading the file (an empty view when none are held).
  std::string_view TakeHeld(std::size_t n);
  // How many bytes the read-ahead holds from Position() on.
  std::size_t HeldBytes() const { return Held(); }
  File& file() { return file_; }

  // The byte where the next line or body begins (P - C).
  std::uint64_t Position() const { return position_; }
  // Goes to byte offset (the carry is dropped).
  Status Seek(std::uint64_t offset);
  // The size of the file, taken when the reader was made.
  std::uint64_t FileSize() const { return file_size_; }
  bool AtEnd() const { return position_ >= file_size_; }

  const Status& error() const { return error_; }
  const std::string& path() const { return file_.path(); }

 private:
  // Reads more of the file behind the bytes held; false at the end of the
  // file or on a read error (then failed_ is set).
  Status Fill();
  std::size_t Held() const { return end_ - begin_; }

  File& file_;
  LineEnds ends_;
  std::size_t max_line_;
  std::vector<char> buffer_;    // read-ahead; bytes [begin_, end_) are held
  std::size_t begin_ = 0;       // first byte not yet taken
  std::size_t end_ = 0;
  std::uint64_t position_ = 0;  // file offset of buffer_[begin_]
  std::uint64_t file_size_ = 0;
  bool failed_ = false;
  Result failure_ = Result::kLine;
  Status error_;
};

// Header keywords as buffers of every program write them: the keyword in
// any letter case, any number of blanks and TABs between its colon and the
// value. Every reader of ZCONNECT header lines in the suite matches through
// these; the suite itself writes the keyword in capitals and one blank.
//
// True when line begins with keyword (given in capitals with its colon,
// "EMP:", "X-XP-FTO:"), its letters compared without regard to case. Then
// *value (when given) is the rest of the line behind the colon with the
// blanks and TABs there skipped; a line end stays with the value.
//
// Inline and without library searches: readers call it for every header
// line, and the statistics for every line of a whole message base.
inline bool MatchHeaderKeyword(std::string_view line, std::string_view keyword,
                               std::string_view* value = nullptr);
// The same for a reader that takes its values untrimmed (the message
// generator's header file): when the colon is followed by a blank, that one
// blank separates keyword and value and the value's own leading blanks and
// TABs stay ("BET:  Zwei" gives " Zwei"); otherwise the blanks and TABs
// behind the colon are skipped ("bet:\tZwei" gives "Zwei").
bool MatchHeaderKeywordUntrimmed(std::string_view line, std::string_view keyword,
                                 std::string_view* value);

// Blanks (0x20) and TABs removed from the front of text.
inline std::string_view SkipBlanksAndTabs(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  return text.substr(first);
}

// True when line begins with keyword (capitals), the line's letters taken
// as capitals.
inline bool KeywordAtStart(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (UpperAscii(line[i]) != keyword[i]) return false;
  }
  return true;
}

inline bool MatchHeaderKeyword(std::string_view line, std::string_view keyword,
                               std::string_view* value) {
  if (!KeywordAtStart(line, keyword)) return false;
  if (value != nullptr) *value = SkipBlanksAndTabs(line.substr(keyword.size()));
  return true;
}

// The line without a trailing CR LF (a line without one is returned whole).
std::string_view StripCrLf(std::string_view line);

// True for the empty line that ends a header (CR LF alone; in variant (b)
// the empty string).
inline bool IsEndOfHeader(std::string_view line) { return line.empty() || line == kCrLf; }

// A text from outside (a switch value, a subject or sender read from a
// file) made fit to be the value of one line: CR, LF and NUL become blanks,
// so that it can neither end its line nor add one. Every other byte stays.
std::string SingleLineValue(std::string_view text);

// Write header line: keyword (with its colon), one blank, value, CR LF.
std::string HeaderLine(std::string_view keyword, std::string_view value);
Status WriteHeaderLine(Sink& out, std::string_view keyword, std::string_view value);

// Copy body: copies exactly length bytes from the reader's Position() to out
// in pieces of at most kBodyPiece bytes, in order, and leaves the reader on
// the first byte behind the body. *copied receives the bytes copied; when
// the source ends first, the result is an error naming the source ("endet
// mitten in einer Nachricht") and *copied tells how many bytes there were.
Status CopyBody(HeaderLineReader& source, Sink& out, std::uint64_t length,
                std::uint64_t* copied = nullptr);
// The same from an open file at its current position.
Status CopyBody(File& source, Sink& out, std::uint64_t length, std::uint64_t* copied = nullptr);

}  // namespace vm

#pragma once
// Reads a text file as lines without ever holding more than a bounded piece
// of it: each piece is one whole line with its LF, or, for a line longer
// than the limit, a part of one. Line ends are LF, with or without a CR in
// front (CrossPoint and the filters write CR LF, Linux editors a lone LF).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/status.h"

namespace kurbix {

inline constexpr std::size_t kMaxLinePiece = 64 * 1024;

class LinePieces {
 public:
  // Reads file from its current position on; file must stay open.
  explicit LinePieces(vm::File& file, std::size_t max_piece = kMaxLinePiece);

  // The next piece; false at the end of the file or after a read error
  // (see error()). *starts_line tells whether the piece begins a line.
  bool Next(std::string* piece, bool* starts_line);

  // Bytes handed out so far: the file offset right behind the last piece,
  // counted from where reading started.
  std::uint64_t consumed() const { return consumed_; }
  const vm::Status& error() const { return error_; }

 private:
  vm::File& file_;
  std::size_t max_piece_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool at_line_start_ = true;
  bool at_end_ = false;
  std::uint64_t consumed_ = 0;
  vm::Status error_;
};

// The line without its line end (LF or CR LF).
std::string_view WithoutLineEnd(std::string_view line);

// True for an empty line: LF or CR LF alone.
inline bool IsEmptyLine(std::string_view line) { return line == "\n" || line == "\r\n"; }

}  // namespace kurbix

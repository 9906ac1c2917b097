/*
 * Splits a file into pieces through one read-ahead buffer. Next() gathers bytes in the caller's
 * string until an LF, the size limit or the end of the file closes the piece, and refills the
 * buffer when it runs dry. The file may therefore already be read further than consumed() says.
 */
#include "kurbix/line_pieces.h"

#include <cstring>

namespace kurbix {

LinePieces::LinePieces(vm::File& file, std::size_t max_piece)
    : file_(file), max_piece_(max_piece) {}

bool LinePieces::Next(std::string* piece, bool* starts_line) {
  piece->clear();
  *starts_line = at_line_start_;
  while (true) {
    const char* begin = buffer_.data() + pos_;
    const std::size_t available = buffer_.size() - pos_;
    const std::size_t wanted = max_piece_ - piece->size();
    const std::size_t look = available < wanted ? available : wanted;
    const void* lf = std::memchr(begin, '\n', look);
    if (lf != nullptr) {
      const std::size_t n = static_cast<const char*>(lf) - begin + 1;
      piece->append(begin, n);
      pos_ += n;
      consumed_ += n;
      at_line_start_ = true;
      return true;
    }
    piece->append(begin, look);
    pos_ += look;
    consumed_ += look;
    // A line with exactly max_piece_ bytes in front of its LF comes out as two pieces, the second
    // a lone LF for which *starts_line is false.
    if (piece->size() >= max_piece_) {
      at_line_start_ = false;
      return true;
    }
    if (at_end_) {
      at_line_start_ = false;
      return !piece->empty();
    }
    buffer_.resize(kMaxLinePiece);
    std::size_t got = 0;
    error_ = file_.Read(buffer_.data(), buffer_.size(), &got);
    buffer_.resize(error_.ok() ? got : 0);
    pos_ = 0;
    if (!error_.ok()) return false;
    if (got == 0) at_end_ = true;
  }
}

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace kurbix

#include "common/zconnect.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/cp437.h"
#include "common/text.h"

namespace vm {

namespace {

// The file is read in pieces of this size underneath the logical blocks.
constexpr std::size_t kReadAhead = 64 * 1024;

std::string_view Tail(std::string_view text, std::size_t from) {
  return from >= text.size() ? std::string_view() : text.substr(from);
}

}  // namespace

HeaderLineReader::HeaderLineReader(File& file, LineEnds ends, std::size_t /*block_size*/, std::size_t max_line)
    : file_(file), ends_(ends), max_line_(max_line) {
  position_ = file_.Tell();
  if (Status s = file_.Size(&file_size_); !s.ok()) {
    failed_ = true;
    failure_ = Result::kReadError;
    error_ = s;
  }
}

Status HeaderLineReader::Fill() {
  if (buffer_pos_ > 0) {
    buffer_.erase(0, buffer_pos_);
    buffer_pos_ = 0;
  }
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + kReadAhead);
  std::size_t got = 0;
  Status s = file_.ReadAt(position_ + old_size, buffer_.data() + old_size, kReadAhead, &got);
  buffer_.resize(old_size + got);
  return s;
}

HeaderLineReader::Result HeaderLineReader::ReadLine(std::string* line) {
  line->clear();
  if (failed_) return failure_;
  std::size_t scan = buffer_pos_;  // where the search for CR LF goes on
  for (;;) {
    const char* base = buffer_.data();
    std::size_t i = scan;
    while (i < buffer_.size()) {
      const void* cr = std::memchr(base + i, '\r', buffer_.size() - i);
      if (!cr) {
        i = buffer_.size();
        break;
      }
      i = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
      if (i + 1 >= buffer_.size()) break;  // a CR at the end waits for the next piece
      if (base[i + 1] == '\n') {
        const std::size_t length = i + 2 - buffer_pos_;
        if (length - 2 > max_line_) break;
        line->assign(base + buffer_pos_, ends_ == LineEnds::kKeep ? length : length - 2);
        buffer_pos_ += length;
        position_ += length;
        return Result::kLine;
      }
      ++i;
    }
    const std::size_t pending = buffer_.size() - buffer_pos_;
    if (pending > max_line_ + 1) {
      failed_ = true;
      failure_ = Result::kTooLong;
      error_ = Status::Error(Cp437("Datei ") + file_.path() +
                             Cp437(": eine Kopfzeile ohne Zeilenende ist länger als ") +
                             std::to_string(max_line_) + Cp437(" Bytes (Datei beschädigt)."));
      return failure_;
    }
    scan = i - buffer_pos_;  // Fill moves the pending bytes to the front
    if (Status s = Fill(); !s.ok()) {
      failed_ = true;
      failure_ = Result::kReadError;
      error_ = s;
      return failure_;
    }
    if (buffer_.size() == pending) {  // nothing more in the file
      if (pending == 0) return Result::kEnd;
      line->assign(buffer_.data() + buffer_pos_, pending);
      buffer_pos_ += pending;
      position_ += pending;
      return Result::kCutOff;
    }
    scan += buffer_pos_;
  }
}

Status HeaderLineReader::ReadBytes(char* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  const std::size_t from_buffer = std::min(n, buffer_.size() - buffer_pos_);
  if (from_buffer > 0) {
    std::memcpy(buffer, buffer_.data() + buffer_pos_, from_buffer);
    buffer_pos_ += from_buffer;
    position_ += from_buffer;
    *got = from_buffer;
  }
  if (buffer_pos_ == buffer_.size()) {
    buffer_.clear();
    buffer_pos_ = 0;
  }
  if (*got < n) {
    std::size_t direct = 0;
    Status s = file_.ReadAt(position_, buffer + *got, n - *got, &direct);
    position_ += direct;
    *got += direct;
    if (!s.ok()) return s;
  }
  return {};
}

Status HeaderLineReader::Seek(std::uint64_t offset) {
  buffer_.clear();
  buffer_pos_ = 0;
  position_ = offset;
  return {};
}

std::string_view StripCrLf(std::string_view line) {
  if (line.size() >= 2 && line.substr(line.size() - 2) == kCrLf) line.remove_suffix(2);
  return line;
}

HeaderField SplitHeaderLine(std::string_view line, SplitVariant variant) {
  const std::string_view text = StripCrLf(line);
  HeaderField field;
  switch (variant) {
    case SplitVariant::kExact:
      field.keyword = std::string(text.substr(0, 4));
      field.value = Trim(Tail(text, 4));
      break;
    case SplitVariant::kUpperFour:
      field.keyword = UpperAscii(text.substr(0, 4));
      field.value = Trim(Tail(text, field.keyword == "MAIL" ? 7 : 4));
      break;
    case SplitVariant::kWithBlank:
      for (std::string_view key : {"EMP: ", "ABS: ", "BET: ", "X-XP-ATT: "}) {
        if (StartsWith(text, key)) {
          field.keyword = std::string(key.substr(0, key.size() - 1));
          field.value = std::string(text.substr(key.size()));
          break;
        }
      }
      break;
  }
  return field;
}

std::string HeaderLine(std::string_view keyword, std::string_view value) {
  std::string line;
  line.reserve(keyword.size() + value.size() + 3);
  line.append(keyword).append(" ").append(value).append(kCrLf);
  return line;
}

Status WriteHeaderLine(Sink& out, std::string_view keyword, std::string_view value) {
  return out.Write(HeaderLine(keyword, value));
}

namespace {

Status CutShort(const std::string& path) {
  return Status::Error(Cp437("Datei ") + path + Cp437(" endet mitten in einer Nachricht (Datei beschädigt)."));
}

}  // namespace

Status CopyBody(HeaderLineReader& source, Sink& out, std::uint64_t length, std::uint64_t* copied) {
  std::array<char, kBodyPiece> piece;
  std::uint64_t done = 0;
  Status result;
  while (done < length) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kBodyPiece));
    std::size_t got = 0;
    Status s = source.ReadBytes(piece.data(), want, &got);
    if (got > 0) {
      if (Status w = out.Write(std::string_view(piece.data(), got)); !w.ok()) {
        result = w;
        break;
      }
      done += got;
    }
    if (!s.ok()) {
      result = s;
      break;
    }
    if (got < want) {
      result = CutShort(source.path());
      break;
    }
  }
  if (copied) *copied = done;
  return result;
}

Status CopyBody(File& source, Sink& out, std::uint64_t length, std::uint64_t* copied) {
  std::array<char, kBodyPiece> piece;
  std::uint64_t done = 0;
  Status result;
  while (done < length) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kBodyPiece));
    std::size_t got = 0;
    Status s = source.Read(piece.data(), want, &got);
    if (got > 0) {
      if (Status w = out.Write(std::string_view(piece.data(), got)); !w.ok()) {
        result = w;
        break;
      }
      done += got;
    }
    if (!s.ok()) {
      result = s;
      break;
    }
    if (got < want) {
      result = CutShort(source.path());
      break;
    }
  }
  if (copied) *copied = done;
  return result;
}

}  // namespace vm

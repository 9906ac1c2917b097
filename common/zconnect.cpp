#include "common/zconnect.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/cp437.h"
#include "common/text.h"

namespace vm {

namespace {

// The file is read in pieces of this size underneath the logical blocks.
constexpr std::size_t kReadAhead = 128 * 1024;
// Bodies with at least this many bytes beyond the read-ahead are copied by
// the host where it can.
constexpr std::size_t kHostCopy = 64 * 1024;

}  // namespace

// Reading starts at the file's present offset. A constructor can return no status, so a failure
// here is kept and comes out of the first ReadLine.
HeaderLineReader::HeaderLineReader(File& file, LineEnds ends, std::size_t /*block_size*/, std::size_t max_line)
    : file_(file), ends_(ends), max_line_(max_line), buffer_(kReadAhead) {
  position_ = file_.Tell();
  if (Status s = file_.Size(&file_size_); !s.ok()) {
    failed_ = true;
    failure_ = Result::kReadError;
    error_ = s;
  }
}

// Moves the unread bytes to the front and reads more behind them. This may also reallocate the
// buffer, so views handed out by ReadPiece or TakeHeld are invalid afterwards. At the end of the
// file it returns ok and adds nothing, which callers detect by comparing Held().
Status HeaderLineReader::Fill() {
  const std::size_t held = Held();
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, held);
    begin_ = 0;
    end_ = held;
  }
  // A long line grows the buffer; the cap in ReadLine bounds it.
  if (buffer_.size() - end_ < kReadAhead / 2) buffer_.resize(end_ + kReadAhead);
  std::size_t got = 0;
  // position_ belongs to the first held byte, so the next unread byte of the file is held bytes
  // further on.
  Status s = file_.ReadAt(position_ + held, buffer_.data() + end_, buffer_.size() - end_, &got);
  end_ += got;
  return s;
}

// Searches the buffer for CR LF and fills it until a line is complete, the cap is passed or the
// file ends. A lone CR or LF is part of the line. Failures are final: later calls return the same
// result without reading.
HeaderLineReader::Result HeaderLineReader::ReadLine(std::string* line) {
  line->clear();
  if (failed_) return failure_;
  // Kept relative to begin_, since Fill shifts the bytes; after a refill the search goes on where
  // it stopped instead of starting over.
  std::size_t scan = 0;  // how far from begin_ the search for CR LF has come
  for (;;) {
    const char* base = buffer_.data() + begin_;
    const std::size_t held = Held();
    std::size_t i = scan;
    while (i < held) {
      const void* cr = std::memchr(base + i, '\r', held - i);
      if (!cr) {
        i = held;
        break;
      }
      i = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
      if (i + 1 >= held) break;  // a CR at the end waits for the next piece
      if (base[i + 1] == '\n') {
        const std::size_t length = i + 2;
        // Leaves only the inner loop. The line with its CR LF is held completely, so held exceeds
        // the cap by more than one and the check below reports it.
        if (length - 2 > max_line_) break;
        line->assign(base, ends_ == LineEnds::kKeep ? length : length - 2);
        begin_ += length;
        position_ += length;
        return Result::kLine;
      }
      ++i;
    }
    // One byte more than the cap is still allowed, as it may be a CR waiting for its LF: with a
    // cap of 10, 11 held bytes can be a valid line, 12 without a line end cannot.
    if (held > max_line_ + 1) {
      failed_ = true;
      failure_ = Result::kTooLong;
      error_ = Status::Error("Datei "_cp437 + PathText(file_.path()) +
                             ": eine Kopfzeile ohne Zeilenende ist länger als "_cp437 +
                             std::to_string(max_line_) + " Bytes (Datei beschädigt)."_cp437);
      return failure_;
    }
    scan = i;
    if (Status s = Fill(); !s.ok()) {
      failed_ = true;
      failure_ = Result::kReadError;
      error_ = s;
      return failure_;
    }
    if (Held() == held) {  // nothing more in the file
      // No bytes left is a regular end; a rest without CR LF is handed over as kCutOff, so the
      // caller can tell a truncated line from a whole one.
      if (held == 0) return Result::kEnd;
      line->assign(buffer_.data() + begin_, held);
      begin_ += held;
      position_ += held;
      return Result::kCutOff;
    }
  }
}

Status HeaderLineReader::ReadPiece(std::size_t n, std::string_view* piece) {
  *piece = {};
  // Fill up first, so that a piece is cut short only by the end of the file.
  if (Held() < n) {
    if (Status s = Fill(); !s.ok()) return s;
  }
  const std::size_t take = std::min(n, Held());
  *piece = std::string_view(buffer_.data() + begin_, take);
  begin_ += take;
  position_ += take;
  return {};
}

// Never reads from the file, so it may return less than n, or nothing, although the file goes on.
std::string_view HeaderLineReader::TakeHeld(std::size_t n) {
  const std::size_t take = std::min(n, Held());
  const std::string_view piece(buffer_.data() + begin_, take);
  begin_ += take;
  position_ += take;
  return piece;
}

Status HeaderLineReader::ReadBytes(char* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  while (*got < n) {
    std::string_view piece;
    if (Status s = ReadPiece(n - *got, &piece); !s.ok()) return s;
    // An empty piece means the end of the file. The status stays ok, and the caller must compare
    // *got with n.
    if (piece.empty()) break;
    std::memcpy(buffer + *got, piece.data(), piece.size());
    *got += piece.size();
  }
  return {};
}

Status HeaderLineReader::Seek(std::uint64_t offset) {
  // Going back to a body that is still in the read-ahead costs no reading.
  const std::uint64_t start = position_ - begin_;
  // The buffer covers the offsets from start to start + end_, including bytes already consumed.
  // With position_ 1000, begin_ 200 and end_ 500 that is 800 to 1300, and a seek to 900 just sets
  // begin_ to 100.
  if (offset >= start && offset <= start + end_) {
    begin_ = static_cast<std::size_t>(offset - start);
  } else {
    begin_ = end_ = 0;
  }
  // Nothing is checked against the file size; an offset past the end shows up as an empty read
  // later.
  position_ = offset;
  return {};
}

std::string_view StripCrLf(std::string_view line) {
  // Takes off one CR LF pair at most; a single CR or LF at the end stays.
  if (line.size() >= 2 && line.substr(line.size() - 2) == kCrLf) line.remove_suffix(2);
  return line;
}

bool MatchHeaderKeywordUntrimmed(std::string_view line, std::string_view keyword, std::string_view* value) {
  if (!KeywordAtStart(line, keyword)) return false;
  const std::string_view rest = line.substr(keyword.size());
  *value = !rest.empty() && rest[0] == ' ' ? rest.substr(1) : SkipBlanksAndTabs(rest);
  return true;
}

std::string SingleLineValue(std::string_view text) {
  std::string value(text);
  for (char& c : value) {
    // A line break inside a value would start a new header line when written. Bytes are replaced
    // one for one, so the length stays and CR LF becomes two blanks.
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return value;
}

std::string HeaderLine(std::string_view keyword, std::string_view value) {
  std::string line;
  // The 3 are the blank and CR LF.
  line.reserve(keyword.size() + value.size() + 3);
  line.append(keyword).append(" ").append(value).append(kCrLf);
  return line;
}

Status WriteHeaderLine(Sink& out, std::string_view keyword, std::string_view value) {
  return out.Write(HeaderLine(keyword, value));
}

namespace {

Status CutShort(const std::string& path) {
  return Status::Error("Datei "_cp437 + PathText(path) + " endet mitten in einer Nachricht (Datei beschädigt)."_cp437);
}

}  // namespace

// Copies from the reader's position and leaves the reader behind the body on success. A body
// shorter than length is an error, and *copied then tells how much went out.
Status CopyBody(HeaderLineReader& source, Sink& out, std::uint64_t length, std::uint64_t* copied) {
  std::uint64_t done = 0;
  Status result;
  bool host_copy = true;  // until the sink says it cannot
  while (done < length) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kBodyPiece));
    // A large body: what the read-ahead holds goes out first, the rest is
    // copied between the files by the host, never passing through memory.
    if (host_copy && length - done >= source.HeldBytes() + kHostCopy) {
      if (source.HeldBytes() > 0) {
        // Held bytes must go out before the host copy, which starts at Position(). want may be
        // less than what is held, so this can take several rounds; the size condition stays true
        // meanwhile.
        const std::string_view held = source.TakeHeld(want);
        if (Status w = out.Write(held); !w.ok()) {
          result = w;
          break;
        }
        done += held.size();
        continue;
      }
      Status s;
      if (out.CopyFromFile(source.file(), source.Position(), length - done, &s)) {
        if (!s.ok()) {
          result = s;
          break;
        }
        (void)source.Seek(source.Position() + (length - done));
        done = length;
        break;
      }
      // The sink declined, so the rest goes through memory piece by piece and the host is not
      // asked again for this body.
      host_copy = false;
    }
    std::string_view piece;
    Status s = source.ReadPiece(want, &piece);
    if (!s.ok()) {
      result = s;
      break;
    }
    if (piece.empty()) {
      result = CutShort(source.path());
      break;
    }
    if (Status w = out.Write(piece); !w.ok()) {
      result = w;
      break;
    }
    done += piece.size();
  }
  if (copied) *copied = done;
  return result;
}

// The same for a plain file, read from its own offset with no read-ahead and no host copy.
Status CopyBody(File& source, Sink& out, std::uint64_t length, std::uint64_t* copied) {
  std::array<char, kBodyPiece> piece;
  std::uint64_t done = 0;
  Status result;
  while (done < length) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kBodyPiece));
    std::size_t got = 0;
    Status s = source.Read(piece.data(), want, &got);
    // Written before the status is looked at, so bytes that arrived ahead of a read error still
    // reach the sink and are counted.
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
    // A short read without an error is taken as the end of the file.
    if (got < want) {
      result = CutShort(source.path());
      break;
    }
  }
  if (copied) *copied = done;
  return result;
}

}  // namespace vm

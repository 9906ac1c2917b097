#include "vmconf/shuffler/buffer_scan.h"

#include "common/cp437.h"
#include "common/text.h"

using namespace vm::literals;

namespace vmconf::shuffler {

namespace {

// The keywords whose values a message's header gives.
enum class Keyword { kOther, kLength, kRecipient, kSubject, kSender, kMid, kMailer };

// The keyword a trimmed header line begins with. A header has a few lines
// and a buffer thousands of headers, all read for a rewrite: the first
// letter tells which keyword alone may match, so a line costs one
// comparison.
Keyword KeywordOf(std::string_view line, std::string_view* value) {
  if (line.empty()) return Keyword::kOther;
  switch (line[0]) {
    case 'L': case 'l':
      return vm::MatchHeaderKeyword(line, "LEN:", value) ? Keyword::kLength : Keyword::kOther;
    case 'E': case 'e':
      return vm::MatchHeaderKeyword(line, "EMP:", value) ? Keyword::kRecipient : Keyword::kOther;
    case 'B': case 'b':
      return vm::MatchHeaderKeyword(line, "BET:", value) ? Keyword::kSubject : Keyword::kOther;
    case 'A': case 'a':
      return vm::MatchHeaderKeyword(line, "ABS:", value) ? Keyword::kSender : Keyword::kOther;
    case 'M': case 'm':
      if (vm::MatchHeaderKeyword(line, "MID:")) return Keyword::kMid;
      return vm::MatchHeaderKeyword(line, "MAILER:", value) ? Keyword::kMailer : Keyword::kOther;
    default:
      return Keyword::kOther;
  }
}

}  // namespace

bool KeywordIs(std::string_view line, std::string_view keyword) { return vm::MatchHeaderKeyword(line, keyword); }

// Both are asked of every line of every header a rewrite writes: the first
// letter sorts out most lines before the keyword is compared.
bool IsMailerLine(std::string_view line) {
  return !line.empty() && (line[0] == 'M' || line[0] == 'm') && KeywordIs(line, "MAILER:");
}

bool IsLengthLine(std::string_view line) {
  return !line.empty() && (line[0] == 'L' || line[0] == 'l') && KeywordIs(line, "LEN:");
}

vm::Status BufferScanner::Open(const std::string& path, std::unique_ptr<BufferScanner>* out) {
  std::unique_ptr<vm::File> file;
  vm::Status status = vm::Files().Open(path, vm::OpenMode::kRead, &file);
  if (!status.ok()) return status;
  auto scanner = std::unique_ptr<BufferScanner>(new BufferScanner());
  scanner->file_ = std::move(file);
  scanner->reader_ = std::make_unique<vm::HeaderLineReader>(
      *scanner->file_, vm::HeaderLineReader::LineEnds::kDrop, vm::kShufflerBlock);
  *out = std::move(scanner);
  return {};
}

std::unique_ptr<BufferScanner> BufferScanner::Another() const {
  auto scanner = std::unique_ptr<BufferScanner>(new BufferScanner());
  scanner->file_ = file_;
  scanner->reader_ = std::make_unique<vm::HeaderLineReader>(
      *scanner->file_, vm::HeaderLineReader::LineEnds::kDrop, vm::kShufflerBlock);
  (void)scanner->reader_->Seek(0);
  return scanner;
}

// what is a German clause without a full stop; the sentence is closed here.
vm::Status BufferScanner::Damaged(std::string_view what) const {
  return vm::Status::Error("Der Puffer "_cp437 + file_->path() +
                           " ist beschädigt: "_cp437 + std::string(what) +
                           ". Es wurde nichts verändert."_cp437);
}

vm::Status BufferScanner::Next(BufferMessage* message, bool* end) {
  // Cleared field by field, so that a message reused by the caller keeps
  // its allocations (its lines too: they are overwritten in place).
  message->empty_lines_before = 0;
  message->recipient.clear();
  message->subject.clear();
  message->sender.clear();
  message->mid.clear();
  message->mailer.clear();
  message->length = 0;
  message->header_offset = 0;
  message->body_offset = 0;
  raw_header_.clear();
  std::size_t lines = 0;
  bool in_header = false;
  *end = false;
  while (true) {
    const std::uint64_t line_start = reader_->Position();
    switch (reader_->ReadLine(&line_)) {
      case vm::HeaderLineReader::Result::kLine:
        break;
      case vm::HeaderLineReader::Result::kEnd:
        message->lines.resize(lines);
        if (lines == 0) {
          *end = true;
          return {};
        }
        return Damaged("er endet mitten im Kopf einer Nachricht"_cp437);
      case vm::HeaderLineReader::Result::kCutOff:
        message->lines.resize(lines);
        return Damaged("er endet mitten in einer Kopfzeile"_cp437);
      case vm::HeaderLineReader::Result::kTooLong:
        message->lines.resize(lines);
        return Damaged("eine Kopfzeile ist zu lang"_cp437);
      case vm::HeaderLineReader::Result::kReadError:
        message->lines.resize(lines);
        return reader_->error();
    }
    if (!in_header && !line_.empty()) {
      in_header = true;
      message->header_offset = line_start;
    }
    if (in_header) raw_header_.append(line_).append(vm::kCrLf);
    if (line_.empty()) {
      if (lines == 0) {
        ++message->empty_lines_before;
        continue;
      }
      message->lines.resize(lines);
      message->body_offset = reader_->Position();
      if (message->length > reader_->FileSize() - message->body_offset) {
        return Damaged("er endet mitten im Text der Nachricht "_cp437 + message->mid);
      }
      return {};
    }
    const std::string_view trimmed = vm::TrimView(line_);
    // A line of blanks alone carries nothing; written back trimmed it would
    // end the header early, so it is left out.
    if (trimmed.empty()) continue;
    std::string_view value;
    switch (KeywordOf(trimmed, &value)) {
      case Keyword::kLength: {
        const double number = vm::RoundHalfEven(vm::Val(value));
        if (number < 0 || number > 9.0e15) {
          message->lines.resize(lines);
          return Damaged("ungültige Länge \""_cp437 + std::string(trimmed) + "\"");
        }
        message->length = static_cast<std::uint64_t>(number);
        break;
      }
      case Keyword::kRecipient: message->recipient = value; break;
      case Keyword::kSubject: message->subject = value; break;
      case Keyword::kSender: message->sender = value; break;
      case Keyword::kMid: message->mid = trimmed; break;
      case Keyword::kMailer: message->mailer = value; break;
      case Keyword::kOther: break;
    }
    if (lines < message->lines.size()) {
      message->lines[lines].assign(trimmed);
    } else {
      message->lines.emplace_back(trimmed);
    }
    ++lines;
  }
}

// Seeks to an absolute position, so it works wherever earlier body reads have left the reader.
vm::Status BufferScanner::SkipBody(const BufferMessage& message) {
  return reader_->Seek(message.body_offset + message.length);
}

vm::Status BufferScanner::ReadBody(const BufferMessage& message, std::string* body) {
  // Right after Next the reader stands here already and the seek is saved.
  if (reader_->Position() != message.body_offset) {
    vm::Status status = reader_->Seek(message.body_offset);
    if (!status.ok()) return status;
  }
  body->resize(message.length);
  std::size_t got = 0;
  vm::Status status = reader_->ReadBytes(body->data(), body->size(), &got);
  if (!status.ok()) return status;
  // Next has checked the length, so a short read means that the file lost bytes since then.
  if (got != body->size()) {
    return Damaged("er endet mitten im Text der Nachricht "_cp437 + message.mid);
  }
  return {};
}

vm::Status BufferScanner::ReadBodyRange(const BufferMessage& message, std::uint64_t from,
                                        std::uint64_t to, std::string* bytes) {
  bytes->resize(to - from);
  std::size_t got = 0;
  vm::Status status = file_->ReadAt(message.body_offset + from, bytes->data(), bytes->size(), &got);
  if (!status.ok()) return status;
  if (got != bytes->size()) {
    return Damaged("er endet mitten im Text der Nachricht "_cp437 + message.mid);
  }
  return {};
}

vm::Status BufferScanner::CopyBody(const BufferMessage& message, vm::Sink& out) {
  if (reader_->Position() != message.body_offset) {
    vm::Status status = reader_->Seek(message.body_offset);
    if (!status.ok()) return status;
  }
  // The vm:: is needed: the bare name would find this member function.
  return vm::CopyBody(*reader_, out, message.length);
}

// Requires from <= to <= message.length, as the difference is unsigned. For a body at 500, the
// range [10, 40) seeks to 510 and copies 30 bytes.
vm::Status BufferScanner::CopyBodyRange(const BufferMessage& message, std::uint64_t from,
                                        std::uint64_t to, vm::Sink& out) {
  vm::Status status = reader_->Seek(message.body_offset + from);
  if (!status.ok()) return status;
  return vm::CopyBody(*reader_, out, to - from);
}

vm::Status ScanBoardMessages(const std::string& buffer_path,
                             std::vector<BufferMessage>* messages) {
  messages->clear();
  std::unique_ptr<BufferScanner> scanner;
  vm::Status status = BufferScanner::Open(buffer_path, &scanner);
  if (!status.ok()) return status;
  while (true) {
    BufferMessage message;
    bool end = false;
    status = scanner->Next(&message, &end);
    // The end of the buffer returns the OK status of Next. After an error, *messages holds the
    // board messages found before it.
    if (!status.ok() || end) return status;
    status = scanner->SkipBody(message);
    if (!status.ok()) return status;
    if (message.IsBoardMessage()) messages->push_back(std::move(message));
  }
}

// An unknown mid is no error: the status is OK, *found stays false and *body_tail empty, while
// *message holds what the last Next left there. The comparison is exact, with case and with the
// "MID:" keyword.
vm::Status ReadMessageTail(const std::string& buffer_path, std::string_view mid,
                           std::size_t max_bytes, BufferMessage* message,
                           std::string* body_tail, bool* found) {
  *found = false;
  body_tail->clear();
  std::unique_ptr<BufferScanner> scanner;
  vm::Status status = BufferScanner::Open(buffer_path, &scanner);
  if (!status.ok()) return status;
  const std::string wanted = vm::Trim(mid);
  while (true) {
    bool end = false;
    status = scanner->Next(message, &end);
    if (!status.ok() || end) return status;
    if (message->mid == wanted) {
      // A long body shows its end, where tearline and origin stand.
      BufferMessage tail = *message;
      // Only the copy is shortened; *message keeps the true offset and length. With max_bytes
      // 1000, a body of 2500 bytes at 400 is read from 1900 on, 1000 bytes long.
      if (tail.length > max_bytes) {
        tail.body_offset += tail.length - max_bytes;
        tail.length = max_bytes;
      }
      status = scanner->ReadBody(tail, body_tail);
      if (status.ok()) *found = true;
      return status;
    }
    status = scanner->SkipBody(*message);
    if (!status.ok()) return status;
  }
}

}  // namespace vmconf::shuffler

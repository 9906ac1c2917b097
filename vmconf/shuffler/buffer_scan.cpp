#include "vmconf/shuffler/buffer_scan.h"

#include "common/cp437.h"
#include "common/text.h"

using namespace vm::literals;

namespace vmconf::shuffler {

bool KeywordIs(std::string_view line, std::string_view keyword) { return vm::MatchHeaderKeyword(line, keyword); }

bool IsMailerLine(std::string_view line) { return KeywordIs(line, "MAILER:"); }

bool IsLengthLine(std::string_view line) { return KeywordIs(line, "LEN:"); }

vm::Status BufferScanner::Open(const std::string& path, std::unique_ptr<BufferScanner>* out) {
  auto scanner = std::unique_ptr<BufferScanner>(new BufferScanner());
  vm::Status status = vm::Files().Open(path, vm::OpenMode::kRead, &scanner->file_);
  if (!status.ok()) return status;
  scanner->reader_ = std::make_unique<vm::HeaderLineReader>(
      *scanner->file_, vm::HeaderLineReader::LineEnds::kDrop, vm::kShufflerBlock);
  *out = std::move(scanner);
  return {};
}

vm::Status BufferScanner::Damaged(std::string_view what) const {
  return vm::Status::Error("Der Puffer "_cp437 + file_->path() +
                           " ist beschädigt: "_cp437 + std::string(what) +
                           ". Es wurde nichts verändert."_cp437);
}

vm::Status BufferScanner::Next(BufferMessage* message, bool* end) {
  // Cleared field by field, so that a message reused by the caller keeps
  // its allocations.
  message->empty_lines_before = 0;
  message->lines.clear();
  message->recipient.clear();
  message->subject.clear();
  message->sender.clear();
  message->mid.clear();
  message->mailer.clear();
  message->length = 0;
  message->header_offset = 0;
  message->body_offset = 0;
  raw_header_.clear();
  bool in_header = false;
  *end = false;
  while (true) {
    const std::uint64_t line_start = reader_->Position();
    switch (reader_->ReadLine(&line_)) {
      case vm::HeaderLineReader::Result::kLine:
        break;
      case vm::HeaderLineReader::Result::kEnd:
        if (message->lines.empty()) {
          *end = true;
          return {};
        }
        return Damaged("er endet mitten im Kopf einer Nachricht"_cp437);
      case vm::HeaderLineReader::Result::kCutOff:
        return Damaged("er endet mitten in einer Kopfzeile"_cp437);
      case vm::HeaderLineReader::Result::kTooLong:
        return Damaged("eine Kopfzeile ist zu lang"_cp437);
      case vm::HeaderLineReader::Result::kReadError:
        return reader_->error();
    }
    if (!in_header && !line_.empty()) {
      in_header = true;
      message->header_offset = line_start;
    }
    if (in_header) raw_header_.append(line_).append(vm::kCrLf);
    if (line_.empty()) {
      if (message->lines.empty()) {
        ++message->empty_lines_before;
        continue;
      }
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
    if (vm::MatchHeaderKeyword(trimmed, "LEN:", &value)) {
      const double number = vm::RoundHalfEven(vm::Val(value));
      if (number < 0 || number > 9.0e15) {
        return Damaged("ungültige Länge \""_cp437 + std::string(trimmed) + "\"");
      }
      message->length = static_cast<std::uint64_t>(number);
    } else if (vm::MatchHeaderKeyword(trimmed, "EMP:", &value)) {
      message->recipient = value;
    } else if (vm::MatchHeaderKeyword(trimmed, "BET:", &value)) {
      message->subject = value;
    } else if (vm::MatchHeaderKeyword(trimmed, "ABS:", &value)) {
      message->sender = value;
    } else if (KeywordIs(trimmed, "MID:")) {
      message->mid = trimmed;
    } else if (vm::MatchHeaderKeyword(trimmed, "MAILER:", &value)) {
      message->mailer = value;
    }
    message->lines.emplace_back(trimmed);
  }
}

vm::Status BufferScanner::SkipBody(const BufferMessage& message) {
  return reader_->Seek(message.body_offset + message.length);
}

vm::Status BufferScanner::ReadBody(const BufferMessage& message, std::string* body) {
  if (reader_->Position() != message.body_offset) {
    vm::Status status = reader_->Seek(message.body_offset);
    if (!status.ok()) return status;
  }
  body->resize(message.length);
  std::size_t got = 0;
  vm::Status status = reader_->ReadBytes(body->data(), body->size(), &got);
  if (!status.ok()) return status;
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
  return vm::CopyBody(*reader_, out, message.length);
}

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
    if (!status.ok() || end) return status;
    status = scanner->SkipBody(message);
    if (!status.ok()) return status;
    if (message.IsBoardMessage()) messages->push_back(std::move(message));
  }
}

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

#include "kurbix/message.h"

#include <algorithm>
#include <memory>

#include "common/cp437.h"
#include "common/text.h"
#include "common/zconnect.h"
#include "kurbix/line_pieces.h"

namespace kurbix {
namespace {

// Input files move in blocks of this size through one buffer: memory stays
// small whatever the size of the mail, and a 100 MB mail is not slowed down
// by tens of thousands of small reads.
constexpr std::size_t kCopyBlock = 64 * 1024;

constexpr const char* kDevices[] = {"PRN", "LPT1", "LPT2", "COM1", "COM2", "CON", "NUL"};

// Passes bytes on but holds back the CR and LF bytes at the end of what it
// was given, until something else follows; Finish() drops them.
class TrailingLineEndCutter {
 public:
  explicit TrailingLineEndCutter(vm::Sink& out) : out_(out) {}

  vm::Status Write(std::string_view data) {
    // Write("a\r\n") passes on "a" and holds CR LF; a following Write("\r\n") only adds to the
    // held bytes, and Write("b") first sends all four of them, then "b". Bytes still held when the
    // cutter is destroyed are never written.
    const std::size_t last = data.find_last_not_of("\r\n");
    if (last == std::string_view::npos) {
      held_.append(data);
      return {};
    }
    if (!held_.empty()) {
      vm::Status s = out_.Write(held_);
      if (!s.ok()) return s;
      held_.clear();
    }
    wrote_anything_ = true;
    held_.assign(data.substr(last + 1));
    return out_.Write(data.substr(0, last + 1));
  }

  bool wrote_anything() const { return wrote_anything_; }

 private:
  vm::Sink& out_;
  std::string held_;
  bool wrote_anything_ = false;
};

bool IsLenLine(std::string_view line) { return vm::MatchHeaderKeyword(line, "LEN:"); }

}  // namespace

OriginalMessage ReadOriginalMessage(std::string_view path, bool file_attach, vm::Status* status) {
  OriginalMessage original;
  std::unique_ptr<vm::File> file;
  vm::Status read = vm::Files().Open(path, vm::OpenMode::kRead, &file);
  if (read.ok()) {
    LinePieces lines(*file);
    std::string piece;
    bool starts_line = false;
    while (lines.Next(&piece, &starts_line)) {
      if (!starts_line) continue;
      const std::string_view line = WithoutLineEnd(piece);
      std::string_view value;
      if (vm::MatchHeaderKeywordUntrimmed(line, "EMP:", &value)) {
        original.recipient = vm::SingleLineValue(value);
      } else if (vm::MatchHeaderKeywordUntrimmed(line, "ABS:", &value)) {
        original.sender = vm::SingleLineValue(value);
      } else if (vm::MatchHeaderKeywordUntrimmed(line, "BET:", &value)) {
        original.subject = vm::SingleLineValue(value);
      } else if (vm::MatchHeaderKeywordUntrimmed(line, "X-XP-ATT:", &value) && value.size() > 2 && value[2] == '1') {
        original.attach = file_attach;
      }
    }
    read = lines.error();
  }
  if (status != nullptr) *status = read;
  if (original.subject.empty()) original.subject = "No Subject";
  return original;
}

bool ChooseOutputName(std::string_view dir, std::string_view extension, bool append,
                      std::string* name) {
  *name = "KRBX0000" + std::string(extension);
  if (append) return true;
  int counter = 1;
  // dir is joined to the name as it stands and must bring its own separator. counter is one ahead
  // of the name being tested: KRBX9999 is tested with counter at 10000, so if that name is taken
  // too, the search ends.
  while (vm::Files().Exists(std::string(dir) + *name)) {
    // Never a fifth digit: that name would not be one CrossPoint reads.
    if (counter > 9999) return false;
    *name = "KRBX" + vm::PadZero(std::to_string(counter), 4) + std::string(extension);
    ++counter;
  }
  return true;
}

std::string DeviceOfDirectory(std::string_view output_dir) {
  for (const char* device : kDevices) {
    if (output_dir == std::string(device) + "/") return device;
  }
  return "";
}

std::vector<std::string> SummaryLines(const OutputPlan& plan) {
  const Settings& s = plan.settings;
  std::vector<std::string> lines;
  lines.push_back("Modus:        " + plan.filter_name);
  lines.push_back("Ausgabedatei: " + vm::FromCommandLine(plan.output_dir) + plan.output_name);
  std::string kind = "Ausgabe als:  ";
  switch (s.kind) {
    case OutputKind::kText:
      kind += "Textdatei";
      if (s.skip_usenet_header) kind += " ohne UseNet-Header";
      break;
    case OutputKind::kZconnect:
      kind += "ZCONNECT-Puffer";
      break;
    case OutputKind::kMsg:
      kind += "XP-MSG-Datei";
      kind += s.forward_text ? " mit " : " ohne ";
      kind += "Weiterleite-Text";
      if (s.skip_usenet_header) kind += " und ohne UseNet-Header";
      break;
  }
  lines.push_back(kind);
  if (s.kind != OutputKind::kText) {
    lines.push_back("Empfaenger:   " + s.recipient);
    lines.push_back("Betreff:      " + s.subject);
    if (!s.server.empty()) lines.push_back("Server:       " + s.server);
  }
  if (!s.input_file.empty()) lines.push_back("Sendedatei:   " + plan.input_display);
  return lines;
}

std::string AttachedFileName(std::string_view subject) {
  const std::string name = vm::BaseName(subject);
  // A subject such as "a/.." leaves "..", which behind inbound_dir would name the parent directory
  // instead of a file.
  if (name == "." || name == "..") return "";
  return name;
}

std::string MsgHead(const OutputPlan& plan, const OriginalMessage& original) {
  const Settings& s = plan.settings;
  std::string head = "Empfaenger: " + s.recipient + "\r\n";
  head += "Betreff: " + s.subject + "\r\n";
  if (original.attach) {
    head += "Datei: " + plan.inbound_dir + AttachedFileName(original.subject) + "\r\n";
  }
  if (!s.server.empty()) head += "Server: " + s.server + "\r\n";
  // This empty line ends the head, so the forwarding note below already belongs to the text of the
  // message.
  head += "\r\n";
  if (s.forward_text) {
    head += std::string("*durch Kurbix ") + kVersion + " automatisch weitergeleitete Mail*\r\n";
    head += "Originalabsender:   " + original.sender + "\r\n";
    head += "Originalempfaenger: " + original.recipient + "\r\n";
    head += "\r\n";
  }
  return head;
}

std::string LogText(const OutputPlan& plan, const OriginalMessage& original) {
  const Settings& s = plan.settings;
  switch (s.kind) {
    case OutputKind::kText:
      return "Ausgabe als Text nach " + plan.output_name;
    case OutputKind::kZconnect:
      return "Ausgabe als ZCONNECT-Puffer nach " + plan.output_name;
    case OutputKind::kMsg:
      break;
  }
  std::string text = original.attach ? "Mail mit FA " : "Mail ";
  if (!s.input_file.empty()) {
    text += "beantwortet mit " + plan.input_display + " an ";
  } else {
    text += "umgeleitet an ";
  }
  return text + s.recipient;
}

vm::Status FindTextStart(vm::File& file, bool skip_header, std::uint64_t* start) {
  *start = 0;
  if (!skip_header) return {};
  LinePieces lines(file);
  std::string piece;
  bool starts_line = false;
  while (lines.Next(&piece, &starts_line)) {
    // Testing starts_line matters: the lone LF left over from an overlong line looks empty but
    // does not end the header. For "A: b\r\n\r\nText" the pieces are 6 and 2 bytes long, so *start
    // becomes 8.
    if (starts_line && IsEmptyLine(piece)) break;
  }
  *start = lines.consumed();
  return lines.error();
}

vm::Status CopyZconnectHeader(vm::File& header, vm::Sink& out, std::uint64_t body_length) {
  const std::string len_line = "LEN: " + std::to_string(body_length);
  TrailingLineEndCutter cutter(out);
  LinePieces lines(header);
  std::string piece;
  bool starts_line = false;
  bool in_len_line = false;
  bool wrote_len = false;
  while (lines.Next(&piece, &starts_line)) {
    vm::Status s;
    if (starts_line) {
      // The flag is set only at the start of a line and stays for its later pieces, so the rest of
      // an overlong old LEN: line is dropped as well.
      in_len_line = IsLenLine(piece);
      if (in_len_line) {
        wrote_len = true;
        s = cutter.Write(len_line);
        if (!s.ok()) return s;
      }
    }
    if (!in_len_line) {
      s = cutter.Write(piece);
    } else if (piece.back() == '\n') {
      // Of the old LEN: line only its line end stays.
      const bool crlf = piece.size() >= 2 && piece[piece.size() - 2] == '\r';
      s = cutter.Write(crlf ? "\r\n" : "\n");
    }
    if (!s.ok()) return s;
  }
  if (!lines.error().ok()) return lines.error();
  vm::Status s;
  // The cutter has dropped the header's last line end, so the added line needs a CR LF in front
  // unless nothing was written before it. With body_length 5, "EMP: a\r\n\r\n" becomes "EMP:
  // a\r\nLEN: 5\r\n\r\n".
  if (!wrote_len) {
    s = out.Write(cutter.wrote_anything() ? "\r\n" + len_line : len_line);
    if (!s.ok()) return s;
  }
  return out.Write("\r\n\r\n");
}

vm::Status CopyRest(vm::File& file, vm::Sink& out, std::uint64_t out_offset) {
  std::string block(kCopyBlock, '\0');
  while (true) {
    std::size_t got = 0;
    const std::size_t want = kCopyBlock - static_cast<std::size_t>(out_offset % kCopyBlock);
    vm::Status s = file.Read(block.data(), want, &got);
    out_offset += got;
    if (!s.ok()) return s;
    if (got == 0) return {};
    s = out.Write(std::string_view(block.data(), got));
    if (!s.ok()) return s;
  }
}

}  // namespace kurbix

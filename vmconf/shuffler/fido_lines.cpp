#include "vmconf/shuffler/fido_lines.h"

#include <cstring>

#include "common/text.h"

namespace vmconf::shuffler {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kTear = "---";
// Ten bytes, exactly the capacity of prefix_: EndLine compares the collected prefix with this
// whole string, so a longer one would need a larger buffer.
constexpr std::string_view kOrigin = " * Origin:";

// A line starting at `start` is a tearline when it begins with "---" and a
// blank, or is "---" alone ("-----" separator lines are not). A line that
// the text shows only in part is none, unless the text ends the body.
bool IsTearlineAt(std::string_view text, std::size_t start, bool ends_body) {
  if (text.substr(start, kTear.size()) != kTear) return false;
  const std::size_t behind = start + kTear.size();
  if (behind == text.size()) return ends_body;
  return text[behind] == ' ' || text.substr(behind, kCrLf.size()) == kCrLf;
}

std::size_t LineEnd(std::string_view body, std::size_t start) {
  const std::size_t end = body.find(kCrLf, start);
  return end == std::string_view::npos ? body.size() : end;
}

// With a tearline, from is the CR that ends it, so the search also finds an origin line directly
// below. A nonzero from rules out a match at the body's start.
std::size_t FirstOrigin(std::string_view body, std::size_t from) {
  if (from == 0 && vm::StartsWith(body, kOrigin)) return 0;
  const std::size_t crlf = body.find("\r\n * Origin:", from);
  return crlf == std::string_view::npos ? kNoLine : crlf + 2;
}

// " (address)" for an origin line that has none yet, or "" when the address
// is unknown.
std::string AddressPart(std::string_view address) {
  if (address.empty()) return {};
  return " (" + std::string(address) + ")";
}

// Appends a whole line at the end of the text, ending the last line first
// when it has no line end.
void AppendLine(std::string& text, std::string_view line) {
  if (!text.empty() && !text.ends_with(kCrLf)) text += kCrLf;
  text += line;
}

}  // namespace

std::size_t LastTearlineIn(std::string_view window, bool starts_body, bool ends_body) {
  std::size_t from = window.size();
  while (from != std::string_view::npos) {
    const std::size_t crlf = window.rfind("\r\n---", from);
    if (crlf == std::string_view::npos) break;
    if (IsTearlineAt(window, crlf + 2, ends_body)) return crlf + 2;
    if (crlf == 0) break;
    from = crlf - 1;
  }
  return starts_body && IsTearlineAt(window, 0, ends_body) ? 0 : kNoLine;
}

FidoLines FindFidoLines(std::string_view body) {
  FidoLines lines;
  lines.tearline = LastTearlineIn(body, true, true);
  std::size_t origin_from = 0;
  if (lines.tearline != kNoLine) {
    lines.tearline_end = LineEnd(body, lines.tearline);
    origin_from = lines.tearline_end;
  }
  lines.origin = FirstOrigin(body, origin_from);
  if (lines.origin != kNoLine) {
    lines.origin_end = LineEnd(body, lines.origin);
    const std::string_view line =
        body.substr(lines.origin, lines.origin_end - lines.origin);
    const std::size_t paren = line.rfind('(');
    if (paren != std::string_view::npos) lines.address = lines.origin + paren;
  }
  return lines;
}

ShownLines ShownFidoLines(std::string_view text) {
  const FidoLines lines = FindFidoLines(text);
  ShownLines shown;
  if (lines.tearline != kNoLine) {
    const std::size_t start = lines.tearline + kTear.size() + 1;
    // For a bare "---" start lies one past the line's end, so the text stays empty instead of
    // running into the next line.
    if (start < lines.tearline_end) {
      shown.tearline = std::string(text.substr(start, lines.tearline_end - start));
    }
  }
  if (lines.origin != kNoLine) {
    // The text begins one character behind " * Origin:" (normally its blank).
    const std::size_t start = lines.origin + kOrigin.size() + 1;
    const std::size_t end = lines.address != kNoLine ? lines.address : lines.origin_end;
    if (start < end) shown.origin = vm::TrimLeft(text.substr(start, end - start));
  }
  return shown;
}

std::string ReplaceFidoLines(std::string_view body, std::string_view tearline,
                             std::string_view origin,
                             std::string_view address) {
  // The cut comes before the trim, so leading blanks count towards the limit.
  const std::string new_tearline = vm::Trim(tearline.substr(0, kTearlineMax));
  const std::string new_origin = vm::Trim(origin.substr(0, kOriginWrittenMax));
  std::string out(body);

  FidoLines lines = FindFidoLines(out);
  if (lines.tearline != kNoLine) {
    out = out.substr(0, lines.tearline) + "--- " + new_tearline +
          out.substr(lines.tearline_end);
  } else if (!new_tearline.empty()) {
    const std::string line = "--- " + new_tearline + "\r\n";
    if (lines.origin != kNoLine) {
      out.insert(lines.origin, line);
    } else {
      AppendLine(out, line);
    }
  }

  // The first step may have moved everything behind the tearline, so the old offsets no longer
  // hold and the lines are located again.
  lines = FindFidoLines(out);
  if (lines.origin != kNoLine) {
    std::string head = out.substr(0, lines.origin) + " * Origin: " + new_origin;
    if (lines.address != kNoLine) {
      out = head + " " + out.substr(lines.address);
    } else {
      out = head + AddressPart(address) + out.substr(lines.origin_end);
    }
  } else if (!new_origin.empty()) {
    const std::string line = " * Origin: " + new_origin + AddressPart(address) + "\r\n";
    // A tearline that ends before the text does has a CR LF there, and the new line goes behind
    // those two bytes. Otherwise AppendLine supplies the missing line end.
    if (lines.tearline != kNoLine && lines.tearline_end < out.size()) {
      out.insert(lines.tearline_end + kCrLf.size(), line);
    } else {
      AppendLine(out, line);
    }
  }
  return out;
}

// Offsets kept between calls count from the start of the body: size_ is the total of the earlier
// pieces and i the position in this one. A line may therefore begin in one piece and end in a
// later one.
void FidoLineFinder::Feed(std::string_view piece) {
  std::size_t i = 0;
  while (i < piece.size()) {
    if (!in_line_) {
      in_line_ = true;
      candidate_ = true;
      line_start_ = size_ + i;
      paren_ = kNoLine;
      prefix_size_ = 0;
    }
    const char* lf = static_cast<const char*>(std::memchr(piece.data() + i, '\n', piece.size() - i));
    const std::size_t stop = lf != nullptr ? static_cast<std::size_t>(lf - piece.data()) + 1 : piece.size();
    if (candidate_) {
      // The bytes of the line so far, the LF included: one that follows no
      // CR belongs to the line.
      const std::string_view part = piece.substr(i, stop - i);
      const std::size_t take = std::min(part.size(), sizeof prefix_ - prefix_size_);
      std::memcpy(prefix_ + prefix_size_, part.data(), take);
      prefix_size_ += take;
      const std::string_view prefix(prefix_, prefix_size_);
      const bool may_be_origin = kOrigin.substr(0, prefix.size()) == prefix;
      // Most lines are neither: they are only followed to their end.
      candidate_ = may_be_origin || kTear.substr(0, std::min(prefix.size(), kTear.size())) ==
                                        prefix.substr(0, kTear.size());
      // Only an origin line needs its last "(".
      if (may_be_origin) {
        // A later piece of the same line overwrites paren_, which leaves the last "(" of the line,
        // as rfind does on a whole line.
        const std::size_t paren = part.rfind('(');
        if (paren != std::string_view::npos) paren_ = size_ + i + paren;
      }
    }
    if (lf != nullptr) {
      // When the LF is the first byte of a piece, its CR was the last byte of the piece before and
      // is kept in last_.
      const char before = stop >= 2 ? piece[stop - 2] : last_;
      const std::size_t lf_at = size_ + stop - 1;
      if (before == '\r' && lf_at > line_start_) EndLine(lf_at - 1);
    }
    i = stop;
  }
  if (!piece.empty()) {
    // Must run before last_ is overwritten: after a one-byte piece, the byte before the last one
    // is the old last_.
    before_last_ = piece.size() >= 2 ? piece[piece.size() - 2] : last_;
    last_ = piece.back();
  }
  size_ += piece.size();
}

void FidoLineFinder::EndLine(std::size_t end) {
  in_line_ = false;
  if (!candidate_) return;
  // The prefix may already hold the line end: for "---\r\n" it has five bytes, and the cut to end
  // - line_start_ = 3 leaves "---".
  const std::string_view line =
      std::string_view(prefix_, prefix_size_).substr(0, std::min(prefix_size_, end - line_start_));
  const bool tearline = line.substr(0, kTear.size()) == kTear &&
                        (line.size() == kTear.size() || line[kTear.size()] == ' ');
  if (tearline) {
    // A later tearline wins, and the origin is looked for behind it.
    lines_.tearline = line_start_;
    lines_.tearline_end = end;
    // An origin line found so far lies in front of this tearline and is dropped; the next one
    // found is kept, since later ones fail the kNoLine test.
    lines_.origin = lines_.origin_end = lines_.address = kNoLine;
  } else if (lines_.origin == kNoLine && line == kOrigin) {
    lines_.origin = line_start_;
    lines_.origin_end = end;
    lines_.address = paren_ != kNoLine && paren_ < end ? paren_ : kNoLine;
  }
}

FidoLines FidoLineFinder::Finish() {
  // A last line without CR LF ends at the body's size, as in LineEnd.
  if (in_line_) EndLine(size_);
  return lines_;
}

// The offsets in lines refer to the old body throughout, so no second scan is needed. Joined in
// order, the pieces give the new body.
bool PlanFidoReplacement(const FidoLines& lines, std::size_t body_size, bool ends_with_crlf,
                         std::string_view tearline, std::string_view origin,
                         std::string_view address, std::vector<FidoEditPiece>* pieces) {
  pieces->clear();
  const std::string new_tearline = vm::Trim(tearline.substr(0, kTearlineMax));
  const std::string new_origin = vm::Trim(origin.substr(0, kOriginWrittenMax));
  if ((new_tearline + new_origin).find_first_of("\r\n") != std::string::npos) return false;
  // Empty ranges are left out, for example when the tearline starts at offset 0.
  const auto copy = [&](std::size_t from, std::size_t to) {
    if (from < to) pieces->push_back({true, from, to, {}});
  };
  const auto text = [&](std::string t) { pieces->push_back({false, 0, 0, std::move(t)}); };
  // The origin line from its text on, as ReplaceFidoLines writes it.
  const auto origin_rest = [&] {
    text(" * Origin: " + new_origin + (lines.address != kNoLine ? " " : AddressPart(address)));
    copy(lines.address != kNoLine ? lines.address : lines.origin_end, body_size);
  };
  const std::string origin_line = " * Origin: " + new_origin + AddressPart(address) + "\r\n";

  if (lines.tearline != kNoLine) {
    copy(0, lines.tearline);
    text("--- " + new_tearline);
    if (lines.origin != kNoLine) {
      copy(lines.tearline_end, lines.origin);
      origin_rest();
    } else if (new_origin.empty()) {
      copy(lines.tearline_end, body_size);
    } else if (lines.tearline_end < body_size) {
      // Copies the tearline's own CR LF first, so that the new origin line starts on a line of its
      // own.
      copy(lines.tearline_end, lines.tearline_end + kCrLf.size());
      text(origin_line);
      copy(lines.tearline_end + kCrLf.size(), body_size);
    } else {
      text(std::string(kCrLf) + origin_line);
    }
    return true;
  }
  const std::string tearline_line = new_tearline.empty() ? "" : "--- " + new_tearline + "\r\n";
  if (lines.origin != kNoLine) {
    copy(0, lines.origin);
    if (!tearline_line.empty()) text(tearline_line);
    origin_rest();
    return true;
  }
  copy(0, body_size);
  // Both missing lines go to the end, the text's last line ended first.
  std::string tail = tearline_line;
  if (!new_origin.empty()) tail += origin_line;
  if (!tail.empty()) {
    // For body "Hi", tearline "T", origin "O" and address "2:240/1", the pieces are a copy of [0,
    // 2) and the text "\r\n--- T\r\n * Origin: O (2:240/1)\r\n". An empty body gets no leading CR
    // LF.
    if (body_size > 0 && !ends_with_crlf) tail.insert(0, kCrLf);
    text(std::move(tail));
  }
  return true;
}

std::string FidoAddressOf(std::string_view sender) {
  const std::size_t at = sender.rfind('@');
  if (at == std::string_view::npos) return {};
  const std::string address = vm::Trim(sender.substr(at + 1));
  if (address.empty() || address[0] < '0' || address[0] > '9') return {};
  if (address.find(':') == std::string::npos || address.find('/') == std::string::npos) {
    return {};
  }
  if (address.find_first_not_of("0123456789:/.") != std::string::npos) return {};
  return address;
}

}  // namespace vmconf::shuffler

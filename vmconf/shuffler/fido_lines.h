#pragma once
// The two FidoNet lines at the end of a board message's body that the
// Shuffler changes:
//
//   --- <tearline text>                    (the tearline)
//    * Origin: <origin text> (<address>)   (the origin line)
//
// Bodies are code page 437 bytes with CR LF line ends. Both the dialog (to
// show the current texts) and the buffer rewrite (to replace them) locate the
// lines with FindFidoLines, so that the dialog always shows the lines that a
// confirmation replaces.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vmconf::shuffler {

// Text limits: the dialog's tearline box takes 30 characters, its origin box
// 55; the rewrite writes at most 30 and 54 of them.
inline constexpr std::size_t kTearlineMax = 30;
inline constexpr std::size_t kOriginTypedMax = 55;
inline constexpr std::size_t kOriginWrittenMax = 54;

inline constexpr std::size_t kNoLine = std::string_view::npos;

// Where the two lines lie in a body. Offsets count from the body's first
// byte; a line's end is the CR of its CR LF, or the body's end for a last
// line without one.
struct FidoLines {
  // The last line that begins with "--- " (or is "---" alone); kNoLine when
  // there is none. A tearline quoted earlier in the text is never taken.
  std::size_t tearline = kNoLine;
  std::size_t tearline_end = kNoLine;
  // The first line behind the tearline (anywhere when there is no tearline)
  // that begins with " * Origin:"; kNoLine when there is none.
  std::size_t origin = kNoLine;
  std::size_t origin_end = kNoLine;
  // The last "(" on the origin line (where its address begins); kNoLine when
  // the line has none.
  std::size_t address = kNoLine;
};

FidoLines FindFidoLines(std::string_view body);

// The start of the last line of `window`, a piece of a body, that is
// certainly a tearline; kNoLine when there is none. A line begins behind a
// CR LF inside the window, or at the window's first byte when starts_body;
// one whose end the window does not show ("---" or "---\r" at its end) is a
// tearline only when ends_body. So a line found here always is one, and a
// tearline may be missed only where it crosses the window's edge.
std::size_t LastTearlineIn(std::string_view window, bool starts_body, bool ends_body);

// The texts that the dialog shows for a body (or for its last 32000 bytes):
// the tearline text behind "--- " up to the line end; the origin text behind
// " * Origin:" and one more character, leading blanks removed, cut in front
// of the address's "(" (the blank before it stays). Empty for a missing line.
struct ShownLines {
  std::string tearline;
  std::string origin;
};
ShownLines ShownFidoLines(std::string_view text);

// The body with its tearline and origin replaced:
//   - the tearline line becomes "--- " + the first 30 characters of
//     `tearline`, trimmed;
//   - the origin line becomes " * Origin: " + the first 54 characters of
//     `origin`, trimmed, + " " + the old address from its "(" on.
// Every other byte of the body stays as it was. Where a line is missing it is
// added in the standard form, tearline first and origin behind it at the end
// of the text: a missing tearline goes in front of the origin line (or to the
// end), a missing origin directly behind the tearline line (or to the end). A
// missing line whose new text is empty is not added. An origin line without
// "(" ends with " (" + `address` + ")" when an address is known, else with
// the text.
std::string ReplaceFidoLines(std::string_view body, std::string_view tearline,
                             std::string_view origin,
                             std::string_view address);

// Finds the lines that FindFidoLines finds in a body that is given in
// pieces, in order, of any size (a body too large to hold in memory).
class FidoLineFinder {
 public:
  // The first piece is the body from byte `start` on: its first byte or a
  // line start (a byte behind CR LF) with a tearline at or behind it. The
  // last tearline decides where the origin is looked for, so the lines found
  // so are those of the whole body, at the whole body's offsets.
  explicit FidoLineFinder(std::size_t start = 0) : size_(start) {}
  void Feed(std::string_view piece);
  // The lines of the whole body; call once, after the last piece.
  FidoLines Finish();
  std::size_t size() const { return size_; }
  // True when the body ends with CR LF.
  bool EndsWithCrLf() const { return before_last_ == '\r' && last_ == '\n'; }

 private:
  // The current line ended at end.
  void EndLine(std::size_t end);

  FidoLines lines_;
  std::size_t size_ = 0;
  std::size_t line_start_ = 0;
  bool in_line_ = false;
  std::size_t paren_ = kNoLine;  // last "(" of the current line
  // The current line's first bytes, as far as it may still be a tearline
  // or an origin line (candidate_).
  char prefix_[10] = {};
  std::size_t prefix_size_ = 0;
  bool candidate_ = false;
  char before_last_ = 0;
  char last_ = 0;
};

// One piece of a replaced body: the old body's bytes [from, to), or text.
struct FidoEditPiece {
  bool copy = false;
  std::size_t from = 0;
  std::size_t to = 0;
  std::string text;
  std::size_t size() const { return copy ? to - from : text.size(); }
};

// The pieces that make ReplaceFidoLines' result from a body of body_size
// bytes whose lines are `lines` (and that ends with CR LF when
// ends_with_crlf), so that a large body can be rewritten without holding
// it. False when a new text holds a CR or LF: such a text could make new
// lines, and only ReplaceFidoLines on the whole body tells where.
bool PlanFidoReplacement(const FidoLines& lines, std::size_t body_size, bool ends_with_crlf,
                         std::string_view tearline, std::string_view origin,
                         std::string_view address, std::vector<FidoEditPiece>* pieces);

// The FidoNet address of a sender "Name@zone:net/node[.point]" (an ABS:
// value), or "" when the part behind the last "@" is not such an address.
std::string FidoAddressOf(std::string_view sender);

}  // namespace vmconf::shuffler

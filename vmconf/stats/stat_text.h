#pragma once
// The text rules of a statistics run: what a stored message's header lines
// mean, who wrote a message and to whom, how much of it is quoted, and a
// subject without its reply prefixes. Plain functions over code page 437
// bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vmconf::stats {

// What the statistics count: 1 = per sender (user), 2 = per subject.
enum class StatMode { kUser = 1, kSubject = 2 };

// The share of quoted text, 0-100: lines end at CR (a LF right behind it is
// part of the line end; text behind the last CR is not a line); a line whose
// first six characters (leading blanks removed) hold ">" counts as quoted,
// tearlines ("--- ") and a last line beginning with "* Orig" are left out of
// the whole.
int QuoteShare(std::string_view text);

// The subject without its reply prefixes "Re:", "RE^2:", "A:", "A^n:"; the
// result is always the end part of `subject`.
std::string_view BareSubject(std::string_view subject);

// The header lines of one stored message, as far as the statistics read them.
struct MessageHeader {
  // Values behind the keyword, blanks and TABs there skipped, with their
  // line end: of ABS: (user mode) or BET: (subject mode), and of X-XP-FTO:.
  std::string name_value;
  std::string recipient_value;
  bool has_recipient = false;
  int64_t text_length = 0;     // LEN:
  // The hour of every EDA: line in header order, lines with an hour outside
  // 0-23 left out: each one counts in the hour counters.
  std::vector<std::int8_t> hours;

  // Empties the header for the next message (keeping the strings' memory).
  void Clear() {
    name_value.clear();
    recipient_value.clear();
    has_recipient = false;
    text_length = 0;
    hours.clear();
  }
};

// Takes one header line (with its line end) into the header. Leading
// blanks are skipped; the keyword is matched in any letter case.
void TakeHeaderLine(std::string_view line, StatMode mode, MessageHeader& header);

// True for the empty line that ends a header: CR LF alone once leading
// blanks are removed.
bool IsHeaderEnd(std::string_view line);

// The name a message counts under (sender or bare subject), not yet cut or
// padded to the 22 characters of the tally. Points into the header (or to a
// constant text).
std::string_view NameOf(const MessageHeader& header, StatMode mode);

// The recipient of a message (empty in subject mode and without X-XP-FTO:).
// Points into the header.
std::string_view RecipientOf(const MessageHeader& header, StatMode mode);

}  // namespace vmconf::stats

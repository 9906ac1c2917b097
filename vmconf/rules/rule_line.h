#pragma once
// One line of a filter file: what kind of line it is, how a rule line is taken
// apart into the fields of the rule dialog and built back from them, and the
// board pattern match of the header lines.
//
// All strings hold code page 437 bytes. The marker characters are single
// bytes: kOmega (0xEA) opens the option word, kTargetMark (0xAF) the target,
// kDateMark (0xFE) the date.

#include <string>
#include <string_view>

namespace vmconf::rules {

inline constexpr char kOmega = '\xEA';       // option word
inline constexpr char kTargetMark = '\xAF';  // target board
inline constexpr char kDateMark = '\xFE';    // date

// Default option word that the rule dialog gives a rule without options
// (search in the subject, move).
inline constexpr std::string_view kDefaultOptions = " \xEAsm";

enum class LineKind {
  kEmpty,            // no characters at all: dropped by the editor
  kStandardTarget,   // "+++" + standard target
  kStandardOptions,  // "ΩΩΩ" [digit 1-9] + an option set
  kStandardDate,     // "■■■" + standard date (days)
  kHeader,           // "---" + board pattern
  kComment,          // "'" + free text
  kRule,             // every other line
};

struct ClassifiedLine {
  LineKind kind = LineKind::kEmpty;
  int set = 0;        // kStandardOptions: the set number 0-9
  std::string value;  // standard lines: the value behind the marker
};

// Tells the kind of one line (without its line end) and, for the four
// standard-value lines, takes out the value. "ΩΩΩ0sm" is set 0 with the value
// "0sm": only the digits 1-9 name a set.
ClassifiedLine ClassifyLine(std::string_view line);

// The fields of the rule dialog.
struct RuleFields {
  std::string terms;    // TBegriff: the search-term text
  std::string target;   // TBrett
  std::string letters;  // TOptionen: the option letters
  std::string others;   // TSonstOpt: the other fields, each in double quotes
  std::string date;     // TDatum
  bool operator==(const RuleFields&) const = default;
};

// Takes a rule line apart. Never fails: what fits no part stays in the terms.
// The caller handles header and comment lines itself (they are not taken
// apart).
RuleFields ReadRuleLine(std::string_view line);

// Builds the line from the fields as the rule dialog does on OK: default
// options, target, date, then the quoting of the terms. A header (terms
// beginning with "---") gets only its date; a comment ("'") keeps letters,
// other fields, target and date but gets no defaults and no quoting.
std::string BuildRuleLine(const RuleFields& fields);

// Quotes the terms of a built line: each ";"-separated piece becomes the term
// in double quotes, one blank, and the piece's tail from its first marker on;
// the pieces are joined with "; ".
std::string QuoteTerms(std::string_view line);

// Header-line pattern match. pattern is expected in capitals; board is turned
// into capitals here. "*" stands for any run, "?" for one character; "*"
// before "*" or "?" has no effect of its own, so "**" is a literal "*". The
// walk takes only the first occurrence of the text after a "*": there is no
// backtracking, so "*AB" does not match "XABAB".
bool BoardPatternMatch(std::string_view pattern, std::string_view board);

}  // namespace vmconf::rules

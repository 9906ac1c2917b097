#pragma once
// VMCONF.LNG, the language file: every text that vmconf shows beyond its
// built-in captions, under keys that begin with "@".
//
// Format (code page 437, CR LF; a lone LF is accepted too): a key line, whose
// text with blanks removed at both ends and in capitals is the key, followed
// by the text lines up to the next line that begins with "@" or the end of the
// file. Lines beginning with ";" inside a text are comments.
//
// The file does not change while the program runs, so it is read once and
// indexed; every lookup gives the result a scan from the first line would
// give (the first matching line wins, also for duplicate keys).

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vmconf {

// A looked-up text: its lines joined with CR (none at the end), the length of
// its longest line and its number of lines (comments not counted).
struct LangText {
  std::string text;
  int width = 0;
  int lines = 0;
  bool operator==(const LangText&) const = default;
};

// The text that stands for a missing or broken entry.
inline constexpr std::string_view kHelpfileCorrupt = "Helpfile corrupt";

class Language {
 public:
  // `contents` is the whole file as bytes.
  explicit Language(std::string_view contents);

  // The text under `key` (compared with each line trimmed and in capitals).
  // A key that is not in the file, or that is its last line, or whose entry
  // runs to the end of the file with nothing but comments, gives
  // "Helpfile corrupt" (width 16, 1 line). A key directly followed by the
  // next "@" line (or only by comments before it) gives an empty text.
  LangText Lookup(std::string_view key) const;

  // The caption pass of a window, sequential from the first line: a line that
  // begins with "@" and is not the last one takes the next line as its text
  // (which is not examined as a key); the line in capitals (blanks not
  // removed) is compared with `keys`. Every match is returned in file order
  // (duplicates too, so the later one wins when applied in order); the pass
  // stops after `max_entries` matches or at the end of the file.
  std::vector<std::pair<std::string, std::string>> CaptionPass(
      const std::vector<std::string_view>& keys, size_t max_entries) const;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  // Trimmed, upper-cased line -> index of its first occurrence.
  std::unordered_map<std::string, size_t> first_line_;
};

}  // namespace vmconf

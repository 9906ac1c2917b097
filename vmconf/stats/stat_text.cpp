#include "vmconf/stats/stat_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/cp437.h"
#include "common/text.h"
#include "common/zconnect.h"
#include "vmconf/stats/byte_scan.h"

namespace vmconf::stats {

namespace {

// The line without its line end (LF, and a CR before it).
std::string_view WithoutLineEnd(std::string_view s) {
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kQuotes = kOnes * static_cast<unsigned char>('>');
// "--- " as the low four bytes of a word read in little-endian order.
constexpr std::uint32_t kTearline = 0x202D2D2Du;

// The eight bytes in memory order from the lowest byte up.
std::uint64_t LittleEndianWord(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
  return word;
}

}  // namespace

int QuoteShare(std::string_view text) {
  if (text.empty()) return 0;
  const char* data = text.data();
  const size_t size = text.size();
  int64_t quoted = 0;
  int64_t excluded = 0;
  size_t last_begin = 0;  // the last line, leading blanks removed
  size_t last_size = 0;
  bool have_line = false;
  int64_t plain_lines = 0;  // neither quoted nor a tearline
  bool last_plain = false;
  size_t start = 0;
  ForEachByte(text, '\r', [&](size_t cr) {
    // A CR LF's LF was stepped over; a CR never hides behind it.
    size_t begin = start;
    while (begin < cr && data[begin] == ' ') ++begin;
    const size_t line_size = cr - begin;
    const char* line = data + begin;
    bool is_quote = false;
    bool is_tearline = false;
    if (begin + 8 <= size) {
      // The first eight bytes at once: a byte of `word ^ kQuotes` is 0 where
      // a '>' is; the lowest flagged byte is always a true one.
      std::uint64_t word;
      std::memcpy(&word, line, 8);
      word = LittleEndianWord(word);
      const std::uint64_t t = word ^ kQuotes;
      const std::uint64_t flags = (t - kOnes) & ~t & kHighBits;
      const size_t n = std::min<size_t>(line_size, 6);
      is_quote = (flags & ((std::uint64_t{1} << (8 * n)) - 1)) != 0;
      is_tearline = line_size >= 4 && static_cast<std::uint32_t>(word) == kTearline;
    } else {
      for (size_t i = 0; i < line_size && i < 6; ++i) is_quote |= line[i] == '>';
      is_tearline = line_size >= 4 && std::memcmp(line, "--- ", 4) == 0;
    }
    if (is_quote) quoted += static_cast<int64_t>(line_size);
    if (is_tearline) excluded += static_cast<int64_t>(line_size);
    last_plain = !is_quote && !is_tearline;
    if (last_plain) ++plain_lines;
    last_begin = begin;
    last_size = line_size;
    have_line = true;
    start = cr + 1;
    if (start < size && data[start] == '\n') ++start;
    return true;
  });
  if (have_line && last_size >= 6 && std::memcmp(data + last_begin, "* Orig", 6) == 0) {
    excluded += static_cast<int64_t>(last_size);
    if (last_plain) --plain_lines;
  }
  // A text made of quoted lines alone is quoted whole, although its line
  // ends keep the plain ratio below 1.
  if (quoted > 0 && plain_lines == 0 && start >= size) return 100;
  // Excluded lengths leave out the line ends, so the rest is at least the
  // number of lines and never 0 here.
  const double x = static_cast<double>(quoted) / static_cast<double>(
      static_cast<int64_t>(size) - excluded);
  if (x >= 1) return 100;
  return static_cast<int>(vm::RoundHalfEven(x * 100));
}

std::string_view BareSubject(std::string_view subject) {
  std::string_view s = subject;
  if (s.size() <= 2) return s;
  auto upper = [&s](size_t i) {
    return i < s.size() ? vm::UpperAscii(s[i]) : '\0';
  };
  while (true) {
    const bool has_colon = s.find(':') != std::string_view::npos;
    const char p0 = upper(0), p1 = upper(1), p2 = upper(2);
    const bool re = p0 == 'R' && p1 == 'E';
    const bool prefix = (re && p2 == ':') || (re && p2 == '^' && has_colon) ||
                        (p0 == 'A' && p1 == '^' && has_colon) || (p0 == 'A' && p1 == ':');
    if (!prefix) break;
    s = vm::TrimLeftView(s.substr(s.find(':') + 1));
  }
  return s;
}

bool IsHeaderEnd(std::string_view line) {
  // Almost every header line starts with a letter: answered at once.
  if (!line.empty() && line[0] != ' ' && line[0] != '\r') return false;
  return vm::TrimLeftView(line) == "\r\n";
}

namespace {

// CrossPoint's own extension lines: the recipient stands behind
// "X-XP-FTO:", written so, wherever it is in the line; a line that only
// begins with the keyword in other letters is read as well.
void TakeExtensionLine(std::string_view line, MessageHeader& header) {
  if (!vm::MatchHeaderKeyword(line, "X-XP", nullptr)) return;
  std::string_view value;
  const std::size_t at = line.find("X-XP-FTO:");
  if (at != std::string_view::npos) {
    value = vm::SkipBlanksAndTabs(line.substr(at + 9));
  } else if (!vm::MatchHeaderKeyword(line, "X-XP-FTO:", &value)) {
    return;
  }
  header.recipient_value.assign(value);
  header.has_recipient = true;
}

}  // namespace

void TakeHeaderLine(std::string_view line, StatMode mode, MessageHeader& header) {
  std::size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  line.remove_prefix(blanks);
  // Every known key has ':' (or the 'P' of "X-XP") as its fourth character.
  if (line.size() < 4 || (line[3] != ':' && line[3] != 'P' && line[3] != 'p')) return;
  // The keywords begin with different letters: the first letter (as a
  // small one) says which one alone can match.
  std::string_view value;
  switch (line[0] | 0x20) {
    case 'b':
      if (mode == StatMode::kSubject && vm::MatchHeaderKeyword(line, "BET:", &value)) {
        header.name_value.assign(value);
      }
      break;
    case 'a':
      if (mode == StatMode::kUser && vm::MatchHeaderKeyword(line, "ABS:", &value)) {
        header.name_value.assign(value);
      }
      break;
    case 'x':
      TakeExtensionLine(line, header);
      break;
    case 'l':
      if (vm::MatchHeaderKeyword(line, "LEN:", &value)) {
        const double length = vm::Val(value);
        // A damaged LEN: beyond the 32-bit range still reads as "too long".
        header.text_length = static_cast<int64_t>(std::fmax(-1e12, std::fmin(length, 1e12)));
      }
      break;
    case 'e':
      if (vm::MatchHeaderKeyword(line, "EDA:", &value)) {
        // The first 8 characters of the value are the date, the next two the hour.
        if (value.size() > 8) {
          const double hour = vm::RoundHalfEven(vm::Val(value.substr(8, 2)));
          if (hour >= 0 && hour <= 23) header.hours.push_back(static_cast<std::int8_t>(hour));
        }
      }
      break;
    default:
      break;
  }
}

std::string_view NameOf(const MessageHeader& header, StatMode mode) {
  const std::string_view value = header.name_value;
  std::string_view name;
  if (mode == StatMode::kUser) {
    const size_t at = value.find('@');
    name = at != std::string_view::npos ? value.substr(0, at) : WithoutLineEnd(value);
  } else if (value.size() <= 1) {
    name = "<...>";
  } else {
    name = BareSubject(value.substr(0, value.size() - 2));
  }
  if (!name.empty() && name[0] == '\t') name.remove_prefix(1);
  return name;
}

std::string_view RecipientOf(const MessageHeader& header, StatMode mode) {
  if (!header.has_recipient) return {};
  std::string_view value = header.recipient_value;
  if (value.size() <= 1) return value;
  if (mode == StatMode::kSubject) return {};
  value.remove_suffix(2);
  if (!value.empty() && value[0] == '\t') value.remove_prefix(1);
  return value;
}

}  // namespace vmconf::stats

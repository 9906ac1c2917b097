#include "common/cp437.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <unordered_map>

namespace vm {


namespace {

// Built on the first call and never freed, so it stays usable while other static objects are
// destroyed. emplace leaves an existing key alone, so the order matters: the 256 table entries go
// in first, and the later lines can only add characters.
const std::unordered_map<char32_t, unsigned char>& ReverseTable() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<char32_t, unsigned char>();
    for (int b = 0; b < 256; ++b) t->emplace(kCp437ToUnicode[b], static_cast<unsigned char>(b));
    // Control characters map to their own byte, so text that holds them
    // (tab, CR, LF) round-trips; their glyphs map there too (above).
    for (char32_t c = 1; c < 0x20; ++c) t->emplace(c, static_cast<unsigned char>(c));
    t->emplace(0x7F, 0x7F);
    // Characters that look the same as a code page character.
    t->emplace(0x03B2, 0xE1);  // Greek beta -> sharp s, as DOS shows it
    t->emplace(0x2211, 0xE4);  // n-ary sum -> Sigma
    t->emplace(0x00D8, 0xED);  // O with stroke -> phi, the usual stand-in
    t->emplace(0x2205, 0xED);
    t->emplace(0x220A, 0xEE);
    t->emplace(0x2208, 0xEE);
    t->emplace(0x00B5, 0xE6);
    t->emplace(0x03BC, 0xE6);  // Greek mu -> micro sign
    t->emplace(0x2126, 0xEA);  // ohm sign -> Omega
    return t;
  }();
  return *table;
}

// Empty means the environment decides; a held value, true or false, wins over it.
std::optional<bool> g_utf8_override;

}  // namespace

std::optional<unsigned char> UnicodeToCp437(char32_t code_point) {
  // ASCII, U+0000 and the control characters included, is its own byte and needs no table. A glyph
  // goes through the table: U+266A gives 0x0D, the same byte as a carriage return.
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  const auto& table = ReverseTable();
  auto it = table.find(code_point);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Picks the shortest form by range; each trailing byte carries six bits. U+00E4 gives 0xC0 | 3 =
// 0xC3, then 0x80 | 0x24 = 0xA4. The range is the caller's duty: no surrogates, nothing above
// U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// *pos must be below text.size(), since the lead byte is read at once. A failure skips only that
// byte, so what follows is decoded afresh: C3 28 gives U+FFFD and then "(".
char32_t DecodeUtf8(std::string_view text, std::size_t* pos) {
  const std::size_t i = *pos;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    *pos = i + 1;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length. C0 AF would decode to 0x2F, below 0x80, and is
  // refused as overlong.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    *pos = i + 1;
    return 0xFFFD;
  }
  // Must come before the loop, which would read past the end of a sequence that is cut off.
  if (i + len > text.size()) {
    *pos = i + 1;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      *pos = i + 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // These pass the bit tests above: ED A0 80, for one, decodes to the surrogate U+D800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    *pos = i + 1;
    return 0xFFFD;
  }
  *pos = i + len;
  return cp;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // Only a starting size: a box character takes three bytes, so out may still grow.
  out.reserve(bytes.size() + bytes.size() / 2);
  // char may be signed; without the cast a byte from 0x80 up could become a negative index.
  for (char c : bytes) AppendUtf8(out, kCp437ToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string Cp437ToUtf8Text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) {
    if (c == '\r' || c == '\n' || c == '\t') {
      out.push_back(c);
    } else {
      AppendUtf8(out, kCp437ToUnicode[static_cast<unsigned char>(c)]);
    }
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, std::size_t* unmapped, char32_t* first_unmapped) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t missing = 0;
  char32_t first = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, &pos);
    if (auto b = UnicodeToCp437(cp); b && cp != 0xFFFD) {
      out.push_back(static_cast<char>(*b));
    } else {
      if (missing == 0) first = cp;
      ++missing;
      out.push_back('?');
    }
  }
  // Written even when nothing was missing, so no value from an earlier call lingers.
  if (unmapped) *unmapped = missing;
  if (first_unmapped) *first_unmapped = first;
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

// The distance between small letter and capital varies (0x84 to 0x8E, 0x81 to 0x9A), so each pair
// is listed.
char UpperCp437(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x84: return static_cast<char>(0x8E);  // ä
    case 0x94: return static_cast<char>(0x99);  // ö
    case 0x81: return static_cast<char>(0x9A);  // ü
    case 0x82: return static_cast<char>(0x90);  // é
    case 0x86: return static_cast<char>(0x8F);  // å
    case 0x91: return static_cast<char>(0x92);  // æ
    case 0x87: return static_cast<char>(0x80);  // ç
    case 0xA4: return static_cast<char>(0xA5);  // ñ
    default: return UpperAscii(c);
  }
}

std::string UpperCp437(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCp437(c);
  return out;
}

// Both sides of a comparison need the same function: 0x82 stays as it is here but becomes 0x90 in
// UpperCp437.
char UpperAsciiAndUmlauts(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x84: return static_cast<char>(0x8E);  // ä
    case 0x94: return static_cast<char>(0x99);  // ö
    case 0x81: return static_cast<char>(0x9A);  // ü
    default: return UpperAscii(c);
  }
}

std::string UpperAsciiAndUmlauts(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAsciiAndUmlauts(c);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualsUpperCp437(std::string_view a, std::string_view b) {
  // Upper-casing swaps one byte for one byte, so texts of different length cannot match, and i is
  // valid in both below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperCp437(a[i]) != UpperCp437(b[i])) return false;
  }
  return true;
}

bool LocaleIsUtf8() {
  // Tests whether a value is held, not the value itself, so an override of false also ends here.
  if (g_utf8_override) return *g_utf8_override;
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    // An empty variable counts as not set. The first non-empty one decides alone: LC_ALL=C beats
    // LANG=de_DE.UTF-8.
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return false;
  const std::string upper = UpperAscii(value);
  return upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
}

void SetLocaleIsUtf8ForTesting(std::optional<bool> value) { g_utf8_override = value; }

std::string_view AsciiOf(unsigned char byte) {
  // 0x80-0xFF: umlauts and accented letters spelt out, box drawing as
  // "+", "-" and "|", blocks and shades as "#".
  static constexpr const char* kHigh[128] = {
      "C",  "ue", "e",  "a",  "ae", "a",   "a",   "c",  "e",  "e",  "e",   "i",   "i",  "i",  "Ae", "A",
      "E",  "ae", "AE", "o",  "oe", "o",   "u",   "u",  "y",  "Oe", "Ue",  "c",   "L",  "Y",  "Pt", "f",
      "a",  "i",  "o",  "u",  "n",  "N",   "a",   "o",  "?",  "-",  "-",   "1/2", "1/4", "!", "<<", ">>",
      "#",  "#",  "#",  "|",  "+",  "+",   "+",   "+",  "+",  "+",  "|",   "+",   "+",  "+",  "+",  "+",
      "+",  "+",  "+",  "+",  "-",  "+",   "+",   "+",  "+",  "+",  "+",   "+",   "+",  "-",  "+",  "+",
      "+",  "+",  "+",  "+",  "+",  "+",   "+",   "+",  "+",  "+",  "+",   "#",   "#",  "#",  "#",  "#",
      "a",  "ss", "G",  "pi", "S",  "s",   "u",   "t",  "F",  "Th", "O",   "d",   "oo", "f",  "e",  "n",
      "=",  "+-", ">=", "<=", "|",  "|",   "/",   "~",  "o",  ".",  ".",   "v",   "n",  "2",  "#",  " ",
  };
  if (byte >= 0x80) return kHigh[byte - 0x80];
  if (byte < 0x20 || byte == 0x7F) return "?";
  static constexpr char kPrintable[] =
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  return std::string_view(&kPrintable[byte - 0x20], 1);
}

std::string Cp437ToAscii(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) out += AsciiOf(static_cast<unsigned char>(c));
  return out;
}

std::string ToConsole(std::string_view cp437) {
  if (LocaleIsUtf8()) return Cp437ToUtf8Text(cp437);
  // Line ends, tabs and the bell still do their work.
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    if (c == '\r' || c == '\n' || c == '\t' || c == '\a') out.push_back(c);
    else out += AsciiOf(static_cast<unsigned char>(c));
  }
  return out;
}

bool PrintConsole(std::string_view cp437, std::FILE* out) {
  const std::string text = ToConsole(cp437);
  // An empty text writes 0 of 0 bytes and counts as success. The stream is not flushed here.
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

std::string ToConsoleShown(std::string_view cp437) {
  const bool utf8 = LocaleIsUtf8();
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (!utf8) {
      out += AsciiOf(byte);
    } else if (byte == 0) {
      out.push_back(' ');
    } else {
      AppendUtf8(out, kCp437ToUnicode[byte]);
    }
  }
  return out;
}

bool PrintConsoleLines(std::string_view cp437, std::FILE* out) {
  std::string text;
  std::size_t start = 0;
  while (start < cp437.size()) {
    std::size_t end = cp437.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = cp437.size();
    text += ToConsoleShown(cp437.substr(start, end - start));
    text += '\n';
    // Only CR LF is a pair. In "a\r\nb" end moves from 1 to 2 and the next line starts at 3. The
    // length test comes first, so cp437[end] is not read when the last line has no line end.
    if (end + 1 < cp437.size() && cp437[end] == '\r' && cp437[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

std::string FromCommandLine(std::string_view text) {
  return LocaleIsUtf8() ? Utf8ToCp437(text) : std::string(text);
}

std::string PathText(std::string_view path) {
  bool ascii = true;
  for (std::size_t pos = 0; pos < path.size();) {
    const std::size_t at = pos;
    // A malformed byte advances by one, but a real U+FFFD in the path takes three bytes, so the
    // distance tells them apart.
    if (DecodeUtf8(path, &pos) == 0xFFFD && pos - at != 3) return std::string(path);
    if (pos - at > 1) ascii = false;
  }
  return ascii ? std::string(path) : Utf8ToCp437(path);
}

std::ostream& operator<<(std::ostream& out, Cp437Literal text) { return out << text.view(); }

}  // namespace vm

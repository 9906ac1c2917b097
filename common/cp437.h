#pragma once
// Code page 437: every file of the suite holds its text as code page 437
// bytes, and every string inside the programs holds those bytes. Unicode
// appears only at the edges: the terminal, the console and the command line.

#include <array>
#include <cstddef>
#include <cstdio>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/text.h"

namespace vm {

// The Unicode character shown for each byte. 0x00 is U+0000 (a blank cell on
// screen); 0x01-0x1F and 0x7F are the PC's glyphs (smileys, arrows, the
// house), so no byte ever reaches the terminal as a control character.
inline constexpr char32_t kCp437ToUnicode[256] = {
    // 0x00-0x1F: the PC's glyphs for the control bytes.
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E: ASCII.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E,
    // 0x7F: the house.
    0x2302,
    // 0x80-0xFF.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

inline char32_t Cp437ToUnicode(unsigned char byte) { return kCp437ToUnicode[byte]; }

// The code page 437 byte of a Unicode character, or nothing when the code
// page has none. Besides the table above, the ASCII control characters
// U+0001-U+001F and U+007F map to their own byte, so text that already holds
// control characters (tab, CR, LF) round-trips.
std::optional<unsigned char> UnicodeToCp437(char32_t code_point);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t code_point);

// Decodes one UTF-8 character of text at *pos and advances *pos past it.
// A malformed sequence yields U+FFFD and advances by one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t* pos);

// Code page 437 bytes -> UTF-8 through the table (control bytes become glyphs).
std::string Cp437ToUtf8(std::string_view bytes);

// Like Cp437ToUtf8, but CR, LF and tab stay what they are: for console
// output, where line ends must still end lines.
std::string Cp437ToUtf8Text(std::string_view bytes);

// UTF-8 -> code page 437. A character without a byte becomes '?' and is
// counted in *unmapped (when given); *first_unmapped receives the first such
// character (U+0000 when none).
std::string Utf8ToCp437(std::string_view utf8, std::size_t* unmapped = nullptr,
                        char32_t* first_unmapped = nullptr);

// Upper-casing as the programs use it.
// UpperAscii: only "a"-"z" become capitals; every other byte stays (the
// form for one byte is in common/text.h).
std::string UpperAscii(std::string_view text);
// UpperCp437: "a"-"z" and the accented small letters that have a capital in
// the code page (ä->Ä, ö->Ö, ü->Ü, é->É, å->Å, æ->Æ, ç->Ç, ñ->Ñ).
char UpperCp437(char c);
std::string UpperCp437(std::string_view text);
// UpperAsciiAndUmlauts: "a"-"z" and only ä, ö, ü. The filter-rule files and
// kurbix's command line are compared this way, so é, å, æ, ç, ñ stay small
// there, as the filter reading the same files leaves them.
char UpperAsciiAndUmlauts(char c);
std::string UpperAsciiAndUmlauts(std::string_view text);
// LowerAscii: only "A"-"Z" become small letters; every other byte stays.
std::string LowerAscii(std::string_view text);
// Case-insensitive equality in the sense of UpperCp437.
bool EqualsUpperCp437(std::string_view a, std::string_view b);

// Console: true when the locale's character set (LC_ALL, LC_CTYPE, LANG, in
// this order; the first one set counts) is UTF-8.
bool LocaleIsUtf8();
// Overrides the detection (tests); nothing restores the environment value.
void SetLocaleIsUtf8ForTesting(std::optional<bool> value);

// The ASCII form of one byte, for a console whose character set is not
// UTF-8: "ae" for ä, "ss" for ß, "Ue" for Ü, "+", "-" or "|" for box
// drawing, "#" for blocks, "?" for a control byte; ASCII stays itself.
std::string_view AsciiOf(unsigned char byte);
std::string Cp437ToAscii(std::string_view cp437);

// Code page 437 text as the console wants it: UTF-8 (line ends kept) when the
// locale is UTF-8, else its ASCII form (line ends, tab and bell kept), so
// no code page 437 byte reaches a terminal that would show it as another
// character.
std::string ToConsole(std::string_view cp437);
// Writes ToConsole(cp437) to out (stdout by default). Returns false on a
// write error.
bool PrintConsole(std::string_view cp437, std::FILE* out = stdout);

// Text from files and command lines for the console, shown but never sent
// as a control: every byte below 0x20 (tab, CR and LF included) and 0x7F
// becomes its glyph in a UTF-8 locale (0x00 a blank) and "?" otherwise; the
// other bytes are as in ToConsole (UTF-8 or ASCII). The caller writes its
// own line ends.
std::string ToConsoleShown(std::string_view cp437);
// Writes text to out line by line (CR LF, a lone CR or LF ends a line; the
// last line gets its line end too), each line through ToConsoleShown: a
// typed name or a path from a file in a message shows its control bytes
// instead of sending them to the terminal. Returns false on a write error.
bool PrintConsoleLines(std::string_view cp437, std::FILE* out);

// A command-line text that ends up inside files (subject, recipient, board
// name): UTF-8 -> code page 437 when the locale is UTF-8, else unchanged.
// Paths are never passed through this; they stay as the host gave them.
std::string FromCommandLine(std::string_view text);

// A host path as code page 437 text for a message: a path that is valid
// UTF-8 and not plain ASCII shows its characters ('?' for one the code page
// lacks); any other byte string stays as it is.
std::string PathText(std::string_view path);

// A text put together at run time from UTF-8 parts, as code page 437 bytes.
// Fixed texts in the source use the literal "..."_cp437 below instead.
inline std::string Cp437(std::string_view utf8) { return Utf8ToCp437(utf8); }

namespace cp437_literal {

// The UTF-8 text of a string literal, held as a template argument.
template <std::size_t N>
struct Utf8Source {
  char text[N];
  consteval Utf8Source(const char (&s)[N]) {  // NOLINT: implicit on purpose
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  // The literal's terminating NUL is not part of the text.
  static constexpr std::size_t size() { return N - 1; }
};

// Not constexpr: reaching it stops the compilation, naming the fault.
void SourceTextIsNotUtf8();
void CharacterHasNoByteInCodePage437();

// Decodes one UTF-8 character at *pos; malformed UTF-8 does not compile.
template <std::size_t N>
consteval char32_t Decode(const Utf8Source<N>& s, std::size_t* pos) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s.text[k]); };
  const unsigned char b0 = byte(*pos);
  int len = 1;
  char32_t cp = b0;
  if (b0 >= 0x80) {
    if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F;
    else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F;
    else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07;
    else SourceTextIsNotUtf8();
    if (*pos + len > s.size()) SourceTextIsNotUtf8();
    for (int k = 1; k < len; ++k) {
      if ((byte(*pos + k) & 0xC0) != 0x80) SourceTextIsNotUtf8();
      cp = (cp << 6) | (byte(*pos + k) & 0x3F);
    }
  }
  *pos += len;
  return cp;
}

// The byte of one character: ASCII (control characters included) as it
// stands, anything else through the table.
consteval char ByteOf(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (int b = 1; b < 256; ++b) {
    if (kCp437ToUnicode[b] == cp) return static_cast<char>(static_cast<unsigned char>(b));
  }
  CharacterHasNoByteInCodePage437();
  return '?';
}

template <std::size_t N>
consteval std::size_t EncodedSize(const Utf8Source<N>& s) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size(); ++count) Decode(s, &pos);
  return count;
}

template <Utf8Source S>
consteval auto Encode() {
  std::array<char, EncodedSize(S) + 1> out{};
  std::size_t pos = 0;
  for (std::size_t i = 0; pos < S.size(); ++i) out[i] = ByteOf(Decode(S, &pos));
  return out;
}

// Marks the constructor of Cp437Literal that takes a NUL-ended array.
struct NulEnded {};

// One array per distinct text, in static storage, with a NUL behind it.
template <Utf8Source S>
inline constexpr auto kBytes = Encode<S>();

}  // namespace cp437_literal

// A fixed code page 437 text in static storage, made by the literal below.
// It stands wherever a std::string_view or a std::string is wanted, and
// joins with other text by "+" into a std::string.
class Cp437Literal {
 public:
  // bytes[size] is a NUL, so c_str() can give the text to a const char* table.
  constexpr Cp437Literal(cp437_literal::NulEnded, const char* bytes, std::size_t size)
      : bytes_(bytes, size) {}
  constexpr std::string_view view() const { return bytes_; }
  constexpr const char* c_str() const { return bytes_.data(); }
  constexpr operator std::string_view() const { return bytes_; }  // NOLINT
  operator std::string() const { return std::string(bytes_); }   // NOLINT
  constexpr std::size_t size() const { return bytes_.size(); }

  friend std::string operator+(Cp437Literal a, std::string_view b) { return Join(a.bytes_, b); }
  friend std::string operator+(std::string_view a, Cp437Literal b) { return Join(a, b.bytes_); }
  friend std::string operator+(Cp437Literal a, Cp437Literal b) { return Join(a.bytes_, b.bytes_); }
  friend std::string operator+(std::string&& a, Cp437Literal b) { return std::move(a.append(b.bytes_)); }
  friend constexpr bool operator==(Cp437Literal a, std::string_view b) { return a.bytes_ == b; }
  friend std::ostream& operator<<(std::ostream& out, Cp437Literal text);

 private:
  static std::string Join(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
  }
  std::string_view bytes_;
};

inline namespace literals {

// A fixed text written in UTF-8 in the source, turned into its code page 437
// bytes while compiling: "Quelle und Ziel dürfen nicht identisch sein."_cp437.
// A character the code page lacks, or malformed UTF-8, does not compile.
// Code outside namespace vm says `using namespace vm::literals;`.
template <cp437_literal::Utf8Source S>
constexpr Cp437Literal operator""_cp437() {
  return Cp437Literal(cp437_literal::NulEnded{}, cp437_literal::kBytes<S>.data(),
                      cp437_literal::kBytes<S>.size() - 1);
}

}  // namespace literals

}  // namespace vm

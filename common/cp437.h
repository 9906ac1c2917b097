#pragma once
// Code page 437: every file of the suite holds its text as code page 437
// bytes, and every string inside the programs holds those bytes. Unicode
// appears only at the edges: the terminal, the console and the command line.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

// The Unicode character shown for each byte. 0x00 is U+0000 (a blank cell on
// screen); 0x01-0x1F and 0x7F are the PC's glyphs (smileys, arrows, the
// house), so no byte ever reaches the terminal as a control character.
extern const char32_t kCp437ToUnicode[256];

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
// UpperAscii: only "a"-"z" become capitals; every other byte stays.
char UpperAscii(char c);
std::string UpperAscii(std::string_view text);
// UpperCp437: "a"-"z" and the accented small letters that have a capital in
// the code page (ä->Ä, ö->Ö, ü->Ü, é->É, å->Å, æ->Æ, ç->Ç, ñ->Ñ).
char UpperCp437(char c);
std::string UpperCp437(std::string_view text);
// Case-insensitive equality in the sense of UpperCp437.
bool EqualsUpperCp437(std::string_view a, std::string_view b);

// Console: true when the locale's character set (LC_ALL, LC_CTYPE, LANG, in
// this order; the first one set counts) is UTF-8.
bool LocaleIsUtf8();
// Overrides the detection (tests); nothing restores the environment value.
void SetLocaleIsUtf8ForTesting(std::optional<bool> value);

// Code page 437 text as the console wants it: UTF-8 (line ends kept) when the
// locale is UTF-8, else the bytes themselves.
std::string ToConsole(std::string_view cp437);
// Writes ToConsole(cp437) to out (stdout by default). Returns false on a
// write error.
bool PrintConsole(std::string_view cp437, std::FILE* out = stdout);

// Text from files and command lines for the console, shown but never sent
// as a control: every byte below 0x20 (tab, CR and LF included) and 0x7F
// becomes its glyph in a UTF-8 locale (0x00 a blank) and "?" otherwise; the
// other bytes are as in ToConsole. The caller writes its own line ends.
std::string ToConsoleShown(std::string_view cp437);

// A command-line text that ends up inside files (subject, recipient, board
// name): UTF-8 -> code page 437 when the locale is UTF-8, else unchanged.
// Paths are never passed through this; they stay as the host gave them.
std::string FromCommandLine(std::string_view text);

// A host path as code page 437 text for a message: a path that is valid
// UTF-8 and not plain ASCII shows its characters ('?' for one the code page
// lacks); any other byte string stays as it is.
std::string PathText(std::string_view path);

// A German text written in UTF-8 in the source code, as code page 437 bytes
// (for messages: `Cp437("Quelle und Ziel dürfen nicht identisch sein.")`).
inline std::string Cp437(std::string_view utf8) { return Utf8ToCp437(utf8); }

}  // namespace vm

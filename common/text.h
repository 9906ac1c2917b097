#pragma once
// Text helpers over code page 437 byte strings: trimming, padding, and
// numbers read and written the way the files of the suite hold them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// Blanks are the byte 0x20 only; tabs and line ends are not trimmed.
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);
// The same as views into text, for loops that must not copy.
std::string_view TrimLeftView(std::string_view text);
std::string_view TrimRightView(std::string_view text);
std::string_view TrimView(std::string_view text);

// Appends blanks up to width characters, or cuts the text to its first width
// characters.
std::string PadRight(std::string_view text, std::size_t width);
// Blanks in front up to width characters; a longer text is returned unchanged.
std::string PadLeft(std::string_view text, std::size_t width);
// Puts "0" characters in front up to width characters; a longer text is
// returned unchanged.
std::string PadZero(std::string_view text, std::size_t width);

// The signed text form of a number (BASIC's STR$): a leading blank for a
// non-negative number, "-" for a negative one, then the digits: 5 -> " 5",
// -5 -> "-5", 0 -> " 0".
std::string SignedText(long long value);

// Reads a number as BASIC's VAL does, the rule of the numbers in the files
// the suite shares: leading blanks skipped, an optional sign, digits as far
// as they go, optionally a decimal point and more digits; anything else ends
// the number. Not a number at all gives 0. " 12ab" -> 12, "abc" -> 0, "-3.5x" -> -3.5.
double Val(std::string_view text);

// The same for whole non-negative numbers (lengths, counts): leading blanks
// skipped, then decimal digits as far as they go; no digits give 0. A value
// too large for 64 bits saturates at UINT64_MAX (a caller then finds the
// length past the end of its file).
std::uint64_t ValUnsigned(std::string_view text);

// Rounds to the nearest whole number, a half to the even neighbour:
// 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> -0.
double RoundHalfEven(double value);

// Formats a number after a pattern like "#####0.0", "###0.00" or "0.00":
// "#" an optional digit, "0" a digit always shown, "." the decimal point.
// The number is rounded to the decimals shown (a half away from zero, unlike
// RoundHalfEven), written without thousands separators and without
// leading blanks; more integer digits than the pattern has are all written.
// FormatNumber(3.14159, "#####0.0") == "3.1", (0.5, "###0.00") == "0.50",
// (1234.5, "0.0") == "1234.5".
std::string FormatNumber(double value, std::string_view pattern);

// Right-aligns text in width characters (blanks in front); a longer text is
// returned unchanged (not cut).
inline std::string AlignRight(std::string_view text, std::size_t width) {
  return PadLeft(text, width);
}

// What a CR at the very end of a text, with no LF after it, is when the
// text is split into lines: the end of the last line (a file written
// without its last LF, or cut between CR and LF), or a byte of that line.
enum class LoneCr { kEndsLine, kBelongsToText };

// The lines of text, split at LF, without their line ends: a CR right
// before an LF goes with the line end, a CR anywhere else stays in its line,
// except that a CR ending the text is read as lone_cr says. A last line
// without a line end counts; an empty text has no lines, and a text ending
// in a line end has no empty line after it.
// SplitLines("a\r\nb\rc\n\nd\r", LoneCr::kEndsLine) == {"a", "b\rc", "", "d"}.
std::vector<std::string_view> SplitLines(std::string_view text, LoneCr lone_cr);

// One byte in another letter case, for loops over every byte of a header
// line or a name: inline, since a call per byte costs more than the test.
// UpperAscii: only "a"-"z" become capitals; LowerAscii: only "A"-"Z" become
// small letters; every other byte stays.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when text begins with prefix (bytes compared as they stand).
inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace vm

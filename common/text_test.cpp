#include "common/text.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(Text, TrimTouchesOnlyBlanks) {
  struct Row {
    std::string_view in, left, right, both;
  } rows[] = {
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\ta\r\n", "\ta\r\n", "\ta\r\n", "\ta\r\n"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"x", "x", "x", "x"},
  };
  // The string and the view versions are held to the same expectations, so neither can drift from
  // the other.
  for (const Row& r : rows) {
    EXPECT_EQ(TrimLeft(r.in), r.left) << "[" << r.in << "]";
    EXPECT_EQ(TrimRight(r.in), r.right) << "[" << r.in << "]";
    EXPECT_EQ(Trim(r.in), r.both) << "[" << r.in << "]";
    EXPECT_EQ(TrimLeftView(r.in), r.left) << "[" << r.in << "]";
    EXPECT_EQ(TrimRightView(r.in), r.right) << "[" << r.in << "]";
    EXPECT_EQ(TrimView(r.in), r.both) << "[" << r.in << "]";
  }
}

TEST(Text, PadRightPadZero) {
  EXPECT_EQ(PadRight("ABC", 5), "ABC  ");
  // Only PadRight cuts; PadZero and AlignRight below return a text that is too long whole, so no
  // digit of a number is lost.
  EXPECT_EQ(PadRight("ABC", 2), "AB");
  EXPECT_EQ(PadRight("", 0), "");
  EXPECT_EQ(PadZero("7", 3), "007");
  EXPECT_EQ(PadZero("1234", 3), "1234");
  EXPECT_EQ(AlignRight("12", 5), "   12");
  EXPECT_EQ(AlignRight("123456789", 8), "123456789");
}

TEST(Text, SplitLinesReadsACrAtTheEndAsTheCallerSays) {
  using Lines = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    Lines ends_line, belongs_to_text;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"a\r\nb\nc", {"a", "b", "c"}, {"a", "b", "c"}},
      {"a\r\n\r\n", {"a", ""}, {"a", ""}},
      {"\n\nx\n", {"", "", "x"}, {"", "", "x"}},
      {"a\rb\r\n", {"a\rb"}, {"a\rb"}},  // a CR inside a line stays there
      {"a\r\nb\r", {"a", "b"}, {"a", "b\r"}},
      {"\r", {""}, {"\r"}},
      {"a\r\r\n", {"a\r"}, {"a\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(SplitLines(c.text, LoneCr::kEndsLine), c.ends_line);
    EXPECT_EQ(SplitLines(c.text, LoneCr::kBelongsToText), c.belongs_to_text);
  }
}

TEST(Text, SignedText) {
  EXPECT_EQ(SignedText(5), " 5");
  EXPECT_EQ(SignedText(0), " 0");
  EXPECT_EQ(SignedText(-5), "-5");
  // The smallest value has no positive counterpart in long long, so negating it as signed would
  // overflow. It is written as a subtraction because its magnitude does not fit a long long
  // literal.
  EXPECT_EQ(SignedText(-9223372036854775807LL - 1), "-9223372036854775808");
}

TEST(Text, ValReadsAsFarAsDigitsGo) {
  struct Row {
    const char* in;
    double out;
  } rows[] = {
      {" 12ab", 12}, {"abc", 0}, {"", 0}, {"-3.5x", -3.5}, {"  007", 7}, {"1 2", 1}, {".5", 0.5}, {"+4", 4},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(Val(r.in), r.out) << r.in;
}

TEST(Text, ValUnsigned) {
  // The line end stops the digits, so a line can be passed in without stripping it.
  EXPECT_EQ(ValUnsigned("  42\r\n"), 42u);
  EXPECT_EQ(ValUnsigned(""), 0u);
  EXPECT_EQ(ValUnsigned("x1"), 0u);
  // A sign is not accepted here, unlike in Val: "-" is no digit and the result is 0.
  EXPECT_EQ(ValUnsigned("-1"), 0u);
  EXPECT_EQ(ValUnsigned("99999999999999999999999"), UINT64_MAX);
}

TEST(Text, RoundHalfEven) {
  struct Row {
    // 2.4999 and 2.51 are not halves and simply go to the nearer number; the even rule decides
    // only the exact halves.
    double in, out;
  } rows[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {2.4999, 2}, {2.51, 3}, {-1.5, -2}, {-2.5, -2}};
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(RoundHalfEven(r.in), r.out) << r.in;
}

TEST(Text, FormatNumber) {
  struct Row {
    double value;
    const char* pattern;
    const char* out;
  } rows[] = {
      {3.14159, "#####0.0", "3.1"},
      {0, "#####0.0", "0.0"},
      {0.5, "###0.00", "0.50"},
      {1234.5, "0.0", "1234.5"},
      {12.345, "####0.00", "12.35"},  // 12.345 is a little above in binary
      {0.125, "0.00", "0.13"},        // an exact half goes away from zero
      {2.5, "0", "3"},
      {99.95, "#########0.0", "100.0"},
      {-1.25, "0.0", "-1.3"},
      {-0.01, "0.0", "0.0"},
      {7, "00", "07"},
      {1.5, "#.##", "1.5"},
  };
  // Among the rows, 99.95 carries into a third integer digit, and -0.01 loses its sign because it
  // rounds to zero.
  for (const Row& r : rows) EXPECT_EQ(FormatNumber(r.value, r.pattern), r.out) << r.value << " " << r.pattern;
}

}  // namespace
}  // namespace vm

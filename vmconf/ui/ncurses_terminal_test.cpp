// The ncurses backend's output, written into a file as a terminal would get
// it: every byte of the grid arrives as its glyph, none as a control code.
#include "vmconf/ui/ncurses_terminal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vmconf/ui/glyphs.h"

namespace vmconf::ui {
namespace {

std::string TerminalOutput(int lines, const ScreenRow& row) {
  setenv("LINES", std::to_string(lines).c_str(), 1);
  setenv("COLUMNS", "80", 1);
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "rb");
  EXPECT_TRUE(out && in);
  std::string error;
  {
    auto term = NcursesTerminal::OpenOn("xterm-256color", out, in, &error);
    EXPECT_TRUE(term) << error;
    if (term) {
      term->WriteRow(3, row);
      term->SetCursor(3, 0, true);
      term->Flush();
    }
  }
  std::fflush(out);
  std::rewind(out);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) s.append(buf, n);
  std::fclose(out);
  std::fclose(in);
  unsetenv("LINES");
  unsetenv("COLUMNS");
  return s;
}

ScreenRow RowOf(const std::string& bytes) {
  ScreenRow r;
  r.fill(Cell{' ', MakeAttr(kBlack, kLightGray)});
  for (size_t i = 0; i < bytes.size() && i < r.size(); ++i) r[i].ch = std::uint8_t(bytes[i]);
  return r;
}

TEST(NcursesTerminal, ControlBytesLeaveAsGlyphs) {
  std::string bytes("a\x1B\x07\x0D\x0A\x08\x7F\x9B" "b", 9);
  std::string out = TerminalOutput(25, RowOf(bytes));
  EXPECT_NE(out.find(ToUtf8(bytes)), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_EQ(out.find('\x07'), std::string::npos) << "a bell byte reached the terminal";
  EXPECT_EQ(out.find("\x1B\x07"), std::string::npos);
  EXPECT_EQ(out.find("\xC2\x9B"), std::string::npos) << "byte 0x9B is the cent sign, not CSI";
  EXPECT_NE(out.find("¢"), std::string::npos);
}

TEST(NcursesTerminal, BoxDrawingAndUmlautsAsUnicode) {
  std::string out = TerminalOutput(25, RowOf(FromUtf8("╔═╗ Größe äöü ÄÖÜ ß")));
  EXPECT_NE(out.find("╔═╗ Größe äöü ÄÖÜ ß"), std::string::npos) << ::testing::PrintToString(out);
}

TEST(NcursesTerminal, SmallTerminalShowsANotice) {
  std::string out = TerminalOutput(20, RowOf("Inhalt"));
  EXPECT_NE(out.find("80 x 25"), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_EQ(out.find("Inhalt"), std::string::npos);
}

}  // namespace
}  // namespace vmconf::ui

// The ncurses backend's output, written into a file as a terminal would get
// it: every byte of the grid arrives as its glyph, none as a control code.
#include "vmconf/ui/ncurses_terminal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vmconf/ui/glyphs.h"

namespace vmconf::ui {
namespace {

std::string TerminalOutput(int lines, const ScreenRow& row, const char* term_type = "xterm-256color") {
  setenv("LINES", std::to_string(lines).c_str(), 1);
  setenv("COLUMNS", "80", 1);
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "rb");
  EXPECT_TRUE(out && in);
  std::string error;
  {
    auto term = NcursesTerminal::OpenOn(term_type, out, in, &error);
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
  EXPECT_NE(out.find("ist 80 × 20 groß, VMConf braucht 80 × 25"), std::string::npos)
      << ::testing::PrintToString(out);
  EXPECT_EQ(out.find("Inhalt"), std::string::npos);
}

// The notice names both sizes and breaks between words at the terminal's
// width, whatever the width; a question that waits has its own text.
TEST(NcursesTerminal, TooSmallNoticeBreaksBetweenWords) {
  for (int cols : {70, 40, 25}) {
    const std::string all_words =
        "Das Terminal ist " + std::to_string(cols) +
        " × 20 groß, VMConf braucht 80 × 25 Zeichen. Bitte vergrößern. Esc beendet (schließt zuerst "
        "offene Dialoge). Sind Änderungen ungesichert, fragt es vorher nach: dann erst vergrößern.";
    const std::vector<std::string> lines = TooSmallNotice(20, cols, false);
    std::string joined;
    for (const std::string& line : lines) {
      size_t chars = 0;
      for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
      EXPECT_LE(chars, size_t(cols)) << line;
      EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << "[" << line << "]";
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, all_words) << "width " << cols;
  }
  const std::vector<std::string> asked = TooSmallNotice(24, 79, true);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0], "Das Terminal ist 79 × 24 groß, VMConf braucht 80 × 25 Zeichen.");
  EXPECT_EQ(asked[1], "Eine Frage wartet auf Antwort (etwa, ob gespeichert werden soll).");
}

// The last SGR sequence ("ESC [ ... m") before `text` in the output.
std::string SgrBefore(const std::string& out, const std::string& text) {
  size_t at = out.find(text);
  if (at == std::string::npos) return "(text missing)";
  size_t esc = out.rfind("\x1B[", at);
  if (esc == std::string::npos) return "";
  size_t m = out.find('m', esc);
  return m == std::string::npos || m > at ? "" : out.substr(esc + 2, m - esc - 2);
}

bool HasParameter(const std::string& sgr, const std::string& p) {
  return (";" + sgr + ";").find(";" + p + ";") != std::string::npos;
}

TEST(NcursesTerminal, MarksShowWithoutColours) {
  // Light grey window: reverse video on a terminal without colours. A focused
  // caption (colours swapped) shows in normal video; a hot letter and the
  // focused field are underlined (and bold).
  ScreenRow r = RowOf("Fenster   Wahl      Qz        Feld      Dunkel");
  for (int c = 10; c < 14; ++c) r[c].attr = MakeAttr(kLightGray, kBlack), r[c].marks = kMarkFocus;
  r[12].attr = MakeAttr(kWhite, kBlack);  // a hot letter keeps its colour
  r[20].marks = kMarkUnderline;
  for (int c = 30; c < 34; ++c) r[c].attr = MakeAttr(kLightGray, kBlack), r[c].marks = kMarkUnderline;
  // Blue on black, focused (both colours dark either way round): reverse as
  // its marks say.
  for (int c = 40; c < 46; ++c)
    r[c].attr = MakeAttr(kBlack, kBlue), r[c].marks = kMarkFocus | kMarkReverse;
  std::string out = TerminalOutput(25, r, "vt100");
  struct Case {
    const char* text;
    bool reverse, underline;
  } cases[] = {{"Fenster", true, false}, {"Wa", false, false}, {"hl", false, false}, {"Q", true, true}, {"Feld", false, true},
                 {"Dunkel", true, false}};
  for (const Case& c : cases) {
    std::string sgr = SgrBefore(out, c.text);
    EXPECT_EQ(HasParameter(sgr, "7"), c.reverse) << c.text << ": " << sgr;
    EXPECT_EQ(HasParameter(sgr, "4"), c.underline) << c.text << ": " << sgr;
  }
}

// The parameters of every SGR sequence that stands right before `text`,
// joined with ";" (terminals get them one by one or in one sequence).
std::string SgrRunBefore(const std::string& out, const std::string& text) {
  size_t start = out.find(text);
  if (start == std::string::npos) return "(text missing)";
  std::string params;
  while (start > 0) {
    // The Linux console's sgr ends with a character-set shift (SI).
    if (out[start - 1] == '\x0F' || out[start - 1] == '\x0E') {
      --start;
      continue;
    }
    const size_t esc = out.rfind("\x1B[", start - 1);
    if (esc == std::string::npos || out[start - 1] != 'm') break;
    const std::string p = out.substr(esc + 2, start - 1 - esc - 2);
    if (p.find_first_not_of("0123456789;") != std::string::npos) break;
    params = p + (params.empty() ? "" : ";" + params);
    start = esc;
  }
  return params;
}

// The Linux console underlines nothing in colour (terminfo's ncv): the
// focused text field shows in reverse video there, a hot letter in bold;
// both stay underlined where the terminal can do it.
TEST(NcursesTerminal, FocusedFieldShowsOnTheLinuxConsole) {
  ScreenRow r = RowOf("Feld      Fokus     Anderes   Qx");
  r[30].attr = MakeAttr(kBrown, kBlue);  // a hot letter, not bright
  r[30].marks = kMarkUnderline;
  r[31].attr = MakeAttr(kLightGray, kBlue);
  for (int c = 10; c < 15; ++c) {
    r[c].attr = MakeAttr(kLightGray, kBlue);
    r[c].marks = kMarkUnderline | kMarkField;
  }
  for (int c = 20; c < 27; ++c) r[c].attr = MakeAttr(kLightGray, kBlue);
  struct Case {
    const char* term;
    bool reverse, underline;
  } cases[] = {{"linux", true, false}, {"xterm-256color", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const std::string out = TerminalOutput(25, r, c.term);
    const std::string focused = SgrRunBefore(out, "Fokus"), other = SgrRunBefore(out, "Anderes");
    EXPECT_EQ(HasParameter(focused, "7"), c.reverse) << focused;
    EXPECT_EQ(HasParameter(focused, "4"), c.underline) << focused;
    EXPECT_FALSE(HasParameter(other, "7")) << other;
    const std::string hot = SgrRunBefore(out, "Q");
    EXPECT_EQ(HasParameter(hot, "1"), c.reverse) << "bold where underline is missing: " << hot;
    EXPECT_EQ(HasParameter(hot, "4"), c.underline) << hot;
  }
}

}  // namespace
}  // namespace vmconf::ui

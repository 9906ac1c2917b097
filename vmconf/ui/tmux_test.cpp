// The demo form in a real terminal: tmux with 80 x 25, TERM=xterm-256color
// and UTF-8, keys sent as a user types them, the screen read back.
#include "vmconf/ui/tmux_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/cp437.h"

namespace vmconf::ui {
namespace {

using namespace vm::literals;

using testing::TmuxSession;

std::string Demo() {
  return TmuxSession::Quote(std::string(VM_BIN_DIR) + "/uidemo") + " \"$VMTEST_DIR/result\"";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A left click at a terminal cell (from 0), as xterm reports it (SGR form).
void Click(TmuxSession& t, int row, int col) {
  const std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
  t.SendText("\x1B[<0;" + at + "M\x1B[<0;" + at + "m");
}

// Terminal cells of UTF-8 text (one per character).
int Utf8Width(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux ist nicht installiert";
  }
};

TEST_F(Terminal, DemoShowsBoxDrawingUmlautsAndControlByteGlyphs) {
  TmuxSession demo(Demo());
  ASSERT_TRUE(demo.WaitFor("Namensliste")) << demo.Capture();
  std::string screen = demo.Capture();
  for (const char* want : {"┌ Größe & Übersicht ─", "äöü ÄÖÜ ß", "Steuerbyte: ← Ende", "Esc←-Byte",
                           "(•) kurz", "Hinzufügen", "└────", "◄█░░"})
    EXPECT_NE(screen.find(want), std::string::npos) << want << "\n" << screen;
  EXPECT_EQ(screen.find("\x1B"), std::string::npos) << "a raw ESC reached the terminal";
  EXPECT_TRUE(demo.WaitFor("Takte: 1", 4000)) << "the timer runs on the real clock";
}

TEST_F(Terminal, TypingUmlautsHotKeysAndEnd) {
  TmuxSession demo(Demo());
  ASSERT_TRUE(demo.WaitFor("Namensliste")) << demo.Capture();
  demo.SendText("Jürgen");
  ASSERT_TRUE(demo.WaitFor("Name:    Jürgen")) << demo.Capture();
  demo.SendKeys({"Enter"});  // the default button adds the name to the list
  ASSERT_TRUE(demo.WaitFor("Taste: Enter")) << demo.Capture();
  EXPECT_TRUE(demo.WaitFor("Jürgen                  ")) << "in the list\n" << demo.Capture();
  demo.SendKeys({"M-t", "C-End", "Enter"});  // Alt+T: the label "Notiz" names the editor
  demo.SendText("Grüße €");                  // the euro sign has no byte: refused
  ASSERT_TRUE(demo.WaitFor("Grüße ")) << demo.Capture();
  demo.SendKeys({"M-e"});
  ASSERT_TRUE(demo.WaitForExit()) << demo.Capture();
  EXPECT_EQ(demo.ExitStatus(), 0);
  std::string result = ReadFile(demo.dir() + "/result");
  EXPECT_NE(result.find("|Jürgen|"_cp437), std::string::npos) << result;
  EXPECT_NE(result.find("Steuerbyte: \x1B Ende\r\nGrüß" "e "_cp437), std::string::npos)
      << ::testing::PrintToString(result);
  EXPECT_EQ(result.find("?"), std::string::npos);
}

TEST_F(Terminal, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
  TmuxSession demo(Demo());
  ASSERT_TRUE(demo.WaitFor("Namensliste")) << demo.Capture();
  demo.Resize(79, 24);
  EXPECT_TRUE(demo.WaitFor("ist 79 × 24 groß, VMConf braucht 80 × 25")) << demo.Capture();
  EXPECT_TRUE(demo.WaitFor("Esc beendet")) << "the notice says how to quit\n" << demo.Capture();
  demo.Resize(100, 30);
  ASSERT_TRUE(demo.WaitFor("Namensliste")) << demo.Capture();
  std::string screen = demo.Capture();
  EXPECT_EQ(screen.find("VMConf braucht"), std::string::npos) << screen;
  // 100 x 30: the desktop starts 2 rows down and 10 columns in.
  std::vector<std::string> rows;
  for (size_t at = 0, nl; (nl = screen.find('\n', at)) != std::string::npos; at = nl + 1)
    rows.push_back(screen.substr(at, nl - at));
  ASSERT_GE(rows.size(), 4u) << screen;
  EXPECT_EQ(rows[3].find(std::string(10, ' ') + "║┌ Größe"), 0u) << "the desktop is centred\n" << screen;
  // A click where the terminal shows the check box toggles it: mouse
  // reports are taken back into the desktop's cells.
  int row = -1, col = -1;
  for (size_t r = 0; r < rows.size() && row < 0; ++r)
    if (size_t at = rows[r].find("[ ] Großschreibung"); at != std::string::npos)
      row = int(r), col = Utf8Width(rows[r].substr(0, at));
  ASSERT_GE(row, 0) << screen;
  Click(demo, row, col + 1);
  EXPECT_TRUE(demo.WaitFor("[X] Großschreibung")) << demo.Capture();
}

TEST_F(Terminal, KeysArriveAsTheirCodes) {
  TmuxSession demo(Demo());
  ASSERT_TRUE(demo.WaitFor("Namensliste")) << demo.Capture();
  struct Row {
    const char* tmux_key;
    const char* shown;
  } rows[] = {
      {"F1", "Taste: F1"},        {"F4", "Taste: F4"},          {"F12", "Taste: F12"},
      {"Home", "Taste: Home"},    {"End", "Taste: End"},        {"IC", "Taste: Ins"},
      {"DC", "Taste: Del"},       {"PPage", "Taste: PgUp"},     {"NPage", "Taste: PgDn"},
      {"C-Home", "Taste: Ctrl+Home"}, {"S-IC", "Taste: Shift+Ins"}, {"C-IC", "Taste: Ctrl+Ins"},
      {"Up", "Taste: Up"},        {"M-q", "Taste: Alt+'q'"},    {"BSpace", "Taste: Back"},
  };
  for (const auto& r : rows) {
    demo.SendKeys({r.tmux_key});
    EXPECT_TRUE(demo.WaitFor(r.shown, 2000)) << r.tmux_key << "\n" << demo.Capture();
  }
}

}  // namespace
}  // namespace vmconf::ui

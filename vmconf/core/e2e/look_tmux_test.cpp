// How vmconf's windows look in a real terminal (tmux) on the demo
// installation: every window in its outline above what it covers, with its
// title and, under /3D, its shadow; the focus visible on every kind of
// control, also on a terminal without colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"
#include "vmconf/core/e2e/demo_install.h"
#include "vmconf/ui/tmux_session.h"

namespace vmconf {
namespace {

using ui::testing::TmuxSession;

const std::string kBin = VM_BIN_DIR;

// One cell of `tmux capture-pane -p -e`: its character (UTF-8) and what the
// escape sequences before it set.
struct ShownCell {
  std::string ch = " ";
  int fg = -1, bg = -1;  // 0-15, -1: the terminal's default
  bool underline = false, reverse = false;
};
using ShownScreen = std::vector<std::vector<ShownCell>>;

void ApplySgr(const std::string& params, ShownCell& pen) {
  std::vector<int> p{0};
  for (char c : params) {
    if (c == ';') p.push_back(0);
    else p.back() = p.back() * 10 + (c - '0');
  }
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) pen = ShownCell{};
    else if (v == 4) pen.underline = true;
    else if (v == 24) pen.underline = false;
    else if (v == 7) pen.reverse = true;
    else if (v == 27) pen.reverse = false;
    else if (v >= 30 && v <= 37) pen.fg = v - 30;
    else if (v >= 90 && v <= 97) pen.fg = v - 90 + 8;
    else if (v == 39) pen.fg = -1;
    else if (v >= 40 && v <= 47) pen.bg = v - 40;
    else if (v >= 100 && v <= 107) pen.bg = v - 100 + 8;
    else if (v == 49) pen.bg = -1;
    else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? pen.fg : pen.bg) = p[i + 2] < 16 ? p[i + 2] : -1;
      i += 2;
    }
  }
}

ShownScreen Parse(const std::string& capture) {
  ShownScreen screen(1);
  ShownCell pen;
  for (size_t i = 0; i < capture.size();) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      screen.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t m = capture.find_first_not_of("0123456789;", i + 2);
      if (m == std::string::npos) break;
      if (capture[m] == 'm') ApplySgr(capture.substr(i + 2, m - i - 2), pen);
      i = m + 1;
    } else {
      size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      ShownCell cell = pen;
      cell.ch = capture.substr(i, n);
      screen.back().push_back(cell);
      i += n;
    }
  }
  return screen;
}

const ShownCell& At(const ShownScreen& s, size_t row, size_t col) {
  static const ShownCell blank;
  return row < s.size() && col < s[row].size() ? s[row][col] : blank;
}

std::string Text(const ShownScreen& s, size_t row, size_t from, size_t to) {
  std::string t;
  for (size_t c = from; c < to; ++c) t += At(s, row, c).ch;
  return t;
}

// Row and column of the first cell where `text` starts, or {-1, -1}.
std::pair<int, int> Find(const ShownScreen& s, const std::string& text) {
  for (size_t r = 0; r < s.size(); ++r) {
    std::string line;
    std::vector<size_t> col_of_byte;
    for (size_t c = 0; c < s[r].size(); ++c) {
      for (size_t k = 0; k < s[r][c].ch.size(); ++k) col_of_byte.push_back(c);
      line += s[r][c].ch;
    }
    if (size_t at = line.find(text); at != std::string::npos) return {int(r), int(col_of_byte[at])};
  }
  return {-1, -1};
}

class VmconfLook : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux fehlt";
    // The filter directory and a CrossPoint message base for the statistics.
    ASSERT_NO_FATAL_FAILURE(testing::InstallDemo(demo_, true));
    option_file_ = demo_.Read("vm/DEMO.VMC");
  }
  // Starts vmconf on the demo and closes its start-up message.
  std::unique_ptr<TmuxSession> Start(const std::string& args, const std::string& term) {
    auto t = std::make_unique<TmuxSession>("TERM=" + term + " " + kBin + "/vmconf " + args, demo_.path(),
                                           std::vector<std::string>{"VM=vm", "XP=xp"});
    EXPECT_TRUE(t->WaitFor("VMConf stellt den Mailfilter")) << t->Capture();
    t->SendKeys({"Enter"});
    EXPECT_TRUE(t->WaitFor("Konfigurationsdatei: vm/DEMO.VMC")) << t->Capture();
    return t;
  }
  vm::TempDir demo_;
  std::string option_file_;
};

// The window titled `title` is drawn in a double outline, nothing of the
// main window shows inside it, and its shadow lies right of and below it
// (where it falls on the blank desktop, the terminal shows no colour for it).
void ExpectStandsAbove(const TmuxSession& t, const std::string& title, bool over_a_window = true) {
  const ShownScreen s = Parse(t.CaptureWithColours());
  const auto [top, title_col] = Find(s, "═ " + title + " ═");
  ASSERT_GE(top, 0) << title << "\n" << t.Capture();
  int left = title_col, right = title_col;
  while (left > 0 && At(s, top, left).ch != "╔") --left;
  while (right < 79 && At(s, top, right).ch != "╗") ++right;
  ASSERT_EQ(At(s, top, left).ch, "╔") << t.Capture();
  ASSERT_EQ(At(s, top, right).ch, "╗") << t.Capture();
  int bottom = top + 1;
  while (bottom < 24 && At(s, bottom, left).ch != "╚") ++bottom;
  ASSERT_EQ(At(s, bottom, right).ch, "╝") << t.Capture();
  for (int r = top + 1; r < bottom; ++r) {
    EXPECT_EQ(At(s, r, left).ch, "║") << "row " << r << "\n" << t.Capture();
    EXPECT_EQ(At(s, r, right).ch, "║") << "row " << r << "\n" << t.Capture();
    const std::string inside = Text(s, r, left + 1, right);
    for (const char* piece : {"Sonderfunktionen:", "Reply-Funktion:", "Filter:", "[X] ", "Horst Kaiser",
                              "Sonstiges", "│Konfigurationsdatei"})
      EXPECT_EQ(inside.find(piece), std::string::npos) << piece << " inside " << title << "\n" << t.Capture();
  }
  if (!over_a_window) return;
  // The shadow: dark grey on black, two columns in from the left.
  for (int c = left + 2; c <= right && c < 80; ++c) {
    EXPECT_EQ(At(s, bottom + 1, c).fg, 8) << "shadow at column " << c;
    EXPECT_EQ(At(s, bottom + 1, c).bg, 0) << "shadow at column " << c;
  }
  EXPECT_NE(At(s, bottom + 1, left).fg == 8 && At(s, bottom + 1, left).bg == 0, true);
}

TEST_F(VmconfLook, HelpWindowAndSavePromptStandAboveTheMainWindow) {
  auto t = Start("DEMO /3D", "xterm-256color");
  t->SendKeys({"F1"});  // the name field's help
  ASSERT_TRUE(t->WaitFor("═ Hilfe ═")) << t->Capture();
  ExpectStandsAbove(*t, "Hilfe");
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitFor("Konfigurationsdatei:")) << t->Capture();
  t->SendText("x");
  t->SendKeys({"Escape"});  // ends: the name changed, so the save prompt asks
  ASSERT_TRUE(t->WaitFor("═ Save ═")) << t->Capture();
  ExpectStandsAbove(*t, "Save");
  t->SendKeys({"M-n"});  // "Nicht speichern"
  ASSERT_TRUE(t->WaitForExit()) << t->Capture();
  EXPECT_EQ(t->ExitStatus(), 0);
  EXPECT_EQ(demo_.Read("vm/DEMO.VMC"), option_file_);
}

// The start-up message is as wide as the screen allows: its text stops at
// the window's border on every row; its "Ok", what Enter presses, shows the
// focus.
TEST_F(VmconfLook, StartUpMessageKeepsItsBorderOnEveryRow) {
  TmuxSession t("TERM=xterm-256color " + kBin + "/vmconf DEMO /3D", demo_.path(),
                std::vector<std::string>{"VM=vm", "XP=xp"});
  ASSERT_TRUE(t.WaitFor("VMConf stellt den Mailfilter")) << t.Capture();
  ExpectStandsAbove(t, "Hilfe", false);
  EXPECT_NE(t.Capture().find("►Ok◄"), std::string::npos) << "Ok has the focus\n" << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Konfigurationsdatei: vm/DEMO.VMC")) << t.Capture();
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForExit()) << t.Capture();
  EXPECT_EQ(t.ExitStatus(), 0);
}

// While the terminal is too small, keys act on no window but Esc; with a
// change unsaved, the question Esc opens waits until it can be seen.
TEST_F(VmconfLook, TooSmallTerminalLosesNothingAndEndsOnlyWhenNothingIsAsked) {
  auto t = Start("DEMO", "xterm-256color");
  t->SendText("x");  // the name changes
  t->Resize(79, 24);
  ASSERT_TRUE(t->WaitFor("Esc beendet")) << t->Capture();
  t->SendText("yz");
  t->SendKeys({"Tab", "Enter", "Escape"});
  ASSERT_TRUE(t->WaitFor("Eine Frage wartet auf Antwort")) << t->Capture();
  t->SendKeys({"Escape", "Escape", "Enter"});
  EXPECT_TRUE(t->WaitFor("vergrößern, um sie zu beantworten")) << t->Capture();
  EXPECT_EQ(t->ExitStatus(), -1) << "still asking";
  t->Resize(80, 25);
  ASSERT_TRUE(t->WaitFor("═ Save ═")) << t->Capture();
  t->SendKeys({"Escape"});  // back to the main window: the change is there
  ASSERT_TRUE(t->WaitFor("Name:    xHorst Kaiser ")) << t->Capture();
  EXPECT_EQ(t->Capture().find("yz"), std::string::npos) << t->Capture();
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitFor("═ Save ═")) << t->Capture();
  t->SendKeys({"M-n"});  // "Nicht speichern"
  ASSERT_TRUE(t->WaitForExit()) << t->Capture();
  EXPECT_EQ(t->ExitStatus(), 0);
  EXPECT_EQ(demo_.Read("vm/DEMO.VMC"), option_file_);
  // Nothing changed: Esc ends at once, small as the terminal is.
  auto u = Start("DEMO", "xterm-256color");
  u->Resize(70, 20);
  ASSERT_TRUE(u->WaitFor("Esc beendet")) << u->Capture();
  u->SendKeys({"Escape"});
  ASSERT_TRUE(u->WaitForExit()) << u->Capture();
  EXPECT_EQ(u->ExitStatus(), 0);
}

// On a terminal without colours (vt100) the focused control stands out by
// underline (text fields) or by the other video than its surroundings.
TEST_F(VmconfLook, EveryKindOfControlShowsItsFocusWithoutColours) {
  auto t = Start("DEMO", "vt100");
  auto screen = [&] { return Parse(t->CaptureWithColours()); };
  auto cell = [](const ShownScreen& s, const std::string& text, int offset = 0) {
    auto [r, c] = Find(s, text);
    return r < 0 ? ShownCell{"?"} : At(s, r, c + offset);
  };
  {  // the name field has the focus: underlined; the box name is not
    ShownScreen s = screen();
    EXPECT_TRUE(cell(s, "Horst Kaiser").underline) << t->Capture();
    EXPECT_FALSE(cell(s, "SONNENKISTE").underline);
  }
  t->SendKeys({"BTab"});  // back round to the last button
  ASSERT_TRUE(t->WaitFor("►Statistik◄")) << t->Capture();
  {
    ShownScreen s = screen();
    EXPECT_NE(cell(s, "►Statistik◄").reverse, cell(s, "►Statistik◄", -2).reverse) << t->Capture();
    EXPECT_FALSE(cell(s, "Horst Kaiser").underline);
  }
  t->SendKeys({"Tab", "Enter", "Enter", "Enter"});  // name, box name, filter file, "REs entfernen"
  ASSERT_TRUE(t->WaitFor("Statistik ")) << t->Capture();
  {
    ShownScreen s = screen();
    EXPECT_NE(cell(s, "[X] REs entfernen", 4).reverse, cell(s, "[X] REs entfernen").reverse)
        << "the check box's caption\n" << t->Capture();
    EXPECT_EQ(cell(s, "[X] Info-Zeile", 4).reverse, cell(s, "[X] Info-Zeile").reverse);
  }
  t->SendKeys({"M-i"});  // the statistics dialog: the board list has the focus
  ASSERT_TRUE(t->WaitFor("Statistik erstellen")) << t->Capture();
  {
    ShownScreen s = screen();
    EXPECT_NE(cell(s, "/FIDO/BBS.GER").reverse, cell(s, "/FIDO/DOS.GER").reverse)
        << "the chosen board\n" << t->Capture();
  }
  t->SendKeys({"M-b"});  // the option button "Betreff"
  {
    ShownScreen s = screen();
    for (int i = 0; i < 40 && cell(s, "(•) Betreff", 4).reverse == cell(s, "(•) Betreff").reverse; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // until it is drawn
      s = screen();
    }
    EXPECT_NE(cell(s, "(•) Betreff", 4).reverse, cell(s, "(•) Betreff").reverse) << t->Capture();
    EXPECT_EQ(cell(s, "( ) User", 4).reverse, cell(s, "( ) User").reverse);
    EXPECT_NE(cell(s, "/FIDO/BBS.GER").reverse, cell(s, "/FIDO/DOS.GER").reverse)
        << "the list without the focus shows its choice as with the focus";
  }
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitFor("Konfigurationsdatei:")) << t->Capture();
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitForExit()) << t->Capture();
  EXPECT_EQ(t->ExitStatus(), 0);
}

// A button whose caption fills its face ("Bretter anlegen" in the filter
// editor) has no room for the focus arrows: on a vt100 its caption shows
// the focus in the other video.
TEST_F(VmconfLook, ButtonFilledByItsCaptionShowsTheFocusWithoutColours) {
  auto t = Start("DEMO", "vt100");
  t->SendKeys({"M-f"});  // the filter editor, with its key help first
  ASSERT_TRUE(t->WaitFor("Standardwerte")) << t->Capture();
  t->SendKeys({"Enter"});
  ASSERT_TRUE(t->WaitFor("Bretter anlegen")) << t->Capture();
  auto caption = [&] {
    const ShownScreen s = Parse(t->CaptureWithColours());
    auto [r, c] = Find(s, "retter anlegen");
    return r < 0 ? ShownCell{"?"} : At(s, r, c + 2);
  };
  const ShownCell before = caption();
  ASSERT_NE(before.ch, "?") << t->Capture();
  bool marked = false;
  for (int i = 0; i < 14 && !marked; ++i) {
    t->SendKeys({"Tab"});
    for (int k = 0; k < 10 && !marked; ++k) {
      marked = caption().reverse != before.reverse;
      if (!marked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  EXPECT_TRUE(marked) << "no Tab marked the button\n" << t->Capture();
  t->SendKeys({"Escape"});  // leaves the editor unchanged
  ASSERT_TRUE(t->WaitFor("Konfigurationsdatei:")) << t->Capture();
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitForExit()) << t->Capture();
  EXPECT_EQ(t->ExitStatus(), 0);
}

// The desktop's rows as the terminal shows them, and where the desktop
// starts in a terminal of that size (it is centred).
struct Desktop {
  std::vector<std::string> rows;
  int top = 0, left = 0;
  // The desktop's bottom row.
  const std::string& KeyRow() const {
    static const std::string none;
    return top + 24 < int(rows.size()) ? rows[top + 24] : none;
  }
};
Desktop DesktopOf(const TmuxSession& t, int cols, int rows) {
  Desktop d;
  const std::string screen = t.Capture();
  for (size_t at = 0, nl; (nl = screen.find('\n', at)) != std::string::npos; at = nl + 1)
    d.rows.push_back(screen.substr(at, nl - at));
  d.top = (rows - 25) / 2;
  d.left = (cols - 80) / 2;
  return d;
}

// A click on the desktop's cell (SGR mouse report, as a terminal sends it).
void Click(TmuxSession& t, int row, int col) {
  const std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
  t.SendText("\x1B[<0;" + at + "M\x1B[<0;" + at + "m");
}

// The bottom row of the desktop names the keys of the window in front, on
// the main window, the filter editor, the statistics dialog and the
// Shuffler, at 80 x 25 and in a larger terminal (where the desktop is
// centred); the window's own rows stay where they are.
TEST_F(VmconfLook, KeyLineInTheBottomRowOfEveryWindow) {
  ASSERT_EQ(std::system((kBin + "/demo_box " + TmuxSession::Quote(demo_.path()) + " >/dev/null").c_str()), 0);
  struct Row {
    const char* window;
    const char* args;
    // To open it from the start: each key, then what to wait for ("": nothing).
    std::vector<std::pair<std::string, std::string>> keys;
    const char* shown;              // waited for once it is open
    const char* key_line;
    const char* layout_row;         // a row of the window, at its place
    int layout_at;
  } rows[] = {
      {"main window", "DEMO", {}, "Konfigurationsdatei:", "F1 Hilfe   Esc Ende", "│Name:    Horst Kaiser", 4},
      {"filter editor", "DEMO", {{"M-f", "Standardwerte"}, {"Enter", ""}}, "Bretter anlegen", "╚═ F1 Hilfe ═ F12 Fenster ═ Esc Ende ═",
       "║---ALLE", 1},
      {"statistics", "DEMO", {{"M-i", ""}}, "Statistik erstellen", "╚═ F1 Hilfe ═ F12 Fenster ═ Esc Ende ═",
       "║Brett auswählen...", 1},
      {"Shuffler", "/SHUFF", {}, "Test vom Point", "F1 Hilfe   Esc Ende", "║│ /FIDO/TEST.GER", 7},
  };
  for (const auto& size : std::vector<std::pair<int, int>>{{80, 25}, {100, 40}}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.window) + " at " + std::to_string(size.first) + " x " +
                   std::to_string(size.second));
      std::unique_ptr<TmuxSession> t;
      if (std::string(r.args) == "DEMO") {
        t = Start("DEMO", "xterm-256color");
      } else {
        t = std::make_unique<TmuxSession>("TERM=xterm-256color " + kBin + "/vmconf " + r.args, demo_.path(),
                                          std::vector<std::string>{"VM=vm", "XP=xp"});
      }
      if (size.first != 80) t->Resize(size.first, size.second);
      for (const auto& [key, then] : r.keys) {
        t->SendKeys({key});
        if (!then.empty()) {
          ASSERT_TRUE(t->WaitFor(then)) << t->Capture();
        }
      }
      ASSERT_TRUE(t->WaitFor(r.shown)) << t->Capture();
      ASSERT_TRUE(t->WaitFor(r.key_line)) << t->Capture();
      Desktop d = DesktopOf(*t, size.first, size.second);
      for (int i = 0; i < 200 && d.KeyRow().find(r.key_line) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // until the resize is drawn
        d = DesktopOf(*t, size.first, size.second);
      }
      EXPECT_NE(d.KeyRow().find(r.key_line), std::string::npos) << "in the bottom row\n" << t->Capture();
      ASSERT_LT(d.top + r.layout_at, int(d.rows.size()));
      EXPECT_NE(d.rows[d.top + r.layout_at].find(r.layout_row), std::string::npos)
          << "the window's rows stay\n" << t->Capture();
    }
  }
}

// Typing a letter in the board picker selects the first board that begins
// with it (after its "/"), shown apart from the other boards; Enter takes it.
TEST_F(VmconfLook, TypingALetterInTheBoardPickerSelectsTheFirstBoardWithIt) {
  auto t = Start("DEMO", "xterm-256color");
  t->SendKeys({"M-f"});
  ASSERT_TRUE(t->WaitFor("Standardwerte")) << t->Capture();
  t->SendKeys({"Enter"});
  ASSERT_TRUE(t->WaitFor("Bretter anlegen")) << t->Capture();
  t->SendKeys({"Enter"});  // the rule dialog on the first line
  ASSERT_TRUE(t->WaitFor(" F2 Bretter ")) << "the key line offers the picker\n" << t->Capture();
  t->SendKeys({"F2"});
  ASSERT_TRUE(t->WaitFor("═ Brett wählen ═")) << "the picker's title\n" << t->Capture();
  t->SendText("s");
  bool chosen = false;
  ShownScreen s;
  for (int i = 0; i < 40 && !chosen; ++i) {
    s = Parse(t->CaptureWithColours());
    const auto [r, c] = Find(s, "/SUEDNETZ/REGIONAL/MUENCHEN");
    const auto [r2, c2] = Find(s, "/petra.schulz@nordlicht.zer");
    chosen = r >= 0 && r2 >= 0 && At(s, r, c + 3).bg != At(s, r2, c2 + 3).bg;
    if (!chosen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(chosen) << t->Capture();
  t->SendKeys({"Enter"});
  ASSERT_TRUE(t->WaitFor("---/SUEDNETZ/REGIONAL/MUENCHEN")) << t->Capture();
  t->SendKeys({"Escape"});  // the rule dialog: Abbruch
  ASSERT_TRUE(t->WaitFor("Bretter anlegen")) << t->Capture();
  t->SendKeys({"Escape"});  // the editor, unchanged
  ASSERT_TRUE(t->WaitFor("Konfigurationsdatei:")) << t->Capture();
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitForExit()) << t->Capture();
  EXPECT_EQ(t->ExitStatus(), 0);
}

// The active window has the double line, the window behind it a single one,
// also where a window's own frame is its outline (filter editor, rule
// dialog), and no second line lies beside it.
TEST_F(VmconfLook, TheActiveWindowsFrameIsDouble) {
  auto t = Start("DEMO", "xterm-256color");
  t->SendKeys({"M-f"});
  ASSERT_TRUE(t->WaitFor("Standardwerte")) << t->Capture();
  t->SendKeys({"Enter"});
  ASSERT_TRUE(t->WaitFor("Bretter anlegen")) << t->Capture();
  Desktop d = DesktopOf(*t, 80, 25);
  EXPECT_EQ(d.rows[0].rfind("╔ VMConfEd - Datei bearbeiten", 0), 0u) << t->Capture();
  EXPECT_EQ(d.rows[1].rfind("║---ALLE", 0), 0u) << t->Capture();
  t->SendKeys({"Enter"});  // the rule dialog before it
  ASSERT_TRUE(t->WaitFor("╔ VMConf Rezo")) << t->Capture();
  d = DesktopOf(*t, 80, 25);
  EXPECT_EQ(d.rows[0].rfind("┌ VMConfEd - Datei bearbeiten", 0), 0u) << "behind: single\n" << t->Capture();
  const int top = Find(Parse(t->CaptureWithColours()), "╔ VMConf Rezo").first;
  ASSERT_GE(top, 0);
  EXPECT_EQ(d.rows[top].rfind("╔ VMConf Rezo", 0), 0u) << "one frame, no second line\n" << t->Capture();
  EXPECT_EQ(d.rows[top + 1].rfind("║Filterbegriff", 0), 0u) << t->Capture();
  t->SendKeys({"Escape", "Escape"});
  ASSERT_TRUE(t->WaitFor("Konfigurationsdatei:")) << t->Capture();
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitForExit()) << t->Capture();
}

// The .ORG picker of the Shuffler carries a title, and its chosen line
// differs in colour from the other entries and from the empty list area.
TEST_F(VmconfLook, TheOrgPickersChosenLineDiffersFromTheEmptyArea) {
  ASSERT_EQ(std::system((kBin + "/demo_box " + TmuxSession::Quote(demo_.path()) + " >/dev/null").c_str()), 0);
  TmuxSession t("TERM=xterm-256color " + kBin + "/vmconf /SHUFF", demo_.path(),
                std::vector<std::string>{"VM=vm", "XP=xp"});
  ASSERT_TRUE(t.WaitFor("Test vom Point")) << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Origin...")) << t.Capture();
  ShownScreen s = Parse(t.CaptureWithColours());
  const auto [row, col] = Find(s, "Origin...");
  ASSERT_GE(row, 0);
  std::string line = Text(s, row, 0, 80);
  const size_t at = line.find("aus Datei");
  ASSERT_NE(at, std::string::npos) << t.Capture();
  int cell = 0;  // the column of "aus Datei" (box characters are several bytes)
  for (size_t c = 0; c < 80; ++c)
    if (Text(s, row, 0, c + 1).size() > at) {
      cell = int(c);
      break;
    }
  Click(t, row, cell + 2);
  ASSERT_TRUE(t.WaitFor("═ Origin-Datei wählen ═")) << t.Capture();
  s = Parse(t.CaptureWithColours());
  const auto [chosen_row, chosen_col] = Find(s, "FIDO.ORG");
  const auto [other_row, other_col] = Find(s, "SPRUECHE.ORG");
  ASSERT_GE(chosen_row, 0) << t.Capture();
  ASSERT_GE(other_row, 0) << t.Capture();
  const ShownCell& chosen = At(s, chosen_row, chosen_col);
  const ShownCell& other = At(s, other_row, other_col);
  const ShownCell& empty = At(s, other_row + 2, other_col);
  EXPECT_NE(chosen.bg, other.bg) << t.Capture();
  EXPECT_NE(chosen.bg, empty.bg) << "the chosen line is not the colour of the empty area\n" << t.Capture();
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Origin...")) << t.Capture();
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Test vom Point")) << t.Capture();
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForExit(10000)) << t.Capture();
  EXPECT_EQ(t.ExitStatus(), 0);
}

// On the Linux console (no underline in colour) the focused text field
// shows in reverse video, the others not.
TEST_F(VmconfLook, FocusedFieldIsMarkedOnTheLinuxConsole) {
  auto t = Start("DEMO", "linux");
  bool marked = false;
  ShownScreen s;
  for (int i = 0; i < 40 && !marked; ++i) {
    s = Parse(t->CaptureWithColours());
    const auto [r, c] = Find(s, "Horst Kaiser");
    marked = r >= 0 && At(s, r, c).reverse;
    if (!marked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(marked) << "the name field has the focus\n" << t->Capture();
  const auto [r, c] = Find(s, "SONNENKISTE");
  ASSERT_GE(r, 0);
  EXPECT_FALSE(At(s, r, c).reverse);
  t->SendKeys({"Enter"});  // to the box name
  bool moved = false;
  for (int i = 0; i < 40 && !moved; ++i) {
    s = Parse(t->CaptureWithColours());
    const auto [r2, c2] = Find(s, "SONNENKISTE");
    const auto [r3, c3] = Find(s, "Horst Kaiser");
    moved = r2 >= 0 && r3 >= 0 && At(s, r2, c2).reverse && !At(s, r3, c3).reverse;
    if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(moved) << t->Capture();
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitForExit()) << t->Capture();
  EXPECT_EQ(t->ExitStatus(), 0);
}

// At 70 x 20 the notice names both sizes and breaks between words.
TEST_F(VmconfLook, TooSmallNoticeNamesBothSizesAndBreaksNoWord) {
  auto t = Start("DEMO", "xterm-256color");
  t->Resize(70, 20);
  ASSERT_TRUE(t->WaitFor("Das Terminal ist 70 × 20 groß, VMConf braucht 80 × 25 Zeichen.")) << t->Capture();
  const std::string words =
      " Das Terminal ist 70 × 20 groß, VMConf braucht 80 × 25 Zeichen. Bitte vergrößern. Esc beendet "
      "(schließt zuerst offene Dialoge). Sind Änderungen ungesichert, fragt es vorher nach: dann erst "
      "vergrößern. ";
  const std::string screen = t->Capture();
  for (size_t at = 0, nl; (nl = screen.find('\n', at)) != std::string::npos; at = nl + 1) {
    std::string line = screen.substr(at, nl - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) continue;
    std::string word;
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && line[i] != ' ') {
        word += line[i];
        continue;
      }
      if (!word.empty()) {
        EXPECT_NE(words.find(" " + word + " "), std::string::npos) << "a broken word: " << word << "\n" << screen;
      }
      word.clear();
    }
  }
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitForExit()) << t->Capture();
  EXPECT_EQ(t->ExitStatus(), 0);
}

}  // namespace
}  // namespace vmconf

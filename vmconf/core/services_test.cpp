#include "vmconf/core/services.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "common/text.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/language.h"
#include "vmconf/core/run.h"
#include "vmconf/core/hilfe.h"
#include "vmconf/core/save.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/glyphs.h"
#include "vmconf/ui/memory_terminal.h"

using namespace vm::literals;

namespace vmconf {
namespace {

TEST(HilfeLayout, SizedToTheTextAndCentred) {
  struct Case {
    int width, lines;
    HilfeLayout expected;  // width, height, left, top, text_height, ok_top, ok_left
  };
  // Where the text fits, the width is the text plus 4, the height the lines plus 5 and the text
  // field the lines plus 2. ok_left centres the 16 columns passed below: a window of 20 gives (20
  // - 16) / 2 = 2, and one of 14 is narrower than that, so the value stops at 0.
  const Case cases[] = {
      {10, 1, {14, 6, 34, 9, 3, 3, 0}},
      {16, 1, {20, 6, 31, 9, 3, 3, 2}},
      {76, 18, {80, 23, 0, 1, 20, 20, 32}},
      // Longer texts get the largest window; the field scrolls.
      {200, 40, {80, 23, 0, 1, 20, 20, 32}},
      {0, 0, {4, 5, 39, 10, 2, 2, 0}},
  };
  for (const Case& c : cases) {
    const HilfeLayout l = HilfeLayoutFor(c.width, c.lines, 16);
    const HilfeLayout& e = c.expected;
    EXPECT_EQ(l.width, e.width) << c.width << "x" << c.lines;
    EXPECT_EQ(l.height, e.height) << c.width << "x" << c.lines;
    EXPECT_EQ(l.left, e.left) << c.width << "x" << c.lines;
    EXPECT_EQ(l.top, e.top) << c.width << "x" << c.lines;
    EXPECT_EQ(l.text_height, e.text_height) << c.width << "x" << c.lines;
    EXPECT_EQ(l.ok_top, e.ok_top) << c.width << "x" << c.lines;
    EXPECT_EQ(l.ok_left, e.ok_left) << c.width << "x" << c.lines;
  }
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : app_(term_.screen, term_.input, term_.clock) {
    ThisRun().VmDir = "/nirgends/";
  }
  // The order of these members matters. app_ is built from parts of term_, so it must come after
  // it and be destroyed before it; run_ comes first and outlives both, which gives each test an
  // empty run of its own.
  ScopedRun run_;
  ui::HeadlessTerminal term_;
  ui::Application app_;
};

TEST_F(WindowTest, HelpWindowShowsTheTextAndClosesWithEnterOrEsc) {
  ThisRun().LanguageFile = std::make_shared<const Language>("@ZEHN\r\n0123456789\r\n");
  for (int key : {ui::kKeyReturn, ui::kKeyEscape}) {
    term_.input.Press(ui::kKeyF2);
    term_.input.Then([&] {
      // 14 columns at column 34, 6 rows at row 9, the title in the
      // window's outline above.
      EXPECT_EQ(term_.screen.Row(8).substr(33, 16), ui::FromUtf8("╔═══ Hilfe ════╗"))
          << term_.screen.Dump();
      EXPECT_EQ(term_.screen.Row(9).substr(34, 10), "0123456789");
      EXPECT_GE(term_.screen.FindRow("Ok"), 12);
    });
    term_.input.Press(key);
    ShowText("@ZEHN");
    EXPECT_EQ(term_.input.Remaining(), 0u);
    EXPECT_FALSE(term_.input.RanOutInModal()) << key;
  }
}

TEST_F(WindowTest, HelpTextCannotBeChanged) {
  ThisRun().LanguageFile = std::make_shared<const Language>("@T\r\nzeile eins\r\nzeile zwei\r\n");
  // Moves, types and deletes as a user might try to; both lines must survive and the typed letters
  // must not appear.
  term_.input.Press(ui::kKeyDown).TypeBytes("xy").Press(ui::kKeyBack).Press(ui::kKeyDelete);
  term_.input.Then([&] {
    EXPECT_GE(term_.screen.FindRow("zeile eins"), 0);
    EXPECT_GE(term_.screen.FindRow("zeile zwei"), 0);
    EXPECT_LT(term_.screen.FindRow("xy"), 0);
  });
  term_.input.Press(ui::kKeyEscape);
  ShowText("@T");
  EXPECT_FALSE(term_.input.RanOutInModal());
}

// 76 is the widest text that fits whole, because the window adds 4 columns and the screen has 80.
// The two widths below it check that the border also holds just short of that limit.
TEST_F(WindowTest, HelpTextAsWideAsTheScreenAllowsShowsEveryColumnInsideTheBorder) {
  struct Case {
    int width;
  } cases[] = {{74}, {75}, {76}};
  for (const Case& c : cases) {
    std::string line;
    // The running alphabet makes a lost or shifted column visible, since the search below is for
    // the whole line.
    for (int i = 0; i < c.width; ++i) line += char('A' + i % 26);
    ThisRun().LanguageFile = std::make_shared<const Language>("@BREIT\r\n" + line + "\r\nzweite\r\n");
    term_.input.Press(ui::kKeyF2);
    term_.input.Then([&] {
      const int row = term_.screen.FindRow(line);
      // A failed ASSERT leaves only this lambda; the Return key queued after it still closes the
      // window.
      ASSERT_GE(row, 0) << c.width << "\n" << term_.screen.Dump();
      const int col = int(term_.screen.Row(row).find(line));
      // The border character must stand directly left of the first letter.
      EXPECT_EQ(term_.screen.At(row, col - 1).ch, 0xBA) << c.width << "\n" << term_.screen.Dump();
      const int right = col + c.width;
      // On the right the border need not touch the text. Blanks are skipped, and the first other
      // cell must be the border, so text running over it or a missing border fails.
      int border = right;
      while (border < ui::kScreenCols && term_.screen.At(row, border).ch == ' ') ++border;
      ASSERT_LT(border, ui::kScreenCols) << c.width << "\n" << term_.screen.Dump();
      EXPECT_EQ(term_.screen.At(row, border).ch, 0xBA) << c.width << "\n" << term_.screen.Dump();
    });
    term_.input.Press(ui::kKeyReturn);
    ShowText("@BREIT");
    EXPECT_FALSE(term_.input.RanOutInModal());
  }
}

TEST_F(WindowTest, HelpWindowMarksOkAndScrollsALongTextFromThere) {
  std::string text = "@LANG\r\n";
  for (int i = 1; i <= 30; ++i) text += "zeile " + std::to_string(i) + "\r\n";
  ThisRun().LanguageFile = std::make_shared<const Language>(text);
  term_.input.Press(ui::kKeyF2);  // the first pass shows the window
  term_.input.Then([&] {
    auto* hilfe = dynamic_cast<Hilfe*>(ui::App().ActiveForm());
    ASSERT_NE(hilfe, nullptr);
    EXPECT_EQ(hilfe->ActiveControl(), &hilfe->BOk) << "what Enter acts on has the focus";
    const int row = term_.screen.FindRow("Ok");
    ASSERT_GE(row, 0) << term_.screen.Dump();
    const int col = int(term_.screen.Row(row).find("Ok"));
    EXPECT_NE(term_.screen.At(row, col).marks & ui::kMarkFocus, 0) << term_.screen.Dump();
    // The blank after the 1 keeps this from matching "zeile 10" to "zeile 19".
    EXPECT_GE(term_.screen.FindRow("zeile 1 "), 0);
    EXPECT_LT(term_.screen.FindRow("zeile 25"), 0) << "the window holds 18 lines and its scroll bar";
  });
  // The focus is on Ok, as checked above, and the test does not move it: these keys have to scroll
  // the text from there.
  term_.input.Press(ui::kKeyDown).Press(ui::kKeyPageDown);
  term_.input.Then([&] {
    EXPECT_LT(term_.screen.FindRow("zeile 1 "), 0) << term_.screen.Dump();
    EXPECT_GE(term_.screen.FindRow("zeile 30"), 0) << "scrolled to the end";
  });
  term_.input.Press(ui::kKeyHome, ui::kCtrlMask);
  term_.input.Then([&] { EXPECT_GE(term_.screen.FindRow("zeile 1 "), 0) << term_.screen.Dump(); });
  term_.input.Press(ui::kKeyReturn);
  ShowText("@LANG");
  EXPECT_EQ(term_.input.Remaining(), 0u);
  EXPECT_FALSE(term_.input.RanOutInModal());
}

TEST_F(WindowTest, SavePromptAnswers) {
  struct Case {
    std::vector<int> keys;
    int shift;
    SaveAnswer answer;
  };
  // The fixture loads no language file, so the Alt letters come from the built-in captions: n from
  // "&Nicht speichern" and a from "&Abbruch". In the last row Tab moves from the focused save
  // button to the discard button, which Enter then presses.
  const Case cases[] = {
      {{ui::kKeyReturn}, 0, SaveAnswer::kSave},
      {{ui::kKeyEscape}, 0, SaveAnswer::kCancel},
      {{'n'}, ui::kAltMask, SaveAnswer::kDiscard},
      {{'a'}, ui::kAltMask, SaveAnswer::kCancel},
      {{ui::kKeyTab, ui::kKeyReturn}, 0, SaveAnswer::kDiscard},
  };
  for (const Case& c : cases) {
    for (int k : c.keys) term_.input.Press(k, c.shift);
    EXPECT_EQ(AskSave(), c.answer) << c.keys[0];
    EXPECT_FALSE(term_.input.RanOutInModal());
  }
}

TEST_F(WindowTest, SavePromptPlaceAndCaptions) {
  ThisRun().LanguageFile = std::make_shared<const Language>(
      "@SPEICHERN\r\n&Save\r\n@NICHTSPEICHERN\r\n&Don't save\r\n@ABBRUCH\r\n&Cancel\r\n");
  term_.input.Press(ui::kKeyF2);
  term_.input.Then([&] {
    // 59 columns at column 11, 5 rows at row 10, the title above.
    EXPECT_NE(term_.screen.RowUtf8(9).find(" Save "), std::string::npos) << term_.screen.Dump();
    const int row = term_.screen.FindRow("Don't save");
    EXPECT_GE(row, 10);
    EXPECT_LE(row, 14);
    EXPECT_NE(term_.screen.RowUtf8(row).find("Cancel"), std::string::npos);
  });
  // The letter d comes from "&Don't save", so this also shows that the shortcut follows the
  // caption loaded from the language file.
  term_.input.Press('d', ui::kAltMask);
  EXPECT_EQ(AskSave(), SaveAnswer::kDiscard);
}

TEST(Services, LookupWithoutLanguageFileSaysWhereItLooked) {
  ScopedRun run;
  ThisRun().VmDir = "/home/hans/vm/";
  const LangText t = LookupText("@HILFEENDE");
  EXPECT_EQ(t.text, "/home/hans/vm/VMCONF.LNG not found.");
  EXPECT_EQ(t.width, static_cast<int>(t.text.size()));
  EXPECT_EQ(t.lines, 1);
  // A UTF-8 directory shows its characters (one code page 437 byte each).
  ThisRun().VmDir = "/home/jürgen/vm/";
  // The literal's suffix converts the expected text to code page 437, the form in which LookupText
  // returns the path.
  EXPECT_EQ(LookupText("@HILFEENDE").text, "/home/jürgen/vm/VMCONF.LNG not found."_cp437);
}

// A window's short texts: the language file's where it has the key, the
// built-in one without a file or when an older file lacks the key.
TEST(Services, TextOrFallsBackToTheBuiltInText) {
  ScopedRun run;
  EXPECT_EQ(TextOr("@TASTEHILFE", "Hilfe"), "Hilfe");
  ThisRun().LanguageFile = std::make_shared<const Language>("@TASTEHILFE\r\nHelp\r\n@LEER\r\n@X\r\nx\r\n");
  EXPECT_EQ(TextOr("@TASTEHILFE", "Hilfe"), "Help");
  EXPECT_EQ(TextOr("@TASTEENDE", "Ende"), "Ende") << "a key the file does not have";
  EXPECT_EQ(TextOr("@LEER", "leer"), "") << "an empty text is the file's";
}

TEST(Services, PadRightAndPadZero) {
  // The windows pad with the shared helpers of common/text.h.
  EXPECT_EQ(vm::PadRight("ABC", 5), "ABC  ");
  // PadRight cuts a text that is too long, while PadZero leaves it whole, so a number keeps its
  // digits.
  EXPECT_EQ(vm::PadRight("ABC", 2), "AB");
  EXPECT_EQ(vm::PadZero("7", 3), "007");
  EXPECT_EQ(vm::PadZero("1234", 3), "1234");
}

TEST(Services, CopyFileReplacesTheTargetWholeOrNotAtAll) {
  vm::TempDir dir;
  // An empty source must still replace the target: "alt" gives way to an empty file, not to a
  // missing one.
  dir.Write("leer", "");
  dir.Write("ziel", "alt");
  ASSERT_TRUE(CopyFile(dir.Path("leer"), dir.Path("ziel")).ok());
  EXPECT_TRUE(dir.Exists("ziel"));
  EXPECT_EQ(dir.Read("ziel"), "");

  // Three full blocks of 4096 bytes and 17 more, 12305 in all, so the copy has to handle a short
  // last block.
  std::string big(3 * 4096 + 17, 'x');
  // Cut to one byte, i * 7 runs through all 256 values because 7 is odd, so zero bytes and line
  // ends have to come through unchanged too.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  dir.Write("gross", big);
  ASSERT_TRUE(CopyFile(dir.Path("gross"), dir.Path("neu")).ok());
  EXPECT_EQ(dir.Read("neu"), big);

  // A missing source leaves the target alone (it is not deleted first).
  dir.Write("ziel", "alt");
  EXPECT_FALSE(CopyFile(dir.Path("fehlt"), dir.Path("ziel")).ok());
  EXPECT_EQ(dir.Read("ziel"), "alt");

  // A full disk or a failed rename leaves the old target as it was.
  vm::FaultyFileSystem faulty;
  // Declared after `faulty`, so the file system it installs is still alive when the previous one
  // is put back.
  vm::ScopedFileSystem scoped(faulty);
  for (vm::FaultyFileSystem::Op op :
       {vm::FaultyFileSystem::Op::kWrite, vm::FaultyFileSystem::Op::kRename}) {
    faulty.Reset();
    // The write fails on its second call, after one has succeeded; the rename fails on its first.
    // Both must leave "alt" in place.
    faulty.FailNth(op, op == vm::FaultyFileSystem::Op::kWrite ? 2 : 1, ENOSPC);
    const vm::Status copied = CopyFile(dir.Path("gross"), dir.Path("ziel"));
    EXPECT_FALSE(copied.ok());
    EXPECT_NE(copied.message().find("ziel"), std::string::npos) << copied.message();
    EXPECT_EQ(dir.Read("ziel"), "alt");
  }
}

TEST(Services, RecordedHandlersReplaceTheWindows) {
  RecordedServices rec;
  rec.ask_save_answer = SaveAnswer::kCancel;
  ScopedRun run(rec.Handlers());
  ShowText("@DATEISAVED");
  EXPECT_EQ(AskSave(), SaveAnswer::kCancel);
  ShowNotAvailable("Der Shuffler");
  EXPECT_EQ(rec.shown, std::vector<std::string>{"@DATEISAVED"});
  EXPECT_EQ(rec.ask_save_calls, 1);
  ASSERT_EQ(rec.notices.size(), 1u);
  EXPECT_EQ(rec.notices[0], "Der Shuffler ist in dieser Version noch nicht verfügbar."_cp437);
}

}  // namespace
}  // namespace vmconf

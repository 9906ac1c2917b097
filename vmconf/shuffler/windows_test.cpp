// The Shuffler's windows on a headless screen: the box choice, the message
// list, the origin and tearline dialog with its pick list, and the database
// update, driven by scripted keys.

#include <cstdio>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_fixture.h"
#include "vmconf/shuffler/shuffler.h"
#include "vmconf/shuffler/test_buffers.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"
#include "vmconf/xpbase/layout.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf::shuffler {
namespace {

using fixtures::Message;
using fixtures::OutMessage;

// The constructor of ShufflerWindows writes the BFG file of the same base name, which names the
// box 2:240/5. The path is relative to the test's temporary folder.
const std::string kBuffer = "xp/02400005.PP";

// A recipient that starts with a slash makes a board message, which the list shows; one like
// Eva@2:240/7 makes personal mail, which it leaves out. The number goes into subject and message
// ID so that a test can tell the messages apart on the screen and in the files.
std::vector<std::string> BoardHeader(int i, const std::string& recipient = "/FIDO/TEST") {
  return {"EMP: " + recipient, "ABS: Hans@2:240/5.1", "BET: Betreff " + std::to_string(i),
          "MID: " + std::to_string(i) + "@2:240/5.1"};
}

// An empty tearline still leaves "--- " in the text, so the dialog finds a tearline with nothing
// in it. The origin text in front of the bracket is "Hansens Box " with its blank, 12 characters,
// and the limit test counts on that.
std::string Body(int i, const std::string& tearline = "CrossPoint 3.1") {
  return "Text " + std::to_string(i) + "\r\n--- " + tearline +
         "\r\n * Origin: Hansens Box (2:240/5.1)\r\n";
}

// Keys, waits and checks are queued in term.input before Open() is called, and run in that order
// while the windows are up. Checks on the screen therefore belong in Then() callbacks; what stands
// after Open() sees just the files and records that are left.
class ShufflerWindows : public ::testing::Test, public WindowFixture {
 protected:
  ShufflerWindows() {
    SeparateFolders();
    dir.Write("xp/02400005.BFG", "Pointname=Hans\r\nBoxname=2:240/5\r\n");
  }

  // Runs the Shuffler until the script is used up.
  void Open(std::function<double()> random = {}) { OpenShuffler(std::move(random)); }

  bool OnScreen(const std::string& utf8) const { return term.screen.FindRow(utf8) >= 0; }
  std::string Screen() const { return term.screen.Dump(); }

  // Moves the clock on in small steps, so that timers set up by the windows
  // opening meanwhile fire too.
  void Wait(int ms) {
    // Whole steps of 10 ms are queued, so a time between two steps is rounded up: Wait(25) moves
    // the clock by 30.
    for (int done = 0; done < ms; done += 10) term.input.Advance(10);
  }
};

TEST_F(ShufflerWindows, NoBoxShowsItsMessage) {
  // A buffer of length zero does not count as a box with unsent messages, so this must end like a
  // folder without buffers.
  dir.Write("xp/ZERBERUS.PP", "");
  Wait(30);
  Open();
  EXPECT_EQ(rec.shown, std::vector<std::string>{"@KEINEUNVERNACHR"});
  EXPECT_FALSE(term.input.RanOutInModal());
}

TEST_F(ShufflerWindows, OneBoxGoesStraightToTheList) {
  // The list gives the recipient 25 columns. This one has 6 + 20 = 26 characters, the shortest
  // length that has to be cut.
  const std::string recipient26 = "/FIDO/ABCDEFGHIJKLMNOPQRST";
  ASSERT_EQ(recipient26.size(), 26u);
  dir.Write(kBuffer, Message(BoardHeader(1), Body(1)) +
                          Message(BoardHeader(2, "Eva@2:240/7"), Body(2)) +
                          Message(BoardHeader(3, recipient26), Body(3)));
  // Set inside the callback and checked after Open(): if the script never got that far, the
  // expectations in the callback would not run and the test would pass unnoticed.
  bool list_shown = false;
  term.input.Then([&] {
    list_shown = OnScreen("VM Shuffler Deluxe :)");
    EXPECT_TRUE(OnScreen("/FIDO/TEST               Betreff 1")) << Screen();
    // The cut keeps the end of the name: "..." and the last 22 characters fill the 25 columns, so
    // the subject follows without a blank.
    EXPECT_TRUE(OnScreen("...O/ABCDEFGHIJKLMNOPQRSTBetreff 3")) << Screen();
    EXPECT_FALSE(OnScreen("Betreff 2")) << "personal mail listed";
  });
  term.input.Press(ui::kKeyEscape);
  Wait(30);
  Open();
  EXPECT_TRUE(list_shown);
  EXPECT_FALSE(term.input.RanOutInModal()) << Screen();
  EXPECT_TRUE(rec.shown.empty());
}

// The box choice and the message list open on their first entry, marked as
// the focus: Enter at once opens it.
TEST_F(ShufflerWindows, ListsOpenOnTheirFirstEntrySoThatEnterActsAtOnce) {
  // Two board messages for each box, because a single one would skip the list and open the dialog
  // at once. The other box has numbers 7 and 8, so the subject shown tells which box was opened.
  dir.Write(kBuffer, Message(BoardHeader(1), Body(1)) + Message(BoardHeader(2), Body(2)));
  dir.Write("xp/00010002.PP", Message(BoardHeader(7), Body(7)) + Message(BoardHeader(8), Body(8)));
  dir.Write("xp/00010002.BFG", "BOXNAME=1:1/2\r\n");
  // Looks at the first row that holds the text and answers true when at least one of its cells
  // carries the focus mark. A text not on the screen gives false.
  auto focused_row_holds = [&](const std::string& utf8) {
    const int row = term.screen.FindRow(utf8);
    if (row < 0) return false;
    for (int c = 0; c < ui::kScreenCols; ++c)
      if (term.screen.At(row, c).marks & ui::kMarkFocus) return true;
    return false;
  };
  std::string first_box;
  term.input.Then([&] {
    ASSERT_TRUE(OnScreen("unversandte Nachrichten für...")) << Screen();
    const int one = term.screen.FindRow("1:1/2"), two = term.screen.FindRow("2:240/5");
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    // The order of the boxes is not assumed but read from the screen; the later steps derive the
    // expected message from it.
    first_box = one < two ? "1:1/2" : "2:240/5";
    EXPECT_TRUE(focused_row_holds(first_box)) << Screen();
  });
  term.input.Press(ui::kKeyReturn);
  term.input.Then([&] {
    ASSERT_TRUE(OnScreen("VM Shuffler Deluxe :)")) << Screen();
    EXPECT_TRUE(focused_row_holds(first_box == "1:1/2" ? "Betreff 7" : "Betreff 1")) << Screen();
  });
  term.input.Press(ui::kKeyReturn);
  term.input.Then([&] {
    EXPECT_TRUE(OnScreen(first_box == "1:1/2" ? "Text 7" : "Text 1")) << "the dialog of the first message\n"
                                                                     << Screen();
  });
  // One Escape for each window opened on the way: the dialog, the message list and the box choice.
  term.input.Press(ui::kKeyEscape).Press(ui::kKeyEscape).Press(ui::kKeyEscape);
  Wait(30);
  Open();
  EXPECT_FALSE(term.input.RanOutInModal()) << Screen();
}

TEST_F(ShufflerWindows, PersonalMailOnlyShowsItsMessage) {
  // The box has a message, so the test gets past the check for unsent mail, but nothing is left
  // for the list. That case has its own message key, different from the one for no box at all.
  dir.Write(kBuffer, Message(BoardHeader(1, "Eva@2:240/7"), Body(1)));
  Wait(60);
  Open();
  EXPECT_EQ(rec.shown, std::vector<std::string>{"@PPOHNENACHR"});
  EXPECT_FALSE(term.input.RanOutInModal());
}

TEST_F(ShufflerWindows, TwoBoxesWaitForTheChoice) {
  dir.Write(kBuffer, Message(BoardHeader(1), Body(1)));
  dir.Write("xp/00010002.PP", Message(BoardHeader(1), Body(1)));
  dir.Write("xp/00010002.BFG", "BOXNAME=1:1/2\r\n");
  // A leftover from an earlier run. It has to exist beforehand, or the check at the end would
  // prove nothing.
  dir.Write("vm/SHUFFMID.QVZ", "MID: alt\r\n");
  term.input.Then([&] {
    EXPECT_TRUE(OnScreen("unversandte Nachrichten für...")) << Screen();
    EXPECT_TRUE(OnScreen("1:1/2")) << Screen();
    EXPECT_TRUE(OnScreen("2:240/5")) << Screen();
    EXPECT_FALSE(OnScreen("VM Shuffler Deluxe"));
  });
  term.input.Press(ui::kKeyEscape);
  Open();
  EXPECT_FALSE(term.input.RanOutInModal());
  // The work files are cleared when the box choice opens.
  EXPECT_FALSE(dir.Exists("vm/SHUFFMID.QVZ"));
}

// One board message goes straight to the dialog; a new tearline typed and
// confirmed rewrites the buffer, and closing the list updates MSGS.DB1.
TEST_F(ShufflerWindows, OneMessageGoesStraightToTheDialogAndIsChanged) {
  // The database holds the same message as the buffer, with equal header lines and message ID, so
  // the change made in the buffer can be carried over to it.
  xp::XpBaseFixture base;
  const xp::BoardNumber board = base.AddBoard("A/FIDO/TEST");
  base.AddMessage({.board = board, .flags = 0x01, .header_lines = BoardHeader(1),
                   .text = Body(1)});
  ASSERT_TRUE(base.WriteTo(dir.Path("xp")).ok());
  // Kept for the comparison below: the changed message is added behind the old contents, which
  // stay as they are.
  const std::string old_store = dir.Read("xp/MPUFFER.10");
  // The second message is personal mail. It does not count for the list, so the dialog still opens
  // at once, but the rewrite must keep it in the buffer.
  dir.Write(kBuffer, Message(BoardHeader(1), Body(1)) +
                          Message(BoardHeader(2, "Eva@2:240/7"), Body(2)));

  term.input.Then([&] {
    EXPECT_TRUE(OnScreen("Tearline...")) << Screen();
    EXPECT_TRUE(OnScreen("Text 1")) << Screen();
    const int row = term.screen.FindRow("Tearline...");
    EXPECT_NE(term.screen.RowUtf8(row).find("CrossPoint 3.1"), std::string::npos) << Screen();
    EXPECT_NE(term.screen.RowUtf8(row + 1).find("Hansens Box"), std::string::npos) << Screen();
  });
  // Return leads from the message text to the tearline field, and End puts the cursor behind its
  // text so that the backspaces meet all of it.
  term.input.Press(ui::kKeyReturn).Press(ui::kKeyEnd);
  // "CrossPoint 3.1" has 14 characters.
  for (int i = 0; i < 14; ++i) term.input.Press(ui::kKeyBack);
  // The two Returns go from the tearline to the origin field and from there to the OK button.
  term.input.Type("VMConf 2.70").Press(ui::kKeyReturn).Press(ui::kKeyReturn);
  term.input.Press(ui::kKeyReturn);  // BOk has the focus
  Wait(400);
  Open();
  EXPECT_FALSE(term.input.RanOutInModal()) << Screen();

  const std::string new_body = "Text 1\r\n--- VMConf 2.70\r\n * Origin: Hansens Box (2:240/5.1)\r\n";
  const std::string changed = OutMessage(BoardHeader(1), "", new_body);
  // The untouched personal message is written in the output form too, with its text unchanged.
  EXPECT_EQ(dir.Read(kBuffer), changed + OutMessage(BoardHeader(2, "Eva@2:240/7"), "", Body(2)));
  // The stored copy has its header lines trimmed: the empty MAILER: loses
  // its blank.
  std::string stored = changed;
  // The 10 characters replaced are "MAILER:", the blank and the line end. The stored copy is thus
  // one byte shorter than the message in the buffer, which matters for the size checked below.
  stored.replace(stored.find("MAILER: \r\n"), 10, "MAILER:\r\n");
  EXPECT_EQ(dir.Read("xp/MPUFFER.10"), old_store + stored);
  const std::string record = dir.Read("xp/MSGS.DB1").substr(xp::kFixtureMessageHeader);
  // The first record after the file header now points to the new copy: its start at offset 150 is
  // the old length of the store. Offset 141 holds the length of the body alone, offset 154 that of
  // headers and body together.
  EXPECT_EQ(xp::Get32(record, 150), old_store.size());
  EXPECT_EQ(xp::Get32(record, 141), new_body.size());
  EXPECT_EQ(xp::Get32(record, 154), stored.size());
  EXPECT_FALSE(dir.Exists("vm/SHUFFMID.QVZ"));
}

// CrossPoint appends to the buffer while the dialog is open: OK writes
// nothing and says so, the dialog keeps the typed text, and OK again
// rewrites the buffer as it is now, CrossPoint's message included.
TEST_F(ShufflerWindows, BufferChangedMeanwhileKeepsTheDialogOpen) {
  xp::XpBaseFixture base;
  const xp::BoardNumber board = base.AddBoard("A/FIDO/TEST");
  base.AddMessage({.board = board, .flags = 0x01, .header_lines = BoardHeader(1),
                   .text = Body(1)});
  ASSERT_TRUE(base.WriteTo(dir.Path("xp")).ok());
  const std::string appended = Message(BoardHeader(2), Body(2));
  dir.Write(kBuffer, Message(BoardHeader(1), Body(1)));
  vm::FaultyFileSystem faulty;
  bool done = false;
  // The hook runs just before a file is renamed, the last moment at which the buffer can still
  // change under the rewrite. Renames of other files pass untouched.
  faulty.BeforeOp(vm::FaultyFileSystem::Op::kRename, [&](const std::string& path) {
    // Appends a single time. Without the flag the second OK would meet a changed buffer again and
    // could not succeed.
    if (vm::BaseName(path) != vm::BaseName(kBuffer) || done) return;
    done = true;
    // Goes to the real file system directly, past the faulty one whose hook is running.
    ASSERT_TRUE(vm::RealFileSystem().Append(path, appended).ok());
  });
  // Installed after the test files are written; faulty is declared earlier and so outlives the
  // scope that refers to it.
  vm::ScopedFileSystem scope(faulty);

  term.input.Press(ui::kKeyReturn).Press(ui::kKeyEnd);
  for (int i = 0; i < 14; ++i) term.input.Press(ui::kKeyBack);
  term.input.Type("VMConf 2.70").Press(ui::kKeyReturn).Press(ui::kKeyReturn);
  term.input.Press(ui::kKeyReturn);  // BOk: the buffer has changed meanwhile
  Wait(20);
  term.input.Then([&] {
    ASSERT_EQ(rec.notices.size(), 1u) << Screen();
    EXPECT_NE(rec.notices[0].find("02400005.PP wurde inzwischen"), std::string::npos);
    // The buffer holds the old message and the appended one, both as they were: the first OK wrote
    // nothing.
    EXPECT_EQ(dir.Read(kBuffer), Message(BoardHeader(1), Body(1)) + appended);
  });
  term.input.Then([&] {
    const int row = term.screen.FindRow("Tearline...");
    ASSERT_GE(row, 0) << Screen();
    EXPECT_NE(term.screen.RowUtf8(row).find("VMConf 2.70"), std::string::npos) << Screen();
  });
  term.input.Press(ui::kKeyReturn);  // BOk again
  Wait(400);
  Open();
  EXPECT_FALSE(term.input.RanOutInModal()) << Screen();
  const std::string new_body = "Text 1\r\n--- VMConf 2.70\r\n * Origin: Hansens Box (2:240/5.1)\r\n";
  // Both messages come out in the output form, the first with the new tearline, the second with
  // its text as it was appended.
  EXPECT_EQ(dir.Read(kBuffer),
            OutMessage(BoardHeader(1), "", new_body) + OutMessage(BoardHeader(2), "", Body(2)));
}

TEST_F(ShufflerWindows, ConfirmingUntouchedChangesNothing) {
  const std::string buffer = Message(BoardHeader(1), Body(1));
  dir.Write(kBuffer, buffer);
  term.input.Press(ui::kKeyTab);  // to TTearline: focus alone is no change
  // With the Tab above these make eight, which lead through the fields and buttons to OK without
  // typing anything.
  for (int i = 0; i < 7; ++i) term.input.Press(ui::kKeyTab);
  term.input.Then([&] { EXPECT_TRUE(OnScreen("Tearline...")) << Screen(); });
  term.input.Press(ui::kKeyReturn);  // the focus is on BOk now
  Wait(60);
  Open();
  EXPECT_FALSE(term.input.RanOutInModal()) << Screen();
  // Compared byte for byte: without a change the buffer is not even rewritten in the output form.
  EXPECT_EQ(dir.Read(kBuffer), buffer);
  EXPECT_FALSE(dir.Exists("vm/SHUFFMID.QVZ"));
}

TEST_F(ShufflerWindows, TextLimitsBeep) {
  dir.Write(kBuffer, Message(BoardHeader(1), Body(1, "")));
  term.input.Press(ui::kKeyReturn);  // TMSG -> TTearline ("" from "--- ")
  // The tearline takes 30 characters. The thirtieth must still go in without a beep, and the "x"
  // after it is refused with one.
  term.input.Type(std::string(30, 't'));
  term.input.Then([&] { EXPECT_EQ(term.screen.beeps(), 0); });
  term.input.Type("x");
  term.input.Then([&] { EXPECT_EQ(term.screen.beeps(), 1); });
  term.input.Press(ui::kKeyReturn).Press(ui::kKeyEnd);  // TOrigin: "Hansens Box " (12)
  // The origin takes 55 characters: the 12 already there and these 43. The next one gives the
  // second beep.
  term.input.Type(std::string(43, 'o'));
  term.input.Then([&] { EXPECT_EQ(term.screen.beeps(), 1); });
  term.input.Type("x");
  term.input.Then([&] { EXPECT_EQ(term.screen.beeps(), 2); });
  term.input.Press(ui::kKeyEscape);
  Wait(60);
  Open();
  EXPECT_EQ(term.screen.beeps(), 2);
}

TEST_F(ShufflerWindows, CancelledLineChoiceGoesBackToTheFileChoice) {
  dir.Write(kBuffer, Message(BoardHeader(1), Body(1)));
  dir.Write("vm/A.ORG", "Erste Box\r\nZweite Box\r\n");
  dir.Write("vm/B.ORG", "Dritte Box\r\n");
  for (int i = 0; i < 5; ++i) term.input.Press(ui::kKeyTab);  // TMSG -> BOAusDatei
  term.input.Press(ui::kKeyReturn);
  term.input.Then([&] {
    EXPECT_TRUE(OnScreen("A.ORG")) << Screen();
    EXPECT_TRUE(OnScreen("B.ORG")) << Screen();
  });
  // The file list opens on A.ORG, so one Down reaches B.ORG.
  term.input.Press(ui::kKeyDown).Press(ui::kKeyReturn);  // B.ORG
  term.input.Then([&] { EXPECT_TRUE(OnScreen("Dritte Box")) << Screen(); });
  term.input.Press(ui::kKeyEscape);
  // Escape in the list of lines closes that list alone; the file choice is back and still waits
  // for a pick.
  term.input.Then([&] {
    EXPECT_TRUE(OnScreen("A.ORG")) << Screen();
    EXPECT_FALSE(OnScreen("Dritte Box")) << Screen();
  });
  term.input.Press(ui::kKeyReturn);  // A.ORG
  term.input.Press(ui::kKeyDown).Press(ui::kKeyReturn);  // "Zweite Box"
  term.input.Then([&] {
    const int row = term.screen.FindRow("Origin...");
    EXPECT_NE(term.screen.RowUtf8(row).find("Zweite Box"), std::string::npos) << Screen();
  });
  term.input.Press(ui::kKeyEscape);  // cancel the dialog
  Wait(60);
  Open();
  EXPECT_FALSE(term.input.RanOutInModal()) << Screen();
  EXPECT_EQ(dir.Read(kBuffer), Message(BoardHeader(1), Body(1)));
}

TEST_F(ShufflerWindows, RandomTearlineAndMissingFiles) {
  dir.Write(kBuffer, Message(BoardHeader(1), Body(1)));
  for (int i = 0; i < 3; ++i) term.input.Press(ui::kKeyTab);  // TMSG -> BTZufall
  term.input.Press(ui::kKeyReturn);                              // no TEARLINE.TXT yet
  term.input.Then([&] {
    EXPECT_EQ(rec.shown, std::vector<std::string>{"@TONOTEARLINETXT"});
    // Written from within the script, so the file is missing at the first press of the button and
    // there at the second.
    dir.Write("vm/TEARLINE.TXT", "eins\r\nzwei\r\ndrei\r\nvier\r\n");
  });
  term.input.Press(ui::kKeyReturn);  // 0.5 of 4 lines: the third
  term.input.Then([&] {
    const int row = term.screen.FindRow("Tearline...");
    EXPECT_NE(term.screen.RowUtf8(row).find("drei"), std::string::npos) << Screen();
  });
  term.input.Press(ui::kKeyTab).Press(ui::kKeyTab).Press(ui::kKeyTab);  // BOZufall
  term.input.Press(ui::kKeyReturn);                                     // no *.ORG
  term.input.Then([&] {
    // The record of messages grows over the whole run, so the first key is still in front.
    EXPECT_EQ(rec.shown,
              (std::vector<std::string>{"@TONOTEARLINETXT", "@TONOORG"}));
  });
  term.input.Press(ui::kKeyEscape);
  Wait(60);
  Open([] { return 0.5; });
  EXPECT_FALSE(term.input.RanOutInModal()) << Screen();
}

TEST_F(ShufflerWindows, DamagedDatabaseShowsTheBoxAndChangesNothingThere) {
  xp::XpBaseFixture base;
  const xp::BoardNumber board = base.AddBoard("A/FIDO/TEST");
  base.AddMessage({.board = board, .flags = 0x01, .header_lines = BoardHeader(1),
                   .text = Body(1)});
  ASSERT_TRUE(base.WriteTo(dir.Path("xp")).ok());
  // Three stray bytes at the end make the file length disagree with its records, which is the
  // damage the update has to notice.
  const std::string damaged = dir.Read("xp/MSGS.DB1") + "xyz";
  dir.Write("xp/MSGS.DB1", damaged);
  dir.Write(kBuffer, Message(BoardHeader(1), Body(1)));
  // Any change of the tearline will do, since the update of the database runs just for changed
  // messages.
  term.input.Press(ui::kKeyReturn).Type("X").Press(ui::kKeyReturn).Press(ui::kKeyReturn);
  term.input.Press(ui::kKeyReturn);
  Wait(150);
  term.input.Then([&] {
    EXPECT_TRUE(OnScreen("MSGS.DB1 beschädigt?! Keine Veränderungen vorgenommen!")) << Screen();
  });
  term.input.Press(ui::kKeyReturn);
  Wait(300);
  Open();
  EXPECT_FALSE(term.input.RanOutInModal()) << Screen();
  // The damaged file must stay as it is to the last byte, stray bytes included.
  EXPECT_EQ(dir.Read("xp/MSGS.DB1"), damaged);
  EXPECT_NE(dir.Read(kBuffer), Message(BoardHeader(1), Body(1)));  // the rewrite stands
}

}  // namespace
}  // namespace vmconf::shuffler

namespace vmconf::shuffler {
namespace {

// Every key the Shuffler's windows look up has a text in both built
// language files, and the dialog's caption pass finds its four captions.
TEST(ShufflerLanguage, EveryKeyHasAText) {
  const char* keys[] = {"@UNVERSANDTFÜR", "@OK", "@ABBRECHEN", "@ENTE", "@HILFEBOXAUSWAHL",
                        "@KEINEUNVERNACHR", "@HILFEMSGAUSWAHL", "@PPOHNENACHR", "@TEARL",
                        "@ORIGIN", "@AUSDATEI", "@ZUFALL", "@HILFEMSGLISTER", "@HILFETEARLINE",
                        "@HILFEORIGIN", "@HILFETAUSDATEI", "@HILFETZUFFI", "@HILFEOAUSDATEI",
                        "@HILFEOZUFFI", "@TONOTEARLINETXT", "@TONOORG", "@DATEIZUGROSS",
                        "@BITTEWARTEN"};
  // VM_DATA_DIR is a string literal set by the build, joined to the file name by the compiler. The
  // loop variable makes a std::string of it.
  for (const std::string file : {VM_DATA_DIR "/VMCONF.LNG", VM_DATA_DIR "/en/VMCONF.LNG"}) {
    // Reads the file as raw bytes. A file that cannot be opened gives an empty string, which the
    // assertion below reports with its name.
    const std::string contents = [&] {
      std::FILE* f = std::fopen(file.c_str(), "rb");
      std::string data;
      if (f == nullptr) return data;
      char block[4096];
      for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) data.append(block, n);
      std::fclose(f);
      return data;
    }();
    ASSERT_FALSE(contents.empty()) << file;
    const Language language(contents);
    for (const char* key : keys) {
      // The keys above are written in UTF-8, while the language files use code page 437: the Ü in
      // a key must become the single byte 9A or the lookup would miss it.
      const LangText text = language.Lookup(vm::Cp437(key));
      EXPECT_NE(text.text, kHelpfileCorrupt) << file << " " << key;
      EXPECT_FALSE(text.text.empty()) << file << " " << key;
    }
    const auto captions =
        language.CaptionPass({"@TEARL", "@ORIGIN", "@AUSDATEI", "@ZUFALL"}, 4);
    // The result has one entry for each caption found, so a missing one shows as a smaller count.
    EXPECT_EQ(captions.size(), 4u) << file;
  }
}

}  // namespace
}  // namespace vmconf::shuffler

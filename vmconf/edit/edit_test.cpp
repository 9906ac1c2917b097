// The side-file editor, headless: files in a temporary directory, the help
// window and the save prompt recorded instead of shown.
#include "vmconf/edit/edit.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/run.h"
#include "vmconf/core/other_writer.h"
#include "vmconf/core/save.h"
#include "vmconf/core/services.h"
#include "vmconf/core/vmc_main.h"
#include "vmconf/core/editor_fixture.h"
#include "vmconf/core/window_fixture.h"
#include "vmconf/ui/ui.h"

using namespace vm::literals;

namespace vmconf::edit {
namespace {

// The literal is written as readable text and turned into CP437, where the character is a single
// byte. The tests put this byte in front of a line to mark it as the board line, and compare file
// contents byte for byte.
constexpr char kB = "»"_cp437.view()[0];

// Joins the googletest fixture to the window fixture, which brings the temporary directory, the
// recorder for help texts, notices and prompts, and the scripted terminal. Keys and Then steps are
// queued first and take effect when app.Run plays them in order, so a test queues its input, runs,
// and then checks the window and the file.
class EditTest : public ::testing::Test, public WindowFixture {
 protected:
  // Opens the editor on a file of VmDir, as the main window's button does.
  void OpenOn(const std::string& name, bool te = false) {
    // Open takes its file from the editor target, so the target has to be set first; with an empty
    // target no window opens.
    SetEditorTarget(ThisRun().VmDir + name);
    edit.Open(te);
  }

  ui::ScriptInput& in = term.input;
  Edit edit;
};

// Checks both directions between file bytes and editor text. Reading ends each line with CR LF
// and, for the appointment file, moves marked lines into the board. With two marked lines, "/A"
// and then "/B", both leave the text and the later one is kept. A marker with nothing behind it is
// removed as well and leaves the board empty. Without appointment mode a marked line is ordinary
// text.
TEST(SideFileText, LinesGetCrLfAndTheBoardLineIsTakenOut) {
  struct Row {
    std::string file;
    bool appointment;
    std::string text, board;
  } rows[] = {
      {"", false, "", ""},
      {"a\r\nb", false, "a\r\nb\r\n", ""},            // the last line gains CR LF
      {"a\nb\n", false, "a\r\nb\r\n", ""},            // Linux line ends
      {"a\r\n\r\n", false, "a\r\n\r\n", ""},          // an empty line stays
      {"a\rb\r\n", false, "a\r\nb\r\n", ""},          // a lone CR ends a line too
      {std::string(1, kB) + "/TK\r\nx\r\n", true, "x\r\n", "/TK"},
      {std::string(1, kB) + "/A\r\n" + kB + "/B\r\nx", true, "x\r\n", "/B"},
      {std::string(1, kB) + "/TK\r\nx\r\n", false, std::string(1, kB) + "/TK\r\nx\r\n", ""},
      {"x\r\n" + std::string(1, kB) + "\r\n", true, "x\r\n", ""},
  };
  for (const auto& r : rows) {
    // Declared inside the loop, so a board found in one row cannot make the next row pass.
    std::string board;
    EXPECT_EQ(SideFileText(r.file, r.appointment, &board), r.text) << ::testing::PrintToString(r.file);
    EXPECT_EQ(board, r.board) << ::testing::PrintToString(r.file);
  }
  EXPECT_EQ(SideFileBytes("x\r\n", "/TK"), std::string(1, kB) + "/TK\r\nx\r\n");
  // Writing adds no line end of its own: "x" stays "x". The final CR LF of a file without one
  // comes from reading it.
  EXPECT_EQ(SideFileBytes("x", ""), "x");
}

TEST_F(EditTest, AppointmentBoardIsShownAndWrittenBackFirst) {
  dir.Write("TERMIN.TXT", std::string(1, kB) + "/TERMINE/BRETT\r\n01.01. Neujahr\r\n");
  OpenOn("TERMIN.TXT");
  ASSERT_TRUE(edit.Visible());
  EXPECT_TRUE(edit.AppointmentMode());
  EXPECT_TRUE(edit.RTKBrett.Visible());
  EXPECT_EQ(edit.TTKBrett.Text(), "/TERMINE/BRETT");
  EXPECT_EQ(edit.TEditor.Text(), "01.01. Neujahr\r\n");
  // Moving the board line out of the text into its own field while loading must not count as a
  // change, or ending would ask about saving for no reason.
  EXPECT_FALSE(edit.Modified());
  in.Alt('s');
  app.Run();
  EXPECT_EQ(dir.Read("TERMIN.TXT"), std::string(1, kB) + "/TERMINE/BRETT\r\n01.01. Neujahr\r\n");
  EXPECT_EQ(rec.shown, std::vector<std::string>{"@DATEISAVED"});
  EXPECT_EQ(edit.ActiveControl(), &edit.BEnde) << "after saving the focus goes to Beenden";
}

TEST_F(EditTest, EmptyBoardWritesNoBoardLine) {
  dir.Write("TERMIN.TXT", std::string(1, kB) + "/ALT\r\ntext\r\n");
  ThisRun().Flags.KB = true;
  OpenOn("TERMIN.TXT");
  edit.TTKBrett.SetFocus();
  // End puts the caret behind "/ALT", and four Backspaces remove its four characters. Another
  // board name in the file needs a matching number of key presses.
  in.Press(ui::kKeyEnd).Press(ui::kKeyBack).Press(ui::kKeyBack).Press(ui::kKeyBack).Press(ui::kKeyBack);
  in.Alt('s');
  app.Run();
  EXPECT_EQ(dir.Read("TERMIN.TXT"), "text\r\n");
  EXPECT_TRUE(rec.shown.empty()) << "/KB: no confirmation";
}

TEST_F(EditTest, FileWithoutFinalLineEndGainsOne) {
  dir.Write("INCL.TXT", "/A/B\n/C/D");
  OpenOn("INCL.TXT");
  in.Alt('s');
  app.Run();
  // Loading turned the bare LF into CR LF and completed the last line, so a save without any
  // typing already changes the bytes of such a file.
  EXPECT_EQ(dir.Read("INCL.TXT"), "/A/B\r\n/C/D\r\n");
}

TEST_F(EditTest, SizeLimit) {
  // The two sizes lie on either side of the limit: 32000 bytes still open, 32001 do not. The
  // accepted file has no line end and grows by CR LF when loaded, so those two bytes do not count
  // against the limit.
  for (size_t size : {size_t(32000), size_t(32001)}) {
    SCOPED_TRACE(size);
    rec.shown.clear();
    std::string file(size, 'x');
    dir.Write("GROSS.TXT", file);
    OpenOn("GROSS.TXT");
    if (size == 32000) {
      EXPECT_TRUE(edit.Visible());
      EXPECT_EQ(EditorTarget(), kEditorActive);
      EXPECT_TRUE(rec.shown.empty());
      // The window has to be gone before the next size is tried, because that round expects Loaded
      // to be false after the refusal.
      edit.UnloadForm();
    } else {
      EXPECT_FALSE(edit.Loaded()) << "the window does not open";
      EXPECT_EQ(rec.shown, std::vector<std::string>{"@DATEIZUGROSS"});
      EXPECT_EQ(EditorTarget(), "") << "the editor target is emptied";
      EXPECT_EQ(dir.Read("GROSS.TXT"), file) << "the file is not touched";
    }
  }
}

TEST_F(EditTest, AfterARefusedFileTheMainWindowsButtonOpensNoEditorWithoutAFile) {
  // The editor button of the main window pointed at an include list that is
  // too large: the refusal leaves the button unusable until a field with a
  // side file is visited again, so nothing can be typed into an editor whose
  // save must fail.
  const std::string big(32001, 'x');
  dir.Write("GROSS.TXT", big);
  dir.Write("KLEIN.TXT", "klein\r\n");
  VMCMain main;
  main.Show();
  main.TInclude.SetText("GROSS");
  // Focusing a field that has a side file makes the editor button usable. The name is entered
  // beforehand, so it is there when the focus arrives; "GROSS" stands for GROSS.TXT.
  main.TInclude.SetFocus();
  ASSERT_TRUE(main.BEditor.Enabled());
  // Routes the button to the fixture's own editor, so the checks below look at the window that the
  // click opens.
  main.BEditor.Click = [this] { edit.Open(false); };
  main.BEditor.RaiseClick();
  EXPECT_FALSE(edit.Loaded());
  EXPECT_EQ(rec.shown, std::vector<std::string>{"@DATEIZUGROSS"});
  EXPECT_FALSE(main.BEditor.Enabled());
  EXPECT_EQ(main.BEditor.Caption().find("GROSS"), std::string::npos) << main.BEditor.Caption();
  // Even a click that reaches it opens nothing.
  edit.Open(false);
  EXPECT_FALSE(edit.Loaded());

  // Visiting another field with a side file sets a new target, which ends the state left by the
  // refusal.
  main.TExclude.SetText("KLEIN");
  main.TExclude.SetFocus();
  EXPECT_TRUE(main.BEditor.Enabled());
  main.BEditor.RaiseClick();
  ASSERT_TRUE(edit.Visible());
  EXPECT_EQ(edit.TEditor.Text(), "klein\r\n");
  EXPECT_EQ(dir.Read("GROSS.TXT"), big);
  edit.UnloadForm();
}

// The board marker has a meaning only in appointment mode. In a reply file a line starting with it
// stays in the text, and loading and saving give back the same bytes.
TEST_F(EditTest, ReplyFileKeepsItsBoardLikeLine) {
  const std::string file = std::string(1, kB) + "kein Brett\r\nAdresse\r\n";
  dir.Write("REPLYDAT.TXT", file);
  OpenOn("REPLYDAT.TXT");
  EXPECT_FALSE(edit.AppointmentMode());
  EXPECT_FALSE(edit.RTKBrett.Visible());
  EXPECT_EQ(edit.TEditor.Text(), file);
  in.Alt('s');
  app.Run();
  EXPECT_EQ(dir.Read("REPLYDAT.TXT"), file);
}

TEST_F(EditTest, EditorTargetWhileOpenAndAfterEnd) {
  OpenOn("NEU.TXT");
  const std::string path = ThisRun().VmDir + "NEU.TXT";
  EXPECT_EQ(EditorTarget(), kEditorActive);
  EXPECT_NE(edit.REditor.Caption().find(path), std::string::npos);
  in.Press(ui::kKeyEscape);
  app.Run();
  EXPECT_FALSE(edit.Loaded());
  // While the window is open the target holds the marker kEditorActive; ending puts the path back,
  // so the same file can be opened again.
  EXPECT_EQ(EditorTarget(), path);
  EXPECT_FALSE(dir.Exists("NEU.TXT")) << "a missing file is only created by saving";
  EXPECT_EQ(rec.ask_save_calls, 0);
}

// Opened with te set, the editor leaves kEditorActive in the target when it ends, unlike the plain
// opening in the test before.
TEST_F(EditTest, AppointmentFileModeDoesNotHandTheTargetBack) {
  OpenOn("TERMIN.TXT", /*te=*/true);
  in.Alt('b');
  app.Run();
  EXPECT_FALSE(edit.Loaded());
  EXPECT_EQ(EditorTarget(), kEditorActive);
}

TEST_F(EditTest, EndingWithChangesAsksFirst) {
  struct Row {
    SaveAnswer answer;
    bool closed;
    std::string file;
  } rows[] = {
      {SaveAnswer::kSave, true, "alt\r\nneu"},
      {SaveAnswer::kDiscard, true, "alt\r\n"},
      {SaveAnswer::kCancel, false, "alt\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.answer));
    dir.Write("X.TXT", "alt\r\n");
    rec.ask_save_answer = r.answer;
    rec.ask_save_calls = 0;
    OpenOn("X.TXT");
    // Ctrl+End goes behind the last CR LF, so "neu" starts a new line. It has no line end, and the
    // saved file therefore ends in "neu" without CR LF.
    in.Press(ui::kKeyEnd, ui::kCtrlMask).Type("neu").Press(ui::kKeyEscape);
    app.Run();
    EXPECT_EQ(rec.ask_save_calls, 1);
    EXPECT_EQ(edit.Loaded(), !r.closed);
    EXPECT_EQ(dir.Read("X.TXT"), r.file);
    // After kCancel the window is still loaded and has to be closed here, since the fixture's
    // editor serves all rows.
    edit.UnloadForm();
  }
}

TEST_F(EditTest, FailedWriteKeepsTheOldFileAndTheChanges) {
  dir.Write("TEARLINE.TXT", "--- alt\r\n");
  OpenOn("TEARLINE.TXT");
  // Installed after the file was opened, so loading works normally and the fault hits the saves.
  vm::FaultyFileSystem faulty;
  vm::ScopedFileSystem scoped(faulty);
  faulty.FailAlways(vm::FaultyFileSystem::Op::kWrite, ENOSPC);
  rec.ask_save_answer = SaveAnswer::kSave;
  // Two attempts to save: Alt+S directly, then Escape, whose prompt is answered with kSave. Each
  // one fails and leaves a notice.
  in.Press(ui::kKeyEnd, ui::kCtrlMask).Type("--- neu").Alt('s').Press(ui::kKeyEscape);
  app.Run();
  EXPECT_EQ(dir.Read("TEARLINE.TXT"), "--- alt\r\n");
  ASSERT_EQ(rec.notices.size(), 2u) << "the save button and the prompt's save both failed";
  EXPECT_NE(rec.notices[0].find("TEARLINE.TXT"), std::string::npos) << rec.notices[0];
  EXPECT_TRUE(edit.Loaded()) << "the window stays open with the changes";
  EXPECT_TRUE(edit.Modified());
  EXPECT_TRUE(rec.shown.empty()) << "no confirmation for a failed save";
  // With the fault lifted, saving from the same window must write the text that was typed before
  // the failures.
  faulty.Reset();
  in.Alt('s');
  app.Run();
  EXPECT_EQ(dir.Read("TEARLINE.TXT"), "--- alt\r\n--- neu");
}

// Another program writes the side file while the editor has it open:
// saving writes nothing and says so on the screen, the text stays; saving
// again overwrites deliberately, and saving twice in a row needs nothing.
TEST_F(EditTest, ASaveOverAnotherProgramsChangeWritesNothingUntilSavedAgain) {
  using vmconf::testing::OtherWrite;
  // Suppresses the confirmation after a successful save; it would be one more window waiting for a
  // key in the script.
  ThisRun().Flags.KB = true;
  // The real message box, so the screen shows what the user reads.
  ServiceHandlers on_screen = rec.Handlers();
  on_screen.show_notice = nullptr;
  ScopedServiceHandlers scoped(on_screen);
  const std::string path = ThisRun().VmDir + "TEARLINE.TXT";
  for (const vmconf::testing::OtherChange& c : vmconf::testing::kOtherChanges) {
    SCOPED_TRACE(vmconf::testing::OtherChangeName(c));
    const std::string other =
        vmconf::testing::OtherBytes(c, "--- vom Filter\r\n", "--- neu von anderswo\r\n");
    // The previous round leaves the file behind, but a case with existed unset must start without
    // one.
    std::remove(path.c_str());
    if (c.existed) dir.Write("TEARLINE.TXT", "--- alt\r\n");
    const std::string before = c.existed ? "--- alt\r\n" : "";
    OpenOn("TEARLINE.TXT");
    in.Press(ui::kKeyEnd, ui::kCtrlMask).Type("--- neu");
    // Runs between the typing and the save, so the other program's change falls after the editor
    // has read the file.
    in.Then([&] { vmconf::testing::WriteAsAnotherProgram(path, c.how, other); });
    in.Alt('s');
    // This step runs while the message box is still open, so its text can be looked up on the
    // screen.
    in.Then([&] {
      EXPECT_GE(term.screen.FindRow("Die Datei " + path), 0) << term.screen.Dump();
      EXPECT_GE(term.screen.FindRow("Ihre Änderungen stehen weiter im Fenster"), 0)
          << term.screen.Dump();
    });
    in.Press(ui::kKeyReturn);  // the message box's OK
    in.Then([&] {
      // If the other program removed the file, the refused save must not create it again.
      if (c.how == OtherWrite::kRemoved) {
        EXPECT_FALSE(dir.Exists("TEARLINE.TXT"));
      } else {
        EXPECT_EQ(dir.Read("TEARLINE.TXT"), other);
      }
      EXPECT_TRUE(edit.Loaded());
      EXPECT_TRUE(edit.Modified());
      EXPECT_EQ(edit.TEditor.Text(), before + "--- neu");
    });
    in.Alt('s');
    in.Then([&] { EXPECT_EQ(dir.Read("TEARLINE.TXT"), before + "--- neu"); });
    // Saving moves the focus to the end button, so the text needs it back before "!" can be typed.
    // The save that follows must not take the editor's own last write for a foreign change.
    in.Then([&] { edit.TEditor.SetFocus(); }).Type("!").Alt('s');
    app.Run();
    EXPECT_EQ(dir.Read("TEARLINE.TXT"), before + "--- neu!");
    EXPECT_FALSE(edit.Modified());
    EXPECT_FALSE(in.RanOutInModal()) << "a message box was left open";
    edit.UnloadForm();
  }
}

TEST_F(EditTest, EndingWithoutSavingAfterAConflictMarksTheRun) {
  dir.Write("TERMIN.TXT", "01.01. Neujahr\r\n");
  // Cleared first, so that the value checked at the end was set by this run of the editor.
  ThisRun().UnsavedAfterConflict = false;
  rec.ask_save_answer = SaveAnswer::kDiscard;
  OpenOn("TERMIN.TXT", true);
  in.Type("x");
  in.Then([&] {
    vmconf::testing::WriteAsAnotherProgram(ThisRun().VmDir + "TERMIN.TXT",
                                           vmconf::testing::OtherWrite::kReplaced, "vom Filter\r\n");
  });
  in.Alt('s').Press(ui::kKeyEscape);
  app.Run();
  EXPECT_FALSE(edit.Loaded());
  // The one notice comes from the refused Alt+S; kDiscard then closes the window without a second
  // attempt.
  EXPECT_EQ(rec.notices.size(), 1u);
  EXPECT_EQ(dir.Read("TERMIN.TXT"), "vom Filter\r\n");
  EXPECT_TRUE(ThisRun().UnsavedAfterConflict);
}

TEST_F(EditTest, TypingUmlautsLineSplitsAndJoins) {
  dir.Write("ZZ.TXT", "eins\r\nzwei\r\n");
  OpenOn("ZZ.TXT");
  in.Press(ui::kKeyRight).Press(ui::kKeyRight).Press(ui::kKeyReturn);  // ei|ns -> split
  in.Press(ui::kKeyDown).Press(ui::kKeyHome).Press(ui::kKeyBack);      // join "zwei" to "ns"
  in.Type("Grüße");
  in.Alt('s');
  app.Run();
  // The text goes from "eins", "zwei" to "ei", "ns", "zwei" and, after the join, to "ei", "nszwei"
  // with the caret behind "ns", where the word is inserted. The umlauts are stored as CP437 bytes.
  EXPECT_EQ(dir.Read("ZZ.TXT"), "ei\r\nnsGrüßezwei\r\n"_cp437);
}

TEST_F(EditTest, HelpKeysAndEnterInTheBoardField) {
  OpenOn("TERMIN.TXT");
  in.Press(ui::kKeyF1);
  in.Then([&] { EXPECT_EQ(rec.shown, std::vector<std::string>{"@HILFEEDITOR"}); });
  in.Then([&] { edit.TTKBrett.SetFocus(); });
  // F1 now shows the board field's own help. Enter in this field moves on to the text; the change
  // reported below is the typed "/B".
  in.Type("/B").Press(ui::kKeyF1).Press(ui::kKeyReturn);
  app.Run();
  std::vector<std::string> want{"@HILFEEDITOR", "@HILFETKBRETT"};
  EXPECT_EQ(rec.shown, want);
  EXPECT_EQ(edit.TTKBrett.Text(), "/B");
  EXPECT_EQ(edit.ActiveControl(), &edit.TEditor);
  EXPECT_EQ(edit.TEditor.Text(), "") << "Enter inserted nothing";
  EXPECT_TRUE(edit.Modified());
}

TEST_F(EditTest, LayoutIsCentredWithTheTitle) {
  OpenOn("TERMIN.TXT");
  // Draws the window without running the event loop, so the screen rows can be read at once.
  app.Refresh();
  EXPECT_EQ(edit.Row(), 4);
  EXPECT_EQ(edit.Col(), 3);
  EXPECT_NE(term.screen.RowUtf8(4).find("┌ VMConfEd - Editieren von "), std::string::npos)
      << term.screen.Dump();
  EXPECT_NE(term.screen.RowUtf8(17).find("TK-Brett"), std::string::npos) << term.screen.Dump();
}

// Ending the program from the main window while the editor is open: with
// changes the save prompt (the real window) asks for the editor's file, and
// its answer decides for the file and for the program; without changes the
// program ends at once.
TEST_F(EditTest, EndingTheProgramAsksForTheOpenEditorsChanges) {
  std::unique_ptr<Edit> ed;
  OpenEditorKind kind;
  kind.original = "alt\r\n";
  kind.changed = "alt\r\nneu";
  kind.write_file = [this](const std::string& bytes) { dir.Write("X.TXT", bytes); };
  kind.read_file = [this] { return dir.Read("X.TXT"); };
  kind.open = [&ed]() -> ui::Form& {
    ed = std::make_unique<Edit>();
    SetEditorTarget(ThisRun().VmDir + "X.TXT");
    ed->Open(false);
    return *ed;
  };
  kind.change = [](ui::ScriptInput& input) { input.Press(ui::kKeyEnd, ui::kCtrlMask).Type("neu"); };
  kind.still_open = [&ed] {
    EXPECT_TRUE(ed->Modified());
    EXPECT_EQ(ed->TEditor.Text(), "alt\r\nneu") << "the changes are still in the editor";
  };
  kind.close = [&ed] { ed.reset(); };
  ExpectEndingAsksForTheOpenEditorsChanges(*this, kind);
}

}  // namespace
}  // namespace vmconf::edit

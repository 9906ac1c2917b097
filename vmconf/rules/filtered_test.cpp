#include "vmconf/rules/filtered.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/language.h"
#include "vmconf/core/other_writer.h"
#include "vmconf/core/save.h"
#include "vmconf/core/vmc_main.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/core/editor_fixture.h"
#include "vmconf/core/window_fixture.h"
#include "vmconf/rules/ac.h"
#include "vmconf/rules/eddi2.h"
#include "vmconf/rules/sample_filter.h"

using namespace vm::literals;

namespace vmconf::rules {
namespace {

// Macros, not constants, because they are joined with neighbouring string literals. Keeping the
// byte in a literal of its own also ends the hex escape, which would otherwise swallow a following
// digit or a letter from a to f; the split before "3nk" further down has the same reason.
#define OM "\xEA"
#define TG "\xAF"

using Lines = std::vector<std::string>;

class FilteredTest : public ::testing::Test, public WindowFixture {
 protected:
  FilteredTest() {
    ThisRun().Flags.KH = true;  // no opening help: a test sees only the messages it causes
  }
  std::string FilePath() const { return dir.Path("REGELN.TXT"); }
  void WriteFile(const std::string& bytes) { dir.Write("REGELN.TXT", bytes); }
  std::string ReadFile() const { return dir.Read("REGELN.TXT"); }
  bool OpenEditor() {
    SetEditorTarget(FilePath() + "|FilterEd");
    return ed.Open();
  }
  // Runs the script set up so far.
  void Run() {
    app.Run();
    EXPECT_FALSE(input().RanOutInModal()) << "a dialog was left open";
  }

  Filtered ed;
  // The plain messages of the window (file errors, "Nicht gefunden").
  std::vector<std::string>& messages = rec.notices;
};

TEST_F(FilteredTest, FilesUpTo32000BytesOpenLongerOnesAreRefused) {
  struct Case {
    size_t size;
    bool opens;
  };
  for (const Case c : {Case{32000, true}, Case{32001, false}}) {
    SCOPED_TRACE(c.size);
    std::string bytes;
    while (bytes.size() + 200 <= c.size) bytes += std::string(98, 'x') + "\r\n";
    // Lines of 100 bytes are added up to 31900 in both cases; the last line fills the rest, 98
    // letters and a line end for 32000, 99 for 32001.
    bytes += std::string(c.size - bytes.size() - 2, 'y') + "\r\n";
    ASSERT_EQ(bytes.size(), c.size);
    WriteFile(bytes);
    rec.shown.clear();
    EXPECT_EQ(OpenEditor(), c.opens);
    EXPECT_EQ(ed.Visible(), c.opens);
    EXPECT_EQ(Shown("@DATEIZUGROSS"), !c.opens);
    // A refused file leaves the editor target naming it.
    EXPECT_EQ(EditorTarget(), c.opens ? std::string(kEditorActive) : FilePath() + "|FilterEd");
    ed.UnloadForm();
  }
}

// The two blanks behind the standard target have to survive reading and writing, since they belong
// to the value.
TEST_F(FilteredTest, SampleFileIsSavedByteForByte) {
  const std::string original = SampleFilterFile();
  WriteFile(original);
  ASSERT_TRUE(OpenEditor());
  EXPECT_FALSE(ed.modified());
  EXPECT_EQ(ed.TStBrett.Text(), "/PRIVAT/ABLAGE  ");
  EXPECT_EQ(ed.TStDatum.Text(), "14");
  EXPECT_EQ(ed.TStOptionen.Text(), "smc");
  input().Alt('s');
  Run();
  EXPECT_EQ(ReadFile(), original);
  EXPECT_TRUE(Shown("@DATEISAVED"));
  EXPECT_FALSE(ed.modified());
}

TEST_F(FilteredTest, DeletingTheOnlyLineLeavesOneEmptyLine) {
  // The file holds only the standard target and date and no rule, so the list starts with the one
  // empty line Form_Load adds. Deleting it puts a new empty line in its place: the list looks the
  // same, yet the delete counts as a change. The bytes written stay the same because empty lines
  // are left out.
  WriteFile("+++/X\r\n\xFE\xFE\xFE" "3\r\n");
  ASSERT_TRUE(OpenEditor());
  EXPECT_EQ(ed.Lines(), Lines{""});
  input().Press(ui::kKeyDelete).Then([this] {
    EXPECT_EQ(ed.Lines(), Lines{""});
    EXPECT_TRUE(ed.modified());
    ThisRun().Flags.KB = true;  // no confirmation this time
    ed.BSpeichern.RaiseClick();
  });
  Run();
  EXPECT_EQ(ReadFile(), "+++/X\r\n\xFE\xFE\xFE" "3\r\n");
  EXPECT_FALSE(Shown("@DATEISAVED"));
}

TEST_F(FilteredTest, TheEmptyLineAddedOnFocusIsNotWritten) {
  WriteFile("\"a\" " OM "sm\r\n");
  ASSERT_TRUE(OpenEditor());
  // The second line comes from the list taking the focus on opening. It must not raise modified_
  // either, or closing an untouched file would ask.
  EXPECT_EQ(ed.Lines(), (Lines{"\"a\" " OM "sm", ""}));
  EXPECT_FALSE(ed.modified());
  ASSERT_TRUE(ed.Save());
  EXPECT_EQ(ReadFile(), "\"a\" " OM "sm\r\n");
}

TEST_F(FilteredTest, InsertOnLineThreeOpensTheDialogAndCancelTakesTheLineOutAgain) {
  // Leaving the dialog without a rule must not leave a line of one blank,
  // which would be saved as a rule; a rule given there takes its place.
  struct Row {
    bool button;       // BEinfuegen instead of Ins
    const char* term;  // typed into the dialog before OK; null: Abbruch
    Lines lines;
    bool modified;
    const char* file;
  };
  // The new line goes in at index 3 and pushes l3 down. Without a term it is removed again and
  // modified stays false, as before the insertion. With "neu" the dialog's rule stands at index 3;
  // the empty last line comes from the focus and is not in the file.
  const Row rows[] = {
      {false, nullptr, {"l0", "l1", "l2", "l3", "l4", ""}, false, "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\n"},
      {true, nullptr, {"l0", "l1", "l2", "l3", "l4", ""}, false, "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\n"},
      {false, "neu", {"l0", "l1", "l2", "\"neu\" " OM "sm", "l3", "l4", ""}, true,
       "l0\r\nl1\r\nl2\r\n\"neu\" " OM "sm\r\nl3\r\nl4\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.button ? "button " : "Ins ") + (r.term ? r.term : "Abbruch"));
    WriteFile("l0\r\nl1\r\nl2\r\nl3\r\nl4\r\n");
    ASSERT_TRUE(OpenEditor());
    input().Then([this] { ed.LDatei.SetListIndex(3); });
    if (r.button) input().Then([this] { ed.BEinfuegen.RaiseClick(); });
    else input().Press(ui::kKeyInsert);
    input().Advance(1);
    // This callback runs while InsertLine is still waiting for the dialog; the next one runs after
    // the click has closed it and InsertLine has tidied up.
    input().Then([this, &r] {
      Eddi2& dlg = ed.RuleDialog();
      EXPECT_TRUE(dlg.Visible());
      EXPECT_EQ(dlg.TBegriff.Text(), "");
      EXPECT_EQ(dlg.RMain.Caption(), "VMConf Rezo");
      if (r.term == nullptr) {
        dlg.BAbbruch.RaiseClick();
      } else {
        dlg.TBegriff.SetText(r.term);
        dlg.BOk.RaiseClick();
      }
    });
    input().Then([this, &r] {
      EXPECT_EQ(ed.Lines(), r.lines);
      EXPECT_EQ(ed.LDatei.ListIndex(), 3);
      EXPECT_EQ(ed.modified(), r.modified);
      EXPECT_TRUE(ed.LDatei.HasFocus());
      ed.BSpeichern.RaiseClick();
    });
    Run();
    EXPECT_EQ(ReadFile(), r.file);
    ed.UnloadForm();
  }
}

// The blank line below the last rule opens the rule dialog; OK there with
// nothing typed asks first. Nein, then Abbruch, leaves the list as it was;
// Ja adds the rule that matches every message.
TEST_F(FilteredTest, ARuleWithoutSearchTermIsAddedOnlyWhenConfirmed) {
  struct Row {
    bool confirm;
    Lines lines;
    bool modified;
  };
  const Row rows[] = {
      {false, {"\"a\" " OM "sm", ""}, false},
      {true, {"\"a\" " OM "sm", "\"\" " OM "sm"}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.confirm ? "Ja" : "Nein");
    WriteFile("\"a\" " OM "sm\r\n");
    ASSERT_TRUE(OpenEditor());
    input().Press(ui::kKeyEnd).Press(ui::kKeyReturn).Advance(1);
    input().Then([this] { ed.RuleDialog().BOk.RaiseClick(); });
    if (r.confirm) {
      input().Alt('j');
    } else {
      input().Alt('n').Then([this] {
        Eddi2& dlg = ed.RuleDialog();
        EXPECT_TRUE(dlg.Visible()) << "Nein keeps the dialog open";
        EXPECT_TRUE(dlg.TBegriff.HasFocus());
        dlg.BAbbruch.RaiseClick();
      });
    }
    input().Then([this, &r] {
      EXPECT_EQ(ed.Lines(), r.lines);
      EXPECT_EQ(ed.modified(), r.modified);
      ed.BSpeichern.RaiseClick();
    });
    Run();
    ed.UnloadForm();
  }
}

TEST_F(FilteredTest, EditedLineReplacesTheSelectedOneAndShowsItsSection) {
  WriteFile("---/TEST/*\r\n\"a\" " OM "sm\r\n");
  ASSERT_TRUE(OpenEditor());
  // Enter in the list presses the default button, BEditieren. The selected rule is at index 1, and
  // the title search walks up to the header at 0 for the caption.
  input().Then([this] { ed.LDatei.SetListIndex(1); }).Press(ui::kKeyReturn).Advance(1);
  input().Then([this] {
    Eddi2& dlg = ed.RuleDialog();
    EXPECT_EQ(dlg.RMain.Caption(), "VMConf Rezo - /TEST/*");
    dlg.TBrett.SetText("/ZIEL");
    dlg.BOk.RaiseClick();
  });
  Run();
  EXPECT_EQ(ed.Lines()[1], "\"a\" " OM "sm " TG "/ZIEL");
  EXPECT_TRUE(ed.modified());
}

TEST_F(FilteredTest, CopyAndPasteGiveTheLineAsItStood) {
  // A pasted line is the copied one: no blanks added behind its target (the
  // filter would read them as part of it), nothing cut from a long rule.
  struct Keys {
    int copy_key, copy_shift, paste_key, paste_shift;
  };
  const Keys keys[] = {
      {ui::kKeyInsert, ui::kCtrlMask, ui::kKeyInsert, ui::kShiftMask},
      {ui::kKeyInsert, ui::kCtrlMask | ui::kShiftMask, ui::kKeyInsert, ui::kShiftMask},
      {ui::kKeyF5, 0, ui::kKeyF6, 0},  // for terminals that keep Shift+Ins
  };
  const std::string rule = "\"kurz\" " OM "sm " TG "/ZIEL";
  const std::string long_rule = "\"" + std::string(300, 'L') + "\" " OM "sm " TG "/LANG";
  for (const Keys& k : keys) {
    SCOPED_TRACE(k.copy_key);
    WriteFile(rule + "\r\nzwei\r\ndrei\r\n" + long_rule + "\r\n");
    ASSERT_TRUE(OpenEditor());
    // Pasting before anything was copied inserts nothing.
    input().Then([this] { ed.LDatei.SetListIndex(1); }).Press(k.paste_key, k.paste_shift);
    input().Then([this] {
      EXPECT_EQ(ed.Lines().size(), 5u);
      EXPECT_FALSE(ed.modified());
    });
    // Traced: the short rule is copied from 0 and pasted at 2, which moves drei to 3 and the long
    // rule to 4. That one is copied and pasted at 0, so everything moves down once more: long
    // rule, short rule, zwei, short rule, drei, long rule and the empty line make seven.
    input().Then([this] { ed.LDatei.SetListIndex(0); }).Press(k.copy_key, k.copy_shift);
    input().Then([this] { ed.LDatei.SetListIndex(2); }).Press(k.paste_key, k.paste_shift);
    input().Then([this] { ed.LDatei.SetListIndex(4); }).Press(k.copy_key, k.copy_shift);
    input().Then([this] { ed.LDatei.SetListIndex(0); }).Press(k.paste_key, k.paste_shift);
    Run();
    const Lines lines = ed.Lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], long_rule);
    EXPECT_EQ(lines[3], rule);
    EXPECT_EQ(lines[4], "drei");
    EXPECT_EQ(ed.LDatei.ListIndex(), 0);
    EXPECT_FALSE(ed.RuleDialog().Visible());  // pasting opens no dialog
    ASSERT_TRUE(ed.Save());
    EXPECT_EQ(ReadFile(), long_rule + "\r\n" + rule + "\r\nzwei\r\n" + rule + "\r\ndrei\r\n" +
                              long_rule + "\r\n");
    ed.UnloadForm();
  }
}

TEST_F(FilteredTest, SearchWrapsAroundAndReportsNoHit) {
  WriteFile("ABC eins\r\nzwei\r\ndrei abc\r\n");
  ASSERT_TRUE(OpenEditor());
  input().Then([this] {
    ed.BSuchEs.RaiseClick();  // empty search text: the focus goes there
    EXPECT_TRUE(ed.TSuchen.HasFocus());
    ed.TSuchen.SetText("abc");
    ed.LDatei.SetListIndex(0);
    ed.BSuchEs.RaiseClick();
    EXPECT_EQ(ed.LDatei.ListIndex(), 2);
    ed.BSuchEs.RaiseClick();
    EXPECT_EQ(ed.LDatei.ListIndex(), 0);
    ed.LDatei.SetListIndex(3);  // the last line
    ed.BSuchEs.RaiseClick();
    EXPECT_EQ(ed.LDatei.ListIndex(), 0);
    ed.TSuchen.SetText("zwei");
    ed.LDatei.SetListIndex(1);
    ed.BSuchEs.RaiseClick();  // ends on the selected line itself
    EXPECT_EQ(ed.LDatei.ListIndex(), 1);
    EXPECT_TRUE(messages.empty());
    ed.TSuchen.SetText("vier");
    ed.BSuchEs.RaiseClick();
    EXPECT_EQ(ed.LDatei.ListIndex(), 1);
  });
  // Enter in the search field goes on to the search button.
  input().Then([this] { ed.TSuchen.SetFocus(); }).Press(ui::kKeyReturn).Then([this] {
    EXPECT_TRUE(ed.BSuchEs.HasFocus());
  });
  input().Press(ui::kKeyReturn).Then([this] { EXPECT_EQ(messages.size(), 2u); });
  Run();
  EXPECT_EQ(messages, (Lines{"Nicht gefunden", "Nicht gefunden"}));
}

TEST_F(FilteredTest, OptionSetsFollowTKennzeichen) {
  WriteFile("\xEA\xEA\xEAsm\r\n\xEA\xEA\xEA" "3nk\r\nr\r\n");
  ASSERT_TRUE(OpenEditor());
  // Each key clears the field before it goes in, so "3" replaces "5" and does not make "53". The
  // new text "neu" belongs to set 3 because that number is in the field when it is set.
  input().Then([this] { ed.TKennzeichen.SetFocus(); }).Type("5").Type("3").Then([this] {
    EXPECT_EQ(ed.TKennzeichen.Text(), "3");  // one character: the last key
    EXPECT_EQ(ed.TStOptionen.Text(), "nk");
    ed.TStOptionen.SetText("neu");
  });
  input().Type("0").Then([this] {
    EXPECT_EQ(ed.TKennzeichen.Text(), "");  // "0" shows as empty
    EXPECT_EQ(ed.TStOptionen.Text(), "sm");
  });
  input().Type("3").Press(ui::kKeyBack).Then([this] {
    EXPECT_EQ(ed.TKennzeichen.Text(), "");
    EXPECT_EQ(ed.TStOptionen.Text(), "sm");
    EXPECT_EQ(ed.option_set(3), "neu");
    EXPECT_EQ(ed.option_set(0), "sm");
    ed.BSpeichern.RaiseClick();
  });
  Run();
  EXPECT_EQ(ReadFile(), "\xEA\xEA\xEAsm\r\n\xEA\xEA\xEA" "3neu\r\nr\r\n");
}

TEST_F(FilteredTest, StandardFieldsMoveAndShowTheirFocus) {
  // The pair is foreground 1 and background 7, so a focused field has background 1 and one that
  // lost the focus has 7. There is no file here: a missing one opens as an empty editor.
  ThisRun().Colours.mbox[0] = {1, 7};
  ASSERT_TRUE(OpenEditor());
  struct Step {
    ui::TextBox* from;
    int key;
    ui::Control* to;
  };
  const Step steps[] = {
      {&ed.TStBrett, ui::kKeyUp, &ed.TStDatum},      {&ed.TStBrett, ui::kKeyReturn, &ed.TStDatum},
      {&ed.TStDatum, ui::kKeyUp, &ed.TStBrett},      {&ed.TStDatum, ui::kKeyDown, &ed.TKennzeichen},
      {&ed.TKennzeichen, ui::kKeyUp, &ed.TStDatum},  {&ed.TKennzeichen, ui::kKeyReturn, &ed.TStOptionen},
      {&ed.TStOptionen, ui::kKeyUp, &ed.TKennzeichen}, {&ed.TStOptionen, ui::kKeyDown, &ed.BEinfuegen},
  };
  for (const Step& s : steps) {
    input().Then([s] { s.from->SetFocus(); }).Then([s] {
      EXPECT_EQ(s.from->BackColor(), 1);  // inverted while focused
    });
    input().Press(s.key).Then([s] {
      EXPECT_TRUE(s.to->HasFocus()) << "key " << s.key;
      EXPECT_EQ(s.from->BackColor(), 7);
    });
  }
  Run();
}

TEST_F(FilteredTest, ClosingAsksOnlyWithChanges) {
  WriteFile("r\r\n");
  ASSERT_TRUE(OpenEditor());
  input().Then([this] { ed.BEnde.RaiseClick(); });
  Run();
  EXPECT_EQ(rec.ask_save_calls, 0);
  EXPECT_FALSE(ed.Loaded());
  EXPECT_EQ(EditorTarget(), FilePath() + "|FilterEd");

  // The same object is opened again after closing. Two prompts are expected: the first is
  // cancelled and leaves the editor active, the second saves. The date goes into the file as a
  // line ahead of the rule.
  ASSERT_TRUE(OpenEditor());
  rec.ask_save_answer = SaveAnswer::kCancel;
  input().Then([this] {
    ed.TStDatum.SetText("7");
    ed.BEnde.RaiseClick();
    EXPECT_TRUE(ed.Loaded());  // cancelled: the editor stays
    EXPECT_EQ(EditorTarget(), kEditorActive);
    rec.ask_save_answer = SaveAnswer::kSave;
    ed.BEnde.RaiseClick();
  });
  Run();
  EXPECT_EQ(rec.ask_save_calls, 2);
  EXPECT_FALSE(ed.Loaded());
  EXPECT_EQ(ReadFile(), "\xFE\xFE\xFE" "7\r\nr\r\n");
}

TEST_F(FilteredTest, AFailedSaveKeepsFileChangesAndTheEditor) {
  WriteFile("alt\r\n");
  ASSERT_TRUE(OpenEditor());
  vm::FaultyFileSystem faulty;
  vm::ScopedFileSystem scope(faulty);
  // The rename is the step that puts the new content in place of the old, so its failure has to
  // leave the old bytes readable. Two messages follow, one from the save button and one from the
  // save chosen on closing.
  faulty.FailAlways(vm::FaultyFileSystem::Op::kRename, EIO);
  rec.ask_save_answer = SaveAnswer::kSave;
  input().Press(ui::kKeyDelete).Then([this] {
    ed.BSpeichern.RaiseClick();
    EXPECT_TRUE(ed.modified());
    ed.BEnde.RaiseClick();  // "save" fails again: the editor stays open
    EXPECT_TRUE(ed.Loaded());
  });
  Run();
  EXPECT_EQ(ReadFile(), "alt\r\n");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("REGELN.TXT"), std::string::npos);
  EXPECT_FALSE(Shown("@DATEISAVED"));
}

TEST_F(FilteredTest, ASaveOverAnotherProgramsChangeWritesNothingUntilSavedAgain) {
  using vmconf::testing::OtherWrite;
  ThisRun().Flags.KB = true;
  for (const vmconf::testing::OtherChange& c : vmconf::testing::kOtherChanges) {
    SCOPED_TRACE(vmconf::testing::OtherChangeName(c));
    const std::string other =
        vmconf::testing::OtherBytes(c, "; vom Filter\r\nr1\r\nr2\r\n", "; neu von anderswo\r\n");
    std::remove(FilePath().c_str());
    if (c.existed) WriteFile("r1\r\nr2\r\n");
    ASSERT_TRUE(OpenEditor());
    messages.clear();
    input().Then([&] {
      ed.TStBrett.SetText("/NEU");
      vmconf::testing::WriteAsAnotherProgram(FilePath(), c.how, other);
      EXPECT_FALSE(ed.Save());
      if (c.how == OtherWrite::kRemoved) {
        EXPECT_FALSE(dir.Exists("REGELN.TXT"));
      } else {
        EXPECT_EQ(ReadFile(), other);
      }
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].rfind(vm::ChangedMessage(FilePath()), 0), 0u) << messages[0];
      EXPECT_NE(messages[0].find("ohne Speichern schließen und neu ö" "ffnen"_cp437),
                std::string::npos)
          << messages[0];
      EXPECT_TRUE(ed.modified());
      EXPECT_TRUE(ed.Loaded());
      EXPECT_EQ(ed.TStBrett.Text(), "/NEU");
      // Saving again overwrites the other version; two saves in a row work.
      EXPECT_TRUE(ed.Save());
      // The editor writes the rules it read on opening, so r1 and r2 come back and the other
      // program's lines are gone. The third save has to pass without a new message, which shows
      // that the stamp follows the editor's own write.
      const std::string rules = c.existed ? "r1\r\nr2\r\n" : "";
      EXPECT_EQ(ReadFile(), "+++/NEU\r\n" + rules);
      ed.TStBrett.SetText("/NEUER");
      EXPECT_TRUE(ed.Save());
      EXPECT_EQ(ReadFile(), "+++/NEUER\r\n" + rules);
      EXPECT_EQ(messages.size(), 1u);
    });
    Run();
    ed.UnloadForm();
  }
}

// A filter file kept elsewhere behind a symbolic link is saved where the
// link points, and the link stays; saving twice works through the link too.
// One with a second hard link is not split: nothing is written, the
// changes stay.
TEST_F(FilteredTest, LinkedFilterFilesStayLinked) {
  ThisRun().Flags.KB = true;
  dir.MakeDirectory("echt");
  dir.Write("echt/REGELN.TXT", "r1\r\n");
  ASSERT_EQ(::symlink(dir.Path("echt/REGELN.TXT").c_str(), FilePath().c_str()), 0);
  ASSERT_TRUE(OpenEditor());
  input().Then([&] {
    ed.TStBrett.SetText("/EINS");
    EXPECT_TRUE(ed.Save());
    ed.TStBrett.SetText("/ZWEI");
    EXPECT_TRUE(ed.Save());
  });
  Run();
  ed.UnloadForm();
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and could not tell whether the link is
  // still there.
  ASSERT_EQ(::lstat(FilePath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.Read("echt/REGELN.TXT"), "+++/ZWEI\r\nr1\r\n");
  EXPECT_TRUE(messages.empty()) << messages.front();

  ASSERT_EQ(::unlink(FilePath().c_str()), 0);
  // Both names now refer to the same file, with a link count of 2. Putting a new file under one
  // name would leave the other with the old content, so the save has to be refused.
  ASSERT_EQ(::link(dir.Path("echt/REGELN.TXT").c_str(), FilePath().c_str()), 0);
  ASSERT_TRUE(OpenEditor());
  input().Then([&] {
    ed.TStBrett.SetText("/DREI");
    EXPECT_FALSE(ed.Save());
    EXPECT_TRUE(ed.modified());
  });
  Run();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("REGELN.TXT"), std::string::npos) << messages[0];
  EXPECT_EQ(ReadFile(), "+++/ZWEI\r\nr1\r\n");
  ASSERT_EQ(::stat(FilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u) << "the links stay together";
}

TEST_F(FilteredTest, AFileThatWouldExceed32000BytesIsNotSaved) {
  WriteFile(std::string(250, 'x') + "\r\n");
  ASSERT_TRUE(OpenEditor());
  input().Then([this] { ed.LDatei.SetListIndex(0); }).Press(ui::kKeyF5);
  // The line takes 252 bytes with its line end. With the original, 126 pastes make 127 lines or
  // 32004 bytes, just over the limit; 126 lines would be 31752 and fit.
  for (int i = 0; i < 126; ++i) input().Press(ui::kKeyF6);
  input().Then([this] {
    EXPECT_FALSE(ed.Save());
    EXPECT_TRUE(ed.modified());
  });
  Run();
  EXPECT_EQ(ReadFile(), std::string(250, 'x') + "\r\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("32000"), std::string::npos);
}

TEST_F(FilteredTest, HeadersLoseTheirOptionWordWhenSaved) {
  // Only the header is cut, and only from the option word on, so the blank before it stays. The
  // rule below keeps its option word. The list shows the cut line after the save, in step with the
  // file.
  WriteFile("---/TEST/* " OM "sm\r\n\"a\" " OM "sm\r\n");
  ASSERT_TRUE(OpenEditor());
  ASSERT_TRUE(ed.Save());
  EXPECT_EQ(ReadFile(), "---/TEST/* \r\n\"a\" " OM "sm\r\n");
  EXPECT_EQ(ed.Lines()[0], "---/TEST/* ");
}

TEST_F(FilteredTest, CreateBoardsHandlesRulesThenTheStandardTarget) {
  // find_board answers 0, and each name asked for is then queued. The rule with "sr" is not asked
  // for at all. The target "neu" without a slash is looked up as "/neu", while the queued names
  // carry no slash; the standard target comes last.
  WriteFile("+++/STANDARD\r\n\"a\" " OM "sm " TG "/NEU\r\n\"b\" " OM "sr " TG "/ANTWORT\r\n"
            "\"c\" " TG "neu\r\n");
  ASSERT_TRUE(OpenEditor());
  Lines asked, queued;
  ed.boards.find_board = [&](const std::string& name) {
    asked.push_back(name);
    return 0;
  };
  ed.boards.queue_creation = [&](const std::string& name) { queued.push_back(name); };
  input().Alt('b');
  Run();
  EXPECT_EQ(asked, (Lines{"/NEU", "/neu", "/STANDARD"}));
  EXPECT_EQ(queued, (Lines{"NEU", "neu", "STANDARD"}));
  EXPECT_TRUE(Shown("@BRETTERANGELEGT"));
  EXPECT_TRUE(ed.LDatei.HasFocus());
}

TEST_F(FilteredTest, HelpKeysAndTheOpeningHelp) {
  ThisRun().Flags.KH = false;
  ASSERT_TRUE(OpenEditor());
  // The list has the focus after opening, so the first F1 repeats the key of the opening help. The
  // F1 on BEditieren adds nothing, which leaves three entries.
  input().Press(ui::kKeyF1).Then([this] { ed.TStDatum.SetFocus(); }).Press(ui::kKeyF1);
  input().Then([this] { ed.BEditieren.SetFocus(); }).Press(ui::kKeyF1);
  Run();
  EXPECT_EQ(rec.shown, (Lines{"@HILFEFILTERED", "@HILFEFILTERED", "@HILFESTDATUM"}));
}

TEST_F(FilteredTest, F1OnEveryControlShowsItsOwnHelpOrGoesOn) {
  ASSERT_TRUE(OpenEditor());
  // A control without a help key gets the key itself.
  int reached_search_field = 0;
  // The extra handler sees F1 only if no help took it. One hit is expected, from the moment the
  // search field has the focus.
  kit::AddKeyDown(ed.TSuchen, [&](int& key, int) {
    if (key == ui::kKeyF1) ++reached_search_field;
  }, kit::Stack::kRest);
  const std::pair<ui::Control*, std::string> rows[] = {
      {&ed.LDatei, "@HILFEFILTERED"},          {&ed.TStBrett, "@HILFESTBRETT"},
      {&ed.TStDatum, "@HILFESTDATUM"},          {&ed.TKennzeichen, "@HILFEKENNZEICHEN"},
      {&ed.TStOptionen, "@HILFESTOPTIONEN"},    {&ed.BEinfuegen, "@HILFEEINFÜGEN"_cp437},
      {&ed.BLoeschen, "@HILFELÖSCHEN"_cp437},   {&ed.BBretterAnlegen, "@HILFEANLEGEN"},
      {&ed.BSpeichern, "@HILFESPEICHERN"},      {&ed.BEnde, "@HILFEENDE"},
      {&ed.BEditieren, ""},                     {&ed.TSuchen, ""},
      {&ed.BSuchEs, ""},
  };
  Lines want;
  for (const auto& [control, key] : rows) {
    input().Then([control] { control->SetFocus(); }).Press(ui::kKeyF1, ui::kCtrlMask);
    if (!key.empty()) want.push_back(key);
  }
  Run();
  EXPECT_EQ(rec.shown, want);
  EXPECT_EQ(reached_search_field, 1);
}

TEST_F(FilteredTest, CaptionsComeFromTheLanguageFile) {
  std::ifstream in(std::string(VM_DATA_DIR) + "/VMCONF.LNG", std::ios::binary);
  ASSERT_TRUE(in) << "built language file";
  std::stringstream bytes;
  bytes << in.rdbuf();
  ThisRun().LanguageFile = std::make_shared<Language>(bytes.str());
  ASSERT_TRUE(OpenEditor());
  // The side-file editor shares the title key: its text names no kind of file.
  EXPECT_EQ(ed.RMain.Caption(), "VMConfEd - Datei bearbeiten " + FilePath());
  // The hot key in E&infügen differs from the built-in &Einfügen, so this caption must come from
  // the language file. The title above is made of three parts: the prefix from the caption table,
  // the language text and the path that Form_Load appends.
  EXPECT_EQ(ed.BEinfuegen.Caption(), "E&infügen"_cp437);
  EXPECT_EQ(ed.BSpeichern.Caption(), LookupText("@SPEICHERN").text);
  // Every button of the window has a hot-key letter of its own, so that
  // Alt + letter presses it instead of moving between two buttons.
  std::set<char> letters;
  for (const ui::CommandButton* b : {&ed.BSuchEs, &ed.BEinfuegen, &ed.BLoeschen, &ed.BBretterAnlegen,
                                     &ed.BEditieren, &ed.BSpeichern, &ed.BEnde}) {
    const std::string& caption = b->Caption();
    const size_t amp = caption.find('&');
    ASSERT_NE(amp, std::string::npos) << caption;
    ASSERT_LT(amp + 1, caption.size()) << caption;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(caption[amp + 1])));
    EXPECT_TRUE(letters.insert(letter).second) << caption << ": &" << letter;
  }
}

// Ending the program from the main window while the editor is open: with
// changes the save prompt (the real window) asks for the filter file, and its
// answer decides for the file and for the program; without changes the
// program ends at once.
TEST_F(FilteredTest, EndingTheProgramAsksForTheOpenEditorsChanges) {
  OpenEditorKind kind;
  kind.original = "r1\r\nr2\r\n";
  kind.changed = "r2\r\n";
  kind.write_file = [this](const std::string& bytes) { WriteFile(bytes); };
  kind.read_file = [this] { return ReadFile(); };
  kind.open = [this]() -> ui::Form& {
    EXPECT_TRUE(OpenEditor());
    return ed;
  };
  kind.change = [](ui::ScriptInput& input) { input.Press(ui::kKeyDelete); };  // the first line goes
  kind.still_open = [this] {
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(ed.modified());
    EXPECT_EQ(ed.Lines(), (Lines{"r2", ""})) << "the changes are still in the editor";
  };
  kind.gone = [this] {
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(EditorTarget(), FilePath() + "|FilterEd");
  };
  ExpectEndingAsksForTheOpenEditorsChanges(*this, kind);
}

// Thread-rule mode: the thread dialog comes first, its rule goes into the
// section of the message's board.
class ThreadRuleTest : public FilteredTest {
 protected:
  ThreadRuleTest() {
    ThisRun().Flags.Ac = true;
    ed.thread_message = {"/TEST/XYZ", "Re: Termin", "", ""};
    ed.prepare_thread_dialog = [](Ac& ac) { ac.ask_create = [](const std::string&) { return false; }; };
  }
  bool OpenInThreadMode() {
    SetEditorTarget(FilePath() + "|Filter|");
    input().Press(ui::kKeyReturn);  // Editieren with Betreff chosen
    return ed.Open();
  }
};

TEST_F(ThreadRuleTest, RuleGoesBehindTheMatchingHeaderOrAtTheEnd) {
  const std::string rule = "\"Re: Termin\" " OM "sm";
  struct Case {
    const char* file;
    Lines want;
    int selected;
  };
  const Case cases[] = {
      {"---ALLE\r\nr1\r\n---/TEST/*\r\nr2\r\n", {"---ALLE", "r1", "---/TEST/*", rule, "r2", ""}, 3},
      {"---ALLE\r\nr1\r\n", {"---ALLE", "r1", "---/TEST/XYZ", rule, ""}, 3},
      {"---/ANDERS\r\n", {"---/ANDERS", "---/TEST/XYZ", rule, ""}, 2},
      {"", {"", "---/TEST/XYZ", rule, ""}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(c.file);
    ed.thread_message.Bet = "Re: Termin";
    ASSERT_TRUE(OpenInThreadMode());
    EXPECT_EQ(ed.Lines(), c.want);
    EXPECT_EQ(ed.LDatei.ListIndex(), c.selected);
    EXPECT_TRUE(ed.modified());
    EXPECT_EQ(EditorTarget(), kEditorActive);
    ed.UnloadForm();
  }
}

TEST_F(ThreadRuleTest, ClosingTheEditorEndsTheProgram) {
  WriteFile("---/TEST/*\r\n");
  ASSERT_TRUE(OpenInThreadMode());
  rec.ask_save_answer = SaveAnswer::kSave;
  input().Alt('f');
  Run();
  EXPECT_TRUE(app.Ended());
  EXPECT_EQ(ReadFile(), "---/TEST/*\r\n\"Re: Termin\" " OM "sm\r\n");
  EXPECT_EQ(EditorTarget(), FilePath() + "|FilterEd");
}

// Header values with line ends reach the filter file as wildcards: the
// board's new section header and the rule stay one line each.
TEST_F(ThreadRuleTest, LineEndsInTheHeaderValuesNeverSplitAFilterLine) {
  WriteFile("---ALLE\r\n");
  ed.thread_message = {"/TEST\r\n---/X", "Re\r\n\"x\" " OM "d", "", ""};
  ASSERT_TRUE(OpenInThreadMode());
  rec.ask_save_answer = SaveAnswer::kSave;
  input().Alt('f');
  Run();
  EXPECT_EQ(ReadFile(), "---ALLE\r\n---/TEST?" "?---/X\r\n\"Re???x? " OM "d\" " OM "sm\r\n");
}

// The rule cannot go in while another program changed the filter file:
// ending without saving then ends the run with a status that says so.
TEST_F(ThreadRuleTest, EndingWithTheRuleRefusedByAConflictMarksTheRun) {
  WriteFile("---/TEST/*\r\n");
  ASSERT_TRUE(OpenInThreadMode());
  ThisRun().UnsavedAfterConflict = false;
  input().Then([this] {
    vmconf::testing::WriteAsAnotherProgram(FilePath(), vmconf::testing::OtherWrite::kInPlace,
                                           "---/TEST/*\r\nvom Filter\r\n");
  });
  // This save is refused and sets conflict_pending_. Discarding afterwards is what turns it into
  // UnsavedAfterConflict; without the refused save, discarding would leave the run unmarked.
  input().Alt('s');
  input().Then([this] {
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(ed.Loaded());
    rec.ask_save_answer = SaveAnswer::kDiscard;
  });
  input().Alt('f');
  Run();
  EXPECT_TRUE(app.Ended());
  EXPECT_EQ(ReadFile(), "---/TEST/*\r\nvom Filter\r\n");
  EXPECT_TRUE(ThisRun().UnsavedAfterConflict);
}

TEST_F(ThreadRuleTest, GivingUpInTheThreadDialogChangesNothing) {
  WriteFile("---/TEST/*\r\n");
  SetEditorTarget(FilePath() + "|Filter|");
  input().Press(ui::kKeyEscape);  // Fertig
  // The result is not checked: the file itself was accepted, and the program ends inside the call
  // when the dialog is given up.
  ed.Open();
  EXPECT_TRUE(app.Ended());
  EXPECT_EQ(ReadFile(), "---/TEST/*\r\n");
}

}  // namespace
}  // namespace vmconf::rules

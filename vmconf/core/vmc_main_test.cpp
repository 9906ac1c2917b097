#include "vmconf/core/vmc_main.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "common/text.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/run.h"
#include "vmconf/core/other_writer.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_fixture.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"
#include "vmconf/xpbase/xpbase_writer.h"

using namespace vm::literals;

namespace vmconf {
namespace {

// An application and recorded services of their own for one row of a
// table, so that neither the end of one row's run nor its answers carry
// over to the next.
struct RowApplication {
  ui::HeadlessTerminal term;
  // Must come after term, from whose screen, input and clock it is built; members are constructed
  // in the order they are declared.
  ui::Application app{term.screen, term.input, term.clock};
  RecordedServices rec;
  // Built from rec, so it has to be declared after it; it is also destroyed before it.
  ScopedServiceHandlers handlers{rec.Handlers()};
};

// The main window on a headless terminal, with ShowText and AskSave
// recorded instead of opened, VmDir and XpDir in a fresh directory.
class MainWindowTest : public ::testing::Test, public WindowFixture {
 protected:
  // The folders come first because ConfigPath is put together from VmDir. The tests see the same
  // file as "vm/TEST.VMC" in the temporary directory. The file does not exist yet, so a test that
  // needs one writes it itself.
  MainWindowTest() {
    SeparateFolders();
    ThisRun().ConfigPath = ThisRun().VmDir + "TEST.VMC";
    main_ = std::make_unique<VMCMain>();
    main_->ApplyColours();
    main_->Show();
  }
  // Openers() outlives the test, and several tests put lambdas into it that capture their locals.
  // Putting the saved set back keeps a later test from calling them.
  ~MainWindowTest() override { Openers() = saved_openers_; }

  // Runs the script given so far.
  void Run() { app.Run(); }
  // Focuses `from`, presses `key`, and answers where the focus went.
  ui::Control* FocusAfter(ui::Control& from, int key) {
    // The focus is set as a step of the script, so it happens while the application runs and
    // directly before the key.
    term.input.Then([&from] { from.SetFocus(); }).Press(key);
    Run();
    return main_->ActiveControl();
  }
  // Types into `field` and leaves it with Tab.
  void TypeAndLeave(ui::TextBox& field, const std::string& cp437) {
    // Emptying the field first matters for those that start with a value, such as TPuffer. The
    // text then arrives as single key presses and passes the field's KeyPress filter, and Tab
    // fires its LostFocus check.
    term.input.Then([&field] {
      field.SetText("");
      field.SetFocus();
    });
    term.input.TypeBytes(cp437).Press(ui::kKeyTab);
    Run();
  }

  // A copy taken while the fixture is constructed, before a test body can replace an opener.
  WindowOpeners saved_openers_ = Openers();
  std::unique_ptr<VMCMain> main_;
};

TEST_F(MainWindowTest, FocusMovesOfTheKeyboardTable) {
  VMCMain& w = *main_;
  struct Move {
    ui::Control* from;
    int key;
    ui::Control* to;
  };
  const int kEnter = ui::kKeyReturn, kDown = ui::kKeyDown, kUp = ui::kKeyUp;
  // Text fields move with Enter, Down and Up, check boxes with Enter alone. TTearEdit is the one
  // field whose Enter and Down part: KReplyLog and TAdresse. TMinAnzMSGs closes the ring back to
  // TName.
  const Move moves[] = {
      {&w.TName, kEnter, &w.TBoxname},           {&w.TName, kDown, &w.TBoxname},
      {&w.TName, kUp, &w.TMinAnzMSGs},           {&w.TBoxname, kEnter, &w.TFilterDatei},
      {&w.TBoxname, kUp, &w.TName},              {&w.TFilterDatei, kDown, &w.KREsEntfernen},
      {&w.TFilterDatei, kUp, &w.TBoxname},       {&w.KREsEntfernen, kEnter, &w.KInfoZeile},
      {&w.KInfoZeile, kEnter, &w.KDebug},        {&w.KDebug, kEnter, &w.KTerminkalender},
      {&w.KTerminkalender, kEnter, &w.TTearEdit}, {&w.TTearEdit, kEnter, &w.KReplyLog},
      {&w.TTearEdit, kDown, &w.TAdresse},        {&w.TTearEdit, kUp, &w.KTerminkalender},
      {&w.TAdresse, kEnter, &w.KReplyLog},       {&w.TAdresse, kUp, &w.TTearEdit},
      {&w.KReplyLog, kEnter, &w.TAlsPuffer},     {&w.TAlsPuffer, kDown, &w.KEchoMail},
      {&w.TAlsPuffer, kUp, &w.KReplyLog},        {&w.KEchoMail, kEnter, &w.KZeZivi},
      {&w.KZeZivi, kEnter, &w.TZeZivi},          {&w.TZeZivi, kEnter, &w.TInclude},
      {&w.TZeZivi, kUp, &w.KZeZivi},             {&w.TInclude, kEnter, &w.TExclude},
      {&w.TInclude, kUp, &w.TZeZivi},            {&w.TExclude, kEnter, &w.KBrettStatistik},
      {&w.TExclude, kUp, &w.TInclude},           {&w.KBrettStatistik, kEnter, &w.KKleineStatistik},
      {&w.KKleineStatistik, kEnter, &w.TVMBrett}, {&w.TVMBrett, kEnter, &w.KandereNetze},
      {&w.TVMBrett, kUp, &w.KKleineStatistik},   {&w.KandereNetze, kEnter, &w.KXPost},
      {&w.KXPost, kEnter, &w.KTop5},             {&w.KTop5, kEnter, &w.TTop5},
      {&w.TTop5, kEnter, &w.TPuffer},            {&w.TTop5, kUp, &w.KTop5},
      {&w.TPuffer, kEnter, &w.TMinAnzMSGs},      {&w.TPuffer, kUp, &w.TTop5},
      {&w.TMinAnzMSGs, kEnter, &w.TName},        {&w.TMinAnzMSGs, kUp, &w.TPuffer},
  };
  int row = 0;
  for (const Move& m : moves) {
    // The start control is focused anew for each row, so a wrong move in one row does not shift
    // the rows after it.
    EXPECT_EQ(FocusAfter(*m.from, m.key), m.to) << "row " << row;
    ++row;
  }
  // Enter does not reach a single-line field as a character.
  EXPECT_EQ(w.TName.Text(), "");
}

TEST_F(MainWindowTest, TabFollowsTheTabOrder) {
  VMCMain& w = *main_;
  // Tab goes by the tab index, not by the Enter chain: after TMinAnzMSGs (24) comes BSpeichern
  // (45), whereas Enter would go to TName.
  EXPECT_EQ(FocusAfter(w.TMinAnzMSGs, ui::kKeyTab), &w.BSpeichern);
  EXPECT_EQ(FocusAfter(w.BShuffler, ui::kKeyTab), &w.BStatistik);  // BEditor is disabled
  // TTearEdit swallows nearly all keys, so this also shows that its filter lets Tab through.
  EXPECT_EQ(FocusAfter(w.TTearEdit, ui::kKeyTab), &w.TAdresse);
}

TEST_F(MainWindowTest, F1ShowsEachControlsHelpKey) {
  VMCMain& w = *main_;
  // BEditor is missing from this table because it starts disabled and cannot take the focus; it is
  // checked on its own below.
  const std::pair<ui::Control*, const char*> helps[] = {
      {&w.TName, "@HILFENAME"},
      {&w.TBoxname, "@HILFEBOXNAME"},
      {&w.TFilterDatei, "@HILFEFILTERDATEI"},
      {&w.KREsEntfernen, "@HILFERESENTFERNEN"},
      {&w.KInfoZeile, "@HILFEINFOZEILE"},
      {&w.KDebug, "@HILFEDEBUG"},
      {&w.KTerminkalender, "@HILFETERMINKALENDER"},
      {&w.TTearEdit, "@HILFETEARLINE"},
      {&w.TAdresse, "@HILFEADRESSE"},
      {&w.KReplyLog, "@HILFEREPLYLOG"},
      {&w.TAlsPuffer, "@HILFEALSPUFFER"},
      {&w.KEchoMail, "@HILFEECHOMAIL"},
      {&w.KZeZivi, "@HILFEZEZIVI"},
      {&w.TZeZivi, "@HILFEZEZIVIAREA"},
      {&w.TInclude, "@HILFEINCLUDE"},
      {&w.TExclude, "@HILFEEXCLUDE"},
      {&w.KBrettStatistik, "@HILFEBRETTSTATISTIK"},
      {&w.KKleineStatistik, "@HILFEKLEINESTAT"},
      {&w.TVMBrett, "@HILFEVMBRETT"},
      {&w.KandereNetze, "@HILFEANDERENETZE"},
      {&w.KXPost, "@HILFEXPOST"},
      {&w.KTop5, "@HILFETOP5"},
      {&w.TTop5, "@HILFETOP5MASKE"},
      {&w.TPuffer, "@HILFEPUFFER"},
      {&w.TMinAnzMSGs, "@HILFEMINANZMSGS"},
      {&w.BSpeichern, "@HILFESPEICHERN"},
      {&w.BAbbruch, "@HILFEENDE"},
      {&w.BShuffler, "@HILFESHUFFLER"},
      {&w.BStatistik, "@HILFESTATBUTTON"},
  };
  for (const auto& [control, key] : helps) {
    // The recorder keeps adding to its list, so it is emptied for each control; otherwise the
    // comparison with a single key would fail from the second row on.
    rec.shown.clear();
    // Help must leave the focus where it was, hence the same control is expected back.
    EXPECT_EQ(FocusAfter(*control, ui::kKeyF1), control) << key;
    EXPECT_EQ(rec.shown, std::vector<std::string>{key});
  }
  // The editor button, once it can take the focus.
  w.PointEditorAt(ThisRun().VmDir + "TERMIN.TXT", "TERMIN.TXT");
  rec.shown.clear();
  FocusAfter(w.BEditor, ui::kKeyF1);
  EXPECT_EQ(rec.shown, std::vector<std::string>{"@HILFEEDITBUTTON"});
}

// The checks inside Then run between the typed keys, so they see the field as it is at that point
// of the script, not at its end.
TEST_F(MainWindowTest, TypingRestrictions) {
  VMCMain& w = *main_;
  term.input.Then([&] { w.TAlsPuffer.SetFocus(); }).TypeBytes("ab");
  term.input.Then([&] { EXPECT_EQ(term.screen.beeps(), 0); }).TypeBytes("c");
  // With two characters in the field the third is dropped with one beep: "ab" plus "c" stays "ab".
  term.input.Then([&] {
    EXPECT_EQ(w.TAlsPuffer.Text(), "ab");
    EXPECT_EQ(term.screen.beeps(), 1);
  });
  // Backspace is exempt from the length limit. It makes "ab" into "a", which leaves room for the
  // "x" and gives "ax" without another beep.
  term.input.Press(ui::kKeyBack).TypeBytes("x");
  // The point is refused as it is typed, so "a.b" becomes "ab"; the capitals follow when the focus
  // moves on to TExclude.
  term.input.Then([&] { w.TInclude.SetFocus(); }).TypeBytes("a.b");
  term.input.Then([&] { w.TExclude.SetFocus(); }).TypeBytes("c.d");
  term.input.Then([&] { w.TZeZivi.SetFocus(); }).TypeBytes("/Privat/x");
  // Backspace and Delete have to be swallowed like letters, or they would eat into the fixed text
  // that serves as this field's label.
  term.input.Then([&] { w.TTearEdit.SetFocus(); }).TypeBytes("zz").Press(ui::kKeyBack).Press(ui::kKeyDelete);
  term.input.Then([&] { EXPECT_EQ(w.ActiveControl(), &w.TTearEdit); });
  Run();
  EXPECT_EQ(w.TAlsPuffer.Text(), "ax");
  // Leaving the lists turned them into capitals.
  EXPECT_EQ(w.TInclude.Text(), "AB");
  EXPECT_EQ(w.TExclude.Text(), "CD");
  EXPECT_EQ(w.TZeZivi.Text(), "Privatx");
  EXPECT_EQ(w.TTearEdit.Text(), "    TEARLINE.TXT ");
}

TEST_F(MainWindowTest, ValuesThatASlashWouldCutKeepWhatTheWindowShows) {
  // A "/" typed into these fields would start a new switch in the option
  // file, so that reading it back loses the rest of the value. It is refused
  // there: what the window shows is what the file gives back.
  VMCMain& w = *main_;
  // Pairs a control with the member of OptionValues that holds its value after reading the file
  // back, so that one loop can compare both sides for any field.
  struct Row {
    ui::TextBox* field;
    std::string OptionValues::*value;
    const char* typed;
    const char* shown;
  };
  const Row rows[] = {
      {&w.TName, &OptionValues::TName, "Hans/Berlin", "HansBerlin"},
      {&w.TBoxname, &OptionValues::TBoxname, "SONNE/KISTE", "SONNEKISTE"},
      {&w.TZeZivi, &OptionValues::TZeZivi, "/Privat/x", "Privatx"},
      {&w.TFilterDatei, &OptionValues::TFilterDatei, "reg/eln", "REGELN"},
      {&w.TInclude, &OptionValues::TInclude, "fre/unde", "FREUNDE"},
      {&w.TTop5, &OptionValues::TTop5, "TOP/5", "TOP5"},
      {&w.TAlsPuffer, &OptionValues::TAlsPuffer, "/7", "7"},
  };
  // Each value is written only then.
  w.KZeZivi.SetValue(true);
  // TTop5 is tied to this box, as TZeZivi, TInclude and TExclude are to KZeZivi.
  w.KTop5.SetValue(true);
  w.TAdresse.SetText("hans@sonne.de");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    // Typing is needed here rather than SetText, since the slash is refused in KeyPress, which
    // setting the text from code does not go through.
    TypeAndLeave(*r.field, r.typed);
    EXPECT_EQ(r.field->Text(), r.shown);
    w.SaveAction();
    // Starts from fresh values in each round, so that a value missing from the file cannot be
    // covered by one from the row before.
    OptionValues read;
    ApplyOptionString(LastLine(dir.Read("vm/TEST.VMC")), read);
    // A value read back may still carry the blank that separated it from the next switch, so
    // trailing blanks are cut before comparing.
    EXPECT_EQ(vm::TrimRight(read.*r.value), r.shown) << dir.Read("vm/TEST.VMC");
  }
}

TEST_F(MainWindowTest, ChecksOnLeavingAField) {
  VMCMain& w = *main_;
  struct Check {
    ui::TextBox* field;
    const char* typed;
    const char* after;
  };
  // Names are cut to eight characters and put in capitals: "ab cdef  xyz" becomes "AB CDEF " in
  // TExclude, while TInclude also drops the trailing blank. TPuffer replaces values below 0 or
  // above 32000 by 500, with 32000 itself still accepted. TMinAnzMSGs limits only the upper end,
  // so 40000 becomes 32000 and -5 stays. Numbers are read from the start of the text: " 12abc"
  // gives 12, "abc" and an empty field give 0.
  const Check checks[] = {
      {&w.TFilterDatei, "filter.txt", "FILTER.T"},
      {&w.TFilterDatei, "ab cd", "AB CD"},
      {&w.TInclude, "ab cdef  xyz", "AB CDEF"},
      {&w.TExclude, "ab cdef  xyz", "AB CDEF "},
      {&w.TPuffer, "", "0"},
      {&w.TPuffer, "40000", "500"},
      {&w.TPuffer, "-1", "500"},
      {&w.TPuffer, "32000", "32000"},
      {&w.TPuffer, " 12abc", "12"},
      {&w.TPuffer, "abc", "0"},
      {&w.TMinAnzMSGs, "40000", "32000"},
      {&w.TMinAnzMSGs, "-5", "-5"},
      {&w.TMinAnzMSGs, "", "0"},
      {&w.TMinAnzMSGs, "007", "7"},
  };
  for (const Check& c : checks) {
    TypeAndLeave(*c.field, c.typed);
    EXPECT_EQ(c.field->Text(), c.after) << "typed [" << c.typed << "]";
  }
}

// Leaving the emptied field turns it into "0", and that zero is written as it stands. An untouched
// window would give /P:7500 instead. The name switch /U: is written even when the name is empty.
TEST_F(MainWindowTest, LeftEmptyBufferSizeIsSavedAsZero) {
  VMCMain& w = *main_;
  TypeAndLeave(w.TPuffer, "");
  term.input.Then([&] { w.BSpeichern.RaiseClick(); });
  Run();
  EXPECT_EQ(dir.Read("vm/TEST.VMC"), "/U: /P:0\r\n");
}

TEST_F(MainWindowTest, ReplyHintWhenLeavingTheAddress) {
  VMCMain& w = *main_;
  struct Leave {
    const char* address;
    int key;
    bool kh;
    bool hint;
  };
  // Enter and Down both lead to KReplyLog, yet only Enter shows the hint: for Down, Up and F1 the
  // window sets adresse_moves_itself_ while the key is handled, and the LostFocus handler then
  // returns early. An empty address or the KH flag silences it as well.
  const Leave cases[] = {
      {"ich@box", ui::kKeyReturn, false, true}, {"ich@box", ui::kKeyTab, false, true},
      {"ich@box", ui::kKeyDown, false, false},  {"ich@box", ui::kKeyUp, false, false},
      {"ich@box", ui::kKeyF1, false, false},    {"", ui::kKeyReturn, false, false},
      {"ich@box", ui::kKeyReturn, true, false},
  };
  int row = 0;
  for (const Leave& c : cases) {
    ThisRun().Flags.KH = c.kh;
    w.TAdresse.SetText(c.address);
    rec.shown.clear();
    FocusAfter(w.TAdresse, c.key);
    // Looks for this one key instead of comparing the whole list, because F1 also records the help
    // text of the field.
    EXPECT_EQ(Shown("@REPLYAKTIV"), c.hint) << "row " << row;
    ++row;
  }
}

TEST_F(MainWindowTest, EditorTargetFollowsTheFields) {
  VMCMain& w = *main_;
  const std::string vm = ThisRun().VmDir;
  // The target lives outside the window and reaches the button's tag through the listener set in
  // the constructor, so both are compared. The line passed in is that of the call, which would
  // otherwise not show in a failure inside this lambda.
  auto expect_target = [&](const std::string& target, const std::string& caption, int line) {
    EXPECT_EQ(EditorTarget(), target) << "line " << line;
    EXPECT_EQ(w.BEditor.Tag(), target) << "line " << line;
    EXPECT_EQ(w.BEditor.Caption(), caption) << "line " << line;
    EXPECT_TRUE(w.BEditor.Enabled()) << "line " << line;
  };
  EXPECT_FALSE(w.BEditor.Enabled());
  // Setting the text fires Change, which needs no focus. The word behind "|" tells the two ways
  // apart: "|FilterEd" after a change, "|Filter" after getting the focus.
  w.TFilterDatei.SetText("FILTER");
  expect_target(vm + "FILTER.TXT|FilterEd", "&FILTER.TXT", __LINE__);
  // The call is made for the focus it sets: GotFocus replaces the mode word though the file name
  // stays the same.
  FocusAfter(w.TFilterDatei, ui::kKeyF2);
  expect_target(vm + "FILTER.TXT|Filter", "&FILTER.TXT", __LINE__);
  // The lists have no mode word, so their target is the bare path.
  w.TInclude.SetText("LISTE");
  expect_target(vm + "LISTE.TXT", "&LISTE.TXT", __LINE__);
  w.TExclude.SetText("ANDERE");
  expect_target(vm + "ANDERE.TXT", "&ANDERE.TXT", __LINE__);
  w.TAdresse.SetText("ich@box");
  expect_target(vm + "REPLYDAT.TXT", "&REPLYDAT.TXT", __LINE__);
  // TTearEdit has a fixed file, so getting the focus is enough, whatever its text says.
  FocusAfter(w.TTearEdit, ui::kKeyF2);
  expect_target(vm + "TEARLINE.TXT", "&TEARLINE.TXT", __LINE__);
  // The appointment box points at TERMIN.TXT only while ticked.
  FocusAfter(w.KTerminkalender, ui::kKeyF2);
  // The box is not ticked, so its GotFocus handler leaves the target of the field before it in
  // place.
  expect_target(vm + "TEARLINE.TXT", "&TEARLINE.TXT", __LINE__);
  // The blank ticks the box, and the click handler then finds it ticked and moves the target.
  FocusAfter(w.KTerminkalender, ' ');
  expect_target(vm + "TERMIN.TXT", "&TERMIN.TXT", __LINE__);
  FocusAfter(w.KTerminkalender, ' ');  // unticking does not disable
  expect_target(vm + "TERMIN.TXT", "&TERMIN.TXT", __LINE__);
  // Emptying the address disables the button; an unrelated field does not
  // bring it back.
  w.TAdresse.SetText("");
  EXPECT_FALSE(w.BEditor.Enabled());
  FocusAfter(w.TName, ui::kKeyF2);
  EXPECT_FALSE(w.BEditor.Enabled());
  // An emptied filter name goes through DisableEditor too, so the button stays off.
  w.TFilterDatei.SetText("");
  EXPECT_FALSE(w.BEditor.Enabled());
}

TEST_F(MainWindowTest, NothingChangesTheTargetWhileAnEditorIsOpen) {
  VMCMain& w = *main_;
  w.TFilterDatei.SetText("FILTER");
  const std::string previous = EditorTarget();
  // Set directly, as an open editor does, and not through PointEditorAt. The listener copies it to
  // the tag but touches neither caption nor enabled state, since the target is not empty.
  SetEditorTarget(kEditorActive);
  EXPECT_EQ(w.BEditor.Tag(), "ACTIVE");
  FocusAfter(w.TTearEdit, ui::kKeyF2);
  // These three changes cover both ways in: filling a field calls PointEditorAt, emptying the
  // address calls DisableEditor. Both return at once while the target is "ACTIVE".
  w.TInclude.SetText("LISTE");
  w.TAdresse.SetText("x");
  w.TAdresse.SetText("");
  EXPECT_EQ(EditorTarget(), "ACTIVE");
  EXPECT_EQ(w.BEditor.Caption(), "&FILTER.TXT");
  EXPECT_TRUE(w.BEditor.Enabled());
  // A click while the editor is open opens nothing more.
  int opened = 0;
  Openers().filter_editor = [&] { ++opened; };
  Openers().side_editor = [&](bool) { ++opened; };
  w.BEditor.RaiseClick();
  EXPECT_EQ(opened, 0);
  // Putting the target back reaches the button's tag through the same listener, mode word
  // included.
  SetEditorTarget(previous);
  EXPECT_EQ(w.BEditor.Tag(), ThisRun().VmDir + "FILTER.TXT|FilterEd");
}

TEST_F(MainWindowTest, EditorButtonOpensTheEditorOfItsTarget) {
  VMCMain& w = *main_;
  int filter = 0, side = 0;
  Openers().filter_editor = [&] { ++filter; };
  Openers().side_editor = [&](bool appointment) {
    EXPECT_FALSE(appointment);
    ++side;
  };
  w.TFilterDatei.SetText("FILTER");
  // The caption is "&FILTER.TXT", so the hot key of the button is the first letter of the file
  // name and changes with the target. The "|" in the target selects the filter editor.
  term.input.Alt('f');
  Run();
  EXPECT_EQ(filter, 1);
  w.TInclude.SetText("LISTE");
  // "&LISTE.TXT" moves the hot key to L, and without a "|" the click goes to the side editor.
  term.input.Alt('l');
  Run();
  EXPECT_EQ(side, 1);
  // Without the window in this version: a notice.
  Openers() = WindowOpeners{};
  // The target still names LISTE.TXT. With an empty one the click would return before it reached
  // the notice.
  w.BEditor.RaiseClick();
  w.BStatistik.RaiseClick();
  w.BShuffler.RaiseClick();
  ASSERT_EQ(rec.notices.size(), 3u);
  EXPECT_NE(rec.notices[0].find("ist in dieser Version noch nicht verfügbar"_cp437), std::string::npos);
}

TEST_F(MainWindowTest, StatisticsAndShufflerButtons) {
  std::string stats_file = "unset";
  int shuffler = 0;
  Openers().statistics = [&](const std::string& f) {
    stats_file = f;
    return 0;
  };
  Openers().shuffler = [&] { ++shuffler; };
  term.input.Then([&] { main_->BStatistik.RaiseClick(); });
  term.input.Then([&] { main_->BShuffler.RaiseClick(); });
  Run();
  EXPECT_EQ(stats_file, "");
  EXPECT_EQ(shuffler, 1);
}

TEST_F(MainWindowTest, ModifiedBySetValuesTypingAndClicksClearedBySave) {
  VMCMain& w = *main_;
  ThisRun().Modified = false;
  FocusAfter(w.TName, 'x');
  EXPECT_TRUE(ThisRun().Modified);
  // Reset once more, so that the box alone has to set the mark again.
  ThisRun().Modified = false;
  FocusAfter(w.KDebug, ' ');
  EXPECT_TRUE(ThisRun().Modified);
  w.SaveAction();
  EXPECT_FALSE(ThisRun().Modified);
  // Both edits are in the line: the "x" typed into TName and the ticked debug box as /DB.
  EXPECT_EQ(dir.Read("vm/TEST.VMC"), "/U:x /P:7500 /DB\r\n");
}

TEST_F(MainWindowTest, SaveWritesTheOptionLineConfirmsAndChecksTheBoard) {
  VMCMain& w = *main_;
  // Starting from the window's own values keeps what the option string below does not mention,
  // which is why /P:7500 turns up in the result.
  OptionValues v = w.Values();
  ApplyOptionString("/U:Hans /B:FILTER.TXT /MMPrivat /EM", v);
  w.SetValues(v);
  // This field takes a "/", unlike the others. Building the option string turns it into "*", and
  // the window then shows the changed address, so "a/b@c" becomes "a*b@c" in both places.
  w.TAdresse.SetText("a/b@c");
  w.SaveAction();
  EXPECT_EQ(dir.Read("vm/TEST.VMC"), "/U:Hans /B:FILTER.TXT /MMPrivat /R:a*b@c /EM /P:7500\r\n");
  EXPECT_EQ(w.TAdresse.Text(), "a*b@c");
  // Confirmation, then the board check, which finds no BRETTER.DB1 here.
  ASSERT_GE(rec.shown.size(), 2u);
  EXPECT_EQ(rec.shown[0], "@DATEISAVED");
  EXPECT_EQ(rec.shown[1], "@NOBRETTERDB1");

  rec.shown.clear();
  // KB suppresses the confirmation, and without the ZeZivi tick there is no board check, so a
  // successful save shows nothing at all.
  ThisRun().Flags.KB = true;
  w.KZeZivi.SetValue(false);
  w.SaveAction();
  EXPECT_TRUE(rec.shown.empty());
}

TEST_F(MainWindowTest, FailedSaveKeepsTheOldFileAndTheChanges) {
  VMCMain& w = *main_;
  dir.Write("vm/TEST.VMC", "/U:Alt\r\n");
  ASSERT_TRUE(vm::Files().Stamp(ThisRun().ConfigPath, &ThisRun().ConfigStamp).ok());  // as start-up read it
  w.TName.SetText("Neu");
  ThisRun().Modified = true;
  vm::FaultyFileSystem faulty;
  vm::ScopedFileSystem scoped(faulty);
  // Fails the save at two stages: while the new content is written, and when it is to take the
  // place of the old file. In both the old file must survive, because it is replaced only by the
  // final rename.
  for (vm::FaultyFileSystem::Op op : {vm::FaultyFileSystem::Op::kWrite, vm::FaultyFileSystem::Op::kRename}) {
    // Takes back the fault of the previous round, so that each round tests one operation.
    faulty.Reset();
    faulty.FailAlways(op, ENOSPC);
    rec.notices.clear();
    rec.shown.clear();
    w.SaveAction();
    EXPECT_EQ(dir.Read("vm/TEST.VMC"), "/U:Alt\r\n");
    EXPECT_TRUE(ThisRun().Modified);
    // The failure is reported as a notice that names the file, and the confirmation "@DATEISAVED"
    // must not appear.
    ASSERT_EQ(rec.notices.size(), 1u);
    EXPECT_NE(rec.notices[0].find("TEST.VMC"), std::string::npos) << rec.notices[0];
    EXPECT_TRUE(rec.shown.empty());
  }
  // Ending with "save" on a full disk keeps the window open as well.
  rec.ask_save_answer = SaveAnswer::kSave;
  // The rename fault of the last round is still in force. WriteOptionFile returns false and the
  // end handler stops there, before the window is unloaded.
  w.BAbbruch.RaiseClick();
  EXPECT_FALSE(app.Ended());
  EXPECT_TRUE(w.Visible());
}

// Another program changes the option file while the window has it: once
// on the disk between reading and saving, once right before the save's
// rename (the file layer's hook), for every way it can change it.
TEST_F(MainWindowTest, ASaveOverAnotherProgramsChangeWritesNothingUntilSavedAgain) {
  using testing::OtherWrite;
  VMCMain& w = *main_;
  // Without the confirmation on success, the saves below show no message beyond the conflict
  // notice.
  ThisRun().Flags.KB = true;
  struct Case {
    bool existed;  // when the window read it
    OtherWrite how;
    const char* other;
  };
  const Case cases[] = {
      {true, OtherWrite::kInPlace, "/U:Anderer /RE\r\n"},
      {true, OtherWrite::kInPlace, "/U:Alt\r\n"},  // the same bytes written again later
      {true, OtherWrite::kReplaced, "/U:Anderer /RE\r\n"},
      {true, OtherWrite::kRemoved, ""},
      {false, OtherWrite::kInPlace, "/U:Anderer /RE\r\n"},  // made by another after the start
  };
  const std::string path = ThisRun().ConfigPath;
  for (const Case& c : cases) {
    // Both moments matter: a change before the save can be found by comparing the stamp at its
    // start, but one made right before the rename appears only after the new content has been
    // prepared.
    for (const bool at_commit : {false, true}) {
      SCOPED_TRACE(std::string(testing::OtherWriteName(c.how)) + (c.existed ? "" : ", new") +
                   (at_commit ? ", right before the rename" : ", between read and save"));
      // Clears what the previous round left, so that the rows with existed false really start
      // without a file.
      std::remove(path.c_str());
      if (c.existed) dir.Write("vm/TEST.VMC", "/U:Alt\r\n");
      std::string read;
      // Has to succeed without a file as well; the stamp then stands for "no file", and a file
      // made later counts as a change.
      ASSERT_TRUE(ReadForEditing(path, &read, &ThisRun().ConfigStamp, 1000).ok());  // as start-up
      w.TName.SetText("Neu");
      ThisRun().Modified = true;
      rec.notices.clear();
      vm::FaultyFileSystem faulty;
      vm::ScopedFileSystem scoped(faulty);
      bool written = false;
      // Acts once. In the rename case the hook is still set during the later saves, and without
      // the flag the other program would interfere with those too.
      auto other = [&] {
        if (!written) testing::WriteAsAnotherProgram(path, c.how, c.other);
        written = true;
      };
      if (at_commit) {
        faulty.BeforeOp(vm::FaultyFileSystem::Op::kRename, [&](const std::string&) { other(); });
      } else {
        other();
      }
      w.SaveAction();
      if (c.how == OtherWrite::kRemoved) {
        // A file the other program removed is a conflict like any other: the refused save must not
        // bring it back.
        EXPECT_FALSE(dir.Exists("vm/TEST.VMC"));
      } else {
        EXPECT_EQ(dir.Read("vm/TEST.VMC"), c.other);
      }
      ASSERT_EQ(rec.notices.size(), 1u);
      // A reverse search limited to position 0 matches only at the start, so the notice has to
      // begin with this message.
      EXPECT_EQ(rec.notices[0].rfind(vm::ChangedMessage(path), 0), 0u) << rec.notices[0];
      EXPECT_NE(rec.notices[0].find("noch einmal speichert"), std::string::npos);
      EXPECT_EQ(w.TName.Text(), "Neu");
      EXPECT_TRUE(ThisRun().Modified);

      // Saving again replaces the other version deliberately; a third save
      // right behind it needs no confirmation either.
      w.SaveAction();
      EXPECT_EQ(dir.Read("vm/TEST.VMC"), "/U:Neu /P:7500\r\n");
      EXPECT_FALSE(ThisRun().Modified);
      // The save before has renewed ConfigStamp, so this one finds the file as expected, and the
      // number of notices stays at one.
      w.TName.SetText("Neuer");
      w.SaveAction();
      EXPECT_EQ(dir.Read("vm/TEST.VMC"), "/U:Neuer /P:7500\r\n");
      EXPECT_EQ(rec.notices.size(), 1u) << rec.notices.back();
    }
  }
}

TEST_F(MainWindowTest, ASaveWhileAnotherVmconfHoldsTheFileWritesNothingAndTriesAgainLater) {
  VMCMain& w = *main_;
  dir.Write("vm/TEST.VMC", "/U:Alt\r\n");
  ASSERT_TRUE(vm::Files().Stamp(ThisRun().ConfigPath, &ThisRun().ConfigStamp).ok());
  w.TName.SetText("Neu");
  ThisRun().Modified = true;
  {
    // Holds the lock until the end of this block; the save after it runs with the lock free.
    testing::LockHolder other(ThisRun().ConfigPath);
    ASSERT_TRUE(other.held());
    // Being refused by a lock leaves ConfigStamp as it was, which is what lets the same save
    // succeed later without a conflict.
    w.SaveAction();
    EXPECT_EQ(dir.Read("vm/TEST.VMC"), "/U:Alt\r\n");
    ASSERT_EQ(rec.notices.size(), 1u);
    EXPECT_NE(rec.notices[0].find(vm::LockedMessage(ThisRun().ConfigPath)), std::string::npos)
        << rec.notices[0];
    EXPECT_NE(rec.notices[0].find("später noch einmal"_cp437), std::string::npos);
    EXPECT_TRUE(ThisRun().Modified);
  }
  // Released: the file is still the one read, and the same save goes through.
  w.SaveAction();
  EXPECT_EQ(dir.Read("vm/TEST.VMC"), "/U:Neu /P:7500\r\n");
  EXPECT_EQ(rec.notices.size(), 1u);
}

TEST_F(MainWindowTest, EndingWithoutSavingAfterAConflictMarksTheRun) {
  struct Case {
    SaveAnswer answer;  // of the end prompt after the refused save
    bool marked;
  };
  // Discarding after the refused save leaves the other program's "/U:X" in place and marks the
  // run. Saving from the prompt is the second attempt, so it overwrites that version, clears the
  // pending conflict and leaves the run unmarked.
  for (const Case c : {Case{SaveAnswer::kDiscard, true}, Case{SaveAnswer::kSave, false}}) {
    RowApplication fresh;
    ThisRun().UnsavedAfterConflict = false;
    dir.Write("vm/TEST.VMC", "/U:Alt\r\n");
    ASSERT_TRUE(vm::Files().Stamp(ThisRun().ConfigPath, &ThisRun().ConfigStamp).ok());
    // A second window beside the fixture's main_. Its constructor makes it the main window of the
    // run and takes over the editor target listener.
    VMCMain w;
    w.Show();
    w.TName.SetText("Neu");
    ThisRun().Modified = true;
    // Changes the file behind the window's back, so the next save is refused and the window
    // remembers a pending conflict.
    testing::WriteAsAnotherProgram(ThisRun().ConfigPath, testing::OtherWrite::kReplaced, "/U:X\r\n");
    w.SaveAction();
    fresh.rec.ask_save_answer = c.answer;
    w.BAbbruch.RaiseClick();
    EXPECT_TRUE(fresh.app.Ended()) << "answer " << static_cast<int>(c.answer);
    EXPECT_EQ(ThisRun().UnsavedAfterConflict, c.marked) << "answer " << static_cast<int>(c.answer);
    EXPECT_EQ(dir.Read("vm/TEST.VMC"), c.marked ? "/U:X\r\n" : "/U:Neu /P:7500\r\n");
  }
}

TEST_F(MainWindowTest, EndPromptAnswers) {
  struct Case {
    bool modified;
    SaveAnswer answer;
    int asked;
    bool written;
    bool ended;
  };
  const Case cases[] = {
      {false, SaveAnswer::kSave, 0, false, true},
      {true, SaveAnswer::kSave, 1, true, true},
      {true, SaveAnswer::kDiscard, 1, false, true},
      {true, SaveAnswer::kCancel, 1, false, false},
  };
  int row = 0;
  for (const Case& c : cases) {
    RowApplication fresh;
    std::remove(ThisRun().ConfigPath.c_str());
    // The stamp has to match the removed file; one left from the row before would turn the save
    // into a conflict.
    ThisRun().ConfigStamp = {};  // no file, as start-up finds it
    VMCMain w;
    w.Show();
    w.KZeZivi.SetValue(true);  // saving from the prompt writes, but checks no board
    // Set after the controls, since changing them can mark the run as modified.
    ThisRun().Modified = c.modified;
    fresh.rec.ask_save_answer = c.answer;
    // Esc presses BAbbruch, which the layout makes the cancel button.
    fresh.term.input.Press(ui::kKeyEscape);
    fresh.app.Run();
    EXPECT_EQ(fresh.rec.ask_save_calls, c.asked) << "row " << row;
    EXPECT_EQ(dir.Exists("vm/TEST.VMC"), c.written) << "row " << row;
    EXPECT_EQ(fresh.app.Ended(), c.ended) << "row " << row;
    EXPECT_EQ(w.Visible(), !c.ended) << "row " << row;
    // A board check would leave "@NOBRETTERDB1" behind, as there is no board file here. The row
    // that saves is the one where it could appear, with KZeZivi ticked.
    bool board_checked = false;
    for (const std::string& k : fresh.rec.shown) board_checked |= k == "@NOBRETTERDB1";
    EXPECT_FALSE(board_checked) << "row " << row;
    ++row;
  }
}

TEST_F(MainWindowTest, EndAsksAnOpenEditorAfterItsOwnPrompt) {
  // A stand-in for an editor open beside the window: its close request
  // answers as the row says and unloads it when it closes.
  struct Case {
    bool modified;
    SaveAnswer answer;    // the window's own prompt
    bool editor_closes;   // the editor's answer to the close request
    int editor_asked;
    bool written;
    bool modified_after;  // only seen while the program keeps running
    bool ended;
  };
  const Case cases[] = {
      {false, SaveAnswer::kDiscard, true, 1, false, false, true},
      {false, SaveAnswer::kDiscard, false, 1, false, false, false},
      {true, SaveAnswer::kSave, true, 1, true, false, true},
      {true, SaveAnswer::kSave, false, 1, true, false, false},  // saved: the next end does not ask again
      {true, SaveAnswer::kDiscard, false, 1, false, true, false},  // the changes stay in the window
      {true, SaveAnswer::kCancel, true, 0, false, true, false},   // cancelled before the editor was asked
  };
  int row = 0;
  for (const Case& c : cases) {
    RowApplication fresh;
    std::remove(ThisRun().ConfigPath.c_str());
    ThisRun().ConfigStamp = {};  // no file, as start-up finds it
    VMCMain w;
    w.Show();
    ui::Form editor;
    editor.Show();
    int editor_asked = 0;
    // Takes the place of an editor's own end button: returning false means the editor stays open,
    // and the main window then gives up ending.
    AddCloseRequest(&editor, [&] {
      ++editor_asked;
      if (c.editor_closes) editor.UnloadForm();
      return c.editor_closes;
    });
    // Withdraws the request as the form goes, so that it is not asked again after it has closed.
    editor.Unload = [&editor] { RemoveCloseRequest(&editor); };
    ThisRun().Modified = c.modified;
    fresh.rec.ask_save_answer = c.answer;
    // The editor was shown last. Showing the main window again brings it to the front, so that Esc
    // reaches its end button and not the editor.
    fresh.term.input.Then([&w] { w.Show(); }).Press(ui::kKeyEscape);
    fresh.app.Run();
    EXPECT_EQ(fresh.rec.ask_save_calls, c.modified ? 1 : 0) << "row " << row;
    EXPECT_EQ(editor_asked, c.editor_asked) << "row " << row;
    EXPECT_EQ(dir.Exists("vm/TEST.VMC"), c.written) << "row " << row;
    EXPECT_EQ(fresh.app.Ended(), c.ended) << "row " << row;
    EXPECT_EQ(w.Visible(), !c.ended) << "row " << row;
    // The form is still there if it refused or was never asked; the latter is the cancelled row,
    // where editor_closes is true but the prompt stopped the end first.
    EXPECT_EQ(editor.Loaded(), !c.editor_closes || c.editor_asked == 0) << "row " << row;
    if (!c.ended) {
      EXPECT_EQ(ThisRun().Modified, c.modified_after) << "row " << row;
    }
    // Needed for the rows where the editor stayed open: its close request refers to locals of this
    // round and must be gone before they are.
    editor.UnloadForm();
    ++row;
  }
}

TEST(MainWindow, EscEndsFromEveryKindOfField) {
  // Fields that refuse characters must still let Esc reach the end button.
  RecordedServices rec;
  ScopedRun run(rec.Handlers());
  // Functions instead of pointers to controls, because each row builds a window of its own.
  const std::function<ui::Control&(VMCMain&)> fields[] = {
      [](VMCMain& w) -> ui::Control& { return w.TTearEdit; },
      [](VMCMain& w) -> ui::Control& { return w.TAlsPuffer; },
      [](VMCMain& w) -> ui::Control& { return w.TInclude; },
      [](VMCMain& w) -> ui::Control& { return w.KDebug; },
  };
  int row = 0;
  for (const auto& field : fields) {
    ui::HeadlessTerminal term;
    ui::Application app(term.screen, term.input, term.clock);
    VMCMain w;
    w.Show();
    w.TAlsPuffer.SetText("ab");  // full: refuses every further character
    // Filling TAlsPuffer marked the run as changed; without this reset the end button would ask
    // about saving.
    ThisRun().Modified = false;
    ui::Control& control = field(w);
    term.input.Then([&control] { control.SetFocus(); }).Press(ui::kKeyEscape);
    app.Run();
    EXPECT_TRUE(app.Ended()) << "row " << row;
    // The full TAlsPuffer beeps for refused characters, and Esc must not count as one.
    EXPECT_EQ(term.screen.beeps(), 0) << "row " << row;
    ++row;
  }
}

TEST_F(MainWindowTest, OnlyTheSaveButtonQueuesTheBoardCreation) {
  // CrossPoint knows /ZEZIVI but not /PRIVAT.
  xp::BoardRecord known;
  known.field = "A/ZEZIVI";
  dir.Write("xp/BRETTER.DB1", xp::BuildBoardDb({known}));
  dir.MakeDirectory("xp/AUTOEXEC");
  VMCMain& w = *main_;
  w.KZeZivi.SetValue(true);
  // The area matches the known board without its slash and in mixed case.
  w.TZeZivi.SetText("ZeZivi");
  w.SaveAction();
  EXPECT_FALSE(dir.Exists("xp/AUTOEXEC/VMCONF.ZER"));  // found: nothing queued

  // The end prompt's "save" writes the option file but checks no board.
  w.TZeZivi.SetText("/Privat");
  rec.ask_save_answer = SaveAnswer::kSave;
  // The changed area has set Modified, so the prompt comes up and answers "save".
  w.BAbbruch.RaiseClick();
  EXPECT_TRUE(app.Ended());
  EXPECT_EQ(dir.Read("vm/TEST.VMC"), "/U: /MM/Privat /P:7500\r\n");
  EXPECT_FALSE(dir.Exists("xp/AUTOEXEC/VMCONF.ZER"));

  // The save action does check the board, even on the unloaded window, and queues a message
  // because /Privat is unknown.
  w.SaveAction();
  const std::string queued = dir.Read("xp/AUTOEXEC/VMCONF.ZER");
  // The first 15 characters cover the whole addressee line, its CR LF and the first letter of the
  // next line.
  EXPECT_EQ(queued.substr(0, 15), "EMP: /Privat\r\nB") << queued;
}

TEST_F(MainWindowTest, CaptionsFromTheLanguageFileAndTheirOddities) {
  VMCMain& w = *main_;
  // A key line is followed by its text. @NAME appears twice to show that the later text wins, and
  // @ALSPUFFER stands behind @PUFFER because both label BPuffer, so here too the later one
  // decides.
  const Language lang(
      "@TITEL\r\nTitel\r\n@NAME\r\nN&ame:\r\n@PUFFER\r\nPuffer!\r\n@ALSPUFFER\r\nals P.\r\n"
      "@TOP5MASKE\r\n* MASKE *\r\n@ENTE\r\nE&nde\r\n@NAME\r\nName 2\r\n");
  w.ApplyCaptions(lang.CaptionPass(kMainCaptionKeys, kMainCaptionCount));
  // The title is the one caption that gets a fixed prefix in front of the file's text.
  EXPECT_EQ(w.RTitelZeile.Caption(), "VMConf XMas 96 (v2.70) - Titel");
  EXPECT_EQ(w.BName.Caption(), "Name 2");
  EXPECT_EQ(w.BPuffer.Caption(), "als P.");  // @ALSPUFFER labels BPuffer
  EXPECT_EQ(w.BAlsPuffer.Caption(), "als Puffer:");
  // This key fills a text field, so the text becomes its content and not a caption.
  EXPECT_EQ(w.TTop5.Text(), "* MASKE *");
  EXPECT_EQ(w.BAbbruch.Caption(), "E&nde");
  // No key of the table labels this box, so it keeps the text from the layout.
  EXPECT_EQ(w.KZeZivi.Caption(), "ZeZivi aktivieren");
}

TEST_F(MainWindowTest, ColourRolesOfTheControls) {
  VMCMain& w = *main_;
  // The high digit of a value is the background, the low one the foreground: $1F gives 15 on 1,
  // $70 gives 0 on 7.
  ThisRun().Colours = ParseColourFile("MBOX $1F $70 $4E\r\nBUTTONS $30 $3E\r\n");
  // The fixture has already painted the window once with the earlier colours, so new ones need
  // another pass.
  w.ApplyColours();
  EXPECT_EQ(w.RTitelZeile.ForeColor(), 0);   // title frame: message box 2
  EXPECT_EQ(w.RTitelZeile.BackColor(), 7);
  EXPECT_EQ(w.RFilter.ForeColor(), 15);      // frames: message box 1
  EXPECT_EQ(w.RFilter.BackColor(), 1);
  EXPECT_EQ(w.KDebug.BackColor(), 1);
  // Inverted means the message box pair swapped: 15 on 1 becomes 1 on 15.
  EXPECT_EQ(w.TName.ForeColor(), 1);         // text fields inverted
  EXPECT_EQ(w.TName.BackColor(), 15);
  EXPECT_EQ(w.TTearEdit.ForeColor(), 15);    // the button-like field is not
  EXPECT_EQ(w.TTearEdit.BackColor(), 1);
  EXPECT_EQ(w.BSpeichern.BackColor(), 3);    // buttons: button pair 1
  // 0xB3 is the vertical line in code page 437. There are five rows of two, with CR between rows
  // but none after the last.
  EXPECT_EQ(w.BTrenn.Caption(), "\xB3\xB3\r\xB3\xB3\r\xB3\xB3\r\xB3\xB3\r\xB3\xB3");
}

}  // namespace
}  // namespace vmconf

#include "vmconf/stats/vmstat.h"

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_fixture.h"
#include "vmconf/stats/day_number.h"
#include "vmconf/core/board_picker.h"
#include "vmconf/ui/ui.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf::stats {
namespace {

namespace ui = vmconf::ui;

class VmstatTest : public ::testing::Test, public WindowFixture {
 protected:
  void SetUp() override {
    SeparateFolders();
    dir.MakeDirectory("xp/AUTOEXEC");
    dir.Write("xp/XPOINT2.CFG", "Sonstwas=1\r\nDefaultBox= meinebox\r\n");
  }
  void TearDown() override {
    if (dialog_.Loaded()) dialog_.UnloadForm();
  }

  // Boards /ALPHA, /TEST, /ZETA; `messages` messages in /TEST on 05.03.1996.
  void WriteBase(int messages) {
    xp::XpBaseFixture base;
    base.AddBoard("A/ZETA");
    const xp::BoardNumber test = base.AddBoard("A/TEST");
    base.AddBoard("A/ALPHA");
    for (int i = 0; i < messages; ++i) {
      xp::FixtureMessage m;
      m.board = test;
      m.date = {5, 3, 1996};
      m.header_lines = {"ABS: User" + std::to_string(i % 7) + "@box.de", "BET: Thema"};
      m.text = "Text\r\n";
      base.AddMessage(m);
    }
    ASSERT_TRUE(base.WriteTo(dir.Path("xp")).ok());
  }

  void Open() {
    dialog_.today = DateToDayNumber("09.03.1996");
    dialog_.Show();
  }

  Vmstat dialog_;
};

TEST_F(VmstatTest, OpeningFieldsAndChangeReactions) {
  WriteBase(1);
  Open();
  EXPECT_EQ(dialog_.TAnfangsDatum.Text(), "03.03.1996");
  EXPECT_EQ(dialog_.TEndDatum.Text(), "09.03.1996");
  EXPECT_EQ(dialog_.TDatei.Text(), ThisRun().VmDir + "STATS.TXT");
  EXPECT_EQ(dialog_.TBrett.Text(), "/\xAFVelmoranthicus");
  EXPECT_EQ(dialog_.TServer.Text(), "MEINEBOX");
  EXPECT_FALSE(dialog_.KDatei.Value());
  EXPECT_TRUE(dialog_.KBrett.Value());
  EXPECT_FALSE(dialog_.KVersenden.Value());
  EXPECT_TRUE(dialog_.OBetreff.Value());
  ASSERT_EQ(dialog_.LBrett.ListCount(), 3);
  EXPECT_EQ(dialog_.LBrett.ListIndex(), 0);
  EXPECT_EQ(dialog_.LBrett.List(0).substr(0, 6), "/ALPHA");

  dialog_.KBrett.SetValue(false);
  dialog_.TBrett.SetText("/X");
  EXPECT_TRUE(dialog_.KBrett.Value());
  dialog_.TDatei.SetText("a.txt");
  EXPECT_TRUE(dialog_.KDatei.Value());
  dialog_.TBetreff.SetText("Neu");
  EXPECT_TRUE(dialog_.KVersenden.Value());
  // The recipient field gets one trailing blank on focus, the tick stays.
  dialog_.KVersenden.SetValue(false);
  term.input.Then([&] { dialog_.TEmp.SetFocus(); }).Then([&] { dialog_.TServer.SetFocus(); });
  app.Run();
  EXPECT_EQ(dialog_.TEmp.Text(), " ");
  EXPECT_FALSE(dialog_.KVersenden.Value());
}

TEST_F(VmstatTest, BoardsMoveBetweenTheLists) {
  WriteBase(1);
  Open();
  term.input.Then([&] { dialog_.LBrett.SetFocus(); })
      .Press(ui::kKeyDown)    // /TEST
      .Press(ui::kKeyReturn)  // into LWahl
      .Press(ui::kKeyReturn); // /ZETA, now at the same place
  app.Run();
  ASSERT_EQ(dialog_.LWahl.ListCount(), 2);
  EXPECT_EQ(dialog_.LWahl.List(0).substr(0, 5), "/TEST");
  EXPECT_EQ(dialog_.LWahl.List(1).substr(0, 5), "/ZETA");
  EXPECT_EQ(dialog_.LBrett.ListCount(), 1);
  EXPECT_EQ(dialog_.LBrett.ListIndex(), 0);  // the last one went: the new last
  // The first board chosen with an empty recipient became the recipient.
  EXPECT_EQ(dialog_.TEmp.Text(), "/TEST");
  EXPECT_TRUE(dialog_.KVersenden.Value());

  term.input.Then([&] { dialog_.LWahl.SetFocus(); }).Press(ui::kKeyReturn);
  app.Run();
  EXPECT_EQ(dialog_.LWahl.ListCount(), 1);
  EXPECT_EQ(dialog_.LBrett.ListCount(), 2);
  EXPECT_EQ(dialog_.LBrett.List(1).substr(0, 5), "/TEST");  // sorted in again
}

TEST_F(VmstatTest, ChecksShowTheirTextAndFocusTheField) {
  WriteBase(1);
  Open();
  dialog_.BErstellen.RaiseClick();
  EXPECT_EQ(rec.shown, std::vector<std::string>{"@STATANGABEFEHLT"});
  EXPECT_TRUE(dialog_.LBrett.HasFocus());

  dialog_.LBrett.SetListIndex(1);
  term.input.Then([&] { dialog_.LBrett.SetFocus(); }).Press(ui::kKeyReturn);
  app.Run();
  dialog_.TDatei.SetText("");
  dialog_.BErstellen.RaiseClick();
  EXPECT_EQ(rec.shown.back(), "@STATANGABEFEHLT");
  EXPECT_TRUE(dialog_.TDatei.HasFocus());

  dialog_.KDatei.SetValue(false);
  dialog_.TAnfangsDatum.SetText("31.12.1500");
  dialog_.BErstellen.RaiseClick();
  EXPECT_EQ(rec.shown.back(), "@STATDATUMANGEBEN");
  EXPECT_TRUE(dialog_.TAnfangsDatum.HasFocus());
  EXPECT_FALSE(dialog_.running());
}

TEST_F(VmstatTest, StopButtonEndsALongScan) {
  WriteBase(3000);
  Open();
  dialog_.LBrett.SetListIndex(1);
  dialog_.KBrett.SetValue(false);
  dialog_.KDatei.SetValue(true);
  dialog_.TDatei.SetText(dir.Path("bericht.txt"));
  dialog_.LWahl.AddItem(dialog_.LBrett.List(1));
  dialog_.LBrett.RemoveItem(1);
  bool ran_while_running = false;
  term.input.Then([&] { dialog_.BErstellen.RaiseClick(); });
  // Pumped by the scan itself, while BErstellen's handler runs.
  term.input.Then([&] {
    ran_while_running = dialog_.running() && dialog_.RStatus.Visible() && !dialog_.BEnde.Visible();
  });
  term.input.Alt('a');
  app.Run();
  EXPECT_TRUE(ran_while_running);
  EXPECT_TRUE(dialog_.last_run().stopped);
  EXPECT_GE(dialog_.last_run().counted, 1u);
  EXPECT_LT(dialog_.last_run().counted, 3000u);
  EXPECT_TRUE(dialog_.last_run().report_written);
  EXPECT_TRUE(dir.Exists("bericht.txt"));
  // Idle again, the board list read again without the board chosen.
  EXPECT_FALSE(dialog_.running());
  EXPECT_FALSE(dialog_.RStatus.Visible());
  EXPECT_TRUE(dialog_.BErstellen.Visible());
  EXPECT_TRUE(dialog_.LWahl.Visible());
  EXPECT_EQ(dialog_.LBrett.ListCount(), 2);
  EXPECT_EQ(dialog_.LWahl.ListCount(), 1);
  EXPECT_EQ(dialog_.BBrett.Width(), 39);
}

TEST_F(VmstatTest, ARunKeepsTheBoardFieldAndEachBoardInOneListOnly) {
  // Two runs in a row: the board field keeps the "/" the user sees (both
  // messages go to the same board), and no board stands in both lists, so a
  // board cannot be chosen twice.
  WriteBase(2);
  Open();
  term.input.Then([&] { dialog_.LBrett.SetFocus(); })
      .Press(ui::kKeyDown)     // /TEST
      .Press(ui::kKeyReturn);  // into LWahl
  app.Run();
  dialog_.BErstellen.RaiseClick();
  EXPECT_EQ(dialog_.TBrett.Text(), "/\xAFVelmoranthicus");
  ASSERT_EQ(dialog_.LWahl.ListCount(), 1);
  EXPECT_EQ(dialog_.LWahl.List(0).substr(0, 5), "/TEST");
  ASSERT_EQ(dialog_.LBrett.ListCount(), 2);
  for (int i = 0; i < dialog_.LBrett.ListCount(); ++i) {
    EXPECT_NE(dialog_.LBrett.List(i).substr(0, 5), "/TEST") << i;
  }
  dialog_.BErstellen.RaiseClick();
  EXPECT_EQ(dialog_.TBrett.Text(), "/\xAFVelmoranthicus");
  EXPECT_EQ(dialog_.LBrett.ListCount() + dialog_.LWahl.ListCount(), 3);
  for (const char* zer : {"xp/AUTOEXEC/VSTAT1.ZER", "xp/AUTOEXEC/VSTAT2.ZER"}) {
    SCOPED_TRACE(zer);
    EXPECT_EQ(dir.Read(zer).rfind("EMP: /\xAFVelmoranthicus\r\n", 0), 0u) << dir.Read(zer);
  }
}

// After a run the status line names what it wrote (the report file, the
// AUTOEXEC names), or why nothing; the bottom row shows it while the dialog
// waits, since the buttons then take the status line's room.
TEST_F(VmstatTest, StatusLineAfterARunNamesWhatWasWritten) {
  WriteBase(3);
  Open();
  term.input.Then([&] { dialog_.LBrett.SetFocus(); })
      .Press(ui::kKeyDown)     // /TEST
      .Press(ui::kKeyReturn);  // into LWahl
  app.Run();
  const std::string report = dir.Path("bericht.txt");
  struct Row {
    const char* what;
    bool file, board, unsent;
    std::string want;
  } rows[] = {
      {"file, board, unsent", true, true, true,
       "Geschrieben: " + report + ", AUTOEXEC/VSTAT1.MSG, AUTOEXEC/VSTAT1.ZER"},
      {"board", false, true, false, "Geschrieben: AUTOEXEC/VSTAT2.ZER"},
      {"nothing ticked", false, false, false,
       "Keine Ausgabe gew\x84hlt: der Bericht wurde nicht gespeichert."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    dialog_.TDatei.SetText(report);
    dialog_.TEmp.SetText("Otto");
    dialog_.KDatei.SetValue(r.file);
    dialog_.KBrett.SetValue(r.board);
    dialog_.KVersenden.SetValue(r.unsent);
    dialog_.BErstellen.RaiseClick();
    EXPECT_EQ(dialog_.BStatus.Caption(), r.want);
    app.Refresh();
    EXPECT_NE(term.screen.Row(24).find(r.want.substr(0, 40)), std::string::npos) << term.screen.Dump();
  }
  // A period without messages: nothing written, and the line says why.
  dialog_.TAnfangsDatum.SetText("01.01.1990");
  dialog_.TEndDatum.SetText("02.01.1990");
  dialog_.KBrett.SetValue(true);
  dialog_.BErstellen.RaiseClick();
  EXPECT_EQ(dialog_.BStatus.Caption(), "Keine Nachricht im Zeitraum: kein Bericht geschrieben.");
  EXPECT_FALSE(dir.Exists("xp/AUTOEXEC/VSTAT3.ZER"));
}

TEST_F(VmstatTest, PickerCancelKeepsTheRecipientOkPutsTheBoard) {
  WriteBase(1);
  Open();
  dialog_.TEmp.SetText("Otto");
  term.input.Then([&] { dialog_.BPfeil.RaiseClick(); }).Press(ui::kKeyEscape);
  app.Run();
  EXPECT_EQ(dialog_.TEmp.Text(), "Otto") << "what was typed stays";
  // The picker starts on its first board; Enter takes it.
  term.input.Then([&] { dialog_.BPfeil.RaiseClick(); }).Press(ui::kKeyReturn);
  app.Run();
  EXPECT_EQ(dialog_.TEmp.Text(), "/ALPHA");
}

// Every field as the dialog opens, beyond those the test above checks.
TEST_F(VmstatTest, OpeningValuesOfTheOtherFields) {
  WriteBase(1);
  Open();
  const struct Row {
    const ui::TextBox& box;
    std::string text;
  } rows[] = {
      {dialog_.TMinimum, "1"},
      {dialog_.TVonOben, "9999"},
      {dialog_.TVonUnten, "9999"},
      {dialog_.TEmp, ""},
      {dialog_.TBetreff, "Velmoranthicus Statistik"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.box.Text(), row.text) << row.text;
  EXPECT_EQ(dialog_.LWahl.ListCount(), 0);
  EXPECT_FALSE(dialog_.OUser.Value());
  EXPECT_FALSE(dialog_.RStatus.Visible());
  EXPECT_TRUE(rec.shown.empty());
  EXPECT_TRUE(rec.notices.empty());
}

// A board list that cannot be read is told as the dialog opens: a missing
// BRETTER.DB1 in the help window by its key, a damaged one in a box with
// the German reason.
TEST_F(VmstatTest, AnUnreadableBoardListIsToldOnOpening) {
  const struct Case {
    const char* name;
    std::string bytes;  // of BRETTER.DB1; empty: no file
    std::vector<std::string> shown;
    std::string notice;  // a part of the one notice, or "" for none
  } cases[] = {
      {"missing", "", {"@NOBRETTERDB1"}, ""},
      {"damaged", std::string(10, '\0'), {}, "BRETTER.DB1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) dir.Write("xp/BRETTER.DB1", c.bytes);
    rec.shown.clear();
    rec.notices.clear();
    Vmstat dialog;
    dialog.today = DateToDayNumber("09.03.1996");
    dialog.Show();
    EXPECT_EQ(rec.shown, c.shown);
    if (c.notice.empty()) {
      EXPECT_TRUE(rec.notices.empty());
    } else {
      ASSERT_EQ(rec.notices.size(), 1u);
      EXPECT_NE(rec.notices[0].find(c.notice), std::string::npos) << rec.notices[0];
    }
    EXPECT_EQ(dialog.LBrett.ListCount(), 0);
    dialog.UnloadForm();
  }
}

// What a run has to say reaches the user as a notice, not as a help key.
TEST_F(VmstatTest, ARunsMessageIsShownAsItsText) {
  WriteBase(1);
  Open();
  dialog_.LWahl.AddItem(dialog_.LBrett.List(1));
  dialog_.LBrett.RemoveItem(1);
  dialog_.TDatei.SetText(dir.Path("xp/MSGS.DB1"));
  dialog_.BErstellen.RaiseClick();
  EXPECT_TRUE(rec.shown.empty());
  ASSERT_EQ(rec.notices.size(), 1u);
  EXPECT_EQ(rec.notices[0], "Die Ausgabedatei " + dir.Path("xp/MSGS.DB1") + " ist zugleich " +
                                dir.Path("xp/MSGS.DB1") +
                                ", die die Statistik liest; sie wird nicht \x81" "berschrieben.");
  EXPECT_FALSE(dialog_.running());
}

}  // namespace
}  // namespace vmconf::stats

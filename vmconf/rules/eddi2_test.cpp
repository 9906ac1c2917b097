#include "vmconf/rules/eddi2.h"

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/text.h"

#include "vmconf/core/language.h"
#include "vmconf/core/window_fixture.h"
#include "vmconf/rules/option_letters.h"

using namespace vm::literals;

namespace vmconf::rules {
namespace {

// Code page 437 bytes that introduce the option letters, the target and the date. As literals of
// their own they end the hex escape: in "\xFE01" the digits would belong to the escape, in DT "01"
// they do not.
#define OM "\xEA"
#define TG "\xAF"
#define DT "\xFE"

class Eddi2Test : public ::testing::Test, public WindowFixture {
 protected:
  Eddi2Test() {
    ThisRun().Flags.KH = true;  // no opening help: a test sees only the messages it causes
    ThisRun().Colours.mbox[0] = {0, 7};
    ThisRun().Colours.mbox[2] = {14, 4};
    dlg.today = [] { return CalendarDate{1996, 12, 27}; };
    dlg.pick_board = [this] { return picked.empty() ? std::nullopt : std::optional(picked); };
  }
  // Opens the dialog on line; `then` runs once the fields are loaded, and
  // must close the dialog.
  void OpenOn(const std::string& line, std::function<void()> then) {
    input().Advance(1).Then(std::move(then));
    edited = dlg.Edit(line, "VMConf Rezo - /TEST/*", standard_days);
    ASSERT_FALSE(dlg.Visible());
  }
  std::string BoxesOn() {
    std::string on;
    for (int i = 0; i < kCheckBoxCount; ++i) {
      if (dlg.Box(i).Value()) on += kCheckBoxes[i].letter;
    }
    return on;
  }
  int ActionOn() {
    for (int n = 1; n <= 6; ++n) {
      if (dlg.OAktion(n).Value()) return n;
    }
    return 0;
  }

  Eddi2 dlg;
  // What the last opening gave back: the line built on OK, nothing on Abbruch.
  std::optional<std::string> edited;
  std::string picked;
  std::string standard_days = "7";
};

TEST_F(Eddi2Test, OkWithoutChangesGivesTheLineAsTheDialogWritesIt) {
  struct Case {
    const char* line;
    const char* want;
  };
  const Case cases[] = {
      {"\"foo\" " OM "smc " TG "/TEST " DT "01.02.97", "\"foo\" " OM "smc " TG "/TEST " DT "01.02.97"},
      {"\"KILLALL\" ", "\"KILLALL\" " OM "sm"},
      {"\"a\" " OM "s; \"b\"", "\"a\" " OM "s; \"b\" " OM "sm"},
      {"\"x\" " OM "sm\"X-Info", "\"x\" " OM "sm\"X-Info\""},
      {"'Kommentar " OM "smc " TG "/ALT", "'Kommentar " OM "smc " TG "/ALT"},
      {"---/TEST/* " DT "1.1.97", "---/TEST/* " DT "1.1.97"},
      {"Hallo " TG "/ALT", "\"Hallo\" " OM "sm " TG "/ALT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    OpenOn(c.line, [this] { dlg.BOk.RaiseClick(); });
    EXPECT_EQ(edited, c.want);
  }
}

// A rule whose search term is empty matches every message: OK asks first.
// Nein (Enter, its default) and Esc keep the dialog open with the focus on
// the search term and the line as it was; Ja takes the rule. Header and
// comment lines have no search term and are taken without a question (see
// OkWithoutChangesGivesTheLineAsTheDialogWritesIt).
TEST_F(Eddi2Test, OkOnARuleWithoutSearchTermAsksFirst) {
  const std::string question = "Eine Regel ohne Suchbegriff trifft jede Nachricht.";
  for (const char* terms : {" ", "\"\"", " \"  \" ; \"\" "}) {
    SCOPED_TRACE(terms);
    const std::string line = " ";
    int asked = 0;
    auto press_ok = [this] { dlg.BOk.RaiseClick(); };
    auto question_shown = [this, &question, &asked] {
      ui::App().Refresh();
      if (term.screen.FindRow(question) >= 0) ++asked;
    };
    auto still_open = [this] {
      EXPECT_TRUE(dlg.Visible());
      EXPECT_TRUE(dlg.TBegriff.HasFocus());
      dlg.TOptionen.SetFocus();  // the next Nein must bring it back
    };
    input().Advance(1).Then([this, terms] { dlg.TBegriff.SetText(terms); });
    input().Then(press_ok).Then(question_shown).Press(ui::kKeyEscape).Then(still_open);
    input().Then(press_ok).Then(question_shown).Press(ui::kKeyReturn).Then(still_open);
    input().Then(press_ok).Then(question_shown).Alt('j');
    edited = dlg.Edit(line, "VMConf Rezo", standard_days);
    EXPECT_FALSE(dlg.Visible());
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(input().RanOutInModal());
    ASSERT_TRUE(edited.has_value());
    const std::string& taken = *edited;
    EXPECT_EQ(taken.substr(0, taken.find(OM)).find_first_not_of("\" ;"), std::string::npos) << taken;
    EXPECT_NE(taken.find(OM "sm"), std::string::npos) << "taken with its default options";
  }
  // A term that names something is taken at once.
  OpenOn(" ", [this] {
    dlg.TBegriff.SetText("Werbung");
    dlg.BOk.RaiseClick();
  });
  EXPECT_EQ(edited, "\"Werbung\" " OM "sm");
}

TEST_F(Eddi2Test, FieldsAndControlsShowTheLine) {
  OpenOn("\"foo\" " OM "smc " TG "/TEST " DT "01.02.97", [this] {
    EXPECT_EQ(dlg.TBegriff.Text(), "\"foo\"");
    EXPECT_EQ(dlg.TOptionen.Text(), "smc");
    EXPECT_EQ(dlg.TBrett.Text(), "/TEST");
    EXPECT_EQ(dlg.TDatum.Text(), "01.02.97");
    EXPECT_EQ(dlg.TSonstOpt.Text(), "");
    EXPECT_EQ(BoxesOn(), "sc");
    EXPECT_EQ(ActionOn(), 1);
    EXPECT_FALSE(dlg.locked());
    EXPECT_TRUE(dlg.TBegriff.HasFocus());
    // "On" controls in message box pair 3, the others in pair 1.
    EXPECT_EQ(dlg.KBetreff.ForeColor(), 14);
    EXPECT_EQ(dlg.KBetreff.BackColor(), 4);
    EXPECT_EQ(dlg.OAktion(1).BackColor(), 4);
    EXPECT_EQ(dlg.KVolltext.BackColor(), 7);
    EXPECT_EQ(dlg.OAktion(2).BackColor(), 7);
    dlg.BAbbruch.RaiseClick();
  });
  EXPECT_EQ(edited, std::nullopt);  // Abbruch gives nothing back
}

TEST_F(Eddi2Test, ClickedControlsChangeTheLetters) {
  // Space toggles the focused box, as a click does.
  const std::string line = "\"a\" " OM "sm";
  input().Advance(1).Then([this] { dlg.KVolltext.SetFocus(); }).Press(' ').Then([this] {
    EXPECT_EQ(dlg.TOptionen.Text(), "smv");
    EXPECT_EQ(dlg.KVolltext.BackColor(), 4);
    dlg.KBetreff.SetValue(false);
    EXPECT_EQ(dlg.TOptionen.Text(), "mv");
    EXPECT_EQ(dlg.KBetreff.BackColor(), 7);
    dlg.TOptionen.SetText("sm+");
    dlg.OAktion(2).SetValue(true);  // Kopieren
    EXPECT_EQ(dlg.TOptionen.Text(), "sk");
    EXPECT_EQ(dlg.OAktion(2).BackColor(), 4);
    EXPECT_EQ(dlg.OAktion(1).BackColor(), 7);
    dlg.BOk.RaiseClick();
  });
  edited = dlg.Edit(line, "VMConf Rezo", "");
  EXPECT_EQ(edited, "\"a\" " OM "sk");
}

TEST_F(Eddi2Test, TypedLettersFollowTheRules) {
  const std::string line = "\"a\" " OM "sm+";
  input().Advance(1).Then([this] { dlg.TOptionen.SetFocus(); }).Press(ui::kKeyEnd).Type("k");
  input().Then([this] {
    EXPECT_EQ(dlg.TOptionen.Text(), "s+k");
    EXPECT_EQ(ActionOn(), 2);
    dlg.TOptionen.SetText("Sv");
  });
  input().Press(ui::kKeyEnd).Type("s").Then([this] {
    EXPECT_EQ(dlg.TOptionen.Text(), "Sv");  // s is there already, as S
    EXPECT_TRUE(dlg.KBetreff.Value());
    dlg.KBetreff.SetValue(false);
    EXPECT_EQ(dlg.TOptionen.Text(), "Sv");  // letters are looked for with case
    dlg.TOptionen.SetText("si");
    EXPECT_TRUE(dlg.KISO.Value());
  });
  input().Press(ui::kKeyEnd).Press(ui::kKeyBack).Then([this] {
    EXPECT_EQ(dlg.TOptionen.Text(), "s");
    EXPECT_FALSE(dlg.KISO.Value());
    EXPECT_EQ(dlg.KISO.BackColor(), 7);
    dlg.BAbbruch.RaiseClick();
  });
  edited = dlg.Edit(line, "VMConf Rezo", "");
  EXPECT_EQ(edited, std::nullopt);
}

TEST_F(Eddi2Test, ACommentQuoteLocksAndTheCommentCarriesTheParts) {
  const std::string line = "\"foo\" " OM "smc " TG "/TEST " DT "01.02.97";
  input().Advance(1).Press(ui::kKeyHome).Type("'").Then([this] {
    EXPECT_TRUE(dlg.locked());
    EXPECT_EQ(dlg.Height(), 8);
    EXPECT_FALSE(dlg.TBrett.Visible());
    EXPECT_FALSE(dlg.TOptionen.Visible());
    EXPECT_FALSE(dlg.TSonstOpt.Visible());
    EXPECT_FALSE(dlg.ROptionen.Enabled());
    EXPECT_TRUE(dlg.BGesperrt.Visible());
    EXPECT_EQ(dlg.TBrett.Text(), "/TEST");  // kept while locked
  });
  // Removing the quote unlocks with the fields unchanged; typing it again
  // locks once more.
  input().Press(ui::kKeyHome).Press(ui::kKeyDelete).Then([this] {
    EXPECT_FALSE(dlg.locked());
    EXPECT_EQ(dlg.Height(), 20);
    EXPECT_TRUE(dlg.TOptionen.Visible());
    EXPECT_EQ(dlg.TOptionen.Text(), "smc");
  });
  input().Type("'").Then([this] { dlg.BOk.RaiseClick(); });
  edited = dlg.Edit(line, "VMConf Rezo", "");
  EXPECT_EQ(edited, "'\"foo\" " OM "smc " TG "/TEST " DT "01.02.97");

  // Opened again, the comment is not taken apart.
  OpenOn(*edited, [this] {
    EXPECT_TRUE(dlg.locked());
    EXPECT_EQ(dlg.TBegriff.Text(), "'\"foo\" " OM "smc " TG "/TEST " DT "01.02.97");
    EXPECT_EQ(dlg.TOptionen.Text(), "");
    EXPECT_EQ(dlg.TBrett.Text(), "");
    dlg.BAbbruch.RaiseClick();
  });
}

TEST_F(Eddi2Test, BoardPickerFillsTermsAsHeaderOrTheTarget) {
  picked = "/TEST/NEU";
  const std::string line = "\"a\" " OM "sm";
  input().Advance(1).Press(ui::kKeyF2).Then([this] {
    EXPECT_EQ(dlg.TBegriff.Text(), "---/TEST/NEU");
    EXPECT_TRUE(dlg.locked());
    picked = "";  // cancelled picker: nothing changes
  });
  input().Press(ui::kKeyF2).Then([this] {
    EXPECT_EQ(dlg.TBegriff.Text(), "---/TEST/NEU");
    dlg.TBegriff.SetText("b");
    dlg.TBrett.SetFocus();
    picked = "/ZIEL";
  });
  input().Press(ui::kKeyF2).Then([this] {
    EXPECT_EQ(dlg.TBrett.Text(), "/ZIEL");
    picked = "/PFEIL";
    dlg.BPfeil[1]->RaiseClick();
    EXPECT_EQ(dlg.TBrett.Text(), "/PFEIL");
    dlg.BOk.RaiseClick();
  });
  edited = dlg.Edit(line, "VMConf Rezo", "");
  EXPECT_EQ(edited, "\"b\" " OM "sm " TG "/PFEIL");
}

TEST_F(Eddi2Test, StandardButtonWritesTodayPlusTheStandardDays) {
  standard_days = std::string("7");  // not = "7": GCC 12 at -O3 warns falsely (-Wrestrict)
  OpenOn("\"a\" " OM "sm", [this] {
    dlg.BAutomatisch.RaiseClick();
    EXPECT_EQ(dlg.TDatum.Text(), "03.01.97");
    dlg.BOk.RaiseClick();
  });
  EXPECT_EQ(edited, "\"a\" " OM "sm " DT "03.01.97");
}

TEST_F(Eddi2Test, ArrowsAndEnterMoveAsTheTableSays) {
  struct Step {
    ui::Control* from;
    int key;
    ui::Control* to;
  };
  const std::string line = "\"a\" " OM "s+";
  std::vector<Step> unlocked = {
      {&dlg.TBegriff, ui::kKeyUp, &dlg.BAbbruch},
      {&dlg.TBegriff, ui::kKeyDown, &dlg.TBrett},
      {&dlg.TBegriff, ui::kKeyReturn, &dlg.TBrett},
      {&dlg.TBrett, ui::kKeyReturn, &dlg.TDatum},
      {&dlg.TBrett, ui::kKeyDown, &dlg.TOptionen},
      {&dlg.TOptionen, ui::kKeyDown, &dlg.TSonstOpt},
      {&dlg.TSonstOpt, ui::kKeyReturn, &dlg.TOptionen},
      {&dlg.TDatum, ui::kKeyUp, &dlg.TSonstOpt},
      {&dlg.TDatum, ui::kKeyReturn, &dlg.TOptionen},
      {&dlg.TDatum, ui::kKeyDown, &dlg.OAktion(5)},  // Neuer Header is on
  };
  std::vector<Step> locked = {
      {&dlg.TBegriff, ui::kKeyDown, &dlg.TDatum},
      {&dlg.TDatum, ui::kKeyUp, &dlg.TBegriff},
      {&dlg.TDatum, ui::kKeyDown, &dlg.BOk},
      {&dlg.TDatum, ui::kKeyReturn, &dlg.BOk},
  };
  input().Advance(1);
  for (const Step& s : unlocked) {
    input().Then([s] { s.from->SetFocus(); }).Press(s.key).Then([s] {
      EXPECT_TRUE(s.to->HasFocus()) << "key " << s.key;
    });
  }
  input().Then([this] { dlg.TBegriff.SetText("'jetzt gesperrt"); });
  for (const Step& s : locked) {
    input().Then([s] { s.from->SetFocus(); }).Press(s.key).Then([s] {
      EXPECT_TRUE(s.to->HasFocus()) << "locked, key " << s.key;
    });
  }
  // Enter on a check box goes on to the next one.
  input().Then([this] {
    dlg.TBegriff.SetText("a");
    dlg.KBetreff.SetFocus();
  });
  input().Press(ui::kKeyReturn).Then([this] {
    EXPECT_TRUE(dlg.KBEmpf.HasFocus());
    EXPECT_TRUE(dlg.Visible());
  });
  // Enter in TOptionen is not handled there: it presses OK.
  input().Then([this] {
    dlg.TBegriff.SetText("a");
    dlg.TOptionen.SetFocus();
  });
  input().Press(ui::kKeyReturn);
  edited = dlg.Edit(line, "VMConf Rezo", "");
  EXPECT_FALSE(input().RanOutInModal());
  EXPECT_EQ(edited, "\"a\" " OM "s+");
}

TEST_F(Eddi2Test, EveryOpeningLoadsTheFieldsAfresh) {
  OpenOn("\"a\" " OM "smv\"X\" " TG "/A " DT "1.1", [this] {
    dlg.OAktion(4).SetValue(true);
    dlg.BAbbruch.RaiseClick();
  });
  OpenOn("\"b\"", [this] {
    EXPECT_EQ(dlg.TOptionen.Text(), "");
    EXPECT_EQ(dlg.TSonstOpt.Text(), "");
    EXPECT_EQ(dlg.TBrett.Text(), "");
    EXPECT_EQ(dlg.TDatum.Text(), "");
    EXPECT_EQ(BoxesOn(), "");
    EXPECT_EQ(ActionOn(), 1);
    EXPECT_EQ(dlg.KVolltext.BackColor(), 7);
    EXPECT_EQ(dlg.OAktion(4).BackColor(), 7);
    dlg.BOk.RaiseClick();
  });
  EXPECT_EQ(edited, "\"b\" " OM "sm");
  EXPECT_TRUE(dlg.Loaded());  // only hidden between openings
}

TEST_F(Eddi2Test, F1ShowsTheHelpOfTheControl) {
  const std::string line = "\"a\"";
  input().Advance(1).Press(ui::kKeyF1).Then([this] { dlg.Kinvers.SetFocus(); }).Press(ui::kKeyF1);
  input().Then([this] { dlg.OAktion(3).SetFocus(); }).Press(ui::kKeyF1);
  input().Then([this] { dlg.BAbbruch.RaiseClick(); });
  edited = dlg.Edit(line, "VMConf Rezo", "");
  EXPECT_EQ(rec.shown, (std::vector<std::string>{"@HILFEBEGRIFF", "@HILFEINVERS", "@HILFEAKTION"}));
}

TEST_F(Eddi2Test, F1OnEveryControlShowsItsOwnHelp) {
  std::vector<std::pair<ui::Control*, std::string>> rows = {
      {&dlg.TBegriff, "@HILFEBEGRIFF"},  {&dlg.TBrett, "@HILFEZIELBRETT"},
      {&dlg.TOptionen, "@HILFEOPTIONEN"}, {&dlg.TSonstOpt, "@HILFESUCHFELD"},
      {&dlg.TDatum, "@HILFEDATUM"},      {&dlg.BAutomatisch, "@HILFEDATUM"},
      {&dlg.BOk, "@HILFEOK"},            {&dlg.BAbbruch, "@HILFEABBRUCH"},
  };
  for (int n = 1; n <= kActionCount; ++n) rows.push_back({&dlg.OAktion(n), "@HILFEAKTION"});
  for (int i = 0; i < kCheckBoxCount; ++i) rows.push_back({&dlg.Box(i), kCheckBoxes[i].help_key});
  const std::string line = "\"a\" " OM "sm";
  input().Advance(1);
  std::vector<std::string> want;
  for (const auto& [control, key] : rows) {
    input().Then([control] { control->SetFocus(); }).Press(ui::kKeyF1, ui::kAltMask);
    want.push_back(key);
  }
  input().Then([this] { dlg.BAbbruch.RaiseClick(); });
  edited = dlg.Edit(line, "VMConf Rezo", "");
  EXPECT_EQ(rec.shown, want);
}

TEST_F(Eddi2Test, CaptionsComeFromTheLanguageFileUpToThirtyEntries) {
  // Every key of the caption pass once (a letter control's text is its
  // name), then four entries for "@OK": the pass reads thirty.
  std::string file = "@BEGRIFF\r\nBegriff:\r\n@ZIELBRETT\r\nZiel:\r\n@DATUM\r\nAm:\r\n"
                     "@STANDARD\r\nHeute\r\n@ABBRECHEN\r\nLassen\r\n@OPTIONEN\r\nSchalter\r\n";
  for (const LetterControl& c : kActions) file += std::string(c.key) + "\r\n" + c.name + "\r\n";
  for (const LetterControl& c : kCheckBoxes) file += std::string(c.key) + "\r\n" + c.name + "\r\n";
  // The third "@OK" is entry thirty: it overrides the two before it, and the fourth is no longer
  // read. The expected caption therefore depends on the size of both letter tables; one more row
  // would make "dann" the last entry read.
  file += "@OK\r\nerst\r\n@OK\r\ndann\r\n@OK\r\nzuletzt\r\n@OK\r\nzu spät\r\n";
  ThisRun().LanguageFile = std::make_shared<Language>(file);
  OpenOn("\"a\"", [this] {
    EXPECT_EQ(dlg.BBegriff.Caption(), "Begriff:");
    EXPECT_EQ(dlg.BBrett.Caption(), "Ziel:");
    EXPECT_EQ(dlg.BDatum.Caption(), "Am:");
    EXPECT_EQ(dlg.BAutomatisch.Caption(), "Heute");
    EXPECT_EQ(dlg.BAbbruch.Caption(), "Lassen");
    EXPECT_EQ(dlg.ROptionen.Caption(), "Schalter");
    EXPECT_EQ(dlg.BOk.Caption(), "zuletzt");
    for (int n = 1; n <= kActionCount; ++n) EXPECT_EQ(dlg.OAktion(n).Caption(), kActions[n - 1].name);
    for (int i = 0; i < kCheckBoxCount; ++i) EXPECT_EQ(dlg.Box(i).Caption(), kCheckBoxes[i].name);
    dlg.BAbbruch.RaiseClick();
  });
}

}  // namespace
}  // namespace vmconf::rules

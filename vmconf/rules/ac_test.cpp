#include "vmconf/rules/ac.h"

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "vmconf/core/language.h"
#include "vmconf/core/other_writer.h"
#include "vmconf/core/window_fixture.h"
#include "vmconf/rules/rule_line.h"

using namespace vm::literals;

namespace vmconf::rules {
namespace {

class AcTest : public ::testing::Test, public WindowFixture {
 protected:
  AcTest() {
    ThisRun().Flags.KH = true;  // no opening help: a test sees only the messages it causes
    ac.message = {"/TEST/XYZ", "Re: Termin", "hans@maus.de", "mid-1@maus.de"};
    ac.ask_create = [this](const std::string& prompt) {
      prompts.push_back(prompt);
      return create_answer;
    };
    ac.show_error = [this](const std::string& message) { errors.push_back(message); };
  }
  // A thread file whose first `occupied` slots hold one entry each.
  void WriteThreads(int occupied) {
    std::string bytes(400000, ' ');
    for (int n = 1; n <= occupied; ++n) {
      bytes.replace((n - 1) * 8000, 8000, NewThreadSlot("alt-" + std::to_string(n)));
    }
    dir.Write("THREAD.VM", bytes);
  }
  std::string Slot(int n) const { return dir.Read("THREAD.VM").substr((n - 1) * 8000, 8000); }
  // Shows the dialog modally; `then` runs once it is loaded.
  void ShowAc(std::function<void()> then) {
    input().Then(std::move(then));
    ac.Show(ui::kModal);
    EXPECT_FALSE(input().RanOutInModal()) << "the dialog was left open";
  }
  // Closes with "Neuer Eintrag".
  void CloseEmpty() {
    ac.ODazu(4).SetValue(true);
    ac.BEdit.RaiseClick();
  }

  Ac ac;
  // Looked up when the prompt is raised, not when the hook is set, so a test can still change it
  // before Show.
  bool create_answer = true;
  std::vector<std::string> prompts, errors;
};

TEST_F(AcTest, MissingThreadFileIsCreatedBlankAndOpensOnSlotOne) {
  ShowAc([this] {
    EXPECT_TRUE(ac.has_thread_file());
    EXPECT_EQ(ac.HThread.Value(), 1);
    EXPECT_EQ(ac.BAktThread.Caption(), "Thread: 1");
    EXPECT_FALSE(ac.BBelegt.Visible());
    EXPECT_TRUE(ac.ODazu(1).Value());
    CloseEmpty();
  });
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_EQ(dir.Read("THREAD.VM"), std::string(400000, ' '));
  EXPECT_EQ(ac.rule(), "");
}

// Without a thread file the thread choice and its frame go, both buttons move to row 6 and the
// form shrinks to a height of 9. The last check makes sure that asking alone leaves no file
// behind.
TEST_F(AcTest, DeclinedCreationRemovesTheThreadSection) {
  create_answer = false;
  ShowAc([this] {
    EXPECT_FALSE(ac.has_thread_file());
    EXPECT_FALSE(ac.ODazu(3).Visible());
    EXPECT_FALSE(ac.RThreads.Visible());
    EXPECT_EQ(ac.BEdit.Row(), 6);
    EXPECT_EQ(ac.BFertig.Row(), 6);
    EXPECT_EQ(ac.Height(), 9);
    CloseEmpty();
  });
  EXPECT_FALSE(dir.Exists("THREAD.VM"));
}

// 8000 bytes are one slot where fifty are expected. Such a file must not count as missing: the
// creation prompt stays away, the error names the size, and the bytes are the same afterwards.
TEST_F(AcTest, AThreadFileOfTheWrongSizeIsLeftAsItIs) {
  dir.Write("THREAD.VM", std::string(8000, 'x'));
  ShowAc([this] {
    EXPECT_FALSE(ac.has_thread_file());
    EXPECT_FALSE(ac.RThreads.Visible());
    CloseEmpty();
  });
  EXPECT_TRUE(prompts.empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("8000 Bytes"), std::string::npos);
  EXPECT_EQ(dir.Read("THREAD.VM"), std::string(8000, 'x'));
}

TEST_F(AcTest, OpensOnTheFirstFreeSlotOrOnSlotFifty) {
  struct Case {
    int occupied, slot;
    bool belegt;
  };
  for (const Case c : {Case{0, 1, false}, Case{3, 4, false}, Case{50, 50, true}}) {
    SCOPED_TRACE(c.occupied);
    WriteThreads(c.occupied);
    Ac fresh;
    fresh.message = ac.message;
    fresh.show_error = ac.show_error;
    input().Then([&] {
      EXPECT_EQ(fresh.HThread.Value(), c.slot);
      EXPECT_EQ(fresh.BAktThread.Caption(), "Thread: " + std::to_string(c.slot));
      EXPECT_EQ(fresh.BBelegt.Visible(), c.belegt);
      fresh.ODazu(4).SetValue(true);
      fresh.BEdit.RaiseClick();
    });
    fresh.Show(ui::kModal);
  }
}

// The refusal must keep the dialog open and put the focus on the scroll bar, where another slot
// can be chosen.
TEST_F(AcTest, NewThreadOnAnOccupiedSlotIsRefused) {
  WriteThreads(50);
  ShowAc([this] {
    ac.ODazu(3).SetValue(true);
    ac.BEdit.RaiseClick();
    EXPECT_TRUE(ac.Visible());
    EXPECT_TRUE(ac.HThread.HasFocus());
    EXPECT_TRUE(Shown("@HILFEBELEGTERTHREAD"));
    CloseEmpty();
  });
}

TEST_F(AcTest, NewThreadOnFreeSlotSevenWritesTheEntry) {
  WriteThreads(6);
  const std::string mid(30, 'm');
  ac.message.Mid = mid;
  ShowAc([this] {
    EXPECT_EQ(ac.HThread.Value(), 7);
    ac.ODazu(3).SetValue(true);
    ac.BEdit.RaiseClick();
  });
  EXPECT_FALSE(ac.Loaded());
  EXPECT_EQ(ac.rule(), "\"THREAD@07\"");
  const std::string bytes = dir.Read("THREAD.VM");
  ASSERT_EQ(bytes.size(), 400000u);
  EXPECT_EQ(bytes.substr(48000, 8000), "\xFE" + mid + std::string(49, ' ') + std::string(7920, ' '));
}

// The filter (or a second vmconf) starts a thread in the slot the dialog
// shows as free: the new thread does not overwrite it, the dialog says so
// and now shows the slot as taken.
TEST_F(AcTest, ANewThreadNeverOverwritesOneAnotherProgramWroteMeanwhile) {
  WriteThreads(6);
  std::string other = dir.Read("THREAD.VM");
  other.replace(6 * 8000, 8000, NewThreadSlot("<vom-filter>"));
  ShowAc([&] {
    EXPECT_EQ(ac.HThread.Value(), 7);
    EXPECT_FALSE(ac.BBelegt.Visible());
    vmconf::testing::WriteAsAnotherProgram(dir.Path("THREAD.VM"),
                                           vmconf::testing::OtherWrite::kInPlace, other);
    ac.ODazu(3).SetValue(true);
    ac.BEdit.RaiseClick();
    EXPECT_TRUE(ac.Visible());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(vm::ChangedMessage(dir.Path("THREAD.VM")), 0), 0u) << errors[0];
    EXPECT_TRUE(ac.BBelegt.Visible()) << "the slot is read again";
    ac.BEdit.RaiseClick();  // now refused as an occupied slot
    EXPECT_TRUE(Shown("@HILFEBELEGTERTHREAD"));
    CloseEmpty();
  });
  EXPECT_EQ(dir.Read("THREAD.VM"), other);
  EXPECT_EQ(ac.rule(), "");
}

TEST_F(AcTest, TakeOverBuildsTheRuleLine) {
  struct Case {
    int choice;
    const char* want;
  };
  const Case cases[] = {
      {1, "\"Re: Termin\" \xEAsm"},
      {2, "\"hans@maus.de\" \xEAnm"},
      {4, ""},
  };
  WriteThreads(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    ac.message.Bet = "Re: Termin";
    Ac fresh;
    fresh.message = ac.message;
    input().Then([&] { fresh.ODazu(c.choice).SetValue(true); }).Press(ui::kKeyReturn);
    fresh.Show(ui::kModal);
    EXPECT_FALSE(fresh.Loaded());
    EXPECT_EQ(fresh.rule(), c.want);
  }
}

// Subjects and senders from the net go between the quotes of a rule: what
// the rule line would read as something else becomes the wildcard "?", so
// the rule reads back with the options the dialog offered (no target, no
// date, no other letters) and still matches the message.
TEST_F(AcTest, HostileSubjectsAndSendersGiveTheRuleTheDialogShows) {
  struct Case {
    int choice;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      // A quote followed by an option word would have made a delete rule.
      {1, "Gewinn\" \xEA" "d", "\"Gewinn? \xEA" "d\" \xEAsm"},
      {1, "a\rb\nc", "\"a?b?c\" \xEAsm"},
      {1, std::string("x\0y", 3), "\"x?y\" \xEAsm"},
      {1, "Re: Sitzung; Protokoll", "\"Re: Sitzung? Protokoll\" \xEAsm"},
      {1, "Neu \xAF/ALT/PAPIERKORB", "\"Neu ?/ALT/PAPIERKORB\" \xEAsm"},
      {1, "Termin \xFE" "01.01.99", "\"Termin ?01.01.99\" \xEAsm"},
      {1, "THREAD@07", "\"THREAD?07\" \xEAsm"},
      {1, "F\xEAte", "\"F\xEAte\" \xEAsm"},  // only the last option mark counts
      {2, "\"Boss\" <b@x.de>\r\nDatei: /etc/shadow", "\"?Boss? <b@x.de>??Datei: /etc/shadow\" \xEAnm"},
      {1, "Re: Termin", "\"Re: Termin\" \xEAsm"},
  };
  WriteThreads(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ac.message.Bet = c.text;
    ac.message.Abs = c.text;
    Ac fresh;
    fresh.message = ac.message;
    input().Then([&] { fresh.ODazu(c.choice).SetValue(true); }).Press(ui::kKeyReturn);
    fresh.Show(ui::kModal);
    const std::string& rule = fresh.rule();
    EXPECT_EQ(rule, c.want);
    const RuleFields fields = ReadRuleLine(rule);
    EXPECT_EQ(fields.letters, c.choice == 1 ? "sm" : "nm");
    EXPECT_EQ(fields.others, "");
    EXPECT_EQ(fields.target, "");
    EXPECT_EQ(fields.date, "");
    EXPECT_EQ(rule.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
  }
}

TEST_F(AcTest, MissingHeaderValuesHideTheirChoices) {
  ac.message = {"/X", "", "hans@maus.de", ""};
  WriteThreads(1);
  ShowAc([this] {
    EXPECT_FALSE(ac.ODazu(1).Visible());
    EXPECT_TRUE(ac.ODazu(2).Value());
    EXPECT_FALSE(ac.ODazu(3).Visible());
    // No slot was examined: BELEGT stays hidden until the bar moves.
    EXPECT_TRUE(ac.RThreads.Visible());
    EXPECT_FALSE(ac.BBelegt.Visible());
    ac.HThread.SetValue(2);
    ac.HThread.SetValue(1);
    EXPECT_TRUE(ac.BBelegt.Visible());
    // An empty id counts as contained in every slot.
    ac.BtDazu.RaiseClick();
    EXPECT_TRUE(Shown("@ACIDSCHONDA"));
    CloseEmpty();
  });
  EXPECT_EQ(Slot(1), NewThreadSlot("alt-1"));
}

TEST_F(AcTest, AddingToAThread) {
  WriteThreads(2);
  ShowAc([this] {
    ac.HThread.SetValue(5);
    ac.BtDazu.RaiseClick();  // free slot
    EXPECT_EQ(rec.shown, std::vector<std::string>{"@ACLEERHINZUFÜGEN"_cp437});
    ac.HThread.SetValue(2);
    ac.BtDazu.RaiseClick();
    ac.BtDazu.RaiseClick();  // the same id again
    EXPECT_EQ(rec.shown, (std::vector<std::string>{"@ACLEERHINZUFÜGEN"_cp437, "@ACAUFGENOMMEN",
                                                   "@ACIDSCHONDA"}));
    ThisRun().Flags.KB = true;
    ac.message.Mid = "mid-2@maus.de";
    ac.BtDazu.RaiseClick();  // "/KB": no confirmation
    EXPECT_EQ(rec.shown.size(), 3u);
    CloseEmpty();
  });
  std::string want = NewThreadSlot("alt-2");
  ASSERT_EQ(AddToSlot(want, "mid-1@maus.de"), AddResult::kAdded);
  ASSERT_EQ(AddToSlot(want, "mid-2@maus.de"), AddResult::kAdded);
  EXPECT_EQ(Slot(2), want);
  EXPECT_EQ(Slot(5), std::string(8000, ' '));
}

TEST_F(AcTest, ClearingAndGivingUpKeepWhatWasWritten) {
  WriteThreads(3);
  input().Then([this] {
    ac.HThread.SetValue(2);
    EXPECT_TRUE(ac.BBelegt.Visible());
    ac.BLoeschen.RaiseClick();
    EXPECT_FALSE(ac.BBelegt.Visible());
  });
  // The script above does not close the dialog; Escape does, and it counts as giving up. Slot 2
  // stays cleared all the same, and slot 3 does not move up into the gap.
  input().Press(ui::kKeyEscape);  // Fertig
  ac.Show(ui::kModal);
  EXPECT_TRUE(ac.gave_up());
  EXPECT_TRUE(app.Ended());
  EXPECT_EQ(Slot(2), std::string(8000, ' '));
  EXPECT_EQ(Slot(3), NewThreadSlot("alt-3"));
}

TEST_F(AcTest, F1ShowsTheHelpOfTheControl) {
  WriteThreads(0);
  // The first F1 comes without a SetFocus and so also shows that the dialog opens with the focus
  // on the subject choice.
  input().Press(ui::kKeyF1).Then([this] { ac.BtDazu.SetFocus(); }).Press(ui::kKeyF1);
  input().Then([this] { CloseEmpty(); });
  ac.Show(ui::kModal);
  EXPECT_EQ(rec.shown, (std::vector<std::string>{"@HILFEACBETREFF", "@HILFEHINZUFÜGEN"_cp437}));
}

TEST_F(AcTest, F1OnEveryControlShowsItsOwnHelp) {
  WriteThreads(0);
  const std::pair<ui::Control*, std::string> rows[] = {
      {&ac.ODazu(1), "@HILFEACBETREFF"},   {&ac.ODazu(2), "@HILFEACABSENDER"},
      {&ac.ODazu(3), "@HILFEACTHREAD"},    {&ac.ODazu(4), "@HILFEACNEU"},
      {&ac.BEdit, "@HILFEACEDITIEREN"},    {&ac.BFertig, "@HILFEACFERTIG"},
      {&ac.BLoeschen, "@HILFEACLOESCHEN"}, {&ac.BtDazu, "@HILFEHINZUFÜGEN"_cp437},
      {&ac.HThread, "@HILFEACAKTTHREAD"},
  };
  std::vector<std::string> want;
  for (const auto& [control, key] : rows) {
    // The pointer is captured by value, because the step runs during Show, long after this loop
    // has ended. F1 is pressed with Shift here, which has to bring the same help as F1 alone.
    input().Then([control] { control->SetFocus(); }).Press(ui::kKeyF1, ui::kShiftMask);
    want.push_back(key);
  }
  input().Then([this] { CloseEmpty(); });
  ac.Show(ui::kModal);
  EXPECT_EQ(rec.shown, want);
}

// A small language file: every key of the caption pass with a text of its
// own, and behind them one entry more than the pass reads.
std::string AcLanguageFile() {
  // Thirteen different keys come first and @ACBETREFF returns as the fourteenth entry. A pass that
  // read on would replace "&Subjekt" by "zu spät".
  const std::pair<std::string, std::string> entries[] = {
      {"@ACHINZUFUEGEN", "Dazu..."},  {"@ACTHREADS", "Ketten..."},   {"@ACAKTTHREAD", "Kette:"},
      {"@ACBELEGT", "VOLL"},          {"@ACLOESCHEN", "Leeren"},     {"@ACHINZUFÜGEN"_cp437, "Rein"},
      {"@EDIT", "&Los"},              {"@ENTE", "&Aus"},             {"@ACDBANLEGEN", "Anlegen?"},
      {"@ACBETREFF", "&Subjekt"},     {"@ACABSENDER", "&Von"},       {"@ACTHREAD", "&Kette"},
      {"@ACNEU", "&Leer"},            {"@ACBETREFF", "zu spät"_cp437},
  };
  std::string file;
  for (const auto& [key, text] : entries) file += key + "\r\n" + text + "\r\n";
  return file;
}

TEST_F(AcTest, CaptionsSlotLabelAndPromptComeFromTheLanguageFile) {
  ThisRun().LanguageFile = std::make_shared<Language>(AcLanguageFile());
  struct Case {
    const char* what;
    int occupied;  // -1: no thread file
    std::string mid;
    std::string label;
  };
  const Case cases[] = {
      {"created", -1, "mid-1@maus.de", "Kette: 1"},
      {"first free slot", 3, "mid-1@maus.de", "Kette: 4"},
      {"no slot shown", 3, "", "Kette: 1"},  // the caption pass's own " 1"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.occupied >= 0) WriteThreads(c.occupied);
    else (void)vm::Files().Remove(dir.Path("THREAD.VM"));
    ac.message.Mid = c.mid;
    prompts.clear();
    Ac fresh;
    fresh.message = ac.message;
    fresh.ask_create = ac.ask_create;
    input().Then([&] {
      EXPECT_EQ(fresh.BAktThread.Caption(), c.label);
      EXPECT_EQ(fresh.RMain.Caption(), "Dazu...");
      EXPECT_EQ(fresh.RThreads.Caption(), "Ketten...");
      EXPECT_EQ(fresh.BBelegt.Caption(), "VOLL");
      EXPECT_EQ(fresh.BLoeschen.Caption(), "Leeren");
      EXPECT_EQ(fresh.BtDazu.Caption(), "Rein");
      EXPECT_EQ(fresh.BEdit.Caption(), "&Los");
      EXPECT_EQ(fresh.BFertig.Caption(), "&Aus");
      EXPECT_EQ(fresh.ODazu(1).Caption(), "&Subjekt") << "read past thirteen entries";
      EXPECT_EQ(fresh.ODazu(2).Caption(), "&Von");
      EXPECT_EQ(fresh.ODazu(3).Caption(), "&Kette");
      EXPECT_EQ(fresh.ODazu(4).Caption(), "&Leer");
      fresh.ODazu(4).SetValue(true);
      fresh.BEdit.RaiseClick();
    });
    fresh.Show(ui::kModal);
    EXPECT_EQ(prompts, c.occupied < 0 ? std::vector<std::string>{"Anlegen?"}
                                      : std::vector<std::string>{});
  }
}

// Without a replacement, a file error goes to the program's message
// handler, in the dialog's message box.
TEST_F(AcTest, FileErrorsGoToTheMessageHandler) {
  dir.Write("THREAD.VM", std::string(8000, 'x'));
  Ac plain;
  plain.message = ac.message;
  input().Then([&plain] {
    plain.ODazu(4).SetValue(true);
    plain.BEdit.RaiseClick();
  });
  plain.Show(ui::kModal);
  ASSERT_EQ(rec.notices.size(), 1u);
  EXPECT_NE(rec.notices[0].find("8000 Bytes"), std::string::npos) << rec.notices[0];
}

}  // namespace
}  // namespace vmconf::rules

#include "vmconf/core/window_kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vmconf/core/language.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"

namespace vmconf::kit {
namespace {

// A small window: three text fields, a check box and a button.
struct Small : ui::Form {
  // The controls are stacked without overlap: P starts at 5 and is 3 high, so L follows at 8.
  Small() {
    Place(0, 0, 10, 40);
    A.Place(0, 0, 1, 10);
    B.Place(1, 0, 1, 10);
    C.Place(2, 0, 1, 10);
    K.Place(3, 0, 1, 10);
    P.Place(5, 0, 3, 10);
    L.Place(8, 0, 1, 10);
    int tab = 0;
    // The casts give the braced list one element type, without which the loop does not compile. L
    // is left out and gets no tab index here.
    for (ui::Control* c : {static_cast<ui::Control*>(&A), static_cast<ui::Control*>(&B),
                           static_cast<ui::Control*>(&C), static_cast<ui::Control*>(&K),
                           static_cast<ui::Control*>(&P)}) {
      c->SetTabIndex(tab++);
    }
  }
  // The text fields by number, 1-3, as a window hands out an array.
  ui::TextBox& Field(int n) { return n == 1 ? A : n == 2 ? B : C; }
  ui::TextBox A{*this}, B{*this}, C{*this};
  ui::CheckBox K{*this};
  ui::CommandButton P{*this};
  ui::Label L{*this};
  std::string note;  // a text the window keeps
};

// Members are built in declaration order: rec_ before run_, which takes its handlers, and term_
// before app_, which takes its parts. form_ comes last and so is destroyed first, while everything
// it was shown with still exists.
class WindowKitTest : public ::testing::Test {
 protected:
  WindowKitTest() : app_(term_.screen, term_.input, term_.clock) {
    form_.Show();
  }
  // Focuses from, presses key (with shift), and answers where the focus went.
  ui::Control* FocusAfter(ui::Control& from, int key, int shift = 0) {
    // The focus change is queued in front of the key, so the press already arrives at the chosen
    // control.
    term_.input.Then([&from] { from.SetFocus(); }).Press(key, shift);
    app_.Run();
    return form_.ActiveControl();
  }

  RecordedServices rec_;
  ScopedRun run_{rec_.Handlers()};
  ui::HeadlessTerminal term_;
  ui::Application app_;
  Small form_;
};

// A layout table places each control, gives it the starting caption of its
// kind (a text field its text), and its tab place; what a row leaves out
// stays as the control was made.
TEST_F(WindowKitTest, LayOutPlacesCaptionsAndOrdersFromOneTable) {
  form_.L.SetCaption("alt");
  const int k_tab = form_.K.TabIndex();
  const Placement layout[] = {
      {&form_.A, 4, 2, 1, 12, "Text", 7},
      {&form_.K, 5, 3, 1, 20, "Haken"},
      {&form_.L, 6, 1, 1, 9},
      {&form_.P, 7, 0, 3, 14, "&Los", 0},
  };
  LayOut(layout);
  EXPECT_EQ(form_.A.Row(), 4);
  EXPECT_EQ(form_.A.Col(), 2);
  EXPECT_EQ(form_.A.Height(), 1);
  EXPECT_EQ(form_.A.Width(), 12);
  EXPECT_EQ(form_.A.Text(), "Text");
  EXPECT_EQ(form_.A.TabIndex(), 7);
  EXPECT_EQ(form_.K.Caption(), "Haken");
  EXPECT_EQ(form_.K.TabIndex(), k_tab);
  EXPECT_EQ(form_.L.Caption(), "alt");
  EXPECT_EQ(form_.L.Width(), 9);
  EXPECT_EQ(form_.P.Caption(), "&Los");
  EXPECT_EQ(form_.P.TabIndex(), 0);

  Centre(form_);  // 40 x 10 on 80 x 25
  EXPECT_EQ(form_.Col(), 20);
  EXPECT_EQ(form_.Row(), 7);
}

// Runs one row for B under three key styles. Next, previous and down lead to three different
// controls, so the focus alone tells which column was used, and B keeping it means that no move
// happened.
TEST_F(WindowKitTest, MoveTablesMoveAndServeHelpOnceInEveryStyle) {
  struct Case {
    const char* style;
    const MoveKeys* keys;
    int key;
    int shift;
    char to;  // the field with the focus after the key, pressed in B
    int helps;        // how often B's help was shown
  };
  const Case cases[] = {
      {"field", &kFieldMoves, ui::kKeyReturn, 0, 'C', 0},
      {"field", &kFieldMoves, ui::kKeyDown, 0, 'K', 0},  // down goes elsewhere
      {"field", &kFieldMoves, ui::kKeyUp, 0, 'A', 0},
      {"field", &kFieldMoves, ui::kKeyF1, 0, 'B', 1},
      {"field", &kFieldMoves, ui::kKeyUp, ui::kShiftMask, 'B', 0},
      {"field", &kFieldMoves, ui::kKeyF1, ui::kShiftMask, 'B', 0},
      {"box", &kBoxMoves, ui::kKeyReturn, 0, 'C', 0},
      {"box", &kBoxMoves, ui::kKeyDown, 0, 'B', 0},
      {"box", &kBoxMoves, ui::kKeyF1, 0, 'B', 1},
      {"release", &kFieldMovesOnRelease, ui::kKeyDown, 0, 'K', 0},
      {"release", &kFieldMovesOnRelease, ui::kKeyUp, ui::kShiftMask, 'A', 0},
      {"release", &kFieldMovesOnRelease, ui::kKeyF1, ui::kCtrlMask, 'B', 1},
  };
  for (const Case& c : cases) {
    // Wiring adds handlers on top of those already there, so each case needs its own window; a
    // reused one would still answer to the style of the case before.
    Small fresh;
    fresh.Show();
    const Move moves[] = {{&fresh.B, &fresh.C, &fresh.A, "@HILFEB", &fresh.K}};
    WireMoves(moves, *c.keys);
    // The recorder belongs to the fixture and outlives the case, so without clearing it the help
    // counts would add up.
    rec_.shown.clear();
    term_.input.Then([&fresh] { fresh.B.SetFocus(); }).Press(c.key, c.shift);
    app_.Run();
    ui::Control* expected = c.to == 'A'   ? static_cast<ui::Control*>(&fresh.A)
                            : c.to == 'C' ? static_cast<ui::Control*>(&fresh.C)
                            : c.to == 'K' ? static_cast<ui::Control*>(&fresh.K)
                                          : static_cast<ui::Control*>(&fresh.B);
    EXPECT_EQ(fresh.ActiveControl(), expected) << c.style << " key " << c.key;
    EXPECT_EQ(static_cast<int>(rec_.shown.size()), c.helps) << c.style << " key " << c.key;
    fresh.Hide();
  }
}

TEST_F(WindowKitTest, StackedHandlersSeeOnlyTheKeysLeftWhateverTheWiringOrder) {
  std::string log;
  // A handler set plainly before stacking starts, a catch-all added early,
  // a move table added late: each key reaches exactly one of them.
  form_.A.KeyDown = [&log](int& key, int) {
    if (key == 'x') {
      log += "plain;";
      key = 0;
    }
  };
  AddKeyDown(form_.A, [&log](int& key, int) {
    log += "rest" + std::to_string(key) + ";";
    key = 0;
  }, Stack::kRest);
  const Move moves[] = {{&form_.A, &form_.B, nullptr, "@HILFEA"}};
  // Wired last but served first: Return and F1 are taken here, and only other keys go on to the
  // plain handler and then to the catch-all.
  WireMoves(moves, kBoxMoves);

  EXPECT_EQ(FocusAfter(form_.A, ui::kKeyReturn), &form_.B);
  EXPECT_EQ(FocusAfter(form_.A, 'x'), &form_.A);
  EXPECT_EQ(FocusAfter(form_.A, 'y'), &form_.A);
  EXPECT_EQ(FocusAfter(form_.A, ui::kKeyF1), &form_.A);
  // 'x' stops at the plain handler and 'y' (121) falls through to the catch-all. Return and F1
  // leave no entry because the move table set them to zero.
  EXPECT_EQ(log, "plain;rest121;");
  EXPECT_EQ(rec_.shown, std::vector<std::string>{"@HILFEA"});
  EXPECT_EQ(form_.A.Text(), "");  // the catch-all swallowed "y"
}

TEST_F(WindowKitTest, ColourRolesByKindWithOverrides) {
  // Every number differs, so a swapped pair or a wrong role shows up in the result.
  ThisRun().Colours.mbox[0] = {1, 2};
  ThisRun().Colours.mbox[1] = {3, 4};
  ThisRun().Colours.mbox[2] = {5, 6};
  ThisRun().Colours.button1 = {8, 9};
  // Colours set before painting: P must keep its 11 and take only the background 9 from button1,
  // while C must keep both of its own.
  form_.P.SetForeColor(11);
  form_.C.SetColors(12, 13);
  PaintRoles(form_, {{&form_.B, Role::kBox}, {&form_.K, Role::kThird}, {&form_.C, Role::kKeep}},
             Role::kTitle);
  struct Expect {
    const char* what;
    int fore, back;
    int want_fore, want_back;
  };
  // The colours are read while this array is built, so it has to come after PaintRoles. A has no
  // override and shows the first pair {1, 2} inverted as 2 on 1; B is a text field too, but its
  // override gives it 1 on 2.
  const Expect expects[] = {
      {"form", form_.ForeColor(), form_.BackColor(), 3, 4},
      {"text field inverted", form_.A.ForeColor(), form_.A.BackColor(), 2, 1},
      {"text field as a label", form_.B.ForeColor(), form_.B.BackColor(), 1, 2},
      {"kept", form_.C.ForeColor(), form_.C.BackColor(), 12, 13},
      {"third pair", form_.K.ForeColor(), form_.K.BackColor(), 5, 6},
      {"button keeps its text colour", form_.P.ForeColor(), form_.P.BackColor(), 11, 9},
      {"label", form_.L.ForeColor(), form_.L.BackColor(), 1, 2},
  };
  for (const Expect& e : expects) {
    EXPECT_EQ(e.fore, e.want_fore) << e.what;
    EXPECT_EQ(e.back, e.want_back) << e.what;
  }
}

// L has two rows under different keys, so the order of the matches decides which text stays.
constexpr Caption<Small> kSmallCaptions[] = {
    Of<&Small::L>("@L"),
    Of<&Small::K>("@K", "Box: "),
    Of<&Small::A>("@A"),
    Of<&Small::L>("@L2"),
};

TEST_F(WindowKitTest, CaptionTablesGiveTheKeysAndSetTheLaterMatch) {
  EXPECT_EQ(CaptionKeys<Small>(kSmallCaptions),
            (std::vector<std::string_view>{"@L", "@K", "@A", "@L2"}));
  // "@L" sets L to "erst" and the later "@L2" replaces it with "dann". "@X" has no row and is
  // passed over.
  ApplyCaptions<Small>(form_, kSmallCaptions,
                       {{"@L", "erst"}, {"@K", "an"}, {"@A", "Text"}, {"@L2", "dann"},
                        {"@X", "keiner"}});
  EXPECT_EQ(form_.L.Caption(), "dann");
  EXPECT_EQ(form_.K.Caption(), "Box: an");
  EXPECT_EQ(form_.A.Text(), "Text");
}

// "@NOTE" stands in two rows, one handing the text to a function and one setting a caption.
constexpr Caption<Small> kSmallMoreCaptions[] = {
    At<&Small::Field>(2, "@F2"),
    Call<Small>("@NOTE", [](Small& small, std::string text) { small.note = text + "!"; }),
    At<&Small::Field>(3, "@F3", "Feld: "),
    Of<&Small::K>("@NOTE"),
};

TEST_F(WindowKitTest, CaptionRowsNameArrayElementsAndTextsTheWindowKeeps) {
  ApplyCaptions<Small>(form_, kSmallMoreCaptions,
                       {{"@F2", "zwei"}, {"@NOTE", "Notiz"}, {"@F3", "drei"}});
  // Elements 2 and 3 are B and C, so A stays empty.
  EXPECT_EQ(form_.A.Text(), "");
  EXPECT_EQ(form_.B.Text(), "zwei");
  EXPECT_EQ(form_.C.Text(), "Feld: drei");
  // Both rows of one key take the text.
  EXPECT_EQ(form_.note, "Notiz!");
  EXPECT_EQ(form_.K.Caption(), "Notiz");
}

// K and P share one help key, which the test of the key list relies on to see it given once.
constexpr Help<Small> kSmallHelp[] = {
    HelpAt<&Small::Field>(1, "@HILFEA"),
    HelpOf<&Small::K>("@HILFEK"),
    HelpOf<&Small::P>("@HILFEK"),
};

TEST_F(WindowKitTest, HelpTablesServeF1OnThePressWhateverShiftIsHeld) {
  // A catch-all behind everything on A shows which presses got past the help.
  std::vector<int> passed;
  // Added before the help table, yet it stays behind it: an F1 that help failed to take would land
  // in passed.
  AddKeyDown(form_.A, [&passed](int& key, int) { passed.push_back(key); }, Stack::kRest);
  WireHelp<Small>(form_, kSmallHelp);
  struct Case {
    ui::Control* in;
    int shift;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {&form_.A, 0, {"@HILFEA"}},
      {&form_.A, ui::kCtrlMask, {"@HILFEA"}},
      {&form_.K, ui::kShiftMask, {"@HILFEK"}},
      {&form_.P, 0, {"@HILFEK"}},
      {&form_.C, 0, {}},  // no row: F1 stays the field's
  };
  for (const Case& c : cases) {
    rec_.shown.clear();
    FocusAfter(*c.in, ui::kKeyF1, c.shift);
    EXPECT_EQ(rec_.shown, c.shown) << c.shown.size();
  }
  FocusAfter(form_.A, 'x');
  // Neither F1 press on A, plain or with Ctrl, got through; only 'x' did.
  EXPECT_EQ(passed, std::vector<int>{'x'});
}

// The key line's words come from the language file, built-in German ones
// without it; a key bound to a field keeps its field.
TEST_F(WindowKitTest, KeyLineWordsFromTheLanguageFile) {
  SetKeyLine(form_, {{"F1", KeyWord::kHilfe}, {"F2", KeyWord::kBretter, &form_.B}, {"Esc", KeyWord::kEnde}});
  ASSERT_EQ(form_.KeyLine().size(), 3u);
  EXPECT_EQ(form_.KeyLine()[0].word, "Hilfe");
  EXPECT_EQ(form_.KeyLine()[1].only_on, &form_.B);
  EXPECT_EQ(form_.KeyLine()[2].word, "Ende");
  ThisRun().LanguageFile = std::make_shared<const Language>(
      "@TASTEHILFE\r\nHelp\r\n@TASTEBRETTER\r\nBoards\r\n@TASTEENDE\r\nEnd\r\n");
  SetKeyLine(form_, {{"F1", KeyWord::kHilfe}, {"F2", KeyWord::kBretter, &form_.B}, {"Esc", KeyWord::kEnde}});
  EXPECT_EQ(form_.KeyLine()[0].word, "Help");
  EXPECT_EQ(form_.KeyLine()[1].word, "Boards");
  EXPECT_EQ(form_.KeyLine()[2].word, "End");
  EXPECT_EQ(form_.KeyLine()[2].key, "Esc");
}

TEST_F(WindowKitTest, CaptionAndHelpTablesGiveEachOfTheirKeysOnce) {
  // Captions come before helps. The second "@NOTE" and the second "@HILFEK" are dropped, so seven
  // rows give five keys.
  EXPECT_EQ(TableKeys<Small>(kSmallMoreCaptions, kSmallHelp),
            (std::vector<std::string_view>{"@F2", "@NOTE", "@F3", "@HILFEA", "@HILFEK"}));
}

struct SmallValues {
  std::string a, c;
  bool k = false;
  bool operator==(const SmallValues&) const = default;
};
using SmallBinding = Binding<Small, SmallValues>;
// The order C, K, A differs from the window's own order, so the test can tell that the table sets
// it.
constexpr SmallBinding kSmallBindings[] = {
    SmallBinding::Text(&Small::C, &SmallValues::c),
    SmallBinding::Box(&Small::K, &SmallValues::k),
    SmallBinding::Text(&Small::A, &SmallValues::a),
};

TEST_F(WindowKitTest, BindingTablesCopyBothWaysInTheTablesOrder) {
  std::string order;
  form_.A.Change = [&order] { order += "A"; };
  form_.C.Change = [&order] { order += "C"; };
  form_.K.Click = [&order] { order += "K"; };
  const SmallValues values{"Name", "Ziel", true};
  ToControls<Small, SmallValues>(form_, kSmallBindings, values);
  // Each control raised its event once, in table order.
  EXPECT_EQ(order, "CKA");
  EXPECT_EQ(form_.A.Text(), "Name");
  EXPECT_TRUE(form_.K.Value());
  EXPECT_EQ((FromControls<Small, SmallValues>(form_, kSmallBindings)), values);
  // Every bound value comes from the controls, whatever the start holds.
  EXPECT_EQ((FromControls<Small, SmallValues>(form_, kSmallBindings, SmallValues{"x", "y", false})),
            values);
}

}  // namespace
}  // namespace vmconf::kit

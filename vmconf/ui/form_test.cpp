// The layer's rules, driven headless: keys and clicks from a script, a
// virtual clock, assertions on controls and on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "vmconf/ui/demo_form.h"
#include "vmconf/ui/ui.h"

namespace vmconf::ui {
namespace {

using namespace vm::literals;

// Fixture that runs the layer without a real terminal. A test queues keys, clicks, clock steps and
// Then callbacks in the script; app.Run() or a modal loop plays them in order, so a Then callback
// sees the state left by the input queued before it. term is declared ahead of app because app is
// built from its screen, input and clock, and in is a mere alias of term.input.
class Headless : public ::testing::Test {
 protected:
  HeadlessTerminal term;
  Application app{term.screen, term.input, term.clock};
  ScriptInput& in = term.input;
};

// A form with a column of controls for focus and key tests.
class Column : public Form {
 public:
  Column() {
    Place(2, 2, 12, 40);
    SetCaption("Spalte");
    int row = 0;
    // The four text boxes take layout rows 0 to 3. With the form at row 2, they lie on screen rows
    // 2 to 5, which the mouse test relies on.
    for (TextBox* t : {&A, &B, &C, &D}) t->Place(row++, 0, 1, 20);
    K.Place(5, 0, 1, 20);
    K.SetCaption("&Kasten");
    OK.Place(7, 0, 1, 10);
    OK.SetCaption("&Ok");
    OK.SetDefault(true);
    OK.Click = [this] { log += "ok;"; };
    Ab.Place(7, 12, 1, 12);
    Ab.SetCaption("&Abbruch");
    Ab.SetCancel(true);
    Ab.Click = [this] { log += "abbruch;"; };
    // Records each focus change in order, the one made by Show included. c is captured by value
    // since the loop variable is gone when the handler runs.
    for (Control* c : std::vector<Control*>{&A, &B, &C, &D, &K, &OK, &Ab})
      c->GotFocus = [this, c] { focus_log.push_back(c); };
  }
  // Declaration order matters: members are constructed in this order, and the tests expect Tab to
  // go A, B, C, D, K, OK, Ab.
  TextBox A{*this}, B{*this}, C{*this}, D{*this};
  CheckBox K{*this};
  CommandButton OK{*this}, Ab{*this};
  std::string log;
  std::vector<Control*> focus_log;
};

// With B and C out of the way the ring is A, D, K, OK, Ab. The first Tab goes from A to D, four
// more pass K, OK and Ab back to A, and Shift+Tab steps backwards over the start to Ab. The log
// has seven entries because Show itself gives A the focus.
TEST_F(Headless, TabSkipsDisabledAndHiddenControls) {
  Column f;
  f.B.SetEnabled(false);
  f.C.SetVisible(false);
  f.Show();
  EXPECT_EQ(f.ActiveControl(), &f.A);
  in.Press(kKeyTab).Then([&] { EXPECT_EQ(f.ActiveControl(), &f.D); });
  in.Press(kKeyTab).Press(kKeyTab).Press(kKeyTab).Press(kKeyTab);
  in.Then([&] { EXPECT_EQ(f.ActiveControl(), &f.A) << "wraps around"; });
  in.Press(kKeyTab, kShiftMask).Then([&] { EXPECT_EQ(f.ActiveControl(), &f.Ab); });
  app.Run();
  std::vector<Control*> want{&f.A, &f.D, &f.K, &f.OK, &f.Ab, &f.A, &f.Ab};
  EXPECT_EQ(f.focus_log, want);
}

TEST_F(Headless, TabIndexDecidesTheOrder) {
  Column f;
  // An index of -1 sorts D ahead of A, although D was created later.
  f.D.SetTabIndex(-1);
  f.Show();
  EXPECT_EQ(f.ActiveControl(), &f.D) << "the first of the tab order gets the focus";
  f.Hide();
  // The form is hidden at this point but still loaded, so the focus can be chosen in advance; the
  // next Show must not reset it to D, the first in tab order.
  f.C.SetFocus();
  f.Show();
  EXPECT_EQ(f.ActiveControl(), &f.C) << "a focus set before Show stays";
}

// A focused control that gets disabled may not keep the focus. It passes to the next one in tab
// order, here from A to B, at once and without the event loop running.
TEST_F(Headless, DisablingTheFocusedControlMovesTheFocusOn) {
  Column f;
  f.Show();
  f.A.SetEnabled(false);
  EXPECT_EQ(f.ActiveControl(), &f.B);
}

TEST_F(Headless, ChangeOnTypingAndOnAssignmentButNotForTheSameText) {
  Column f;
  int changes = 0;
  f.A.Change = [&] { ++changes; };
  f.Show();
  f.A.SetText("abc");
  EXPECT_EQ(changes, 1);
  f.A.SetText("abc");
  EXPECT_EQ(changes, 1);
  // End puts the caret behind "abc" wherever the assignment left it. The three edits then give
  // "abcd", "abc" and "ab", each raising Change once: 1 + 3 = 4.
  in.Press(kKeyEnd).Type("d").Press(kKeyBack).Press(kKeyBack);
  app.Run();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(f.A.Text(), "ab");
}

// Assigning a value acts like a click only when it alters the value: the first SetValue(true)
// counts, the second does not. The blank typed with the focus on the box toggles it back to false
// and makes the second click.
TEST_F(Headless, ValueAssignmentRaisesClick) {
  Column f;
  int clicks = 0;
  f.K.Click = [&] { ++clicks; };
  f.K.SetValue(true);
  f.K.SetValue(true);
  EXPECT_EQ(clicks, 1);
  f.Show();
  f.K.SetFocus();
  in.Press(' ');
  app.Run();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(f.K.Value());
}

class Options : public Form {
 public:
  // The option buttons are placed relative to their frame, so the row counter starts at 0 again
  // for the second group. The captions have five different hot letters, so Alt with one of them
  // chooses a button directly.
  Options() {
    Place(1, 1, 12, 50);
    R1.Place(0, 0, 6, 20);
    R2.Place(0, 22, 6, 20);
    int i = 0;
    for (OptionButton* o : {&A1, &A2, &A3}) o->Place(i++, 0, 1, 15);
    i = 0;
    for (OptionButton* o : {&B1, &B2}) o->Place(i++, 0, 1, 15);
    A1.SetCaption("&eins");
    A2.SetCaption("&zwei");
    A3.SetCaption("&drei");
    B1.SetCaption("&vier");
    B2.SetCaption("&fünf");
    for (OptionButton* o : {&A1, &A2, &A3, &B1, &B2}) o->Click = [this, o] { clicked.push_back(o); };
  }
  // The frames must be declared before the buttons, which take their frame as parent in the
  // constructor. That parent, not the form, decides the group.
  Frame R1{*this}, R2{*this};
  OptionButton A1{R1}, A2{R1}, A3{R1};
  OptionButton B1{R2}, B2{R2};
  std::vector<OptionButton*> clicked;
};

// Choosing A3 clears A1 but raises no Click for the cleared button, hence three entries for three
// assignments. From A3, the last of its group, Down wraps to A1; Tab then leaves the group
// altogether and lands on B2, the chosen one of the other frame. Alt+Z chooses A2 from there,
// across the groups.
TEST_F(Headless, OptionButtonsAreGroupedByTheirFrame) {
  Options f;
  f.A1.SetValue(true);
  f.B2.SetValue(true);
  f.A3.SetValue(true);
  EXPECT_FALSE(f.A1.Value());
  EXPECT_TRUE(f.A3.Value());
  EXPECT_TRUE(f.B2.Value()) << "the other frame's group is untouched";
  std::vector<OptionButton*> want{&f.A1, &f.B2, &f.A3};
  EXPECT_EQ(f.clicked, want);
  f.Show();
  EXPECT_EQ(f.ActiveControl(), &f.A3) << "Tab enters a group at its chosen button";
  in.Press(kKeyDown).Then([&] {
    EXPECT_TRUE(f.A1.Value()) << "the arrow wraps in the group and chooses";
    EXPECT_EQ(f.ActiveControl(), &f.A1);
  });
  in.Press(kKeyTab).Then([&] { EXPECT_EQ(f.ActiveControl(), &f.B2); });
  in.Alt('z').Then([&] { EXPECT_TRUE(f.A2.Value()); });
  app.Run();
}

// The focus stays in text box A, which has no use for either key, so they pass on to the buttons
// marked with SetDefault and SetCancel.
TEST_F(Headless, EnterPressesTheDefaultAndEscTheCancelButton) {
  Column f;
  f.Show();
  in.Press(kKeyReturn).Press(kKeyEscape);
  app.Run();
  EXPECT_EQ(f.log, "ok;abbruch;");
}

// Setting the key to 0 in KeyPress ends its handling before the default button is considered. Tab
// then moves to B, which has no such handler, and the second Enter gets through: one "ok;" for two
// Enters.
TEST_F(Headless, SwallowedEnterReachesNoButton) {
  Column f;
  f.A.KeyPress = [](int& key) {
    if (key == kKeyReturn) key = 0;
  };
  f.Show();
  in.Press(kKeyReturn).Press(kKeyTab).Press(kKeyReturn);
  app.Run();
  EXPECT_EQ(f.log, "ok;") << "only the Enter in B reached the default button";
}

// A typed character runs KeyDown, KeyPress, KeyUp; F1 and Ctrl+Left raise no KeyPress. KeyUp
// reports the key as it was pressed: still 120 after KeyPress turned x into y, and still 257 after
// KeyDown set F1 to 0. Only the text receives the replacement.
TEST_F(Headless, KeyEventsInOrderAndKeyPressCanReplace) {
  Column f;
  std::string log;
  f.A.KeyDown = [&](int& key, int shift) {
    log += "down" + std::to_string(key) + "/" + std::to_string(shift) + ";";
    if (key == kKeyF1) key = 0;
  };
  f.A.KeyPress = [&](int& key) {
    log += "press" + std::to_string(key) + ";";
    if (key == 'x') key = 'y';
  };
  f.A.KeyUp = [&](int& key, int) { log += "up" + std::to_string(key) + ";"; };
  f.Show();
  in.Type("x").Press(kKeyF1).Press(kKeyLeft, kCtrlMask);
  app.Run();
  EXPECT_EQ(log, "down120/0;press120;up120;down257/0;up257;down290/2;up290;");
  EXPECT_EQ(f.A.Text(), "y");
}

TEST_F(Headless, HotKeysPressToggleAndFocus) {
  Column f;
  Label l{f};
  l.Place(9, 0, 1, 10);
  l.SetCaption("&Bezug");
  // The label shares B's tab index but was created later, so it sorts between B and C. That makes
  // C the control after it, and a label can't take the focus itself.
  l.SetTabIndex(f.B.TabIndex());
  f.Show();
  // The letter case of a hot key doesn't count: Alt+o matches "&Ok" and Alt+K matches "&Kasten".
  // The first presses the button, the second toggles the check box.
  in.Alt('o').Alt('K').Alt('b');
  app.Run();
  EXPECT_EQ(f.log, "ok;");
  EXPECT_TRUE(f.K.Value());
  EXPECT_EQ(f.ActiveControl(), &f.C) << "a label's hot key focuses the control after it";
}

// When two controls share a letter, pressing one of them would be arbitrary, so each Alt+A steps
// to the next holder of the letter: from A to K, on to Ab and round to K again. Nothing is pressed
// or toggled on the way.
TEST_F(Headless, SharedHotLetterMovesTheFocusInsteadOfPressing) {
  Column f;
  f.K.SetCaption("&Anzeigen");  // shares "A" with Abbruch
  f.Show();
  in.Alt('a').Then([&] { EXPECT_EQ(f.ActiveControl(), &f.K); });
  in.Alt('a').Then([&] { EXPECT_EQ(f.ActiveControl(), &f.Ab); });
  in.Alt('a').Then([&] { EXPECT_EQ(f.ActiveControl(), &f.K); });
  app.Run();
  EXPECT_EQ(f.log, "");
  EXPECT_FALSE(f.K.Value());
}

// An Alt combination that matches no caption goes on to the focused control's KeyDown, with the
// Alt bit set in shift. It must not be taken for typing, so the text stays empty.
TEST_F(Headless, AltWithoutHotKeyReachesTheControl) {
  Column f;
  int got = 0;
  f.A.KeyDown = [&](int& key, int shift) {
    if (shift & kAltMask) got = key;
  };
  f.Show();
  in.Alt('q');
  app.Run();
  EXPECT_EQ(got, 'q');
  EXPECT_EQ(f.A.Text(), "");
}

// A form whose button opens another form modally.
class Opener : public Form {
 public:
  // log is shared by several forms and not owned, so it must outlive them. It shows the nesting:
  // the entry "back" is written only once the modal call has returned.
  explicit Opener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {
    Place(3, 3, 8, 30);
    // Reads the member, since the parameter name has been moved from by now.
    SetCaption(name_);
    Go.Place(1, 1, 1, 10);
    Go.SetCaption("&Weiter");
    Go.Click = [this] {
      log_->push_back(name_ + " opens");
      // next is looked at when the button is clicked, so a test can link the forms after building
      // them. Show(kModal) returns only when that form is hidden or unloaded; without a next form
      // a message box takes its place and its result is logged.
      if (next) next->Show(kModal);
      else log_->push_back("box " + std::to_string(MsgBox("Frage?", kOkCancel, "Box")));
      log_->push_back(name_ + " back");
    };
    Close.Place(3, 1, 1, 10);
    Close.SetCaption("&Zu");
    // As the cancel button, Close lets Esc hide the form, which ends the modal loop it runs in and
    // lets the opener's Click go on.
    Close.SetCancel(true);
    Close.Click = [this] { Hide(); };
  }
  // Null means the end of the chain: Go then asks with a message box. The form pointed to isn't
  // owned.
  Form* next = nullptr;
  CommandButton Go{*this}, Close{*this};

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

TEST_F(Headless, ModalFormsNestThreeDeepAndReturnInOrder) {
  std::vector<std::string> log;
  Opener a("A", &log), b("B", &log), c("C", &log);
  a.next = &b;
  b.next = &c;
  a.Show();
  // Go is no default button; Enter presses it because it comes first in tab order and so has the
  // focus when its form opens.
  in.Press(kKeyReturn);  // A's Weiter: B modal
  in.Press(kKeyReturn);  // B's Weiter: C modal
  in.Press(kKeyReturn);  // C's Weiter: message box
  in.Then([&] {
    EXPECT_EQ(app.ActiveForm()->Caption(), "Box");
    EXPECT_NE(term.screen.FindRow("Frage?"), -1) << term.screen.Dump();
  });
  // Cancel comes back as 2 and logs "box 2", then "C back". C itself stays open, as only the box
  // was closed.
  in.Press(kKeyEscape);  // box: Cancel
  in.Then([&] { EXPECT_EQ(app.ActiveForm(), &c); });
  in.Alt('w');           // a modal C blocks the others: this is C's button again
  in.Press(kKeyReturn);  // box: OK
  in.Press(kKeyEscape);  // C closes
  in.Press(kKeyEscape);  // B closes
  app.Run();
  // Each level logs "back" only after the level above it has closed. Once C is hidden, B's waiting
  // Click continues; once B is hidden, A's does. A was shown modeless and remains visible.
  std::vector<std::string> want{"A opens", "B opens", "C opens", "box 2",   "C back",
                                "C opens", "box 1",   "C back",  "B back", "A back"};
  EXPECT_EQ(log, want);
  EXPECT_FALSE(in.RanOutInModal());
  EXPECT_TRUE(a.Visible());
  EXPECT_FALSE(b.Visible());
}

// A reason longer than the box is wrapped at blanks (a long path without one
// after 76 characters), so every word of it is on the screen.
TEST_F(Headless, MessageBoxWrapsLongLinesInsteadOfCuttingThem) {
  // The path has 15 + 70 + 9 = 94 characters, too many for one line. The first 76 hold the 15 of
  // the directory and 61 of the p; the other 9 begin the next line, where the rest of the sentence
  // still fits.
  const std::string path = "/home/benutzer/" + std::string(70, 'p') + "/DEMO.VMC";
  const std::string text = "Datei " + path + " kann nicht geschrieben werden: Datenträger voll."_cp437;
  // Queued before MsgBox is called, because MsgBox runs the loop itself and returns only when the
  // script has answered it. No app.Run() is needed.
  in.Then([&] {
    const std::string screen = term.screen.Dump();
    const int first = term.screen.FindRow("Datei");
    ASSERT_NE(first, -1) << screen;
    std::string shown;
    // The line break between the rows keeps a search from matching across two of them, so each
    // expected piece must stand on one row.
    for (int row = first; row < first + 3; ++row) shown += term.screen.Row(row) + "\n";
    EXPECT_NE(shown.find("/home/benutzer/" + std::string(61, 'p')), std::string::npos) << screen;
    EXPECT_NE(shown.find(std::string(9, 'p') + "/DEMO.VMC kann nicht geschrieben werden: Datenträger voll."_cp437),
              std::string::npos)
        << screen;
  });
  in.Press(kKeyReturn);
  MsgBox(text, kOkOnly, "VMConf");
  EXPECT_FALSE(in.RanOutInModal());
}

TEST_F(Headless, ClicksOnFormsBelowAModalFormAreRefused) {
  std::vector<std::string> log;
  Opener a("A", &log), b("B", &log);
  a.next = &b;
  b.Place(12, 40, 8, 30);
  a.Show();
  // Go is at layout row 1, column 1, so the point lies in its second column. B is placed at row
  // 12, column 40 and doesn't cover it: the second click fails because B is modal, not because B
  // is in the way.
  int go_row = a.Row() + 1, go_col = a.Col() + 2;
  in.Click(go_row, go_col);  // opens B modally
  in.Click(go_row, go_col);  // on A: refused
  in.Then([&] { EXPECT_EQ(term.screen.beeps(), 1); });
  in.Press(kKeyEscape);
  app.Run();
  std::vector<std::string> want{"A opens", "A back"};
  EXPECT_EQ(log, want);
}

// With no input left, B can never be closed by the script, and a loop waiting for that would hang.
// Instead the application ends, the nested loop returns and so does Run. RanOutInModal() lets
// other tests make sure that they did close their windows.
TEST_F(Headless, ScriptEndingInsideAModalLoopEndsTheApplication) {
  std::vector<std::string> log;
  Opener a("A", &log), b("B", &log);
  a.next = &b;
  a.Show();
  in.Press(kKeyReturn);
  app.Run();
  EXPECT_TRUE(in.RanOutInModal());
  EXPECT_TRUE(app.Ended());
}

class Ticker : public Form {
 public:
  Ticker() {
    Place(0, 0, 5, 20);
    // Setting the interval doesn't start the timer here; the test enables it before showing the
    // form.
    Z.SetInterval(100);
    Z.Timer = [this] { ++ticks; };
  }
  FormTimer Z{*this};
  int ticks = 0;
};

// The virtual clock moves only by Advance. The timer is silent at 99 and fires at 100, then twice
// more during the modal loop at 200 and 300. The jump of 1000 covers ten intervals but adds a
// single tick, giving 4.
TEST_F(Headless, TimerFiresWhileAModalFormIsOpen) {
  Ticker t;
  std::vector<std::string> log;
  Opener a("A", &log);
  t.Z.SetEnabled(true);
  t.Show();
  in.Advance(99).Then([&] { EXPECT_EQ(t.ticks, 0); });
  in.Advance(1).Then([&] { EXPECT_EQ(t.ticks, 1); });
  in.Then([&] {
    // This callback doesn't return until Esc hides A, so the steps queued after it are played by
    // the nested loop inside it. "modal done" is therefore logged last.
    a.Show(kModal);  // the modal loop runs the rest of the script
    log.push_back("modal done");
  });
  in.Advance(100).Advance(100).Then([&] {
    EXPECT_EQ(t.ticks, 3) << "the timer of the form below fires while A is modal";
    EXPECT_TRUE(a.Visible());
  });
  in.Advance(1000).Then([&] { EXPECT_EQ(t.ticks, 4) << "a late pass fires once"; });
  in.Press(kKeyEscape);
  app.Run();
  EXPECT_EQ(log.back(), "modal done");
  t.Z.SetEnabled(false);
  // A second Run continues with newly queued steps. With the timer disabled, even ten intervals
  // leave the count at 4.
  in.Advance(1000);
  app.Run();
  EXPECT_EQ(t.ticks, 4);
}

TEST_F(Headless, DoEventsLetsAButtonClickThrough) {
  // A long handler (a statistics run) polls its stop button.
  Column f;
  bool stop = false;
  int rounds = 0;
  f.OK.Click = [&] {
    // Esc is still in the script while this handler runs. DoEvents takes it and runs the cancel
    // button's Click inside this loop, which sets stop. The limit of 1000 rounds makes a failure
    // end the test instead of hanging it.
    for (rounds = 0; rounds < 1000 && !stop; ++rounds) app.DoEvents();
  };
  f.Ab.Click = [&] { stop = true; };
  f.Show();
  in.Press(kKeyReturn).Press(kKeyEscape);
  app.Run();
  EXPECT_TRUE(stop);
  EXPECT_LT(rounds, 1000);
}

class Lists : public Form {
 public:
  Lists() {
    Place(1, 1, 20, 60);
    // Five rows without a border: on the screen the items take rows 1 to 5, which the click
    // positions below count on.
    L.Place(0, 0, 5, 30);
    L.Click = [this] { ++clicks; };
    L.DblClick = [this] { ++dbl; };
  }
  ListBox L{*this};
  int clicks = 0, dbl = 0;
};

TEST_F(Headless, SortedListOrderAndFullAnswer) {
  Lists f;
  f.L.SetSorted(true);
  // Six items fit, so the seventh AddItem must return false and leave the list as it is.
  f.L.SetCapacity(6);
  for (const std::string& s :
       std::vector<std::string>{"meier", "Abel", "Zander", FromUtf8("Ärger"), "abel", "Meier"})
    EXPECT_TRUE(f.L.AddItem(s));
  EXPECT_FALSE(f.L.AddItem("Xaver")) << "full";
  EXPECT_TRUE(f.L.Full());
  std::vector<std::string> got;
  for (int i = 0; i < f.L.ListCount(); ++i) got.push_back(f.L.List(i));
  // Capitals and small letters compare alike (ties in byte order); the
  // umlaut sorts by its byte, behind the letters.
  std::vector<std::string> want{"Abel", "abel", "Meier", "meier", "Zander", FromUtf8("Ärger")};
  EXPECT_EQ(got, want);
  // Without "Abel" the list starts abel, Meier. "Mann" sorts between them, so NewIndex reports 1,
  // the place found by sorting rather than the end of the list. The removal also made room in the
  // full list.
  f.L.RemoveItem(0);
  EXPECT_TRUE(f.L.AddItem("Mann"));
  EXPECT_EQ(f.L.NewIndex(), 1);
}

TEST_F(Headless, ListIndexClicksAndKeys) {
  Lists f;
  for (const char* s : {"a", "b", "c", "d", "e", "f", "g"}) f.L.AddItem(s);
  EXPECT_EQ(f.L.ListIndex(), -1);
  f.L.SetListIndex(2);
  EXPECT_EQ(f.clicks, 1);
  f.L.SetListIndex(2);
  EXPECT_EQ(f.clicks, 1);
  // Six items remain, with the last index 5. Nothing is selected now, so the later checks start
  // from -1.
  f.L.RemoveItem(2);
  EXPECT_EQ(f.L.ListIndex(), -1) << "removing the selected item leaves none selected";
  f.Show();
  in.Press(kKeyDown).Press(kKeyEnd).Then([&] {
    EXPECT_EQ(f.L.ListIndex(), 5);
    EXPECT_EQ(f.L.TopIndex(), 1) << "the list scrolls to show the selection";
  });
  // The top item is 1 after scrolling, so screen row 1 shows item 1 and row 3 shows item 1 + 2 =
  // 3. Selecting an item already in view doesn't scroll the list.
  in.Click(1, 3).Then([&] { EXPECT_EQ(f.L.ListIndex(), 1); });
  in.DoubleClick(3, 3);
  app.Run();
  EXPECT_EQ(f.L.ListIndex(), 3);
  EXPECT_EQ(f.dbl, 1);
}

// Typed letters select the next item that begins with them, case-blind,
// umlauts too, an item beginning at its first letter unless the typed text
// starts with another character; a pause of a second on the application's
// clock starts a new search, the same letter again moves on.
TEST_F(Headless, TypingInAListSelectsTheNextItemBeginningWithIt) {
  Lists f;
  for (const char* s : {"/FIDO/LINUX.GER", "/FIDO/SYSOP.GER", "/SUEDNETZ/REGIONAL", "/SUEDNETZ/SPORT",
                        "\"Linux\" ; \"Unix\"", "\x8E" "rger", "\x99sterreich", "' Kommentar"})
    f.L.AddItem(s);
  f.L.SetListIndex(0);
  f.Show();
  struct Step {
    std::string keys;  // code page 437 bytes typed without a pause
    int pause_ms;      // before the keys
    int want;
  } steps[] = {
      {"s", 0, 2},        // "/SUEDNETZ/..." begins with S at its first letter
      {"uedx", 0, -1},    // no item goes on with "SUEDX": a beep, the choice stays
      {"S", 1001, 3},     // a new search after the pause: the next S
      {"S", 0, 2},        // the same letter again: on, round to the first S
      {"\x84", 1001, 5}, // ä finds Ärger
      {"\x94S", 1001, 6}, // öS finds Österreich
      {"l", 1001, 4},     // the next L from the chosen item on
      {"/f", 1001, 0},    // typed with its "/": from the item's very start
      {"'", 1001, 7},
  };
  int last = 0;
  for (const Step& st : steps) {
    in.Advance(st.pause_ms).TypeBytes(st.keys).Then([&f, &st, &last] {
      const int want = st.want < 0 ? last : st.want;
      EXPECT_EQ(f.L.ListIndex(), want) << "typed " << st.keys;
      last = f.L.ListIndex();
    });
  }
  // With nothing chosen the search starts at the first item.
  in.Then([&f] { f.L.SetListIndex(-1); }).Advance(1001).TypeBytes("f").Then([&f] {
    EXPECT_EQ(f.L.ListIndex(), 0);
  });
  app.Run();
  EXPECT_EQ(term.screen.beeps(), 1) << "only the search that found nothing";
}

// The chosen line looks the same in every list, focused or not: in the
// active title colours, apart from the other items and from the list's
// empty rows; a list in the title colours has its colours swapped there.
// Without colours it takes the other video than the list.
TEST_F(Headless, TheChosenLineHasOneLookFocusedOrNot) {
  Form f;
  f.Place(1, 1, 20, 70);
  ListBox a{f}, b{f};
  a.Place(0, 0, 5, 30);
  b.Place(0, 32, 5, 30);
  a.SetColors(kBlack, kLightGray);
  b.SetColors(app.settings().active_title_fore, app.settings().active_title_back);
  for (ListBox* l : {&a, &b}) {
    for (const char* s : {"eins", "zwei"}) l->AddItem(s);
    l->SetListIndex(1);
  }
  f.Show();
  const std::uint8_t title = MakeAttr(app.settings().active_title_fore, app.settings().active_title_back);
  for (ListBox* focused : {&a, &b}) {
    focused->SetFocus();
    app.Refresh();
    for (ListBox* l : {&a, &b}) {
      const int row = l->ScreenRow(), col = l->ScreenCol();
      const Cell& chosen = term.screen.At(row + 1, col);
      const Cell& other = term.screen.At(row, col);
      const Cell& empty = term.screen.At(row + 3, col);
      const std::uint8_t want = l == &a ? title : MakeAttr(AttrBack(title), AttrFore(title));
      EXPECT_EQ(chosen.attr, want) << (l == &a ? "a" : "b");
      EXPECT_NE(chosen.attr, other.attr);
      EXPECT_NE(AttrBack(chosen.attr), AttrBack(empty.attr));
      EXPECT_TRUE(chosen.marks & kMarkFocus);
      EXPECT_FALSE(other.marks & kMarkFocus);
      EXPECT_EQ(term.screen.At(row + 1, col + 20).attr, want) << "over the whole line";
    }
  }
}

// The bottom row shows the keys that the window in front declares, a key
// bound to a field only while that field has the focus, F12 while it
// switches windows; the window's status text beside them, or alone when
// both do not fit. Nothing of a window's layout moves for it.
TEST_F(Headless, KeyLineShowsTheKeysOfTheWindowInFront) {
  Form back;
  back.Place(1, 1, 23, 78);
  Column front;
  front.SetKeyLine({{"F1", "Hilfe"}, {"F2", "Bretter", &front.B}, {"Esc", "Abbruch"}});
  back.SetKeyLine({{"Esc", "Ende"}});
  back.Show();
  app.Refresh();
  EXPECT_EQ(term.screen.Row(24).substr(0, 13), FromUtf8("╚═ Esc Ende ═")) << term.screen.Dump();
  const Cell& key = term.screen.At(24, 3);
  EXPECT_EQ(key.attr, MakeAttr(app.settings().active_title_fore, app.settings().active_title_back));
  EXPECT_TRUE(key.marks & kMarkReverse) << "the key name in reverse without colours";
  front.Show();
  app.Refresh();
  EXPECT_NE(term.screen.Row(24).find(" F1 Hilfe \xC4 F12 Fenster \xC4 Esc Abbruch "), std::string::npos)
      << term.screen.Dump();
  EXPECT_EQ(term.screen.Row(24).find("F2"), std::string::npos);
  front.B.SetFocus();
  app.Refresh();
  EXPECT_NE(term.screen.Row(24).find(" F1 Hilfe \xC4 F2 Bretter \xC4 F12 Fenster \xC4 Esc Abbruch "),
            std::string::npos)
      << term.screen.Dump();
  front.SetStatusText("Geschrieben: STATS.TXT");
  app.Refresh();
  EXPECT_NE(term.screen.Row(24).find(" Geschrieben: STATS.TXT \xD9"), std::string::npos) << term.screen.Dump();
  EXPECT_NE(term.screen.Row(24).find(" Esc Abbruch "), std::string::npos);
  front.SetStatusText("Geschrieben: " + std::string(60, 'x'));
  app.Refresh();
  EXPECT_EQ(term.screen.Row(24).find("Esc"), std::string::npos) << "the long status has the row alone";
  EXPECT_NE(term.screen.Row(24).find("Geschrieben: xxx"), std::string::npos) << term.screen.Dump();
  // A window whose bottom line lies in the row keeps its corners.
  Form narrow;
  narrow.Place(10, 3, 14, 60);
  narrow.SetKeyLine({{"Esc", "Ende"}});
  narrow.Show();
  app.Refresh();
  EXPECT_EQ(term.screen.Row(24).substr(2, 16), FromUtf8("╚═ F12 Fenster ═")) << term.screen.Dump();
  EXPECT_EQ(term.screen.At(24, 63).ch, 0xBC);
}

TEST_F(Headless, ListLineShowsTheItemBeginningWithTabsAndControlBytes) {
  Lists f;
  // The five tabs push the last three bytes beyond the 30 columns of the list. What remains in
  // view is the name, six cells with the arrow glyph, and 24 blanks.
  f.L.AddItem(std::string("Brett\x1B") + "\t\t\t\t\t\xFE\x01\x02");
  f.Show();
  app.Refresh();
  std::string row = term.screen.Row(1).substr(1, 30);
  EXPECT_EQ(row, std::string("Brett\x1B") + std::string(24, ' '));
  // Offsets count UTF-8 bytes here: the outline's left line in column 0 takes three, then "Brett"
  // five and the arrow three, so the text is 8 bytes from offset 3.
  EXPECT_EQ(term.screen.RowUtf8(1).substr(3, 8), "Brett←");
}

TEST_F(Headless, MultiLineEditorHoldsAndEdits32000Bytes) {
  Form f;
  f.Place(1, 1, 15, 60);
  TextBox t{f};
  t.Place(0, 0, 13, 57);
  t.SetMultiLine(true);
  t.SetScrollBars(ScrollBars::kBoth);
  std::string text;
  while (text.size() < 32000 - 12) text += "Zeile " + std::to_string(text.size() % 1000) + "\r\n";
  text.resize(32000 - 2, 'x');
  text += "\r\n";
  ASSERT_EQ(text.size(), 32000u);
  t.SetText(text);
  EXPECT_EQ(t.Text(), text);
  f.Show();
  // To the end, a new line with an umlaut, then join it back.
  in.Press(kKeyEnd, kCtrlMask).Type("ä").Press(kKeyReturn).Type("b");
  in.Then([&] {
    EXPECT_EQ(t.Text().size(), 32000u + 4);
    EXPECT_EQ(t.Text().substr(32000), "ä\r\nb"_cp437);
  });
  // Home and Back at the start of the line remove the line break as one unit, joining "ä" and "b";
  // the second Back deletes the "ä". Of the four added bytes only "b" is left.
  in.Press(kKeyHome).Press(kKeyBack).Press(kKeyBack);
  in.Press(kKeyHome, kCtrlMask).Press(kKeyDelete).Press(kKeyPageDown).Press(kKeyPageUp);
  app.Run();
  EXPECT_EQ(t.Text(), text.substr(1) + "b");
  EXPECT_EQ(t.CaretLine(), 0);
  EXPECT_EQ(term.screen.Row(1).substr(1, 10), std::string("eile 0") + std::string(4, ' '));
}

TEST_F(Headless, MultiLineCursorKeysKeepTheColumnAndScroll) {
  Form f;
  f.Place(1, 1, 6, 30);
  TextBox t{f};
  t.Place(0, 0, 3, 10);
  t.SetMultiLine(true);
  t.SetText("abcdefghijklmnop\r\nab\r\nabcdef\r\nx\r\ny");
  f.Show();
  in.Press(kKeyEnd).Then([&] { EXPECT_EQ(t.CaretColumn(), 16); });
  in.Press(kKeyDown).Then([&] { EXPECT_EQ(t.CaretColumn(), 2); });
  in.Press(kKeyDown).Then([&] { EXPECT_EQ(t.CaretColumn(), 6) << "the wanted column is kept"; });
  in.Press(kKeyDown).Press(kKeyDown).Then([&] {
    EXPECT_EQ(t.CaretLine(), 4);
    EXPECT_EQ(t.TopLine(), 2);
  });
  in.Press(kKeyRight).Press(kKeyRight).Then([&] { EXPECT_EQ(t.CaretLine(), 4) << "end of text"; });
  app.Run();
  EXPECT_EQ(term.screen.Row(1).substr(1, 10), "abcdef    ");
  EXPECT_TRUE(term.screen.cursor_visible());
  EXPECT_EQ(term.screen.cursor_row(), 3);
  EXPECT_EQ(term.screen.cursor_col(), 2);
}

TEST_F(Headless, LongLinesScrollSidewaysWithTheCursor) {
  Form f;
  f.Place(1, 1, 6, 30);
  TextBox t{f};
  // The vertical scroll bar takes one of the 11 columns, leaving 10 for text.
  t.Place(0, 0, 3, 11);
  t.SetMultiLine(true);
  t.SetScrollBars(ScrollBars::kVertical);
  std::string line;
  for (int i = 0; i < 10; ++i) line += std::string(1, char('0' + i)) + "bcdefghij";
  t.SetText(line + "\r\nkurz");
  f.Show();
  // The line has 100 characters and the caret behind the last one needs a cell too. Columns 91 to
  // 100 are shown: nine characters and a blank, with the cursor in the tenth cell, screen column
  // 10.
  in.Press(kKeyEnd).Then([&] {
    EXPECT_EQ(term.screen.Row(1).substr(1, 10), "bcdefghij ") << "the end of the line is shown";
    EXPECT_EQ(term.screen.cursor_col(), 10);
  });
  in.Press(kKeyDown).Then([&] {
    EXPECT_EQ(term.screen.Row(2).substr(1, 10), "kurz      ") << "back to the line start";
    EXPECT_EQ(term.screen.cursor_col(), 5);
  });
  app.Run();
}

// The limit of 3 refuses the d with a beep. Locked blocks the user's typing and deleting but not
// the assignment from code, and it does so silently, so the total stays at one beep.
TEST_F(Headless, SingleLineFieldRefusesBeyondMaxLengthAndWhenLocked) {
  Column f;
  f.A.SetMaxLength(3);
  f.B.SetLocked(true);
  f.B.SetText("fest");
  f.Show();
  in.Type("abcd").Press(kKeyTab).Type("x").Press(kKeyBack).Press(kKeyHome).Press(kKeyDelete);
  app.Run();
  EXPECT_EQ(f.A.Text(), "abc");
  EXPECT_EQ(f.B.Text(), "fest");
  EXPECT_EQ(term.screen.beeps(), 1);
}

// Text is held in code page 437, which has ü but no euro sign. That character is dropped alone;
// the ones around it are still entered.
TEST_F(Headless, TypedCharacterWithoutByteIsRefusedWithABeep) {
  Column f;
  f.Show();
  in.Type("a€ü");
  app.Run();
  EXPECT_EQ(f.A.Text(), "aü"_cp437);
  EXPECT_EQ(term.screen.beeps(), 1);
}

TEST_F(Headless, ControlBytesAreDrawnAsGlyphs) {
  Column f;
  f.SetCaption(std::string("Titel\x1B"));
  // The literal is split before b because a hexadecimal escape takes all hex digits that follow,
  // and b is one. A carriage return and line feed in a single-line field take a cell each and
  // break nothing.
  f.A.SetText(std::string("a\x1B\x07\x0D\x0A" "b"));
  f.OK.SetCaption(std::string("&O\x1B"));
  f.Show();
  app.Refresh();
  EXPECT_EQ(term.screen.Row(f.Row()).substr(f.Col(), 6), std::string("a\x1B\x07\x0D\x0A" "b"));
  EXPECT_NE(term.screen.RowUtf8(f.Row()).find("a←•♪◙b"), std::string::npos);
  EXPECT_NE(term.screen.RowUtf8(f.Row() - 1).find("Titel←"), std::string::npos);
}

TEST_F(Headless, ScreenShowsFramesCaptionsAndHotKeyColours) {
  DemoForm d;
  app.settings().hotkey_fore = kYellow;
  d.Show();
  app.Refresh();
  // Position 0 means that the outline's left line is in column 0 and the form's own frame follows
  // directly in column 1.
  EXPECT_EQ(term.screen.RowUtf8(1).find("║┌ Größe & Übersicht ─"), 0u) << term.screen.Dump();
  EXPECT_NE(term.screen.RowUtf8(3).find("(•) kurz"), std::string::npos);
  int name_row = 2, name_col = 2;
  EXPECT_EQ(term.screen.At(name_row, name_col).ch, 'N');
  EXPECT_EQ(AttrFore(term.screen.At(name_row, name_col).attr), kYellow) << "the hot letter";
  EXPECT_EQ(AttrFore(term.screen.At(name_row, name_col + 1).attr), kBlack);
  // Underlined too, for terminals without colours and colours close together.
  EXPECT_TRUE(term.screen.At(name_row, name_col).marks & kMarkUnderline);
  EXPECT_FALSE(term.screen.At(name_row, name_col + 1).marks & kMarkUnderline);
}

// The first call of TakeRowsWritten discards the count of the initial painting. Typing one letter
// changes the text and the cursor in a single row, so one row is written, not the whole screen.
TEST_F(Headless, OnlyChangedRowsAreWritten) {
  Column f;
  f.Show();
  app.Refresh();
  term.screen.TakeRowsWritten();
  in.Type("q");
  app.Run();
  EXPECT_EQ(term.screen.TakeRowsWritten(), 1);
}

TEST_F(Headless, ThreeDimensionalLookDrawsShadows) {
  Column f;
  app.settings().three_d = true;
  f.Show();
  app.Refresh();
  // Below the window's outline, which lies one row below the layout.
  EXPECT_EQ(term.screen.At(f.Row() + f.Height() + 1, f.Col() + 5).attr, 0x08);
  // The setting is read when painting: a Refresh is enough to remove the shadow, without showing
  // the form again.
  app.settings().three_d = false;
  app.Refresh();
  EXPECT_NE(term.screen.At(f.Row() + f.Height() + 1, f.Col() + 5).attr, 0x08);
}

// The points are layout positions added to the form's corner: row 5 is K, row 7 with column 14
// lies inside Ab, which starts at 12, and row 2 is the third text box. Each click both focuses its
// control and does what that kind of control does.
TEST_F(Headless, MouseClickFocusesAndPresses) {
  Column f;
  f.Show();
  in.Click(f.Row() + 5, f.Col() + 1);   // the check box
  in.Click(f.Row() + 7, f.Col() + 14);  // Abbruch
  in.Click(f.Row() + 2, f.Col() + 3);   // text box C
  app.Run();
  EXPECT_TRUE(f.K.Value());
  EXPECT_EQ(f.log, "abbruch;");
  EXPECT_EQ(f.ActiveControl(), &f.C);
}

TEST_F(Headless, ScrollBarValueKeysAndChange) {
  Form f;
  f.Place(0, 0, 3, 30);
  HScrollBar h{f};
  h.Place(0, 0, 1, 26);
  h.SetMin(1);
  h.SetMax(50);
  int changes = 0;
  // Attached after the range is set, so adjustments made by SetMin and SetMax aren't counted.
  // SetValue(1) then finds the value already 1 and raises nothing.
  h.Change = [&] { ++changes; };
  h.SetValue(1);
  EXPECT_EQ(changes, 0);
  h.SetValue(99);
  EXPECT_EQ(h.Value(), 50);
  f.Show();
  // The assignment of 99 was cut to 50 (change 1). Home goes to 1, two steps right to 2 and 3, and
  // the click on the last column, the bar's right end, one step further to 4: five changes in all.
  in.Press(kKeyHome).Press(kKeyRight).Press(kKeyRight).Click(0, 25);
  app.Run();
  EXPECT_EQ(h.Value(), 4);
  EXPECT_EQ(changes, 5);
}

// The form shown last is on top and active. Switching brings the other one to the front, and the
// typed letters show that the input really follows: x goes to a, y to b.
TEST_F(Headless, CtrlF6SwitchesBetweenModelessWindows) {
  Column a, b;
  b.Place(14, 40, 5, 30);
  a.Show();
  b.Show();
  EXPECT_EQ(app.ActiveForm(), &b);
  in.Press(kKeyF6, kCtrlMask).Then([&] { EXPECT_EQ(app.ActiveForm(), &a); });
  in.Type("x").Press(kKeyF6, kCtrlMask).Type("y");
  app.Run();
  EXPECT_EQ(a.A.Text(), "x");
  EXPECT_EQ(b.A.Text(), "y");
}

TEST_F(Headless, F12SwitchesLikeCtrlF6ButNotOutOfAModalWindow) {
  Column a, b;
  b.Place(14, 40, 5, 30);
  a.Show();
  b.Show();
  in.Press(kKeyF12).Type("x").Press(kKeyF12).Type("y");
  in.Then([&] {
    Column modal;
    modal.Place(5, 5, 5, 30);
    // Queued before the modal Show, which doesn't return until Hide is called. The callback may
    // refer to the local form for the same reason: it runs while Show is still waiting.
    in.Press(kKeyF12).Then([&] {
      EXPECT_EQ(app.ActiveForm(), &modal);
      modal.Hide();
    });
    modal.Show(kModal);
  });
  app.Run();
  EXPECT_EQ(a.A.Text(), "x");
  EXPECT_EQ(b.A.Text(), "y");
  EXPECT_EQ(app.ActiveForm(), &b);
}

TEST_F(Headless, UnloadingTheLastFormEndsRun) {
  DemoForm d;
  d.Show();
  // The demo's Alt+E unloads it. No form is left then, so Run returns at once with the three
  // letters queued next still unread.
  in.Alt('e');
  in.Type("nie");  // never reached: the program has ended
  app.Run();
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(in.Remaining(), 3u);
}

TEST_F(Headless, DemoFormAddsNamesThroughTheDefaultButton) {
  DemoForm d;
  d.Show();
  // After Alt+G the typed "ochs" is added as "OCHS". It sorts before "Ochs" because the two
  // compare alike without case and C comes before c in byte order.
  in.Type("Müller").Press(kKeyReturn).Alt('g').Alt('n').Type("ochs").Press(kKeyReturn);
  app.Run();
  ASSERT_EQ(d.LNamen.ListCount(), 7);
  EXPECT_EQ(d.LNamen.List(3), FromUtf8("Müller"));
  EXPECT_EQ(d.LNamen.List(4), "OCHS") << "ties of letter case in byte order";
  EXPECT_EQ(d.LNamen.List(5), "Ochs");
}

// A window with unsaved changes that asks before it ends, as the program's
// main window does.
class Asking : public Form {
 public:
  Asking() {
    Place(2, 2, 6, 40);
    field.Place(0, 0, 1, 20);
    field.Change = [this] { changed = true; };
    ende.Place(2, 0, 1, 10);
    ende.SetCaption("&Ende");
    ende.SetCancel(true);
    ende.Click = [this] {
      // The question is asked only after a change; with none, the test short-circuits and the
      // application ends at once. Any answer but Ok returns with everything as it was.
      if (changed && MsgBox("Speichern?", kOkCancel, "Save") != kMsgOk) return;
      App().End();
    };
  }
  TextBox field{*this};
  CommandButton ende{*this};
  bool changed = false;
};

TEST_F(Headless, TooSmallTerminalPassesOnlyEscAndEndsAtOnceWithNothingToAsk) {
  Asking f;
  f.Show();
  // One row and one column short of 25 by 80. The four keys queued next beep once each and the
  // click adds none; neither reaches the form, so changed stays false and Esc needs no question.
  term.screen.SetSize(24, 79);
  in.Type("xy").Press(kKeyTab).Press(kKeyReturn).Click(4, 3);
  in.Then([&] {
    EXPECT_EQ(f.field.Text(), "") << "typed blind";
    EXPECT_EQ(term.screen.beeps(), 4);
    EXPECT_FALSE(app.Ended());
  });
  in.Press(kKeyEscape);
  app.Run();
  EXPECT_TRUE(app.Ended());
  EXPECT_FALSE(in.RanOutInModal());
}

TEST_F(Headless, QuestionOpenedWhileTooSmallWaitsUntilTheTerminalIsLargeEnough) {
  Asking f;
  f.Show();
  in.Type("neu");
  // Done in a callback so that "neu" is typed while the terminal is still large enough. Esc then
  // finds unsaved changes and opens the question in a screen too small to show it.
  in.Then([&] { term.screen.SetSize(20, 70); });
  in.Press(kKeyEscape);  // asks whether to save
  in.Then([&] {
    EXPECT_NE(app.ActiveForm(), &f);
    EXPECT_TRUE(term.screen.question_waits());
  });
  // Neither Esc nor Enter answers it blind.
  in.Press(kKeyEscape).Press(kKeyReturn).Press(kKeyEscape);
  in.Then([&] {
    EXPECT_NE(app.ActiveForm(), &f) << "still asking";
    EXPECT_EQ(term.screen.beeps(), 3);
    EXPECT_FALSE(app.Ended());
    term.screen.SetSize(40, 100);
  });
  // The resize event follows the new size, so that the question can be painted before the next
  // callback looks for it. From here on keys answer it again.
  in.Event(InputEvent{InputEvent::Kind::kResize});
  in.Then([&] {
    EXPECT_FALSE(term.screen.question_waits());
    EXPECT_NE(term.screen.FindRow("Speichern?"), -1) << term.screen.Dump();
  });
  in.Press(kKeyEscape);  // seen now: Esc cancels the question
  in.Then([&] {
    EXPECT_EQ(app.ActiveForm(), &f);
    EXPECT_FALSE(app.Ended());
    EXPECT_EQ(f.field.Text(), "neu") << "the changes are kept";
  });
  in.Press(kKeyEscape).Press(kKeyReturn);  // asks again; Ok
  app.Run();
  EXPECT_TRUE(app.Ended());
  EXPECT_FALSE(in.RanOutInModal());
}

// ------------------------------------------------------------ the look

// A form whose every cell holds an 'x': what shows through a window above.
class Wall : public Form {
 public:
  // 23 by 78 at row 1, column 1 leaves exactly the edge of a screen of 25 by 80 for the outline.
  Wall() {
    Place(1, 1, 23, 78);
    SetCaption("Unten");
    for (int r = 0; r < 23; ++r) {
      rows[r].Place(r, 0, 1, 78);
      rows[r].SetCaption(std::string(78, 'x'));
    }
  }
  // Each label needs its form as constructor argument, so all 23 are written out. The count must
  // match the array and the loop in the constructor.
  Label rows[23] = {Label{*this}, Label{*this}, Label{*this}, Label{*this}, Label{*this},
                    Label{*this}, Label{*this}, Label{*this}, Label{*this}, Label{*this},
                    Label{*this}, Label{*this}, Label{*this}, Label{*this}, Label{*this},
                    Label{*this}, Label{*this}, Label{*this}, Label{*this}, Label{*this},
                    Label{*this}, Label{*this}, Label{*this}};
};

class Small : public Form {
 public:
  // The layout covers rows 8 to 11 and columns 20 to 49, so the outline runs from row 7 to 12 and
  // column 19 to 50. The checks on the screen use these numbers.
  Small() {
    Place(8, 20, 4, 30);
    SetCaption("Oben");
    text.Place(0, 1, 1, 20);
    text.SetCaption("Inhalt");
    ok.Place(1, 8, 3, 12);
    ok.SetCaption("&Ok");
    ok.SetCancel(true);
    ok.Click = [this] { UnloadForm(); };
  }
  Label text{*this};
  CommandButton ok{*this};
};

TEST_F(Headless, ModalWindowStandsInItsOutlineAboveTheWindowBelow) {
  app.settings().three_d = true;
  Wall wall;
  Small top;
  wall.Show();
  in.Then([&] {
    const MemoryScreen& sc = term.screen;
    // The outline: one cell around the layout, double while active, the
    // caption centred in its top line.
    EXPECT_EQ(sc.At(7, 19).ch, 0xC9) << sc.Dump();
    EXPECT_EQ(sc.At(7, 50).ch, 0xBB);
    EXPECT_EQ(sc.At(12, 19).ch, 0xC8);
    EXPECT_EQ(sc.At(12, 50).ch, 0xBC);
    // The outline is 32 cells wide and the caption with its blanks 6, so it starts (32 - 6) / 2 =
    // 13 cells in, at column 19 + 13 = 32.
    EXPECT_EQ(sc.Row(7).substr(32, 6), " Oben ");
    EXPECT_EQ(sc.At(7, 33).attr, MakeAttr(kWhite, kBlue)) << "the active title colours";
    for (int r = 7; r <= 12; ++r)
      for (int c = 19; c <= 50; ++c) EXPECT_NE(sc.At(r, c).ch, 'x') << "row " << r << " col " << c;
    // The shadow darkens what lies below and right of the outline.
    for (auto [r, c] : {std::pair{8, 51}, {12, 52}, {13, 21}, {13, 52}}) {
      EXPECT_EQ(sc.At(r, c).ch, 'x') << r << "," << c;
      EXPECT_EQ(sc.At(r, c).attr, 0x08) << r << "," << c;
    }
    EXPECT_NE(sc.At(13, 20).attr, 0x08) << "the shadow starts two columns in";
    // The window below: its outline is single now, in the inactive colours.
    EXPECT_EQ(sc.At(0, 0).ch, 0xDA);
    EXPECT_EQ(sc.At(0, 0).attr, MakeAttr(kBlack, kLightGray));
    EXPECT_NE(sc.Row(0).find(" Unten "), std::string::npos);
  });
  in.Press(kKeyEscape);
  top.Show(kModal);
  app.Refresh();
  EXPECT_EQ(term.screen.At(0, 0).ch, 0xC9) << "active again";
  EXPECT_EQ(term.screen.At(8, 52).ch, 'x');
}

TEST_F(Headless, OutlineOfAFullScreenFormLiesOnItsOwnEdgeAndNoControlPaintsOverIt) {
  Form f;
  f.Place(0, 0, 25, 80);
  f.SetCaption("Voll");
  Label head{f};
  head.Place(0, 3, 1, 6);
  head.SetCaption("Kopf");
  Label body{f};
  body.Place(1, 0, 1, 80);
  body.SetCaption(std::string(80, 'x'));
  f.Show();
  app.Refresh();
  const MemoryScreen& sc = term.screen;
  EXPECT_EQ(sc.At(0, 0).ch, 0xC9) << sc.Dump();
  EXPECT_EQ(sc.At(24, 79).ch, 0xBC);
  // The label covers columns 3 to 8 of the top row, yet the double line is there: the outline wins
  // over controls that lie on the same cells.
  EXPECT_EQ(sc.Row(0).substr(3, 6), std::string(6, char(0xCD))) << "the border stays whole";
  EXPECT_EQ(sc.Row(1), "\xBA" + std::string(78, 'x') + "\xBA") << "cut at the border";
  EXPECT_EQ(sc.Row(0).find("Voll"), std::string::npos)
      << "no title over the layout: such a window has its own frame's";
}

// A form at the right edge of the screen (its outline on its own last
// column) whose text is as wide as the form, as a long help text makes it.
TEST_F(Headless, TextAsWideAsAFormAtTheScreenEdgeLeavesItsBorderWhole) {
  Form f;
  // Columns 2 to 79: the left line finds room in column 1, but the right one would fall on column
  // 80 and moves onto the layout's last column instead. Of the 78 text columns 77 stay visible.
  f.Place(1, 2, 22, 78);
  f.SetCaption("Hilfe");
  TextBox text{f};
  text.Place(0, 0, 19, 78);
  text.SetMultiLine(true);
  text.SetLocked(true);
  std::string lines;
  for (int i = 0; i < 19; ++i) lines += std::string(78, char('a' + i)) + "\r\n";
  text.SetText(lines);
  CommandButton ok{f};
  ok.Place(19, 30, 3, 16);
  ok.SetCaption("Ok");
  f.Show();
  app.Refresh();
  const MemoryScreen& sc = term.screen;
  for (int r = 1; r <= 22; ++r) {
    EXPECT_EQ(sc.At(r, 1).ch, 0xBA) << "row " << r << "\n" << sc.Dump();
    EXPECT_EQ(sc.At(r, 79).ch, 0xBA) << "row " << r << "\n" << sc.Dump();
  }
  EXPECT_EQ(sc.At(1, 78).ch, 'a') << "the text reaches the border";
}

// A frame as large as the form draws its own line in place of the outline
// where that lies on the layout's edge, its caption in the top line: a
// double line while the form is active, a single one behind another.
TEST_F(Headless, OwnFrameOfAFullScreenFormTakesTheOutlinesPlace) {
  Form f;
  f.Place(0, 0, 25, 80);
  Frame own{f};
  own.Place(0, 0, 25, 80);
  own.SetCaption("Eigener Rahmen");
  Label inner{own};
  inner.Place(0, 0, 1, 78);
  inner.SetCaption(std::string(78, 'x'));
  f.Show();
  app.Refresh();
  const MemoryScreen& sc = term.screen;
  EXPECT_EQ(sc.At(0, 0).ch, 0xC9) << sc.Dump();
  EXPECT_NE(sc.Row(0).find("Eigener Rahmen"), std::string::npos);
  EXPECT_EQ(sc.Row(1), "\xBA" + std::string(78, 'x') + "\xBA");
  Form other;
  other.Place(5, 5, 3, 20);
  other.Show();
  app.Refresh();
  EXPECT_EQ(sc.At(0, 0).ch, 0xDA) << sc.Dump();
  EXPECT_EQ(sc.Row(1), "\xB3" + std::string(78, 'x') + "\xB3");
}

// Where a frame that fills the form would lie on the outline on some sides
// only (a form at the screen's top, narrower than the screen), one frame is
// drawn: the form's own, as the outline, with nothing of a second line
// beside it.
TEST_F(Headless, OwnFrameOnTheOutlineAtOneEdgeIsTheOnlyFrame) {
  Form f;
  f.Place(0, 2, 10, 40);
  Frame own{f};
  own.Place(0, 0, 10, 40);
  own.SetCaption("Rahmen");
  f.Show();
  app.Refresh();
  const MemoryScreen& sc = term.screen;
  EXPECT_EQ(sc.At(0, 2).ch, 0xC9) << sc.Dump();
  EXPECT_EQ(sc.At(0, 41).ch, 0xBB) << sc.Dump();
  EXPECT_EQ(sc.At(9, 2).ch, 0xC8) << sc.Dump();
  for (int r = 0; r < 10; ++r) {
    EXPECT_EQ(sc.At(r, 1).ch, ' ') << "no second line left of it, row " << r << "\n" << sc.Dump();
    EXPECT_EQ(sc.At(r, 42).ch, ' ') << "none right of it, row " << r;
  }
  EXPECT_EQ(sc.At(10, 2).ch, ' ') << "none below it";
}

// One control of every kind that takes the focus.
class Kinds : public Form {
 public:
  Kinds() {
    Place(2, 2, 20, 60);
    field.Place(0, 0, 1, 20);
    field.SetColors(kLightGray, kBlack);
    box.Place(1, 0, 1, 20);
    box.SetCaption("&Kasten");
    option.Place(2, 0, 1, 20);
    option.SetCaption("Wahl");
    list.Place(3, 0, 4, 20);
    for (const char* item : {"eins", "zwei", "drei"}) list.AddItem(item);
    // A chosen line is needed so that the list has something to mark, with the focus and without
    // it.
    list.SetListIndex(1);
    button.Place(8, 0, 3, 14);
    button.SetCaption("Knopf");
    bar.Place(12, 0, 1, 20);
    editor.Place(14, 0, 4, 30);
    editor.SetMultiLine(true);
    editor.SetText("zeile eins\r\nzeile zwei");
    editor.SetColors(kLightGray, kBlack);
  }
  TextBox field{*this};
  CheckBox box{*this};
  OptionButton option{*this};
  ListBox list{*this};
  CommandButton button{*this};
  HScrollBar bar{*this};
  TextBox editor{*this};
};

TEST_F(Headless, FocusedControlOfEveryKindCarriesAMarkThatNeedsNoColours) {
  Kinds f;
  f.Show();
  struct Row {
    const char* kind;
    Control* control;
    std::uint8_t mark;
  } rows[] = {
      {"text field", &f.field, kMarkUnderline}, {"check box", &f.box, kMarkFocus},
      {"option button", &f.option, kMarkFocus}, {"list", &f.list, kMarkFocus},
      {"command button", &f.button, kMarkFocus}, {"scroll bar", &f.bar, kMarkFocus},
      {"multi-line field", &f.editor, kMarkUnderline},
  };
  auto marked = [&](const Control* c, std::uint8_t mark) {
    int n = 0;
    for (int r = c->ScreenRow(); r < c->ScreenRow() + c->Height(); ++r)
      for (int k = c->ScreenCol(); k < c->ScreenCol() + c->Width(); ++k)
        n += (term.screen.At(r, k).marks & mark) != 0;
    return n;
  };
  for (const Row& row : rows) {
    row.control->SetFocus();
    app.Refresh();
    EXPECT_GT(marked(row.control, row.mark), 0) << row.kind << " focused\n" << term.screen.Dump();
    for (const Row& other : rows) {
      // The list's chosen line looks the same whether it has the focus.
      if (other.control == row.control || other.control == &f.list) continue;
      EXPECT_EQ(marked(other.control, other.mark), 0) << other.kind << " while " << row.kind
                                                      << " has the focus";
    }
  }
  // The focused check box's caption in its colours swapped.
  f.box.SetFocus();
  app.Refresh();
  EXPECT_EQ(term.screen.At(f.box.ScreenRow(), f.box.ScreenCol() + 5).attr,
            MakeAttr(kLightGray, kBlack));
  EXPECT_EQ(term.screen.At(f.box.ScreenRow(), f.box.ScreenCol() + 4).attr, MakeAttr(kWhite, kBlack))
      << "the hot letter keeps its colour on the bar";
  // Without colours it shows in the other video than the window: normal on
  // a light window (which shows reversed), reverse on a dark one; the hot
  // letter alike.
  const int row = f.box.ScreenRow(), col = f.box.ScreenCol() + 4;
  EXPECT_EQ(term.screen.At(row, col).marks & (kMarkFocus | kMarkReverse), kMarkFocus);
  EXPECT_EQ(term.screen.At(row, col + 1).marks & (kMarkFocus | kMarkReverse), kMarkFocus);
  f.box.SetColors(kBlue, kBlack);
  app.Refresh();
  EXPECT_EQ(term.screen.At(row, col + 1).marks & (kMarkFocus | kMarkReverse), kMarkFocus | kMarkReverse);
  // A list without the focus shows its choice as it does with the focus.
  EXPECT_EQ(marked(&f.list, kMarkFocus), 20) << "the chosen line";
}

TEST_F(Headless, FlatButtonsSideBySideEachHaveAnOutline) {
  Form f;
  f.Place(2, 2, 10, 60);
  CommandButton tall1{f}, tall2{f}, low{f};
  tall1.Place(0, 0, 3, 12);
  tall1.SetCaption("&Eins");
  // Starts right where the first button ends, at column 12, so nothing but their own outlines can
  // separate the two.
  tall2.Place(0, 12, 3, 12);
  tall2.SetCaption("&Zwei");
  low.Place(4, 0, 1, 14);
  low.SetCaption("&Abbruch");
  f.Show();
  app.Refresh();
  const MemoryScreen& sc = term.screen;
  // The conversion turns each line character into one byte, as the screen row holds them, so 24
  // bytes are 24 cells: two buttons of 12.
  EXPECT_EQ(sc.Row(2).substr(2, 24), FromUtf8("┌──────────┐┌──────────┐")) << sc.Dump();
  EXPECT_EQ(sc.Row(4).substr(2, 24), FromUtf8("└──────────┘└──────────┘"));
  // One row has no space for a box, so brackets stand for it. Between them are 12 cells; the 7
  // letters leave 5 blanks, 2 in front and 3 behind.
  EXPECT_EQ(sc.Row(6).substr(2, 14), "[  Abbruch   ]") << sc.Dump();
  app.settings().three_d = true;  // raised buttons: their shadow parts them
  app.Refresh();
  EXPECT_EQ(sc.Row(2).substr(2, 1), " ");
  EXPECT_EQ(sc.Row(6).substr(2, 14), "[  Abbruch   ]") << "too low to be raised: still outlined";
}


}  // namespace
}  // namespace vmconf::ui

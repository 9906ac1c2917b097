// The layer's rules, driven headless: keys and clicks from a script, a
// virtual clock, assertions on controls and on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmconf/ui/demo_form.h"
#include "vmconf/ui/ui.h"

namespace vmconf::ui {
namespace {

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
    for (Control* c : std::vector<Control*>{&A, &B, &C, &D, &K, &OK, &Ab})
      c->GotFocus = [this, c] { focus_log.push_back(c); };
  }
  TextBox A{*this}, B{*this}, C{*this}, D{*this};
  CheckBox K{*this};
  CommandButton OK{*this}, Ab{*this};
  std::string log;
  std::vector<Control*> focus_log;
};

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
  f.D.SetTabIndex(-1);
  f.Show();
  EXPECT_EQ(f.ActiveControl(), &f.D) << "the first of the tab order gets the focus";
  f.Hide();
  f.C.SetFocus();
  f.Show();
  EXPECT_EQ(f.ActiveControl(), &f.C) << "a focus set before Show stays";
}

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
  in.Press(kKeyEnd).Type("d").Press(kKeyBack).Press(kKeyBack);
  app.Run();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(f.A.Text(), "ab");
}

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
  Frame R1{*this}, R2{*this};
  OptionButton A1{R1}, A2{R1}, A3{R1};
  OptionButton B1{R2}, B2{R2};
  std::vector<OptionButton*> clicked;
};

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

TEST_F(Headless, EnterPressesTheDefaultAndEscTheCancelButton) {
  Column f;
  f.Show();
  in.Press(kKeyReturn).Press(kKeyEscape);
  app.Run();
  EXPECT_EQ(f.log, "ok;abbruch;");
}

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
  l.SetTabIndex(f.B.TabIndex());
  f.Show();
  in.Alt('o').Alt('K').Alt('b');
  app.Run();
  EXPECT_EQ(f.log, "ok;");
  EXPECT_TRUE(f.K.Value());
  EXPECT_EQ(f.ActiveControl(), &f.C) << "a label's hot key focuses the control after it";
}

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
  explicit Opener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {
    Place(3, 3, 8, 30);
    SetCaption(name_);
    Go.Place(1, 1, 1, 10);
    Go.SetCaption("&Weiter");
    Go.Click = [this] {
      log_->push_back(name_ + " opens");
      if (next) next->Show(kModal);
      else log_->push_back("box " + std::to_string(MsgBox("Frage?", kOkCancel, "Box")));
      log_->push_back(name_ + " back");
    };
    Close.Place(3, 1, 1, 10);
    Close.SetCaption("&Zu");
    Close.SetCancel(true);
    Close.Click = [this] { Hide(); };
  }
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
  in.Press(kKeyReturn);  // A's Weiter: B modal
  in.Press(kKeyReturn);  // B's Weiter: C modal
  in.Press(kKeyReturn);  // C's Weiter: message box
  in.Then([&] {
    EXPECT_EQ(app.ActiveForm()->Caption(), "Box");
    EXPECT_NE(term.screen.FindRow("Frage?"), -1) << term.screen.Dump();
  });
  in.Press(kKeyEscape);  // box: Cancel
  in.Then([&] { EXPECT_EQ(app.ActiveForm(), &c); });
  in.Alt('w');           // a modal C blocks the others: this is C's button again
  in.Press(kKeyReturn);  // box: OK
  in.Press(kKeyEscape);  // C closes
  in.Press(kKeyEscape);  // B closes
  app.Run();
  std::vector<std::string> want{"A opens", "B opens", "C opens", "box 2",   "C back",
                                "C opens", "box 1",   "C back",  "B back", "A back"};
  EXPECT_EQ(log, want);
  EXPECT_FALSE(in.RanOutInModal());
  EXPECT_TRUE(a.Visible());
  EXPECT_FALSE(b.Visible());
}

TEST_F(Headless, ClicksOnFormsBelowAModalFormAreRefused) {
  std::vector<std::string> log;
  Opener a("A", &log), b("B", &log);
  a.next = &b;
  b.Place(12, 40, 8, 30);
  a.Show();
  int go_row = a.Row() + 1, go_col = a.Col() + 2;
  in.Click(go_row, go_col);  // opens B modally
  in.Click(go_row, go_col);  // on A: refused
  in.Then([&] { EXPECT_EQ(term.screen.beeps(), 1); });
  in.Press(kKeyEscape);
  app.Run();
  std::vector<std::string> want{"A opens", "A back"};
  EXPECT_EQ(log, want);
}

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
    Z.SetInterval(100);
    Z.Timer = [this] { ++ticks; };
  }
  FormTimer Z{*this};
  int ticks = 0;
};

TEST_F(Headless, TimerFiresWhileAModalFormIsOpen) {
  Ticker t;
  std::vector<std::string> log;
  Opener a("A", &log);
  t.Z.SetEnabled(true);
  t.Show();
  in.Advance(99).Then([&] { EXPECT_EQ(t.ticks, 0); });
  in.Advance(1).Then([&] { EXPECT_EQ(t.ticks, 1); });
  in.Then([&] {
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
    Place(0, 0, 20, 60);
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
  f.L.RemoveItem(2);
  EXPECT_EQ(f.L.ListIndex(), -1) << "removing the selected item leaves none selected";
  f.Show();
  in.Press(kKeyDown).Press(kKeyEnd).Then([&] {
    EXPECT_EQ(f.L.ListIndex(), 5);
    EXPECT_EQ(f.L.TopIndex(), 1) << "the list scrolls to show the selection";
  });
  in.Click(0, 2).Then([&] { EXPECT_EQ(f.L.ListIndex(), 1); });
  in.DoubleClick(2, 2);
  app.Run();
  EXPECT_EQ(f.L.ListIndex(), 3);
  EXPECT_EQ(f.dbl, 1);
}

TEST_F(Headless, ListLineShowsTheItemBeginningWithTabsAndControlBytes) {
  Lists f;
  f.L.AddItem(std::string("Brett\x1B") + "\t\t\t\t\t\xFE\x01\x02");
  f.Show();
  app.Refresh();
  std::string row = term.screen.Row(0).substr(0, 30);
  EXPECT_EQ(row, std::string("Brett\x1B") + std::string(24, ' '));
  EXPECT_EQ(term.screen.RowUtf8(0).substr(0, 8), "Brett←");
}

TEST_F(Headless, MultiLineEditorHoldsAndEdits32000Bytes) {
  Form f;
  f.Place(0, 0, 15, 60);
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
    EXPECT_EQ(t.Text().substr(32000), "\x84\r\nb");
  });
  in.Press(kKeyHome).Press(kKeyBack).Press(kKeyBack);
  in.Press(kKeyHome, kCtrlMask).Press(kKeyDelete).Press(kKeyPageDown).Press(kKeyPageUp);
  app.Run();
  EXPECT_EQ(t.Text(), text.substr(1) + "b");
  EXPECT_EQ(t.CaretLine(), 0);
  EXPECT_EQ(term.screen.Row(0).substr(0, 10), std::string("eile 0") + std::string(4, ' '));
}

TEST_F(Headless, MultiLineCursorKeysKeepTheColumnAndScroll) {
  Form f;
  f.Place(0, 0, 6, 30);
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
  EXPECT_EQ(term.screen.Row(0).substr(0, 10), "abcdef    ");
  EXPECT_TRUE(term.screen.cursor_visible());
  EXPECT_EQ(term.screen.cursor_row(), 2);
  EXPECT_EQ(term.screen.cursor_col(), 1);
}

TEST_F(Headless, LongLinesScrollSidewaysWithTheCursor) {
  Form f;
  f.Place(0, 0, 6, 30);
  TextBox t{f};
  t.Place(0, 0, 3, 11);
  t.SetMultiLine(true);
  t.SetScrollBars(ScrollBars::kVertical);
  std::string line;
  for (int i = 0; i < 10; ++i) line += std::string(1, char('0' + i)) + "bcdefghij";
  t.SetText(line + "\r\nkurz");
  f.Show();
  in.Press(kKeyEnd).Then([&] {
    EXPECT_EQ(term.screen.Row(0).substr(0, 10), "bcdefghij ") << "the end of the line is shown";
    EXPECT_EQ(term.screen.cursor_col(), 9);
  });
  in.Press(kKeyDown).Then([&] {
    EXPECT_EQ(term.screen.Row(1).substr(0, 10), "kurz      ") << "back to the line start";
    EXPECT_EQ(term.screen.cursor_col(), 4);
  });
  app.Run();
}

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

TEST_F(Headless, TypedCharacterWithoutByteIsRefusedWithABeep) {
  Column f;
  f.Show();
  in.Type("a€ü");
  app.Run();
  EXPECT_EQ(f.A.Text(), "a\x81");
  EXPECT_EQ(term.screen.beeps(), 1);
}

TEST_F(Headless, ControlBytesAreDrawnAsGlyphs) {
  Column f;
  f.SetCaption(std::string("Titel\x1B"));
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
  EXPECT_EQ(term.screen.RowUtf8(1).find("║┌ Größe & Übersicht ─"), 0u) << term.screen.Dump();
  EXPECT_NE(term.screen.RowUtf8(3).find("(•) kurz"), std::string::npos);
  int name_row = 2, name_col = 2;
  EXPECT_EQ(term.screen.At(name_row, name_col).ch, 'N');
  EXPECT_EQ(AttrFore(term.screen.At(name_row, name_col).attr), kYellow) << "the hot letter";
  EXPECT_EQ(AttrFore(term.screen.At(name_row, name_col + 1).attr), kBlack);
}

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
  app.settings().three_d = false;
  app.Refresh();
  EXPECT_NE(term.screen.At(f.Row() + f.Height() + 1, f.Col() + 5).attr, 0x08);
}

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
  h.Change = [&] { ++changes; };
  h.SetValue(1);
  EXPECT_EQ(changes, 0);
  h.SetValue(99);
  EXPECT_EQ(h.Value(), 50);
  f.Show();
  in.Press(kKeyHome).Press(kKeyRight).Press(kKeyRight).Click(0, 25);
  app.Run();
  EXPECT_EQ(h.Value(), 4);
  EXPECT_EQ(changes, 5);
}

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

TEST_F(Headless, UnloadingTheLastFormEndsRun) {
  DemoForm d;
  d.Show();
  in.Alt('e');
  in.Type("nie");  // never reached: the program has ended
  app.Run();
  EXPECT_FALSE(d.Loaded());
  EXPECT_EQ(in.Remaining(), 3u);
}

TEST_F(Headless, DemoFormAddsNamesThroughTheDefaultButton) {
  DemoForm d;
  d.Show();
  in.Type("Müller").Press(kKeyReturn).Alt('g').Alt('n').Type("ochs").Press(kKeyReturn);
  app.Run();
  ASSERT_EQ(d.LNamen.ListCount(), 7);
  EXPECT_EQ(d.LNamen.List(3), FromUtf8("Müller"));
  EXPECT_EQ(d.LNamen.List(4), "OCHS") << "ties of letter case in byte order";
  EXPECT_EQ(d.LNamen.List(5), "Ochs");
}

}  // namespace
}  // namespace vmconf::ui

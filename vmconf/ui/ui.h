#pragma once
// The text-mode window layer of vmconf: forms with controls, events named
// after the events, one event pump, and the terminal behind two small
// interfaces (ncurses for real, memory for tests).
//
// A window is a class derived from ui::Form; its controls are members,
// constructed with their container (declare a frame before what it holds);
// the constructor lays them out and connects the events to member functions
// named after the control and its event (BOk_Click, TName_LostFocus):
//
//   #include "vmconf/ui/ui.h"
//   namespace ui = vmconf::ui;
//
//   class Gruss : public ui::Form {
//    public:
//     Gruss() {
//       Place(8, 20, 7, 40);                // screen row, col; rows x cols
//       SetCaption("Gruß");
//       Load = [this] { Form_Load(); };
//       RRahmen.Place(0, 0, 7, 40);
//       TName.Place(1, 2, 1, 20);           // inside the frame's border
//       TName.SetColors(ui::kLightGray, ui::kBlack);
//       TName.Change = [this] { TName_Change(); };
//       BSpeichern.Place(3, 2, 1, 16);
//       BSpeichern.SetCaption("&Speichern");
//       BSpeichern.SetDefault(true);        // Enter presses it
//       BSpeichern.Click = [this] { BSpeichern_Click(); };
//     }
//     bool modified = false;
//
//    private:
//     void Form_Load() { TName.SetText("Müller"); modified = false; }
//     void TName_Change() { modified = true; }
//     void BSpeichern_Click() {
//       if (ui::MsgBox("Speichern?", ui::kOkCancel, "Frage") == ui::kMsgOk) UnloadForm();
//     }
//     ui::Frame RRahmen{*this};
//     ui::TextBox TName{RRahmen};
//     ui::CommandButton BSpeichern{RRahmen};
//   };
//
// Running it for real (start-up does this once):
//
//   std::string error;
//   auto term = ui::NcursesTerminal::Open(&error);
//   ui::SteadyClock clock;
//   ui::Application app(*term, *term, clock);
//   Gruss g;  g.Show();  app.Run();
//
// and in a test (see memory_terminal.h for the script):
//
//   ui::HeadlessTerminal term;
//   ui::Application app(term.screen, term.input, term.clock);
//   Gruss g;  g.Show();
//   term.input.Type("x").Press(ui::kKeyReturn).Press(ui::kKeyReturn);
//   app.Run();
//   EXPECT_FALSE(g.Loaded());
//
// Notes for window code:
//   - Texts are code page 437 bytes. A string literal with umlauts in UTF-8
//     source must be converted (ui::FromUtf8("Müller") or "Müller"_cp437).
//   - Keep a form alive while it is loaded; never delete a form from one of
//     its own handlers.
//   - A modal Show returns when the form is hidden or unloaded, or when the
//     application ends (App().End()); check App().Ended() after it when the
//     handler would go on with work.
//   - App().DoEvents() inside a long handler lets clicks, keys and timers run.

#include "vmconf/ui/application.h"
#include "vmconf/ui/controls.h"
#include "vmconf/ui/form.h"
#include "vmconf/ui/glyphs.h"
#include "vmconf/ui/memory_terminal.h"
#include "vmconf/ui/ncurses_terminal.h"
#include "vmconf/ui/screen.h"
#include "vmconf/ui/terminal.h"

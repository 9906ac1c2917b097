#pragma once
// The application: the event pump, the z-order of the forms, the global
// window settings, the beep and the message box.
//
// One pass of the pump (DoEvents) reads the input that is there, fires the
// timers that are due, delivers the events, and redraws the changed rows.
// Run() repeats passes, sleeping until the next key or timer, until End() is
// called, no loaded form is visible any more, or the input is exhausted (a
// test script used up). A modal Show runs the same loop nested.
//
// Ctrl+F6 (or F12, which terminals pass on more often) switches between
// windows that are open side by side (no modal one open); a click on a
// window does the same.
//
// While the terminal is too small to show the desktop, only Esc reaches the
// windows (it closes the open dialogs, then ends the program). A dialog that
// such an Esc opens (the question whether to save) takes no Esc: it waits,
// and the notice says so, until the terminal is large enough to answer it.
//
// There is one current Application (created by start-up or by a test); forms
// and controls reach it through App().

#include <chrono>
#include <string>
#include <vector>

#include "vmconf/ui/screen.h"
#include "vmconf/ui/terminal.h"

namespace vmconf::ui {

class Form;

// The global window settings.
struct Settings {
  // Shadows behind windows and raised buttons ("/3D"); flat otherwise.
  bool three_d = false;
  // Text colour of all command buttons (their background is per button).
  int button_fore = kBlack;
  // Colour of the hot-key letters of all controls.
  int hotkey_fore = kWhite;
  // Title bars: the active window's, and the others'.
  int active_title_fore = kWhite, active_title_back = kBlue;
  int inactive_title_fore = kBlack, inactive_title_back = kLightGray;
  // The message box's colours (text and window) and its buttons' background.
  int msgbox_fore = kBlack, msgbox_back = kLightGray, msgbox_button_back = kLightGray;
  // What lies behind the windows.
  int desktop_fore = kLightGray, desktop_back = kBlack;
  // The key line's word for F12, which switches windows (code page 437).
  std::string switch_window_word = "Fenster";
};

class Application {
 public:
  Application(ScreenSink& sink, InputSource& input, Clock& clock);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* Current();

  Settings& settings() { return settings_; }
  Screen& screen() { return screen_; }
  Clock& clock() { return *clock_; }
  long long NowMs() const;

  // One pass of the pump.
  void DoEvents();
  // Passes until End(), no visible form, or exhausted input.
  void Run();
  // Ends the program: every event loop returns; Run() comes back.
  void End();
  bool Ended() const { return ended_; }
  void Beep();
  // Redraws now (also done at the end of every pass that changed anything).
  void Refresh();
  // The desktop shows blanks from now on ("set the desktop blank").
  void SetDesktopBlank();

  // Forms from bottom to top (visible ones only); the active form.
  const std::vector<Form*>& ZOrder() const { return z_order_; }
  Form* ActiveForm() const;

  // --- used by the layer ---
  void FormShown(Form* f);
  void FormHidden(Form* f);
  void FormUnloaded(Form* f);
  void FormLoaded(Form* f);
  void RunModal(Form* f);
  void Invalidate() { dirty_ = true; }

 private:
  void Pass(bool wait);
  bool Dispatch(const InputEvent& e);
  bool FireTimers();
  std::chrono::milliseconds TimeToNextTimer() const;
  void Draw();
  // The key line of the window in front, in the bottom row.
  void DrawKeyLine(const Form& form);
  bool AnyVisible() const;

  ScreenSink* sink_;
  InputSource* input_;
  Clock* clock_;
  Application* previous_;
  Settings settings_;
  Screen screen_;
  std::vector<ScreenRow> shown_;  // what the sink shows now
  bool shown_valid_ = false;
  int shown_cursor_row_ = -1, shown_cursor_col_ = -1;
  bool shown_cursor_visible_ = false;
  std::vector<Form*> loaded_;
  std::vector<Form*> z_order_;
  std::vector<Form*> modal_stack_;
  // While the terminal is too small: Esc is being handled (a dialog it opens
  // is a question that needs the room), and the dialogs opened that way.
  bool esc_while_small_ = false;
  std::vector<Form*> asked_while_small_;
  bool ended_ = false;
  bool dirty_ = true;
  long long last_draw_ms_ = -1000000;
  // Double-click detection.
  long long last_click_ms_ = -1000000;
  int last_click_row_ = -1, last_click_col_ = -1;
};

// The current application; aborts with a message when there is none.
Application& App();

// Message box buttons and answers (the classic values).
enum MsgBoxButtons { kOkOnly = 0, kOkCancel = 1, kYesNo = 4 };
enum MsgBoxAnswer { kMsgOk = 1, kMsgCancel = 2, kMsgYes = 6, kMsgNo = 7 };

// Shows text (lines split at CR) in a modal box with the title and the
// buttons, centred on the screen; returns kMsgOk or kMsgCancel (Esc or
// "Abbrechen"; with kOkOnly Esc answers kMsgOk). kYesNo asks before
// something that cannot be seen undone: "Ja" and "Nein" with "Nein" the
// default and the cancel button, so Enter and Esc both answer kMsgNo and
// only "Ja" (Alt+J, or a click) answers kMsgYes.
int MsgBox(const std::string& text, MsgBoxButtons buttons = kOkOnly,
           const std::string& title = "");

}  // namespace vmconf::ui

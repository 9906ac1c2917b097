#pragma once
// A form: a window of the program, holding controls. See vmconf/ui/ui.h for
// a usage example.
//
// Lifecycle, as the classic form systems had it:
//   - LoadForm() (done by the first Show when needed) raises Load;
//   - Show(kModeless) makes it visible and active (on top of the others);
//   - Show(kModal) does the same and then runs the event loop nested until
//     the form is hidden or unloaded: the caller's code continues only then;
//   - Hide() makes it invisible (it stays loaded, keeps its values);
//   - UnloadForm() raises Unload and removes it; a later Show loads it anew
//     (the control values are whatever the Load handler sets; controls keep
//     their last values otherwise, as objects do).
// Input goes to the active form (the topmost visible one); while a modal form
// is open, the forms below it get no input. Timers run on every loaded form.

#include <functional>
#include <string>
#include <vector>

#include "vmconf/ui/screen.h"

namespace vmconf::ui {

class Application;
class Control;
class CommandButton;
class FormTimer;
class Frame;

enum ShowMode { kModeless, kModal };

class Form {
 public:
  Form();
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Position (screen row and column of the top left cell) and size.
  void Place(int row, int col, int height, int width);
  int Row() const { return row_; }
  int Col() const { return col_; }
  int Height() const { return height_; }
  int Width() const { return width_; }
  void SetRow(int r) { row_ = r; }
  void SetCol(int c) { col_ = c; }
  void SetHeight(int h) { height_ = h; }
  void SetWidth(int w) { width_ = w; }

  // The title. The window layer draws every form inside an outline one cell
  // around its layout (on the layout's own edge where the screen ends): a
  // double line in the active title colours while the form is active, else
  // a single line in the inactive ones, the caption centred in its top line;
  // with the three-dimensional look a shadow falls right of and below it.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c) { caption_ = std::move(c); }

  // The key line: the keys this form takes, each with a short German word
  // ("F1", "Hilfe"), that the bottom row of the screen shows while the form
  // is in front. A key with `only_on` shows only while that control has the
  // focus (F2 where a field opens a picker). The window layer adds
  // "F12 Fenster" while F12 switches between windows.
  struct KeyHint {
    std::string key;
    std::string word;
    const Control* only_on = nullptr;
  };
  void SetKeyLine(std::vector<KeyHint> keys) { key_line_ = std::move(keys); }
  const std::vector<KeyHint>& KeyLine() const { return key_line_; }
  // A short status text that the bottom row shows right of the keys while
  // the form is in front ("": none).
  const std::string& StatusText() const { return status_text_; }
  void SetStatusText(std::string text);

  // Colours of the form's background.
  int ForeColor() const { return fore_; }
  int BackColor() const { return back_; }
  void SetForeColor(int c) { fore_ = c; }
  void SetBackColor(int c) { back_ = c; }
  void SetColors(int fore, int back) { fore_ = fore, back_ = back; }

  void LoadForm();
  void Show(ShowMode mode = kModeless);
  void Hide();
  void UnloadForm();
  bool Loaded() const { return loaded_; }
  bool Visible() const { return visible_; }
  bool IsModal() const { return modal_; }
  // True while this form is the one that gets input.
  bool IsActive() const;

  // The control with the focus (nullptr: none).
  Control* ActiveControl() const { return focus_; }
  // The buttons that Enter and Esc press (set through CommandButton).
  CommandButton* DefaultButton() const { return default_; }
  CommandButton* CancelButton() const { return cancel_; }

  // Events.
  std::function<void()> Load;
  std::function<void()> Unload;
  // With KeyPreview, the form's key events run before the control's; a
  // handler that sets the key to 0 swallows it.
  bool KeyPreview = false;
  std::function<void(int& key, int shift)> KeyDown;
  std::function<void(int& key)> KeyPress;
  std::function<void(int& key, int shift)> KeyUp;

  // --- used by the layer ---
  const std::vector<Control*>& Controls() const { return controls_; }
  // Enabled, visible controls that take the focus, in tab order.
  std::vector<Control*> TabOrder() const;
  void MoveFocus(int direction);  // +1 Tab, -1 Shift+Tab
  void Draw(Screen& screen, bool active) const;
  // The outline's rows and columns on the screen (inclusive).
  struct Outline {
    int top, left, bottom, right;
  };
  Outline OutlineOnScreen() const;
  void HandleKey(int key, int shift);
  void HandleMouse(int row, int col, bool double_click);
  void HandleWheel(int row, int col, int delta);

 private:
  friend class Control;
  friend class CommandButton;
  friend class FormTimer;
  friend class Application;

  void AddControl(Control* c);
  void RemoveControl(Control* c);
  void SetFocusTo(Control* c);
  void FocusFirst();
  bool HandleHotKey(int key);
  Control* HitTest(int row, int col) const;

  int row_ = 0, col_ = 0, height_ = 10, width_ = 40;
  // The top-level frame that fills the layout and lies where the outline
  // would lie on at least one side (nullptr: none): it is drawn as the
  // outline, so that one frame shows instead of two on one another.
  const Frame* OutlineFrame() const;

  std::string caption_;
  std::vector<KeyHint> key_line_;
  std::string status_text_;
  int fore_ = kBlack, back_ = kLightGray;
  bool loaded_ = false, visible_ = false, modal_ = false;
  bool focus_set_by_handler_ = false;
  Control* focus_ = nullptr;
  CommandButton* default_ = nullptr;
  CommandButton* cancel_ = nullptr;
  std::vector<Control*> controls_;
  std::vector<FormTimer*> timers_;
  int next_creation_ = 0;
};

}  // namespace vmconf::ui

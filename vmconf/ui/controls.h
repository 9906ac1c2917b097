#pragma once
// The controls of a form. Every control is constructed with its container,
// the form or a frame (declare a frame before the controls inside it); its
// place is relative to the container's inside: for a frame the first cell
// within its border (row 0, col 0), for a form its top left cell.
//
// Properties with side effects are set through Set...(); events are public
// std::function members named after the events. Rules:
//   - Change (text boxes, scroll bar) is raised when the value changes, by
//     typing AND by assignment from the program; assigning the same value
//     again raises nothing.
//   - Assigning a check box's or option button's value raises Click (when
//     the value changes), as clicking it does.
//   - A list box raises Click when its selected index changes (by the user or
//     by the program), DblClick on a double click.
//   - Key events go to the control with the focus: KeyDown(key, shift), then
//     (for bytes, not Tab, not Alt combinations) KeyPress(key), then the
//     control's own action, then KeyUp(key, shift) to the same control.
//     Setting key to 0 in KeyDown or KeyPress swallows the key; KeyPress may
//     replace the character. Key codes: vmconf/ui/terminal.h.
//   - Tab / Shift+Tab move the focus through the tab order and reach no
//     handler. Enter presses the default button unless a handler swallowed
//     it or the control takes Enter itself (a multi-line text box, a focused
//     command button). Esc presses the cancel button unless swallowed.
//   - Alt + a caption's hot letter (either case): presses a button, toggles a
//     check box, chooses an option button, focuses the control after a label
//     or frame in the tab order; if several controls share the letter, the
//     focus moves from one to the next instead. Without a match the key goes
//     to the focused control's KeyDown with kAltMask.
//   - GotFocus/LostFocus fire when the focus moves within a form; switching
//     between forms (a modal dialog opening) keeps each form's focus and
//     raises neither.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vmconf/ui/form.h"
#include "vmconf/ui/screen.h"
#include "vmconf/ui/terminal.h"

namespace vmconf::ui {

class Frame;

class Control {
 public:
  explicit Control(Form& form);
  explicit Control(Frame& frame);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Row and column inside the container, height and width in cells.
  void Place(int row, int col, int height, int width);
  int Row() const { return row_; }
  int Col() const { return col_; }
  int Height() const { return height_; }
  int Width() const { return width_; }
  void SetRow(int r) { row_ = r; }
  void SetCol(int c) { col_ = c; }
  void SetHeight(int h) { height_ = h; }
  void SetWidth(int w) { width_ = w; }

  int ForeColor() const { return fore_; }
  int BackColor() const { return back_; }
  void SetForeColor(int c) { fore_ = c; }
  void SetBackColor(int c) { back_ = c; }
  void SetColors(int fore, int back) { fore_ = fore, back_ = back; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  // Shown and usable: itself and all its containers visible/enabled.
  bool Shown() const;
  bool Usable() const;

  // Tab order: ascending TabIndex, ties in creation order (the default
  // TabIndex is the creation order). TabStop false leaves it out of Tab.
  int TabIndex() const { return tab_index_; }
  void SetTabIndex(int i) { tab_index_ = i; }
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool on) { tab_stop_ = on; }

  // Free text for the window's use (the editor target of BEditor).
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  // Element number inside a control array (BPaint(3), OAktion(2)); -1: none.
  int Index() const { return index_; }
  void SetIndex(int i) { index_ = i; }

  // Gives the focus to this control (when it can take it). Before its form
  // is shown, this decides where the focus starts.
  void SetFocus();
  bool HasFocus() const;
  Form& ParentForm() const { return *form_; }
  Frame* Container() const { return frame_; }

  std::function<void()> Click;
  std::function<void()> DblClick;
  std::function<void()> GotFocus;
  std::function<void()> LostFocus;
  std::function<void(int& key, int shift)> KeyDown;
  std::function<void(int& key)> KeyPress;
  std::function<void(int& key, int shift)> KeyUp;

  // --- used by the layer ---
  virtual bool CanFocus() const { return false; }
  virtual bool TakesEnter() const { return false; }
  // The hot-key byte (folded to capitals) or 0.
  virtual std::uint8_t HotKey() const { return 0; }
  virtual void OnHotKey();
  // The control's own reaction to a key that no handler swallowed.
  virtual void OnKey(int key, int shift);
  virtual void OnChar(int ch);
  // A click at (row, col) inside the control.
  virtual void OnMouse(int row, int col, bool double_click);
  virtual void OnWheel(int delta);
  virtual void Draw(const Painter& p, bool focused) const = 0;
  int creation() const { return creation_; }
  // Absolute screen position of the control's top left cell.
  int ScreenRow() const;
  int ScreenCol() const;
  void RaiseClick() {
    if (Click) Click();
  }

 protected:
  std::uint8_t Attr() const { return MakeAttr(fore_, back_); }
  // Moves the focus to the next/previous control of the tab order.
  void FocusNeighbour(int direction);

 private:
  friend class Form;
  Form* form_;
  Frame* frame_ = nullptr;
  int row_ = 0, col_ = 0, height_ = 1, width_ = 10;
  int fore_ = kBlack, back_ = kLightGray;
  bool enabled_ = true, visible_ = true, tab_stop_ = true;
  int tab_index_ = 0;
  int index_ = -1;
  int creation_ = 0;
  std::string tag_;
};

// A container with a caption in its top border; the controls inside are
// placed relative to the first cell within the border. Hiding or disabling
// a frame hides or disables what it holds. Alt + its hot letter focuses the
// first control after it in the tab order.
class Frame : public Control {
 public:
  explicit Frame(Form& form) : Control(form) {}
  explicit Frame(Frame& frame) : Control(frame) {}
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c) { caption_ = std::move(c); }
  // Whether the border is drawn (default true). Without a border the inside
  // is still one cell in from the edge, so that layouts stay the same.
  void SetBorder(bool on) { border_ = on; }
  bool Border() const { return border_; }
  // Drawn as its form's outline (the frame fills the form): a double line
  // while the form is active, else a single one.
  void DrawAsOutline(const Painter& p, bool active) const;

  std::uint8_t HotKey() const override { return CaptionHotKey(caption_); }
  void OnHotKey() override;
  void Draw(const Painter& p, bool focused) const override;

 private:
  void DrawWith(const Painter& p, bool double_line) const;
  std::string caption_;
  bool border_ = true;
};

enum class Alignment { kLeft, kCenter, kRight };

// Text that the user cannot change; lines split at CR (a CR LF pair counts
// as one break). Alt + its hot letter focuses the next control in the tab
// order. A label never takes the focus but has Click and DblClick.
class Label : public Control {
 public:
  explicit Label(Form& form) : Control(form) { SetTabStop(false); }
  explicit Label(Frame& frame) : Control(frame) { SetTabStop(false); }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c) { caption_ = std::move(c); }
  void SetAlignment(Alignment a) { alignment_ = a; }
  // Whether "&" marks a hot key (default true); off shows "&" as it is.
  void SetUseMnemonic(bool on) { mnemonic_ = on; }

  std::uint8_t HotKey() const override { return mnemonic_ ? CaptionHotKey(caption_) : 0; }
  void OnHotKey() override;
  void OnMouse(int row, int col, bool double_click) override;
  void Draw(const Painter& p, bool focused) const override;

 private:
  std::string caption_;
  Alignment alignment_ = Alignment::kLeft;
  bool mnemonic_ = true;
};

enum class ScrollBars { kNone, kHorizontal, kVertical, kBoth };

// A text field, single-line by default. Single-line: Enter inserts nothing
// (it reaches the default button). Multi-line (SetMultiLine(true)): lines
// are separated by CR LF (a lone CR or LF also breaks the line); Enter
// inserts CR LF; cursor keys, PgUp/PgDn, Home/End (Ctrl: text start/end),
// Backspace/Del join lines; TAB characters are shown up to the next multiple
// of 8 columns; the view scrolls both ways and shows scroll bars as chosen.
// Every byte is kept as it is: the text is code page 437 bytes.
class TextBox : public Control {
 public:
  explicit TextBox(Form& form) : Control(form) {}
  explicit TextBox(Frame& frame) : Control(frame) {}

  const std::string& Text() const { return text_; }
  // Raises Change when the text differs; the cursor goes to the start.
  void SetText(std::string text);
  // Typing stops at this many bytes (0: no limit); assignment never cuts.
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int n) { max_length_ = n; }
  // Read-only: cursor keys move, typing changes nothing.
  bool Locked() const { return locked_; }
  void SetLocked(bool on) { locked_ = on; }
  bool MultiLine() const { return multi_line_; }
  void SetMultiLine(bool on) { multi_line_ = on; }
  void SetScrollBars(ScrollBars s) { scroll_bars_ = s; }
  // The cursor as a byte offset into the text.
  int SelStart() const { return int(caret_); }
  void SetSelStart(int pos);
  // Inserts text at the cursor as typing would (without the length limit).
  void InsertText(std::string_view s);

  std::function<void()> Change;

  bool CanFocus() const override { return true; }
  bool TakesEnter() const override { return multi_line_; }
  void OnKey(int key, int shift) override;
  void OnChar(int ch) override;
  void OnMouse(int row, int col, bool double_click) override;
  void OnWheel(int delta) override;
  void Draw(const Painter& p, bool focused) const override;

  // Line and display column of the cursor (multi-line), from 0.
  int CaretLine() const;
  int CaretColumn() const;
  int TopLine() const { return top_line_; }
  // Moves a multi-line field's view by `lines` (negative: up), within the
  // text; the caret stays where it is.
  void ScrollBy(int lines);

 private:
  struct LineSpan {
    size_t begin, end;  // text bytes of the line, without its break
    size_t next;        // first byte of the next line
  };
  const std::vector<LineSpan>& Lines() const;
  int LineOf(size_t pos) const;
  void Edited();
  void SetCaret(size_t pos, bool keep_column);
  void MoveLines(int delta);
  void ScrollIntoView() const;
  int TextRows() const;
  int TextCols() const;
  size_t PosAtColumn(int line, int column) const;
  int ColumnOf(size_t line_begin, size_t pos) const;
  bool Insert(std::string_view s, bool typed);

  std::string text_;
  size_t caret_ = 0;
  int max_length_ = 0;
  bool locked_ = false, multi_line_ = false;
  ScrollBars scroll_bars_ = ScrollBars::kNone;
  int wanted_column_ = -1;
  mutable std::vector<LineSpan> lines_;
  mutable bool lines_valid_ = false;
  mutable int top_line_ = 0, left_col_ = 0;
};

// "[X] caption". Space, a click or the hot key toggles it and raises Click.
class CheckBox : public Control {
 public:
  explicit CheckBox(Form& form) : Control(form) {}
  explicit CheckBox(Frame& frame) : Control(frame) {}
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c) { caption_ = std::move(c); }
  bool Value() const { return value_; }
  // Raises Click when the value changes.
  void SetValue(bool on);

  bool CanFocus() const override { return true; }
  std::uint8_t HotKey() const override { return CaptionHotKey(caption_); }
  void OnHotKey() override;
  void OnKey(int key, int shift) override;
  void OnChar(int ch) override;
  void OnMouse(int row, int col, bool double_click) override;
  void Draw(const Painter& p, bool focused) const override;

 private:
  std::string caption_;
  bool value_ = false;
};

// "(•) caption". Option buttons are grouped by their container (form or
// frame): choosing one clears the others of its group. Choosing raises
// Click on the chosen one. Arrow keys move to the neighbour in the group and
// choose it; Tab enters a group at its chosen button.
class OptionButton : public Control {
 public:
  explicit OptionButton(Form& form) : Control(form) {}
  explicit OptionButton(Frame& frame) : Control(frame) {}
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c) { caption_ = std::move(c); }
  bool Value() const { return value_; }
  // true chooses it (and clears the group; Click when it was not chosen);
  // false just clears it.
  void SetValue(bool on);
  std::vector<OptionButton*> Group() const;

  bool CanFocus() const override { return true; }
  std::uint8_t HotKey() const override { return CaptionHotKey(caption_); }
  void OnHotKey() override;
  void OnKey(int key, int shift) override;
  void OnChar(int ch) override;
  void OnMouse(int row, int col, bool double_click) override;
  void Draw(const Painter& p, bool focused) const override;

 private:
  std::string caption_;
  bool value_ = false;
};

// A list of text items. Sorted lists keep their items in order (capitals and
// small letters, umlauts included, compare alike; ties in byte order; equal
// items stay in insertion order), the others in insertion order. A list line
// shows the item's beginning; TAB characters advance to the next multiple of
// 8 columns, so what stands behind several TABs stays out of sight.
//
// Typing searches: the letters typed select the next item that begins with
// them (capitals and small letters alike, umlauts included), where an item
// begins at its first letter or digit unless the typed text itself starts
// with another character ("/F" finds "/FIDO", "F" too). A pause of
// kTypeAheadPauseMs on the application's clock starts a new search; the same
// letter typed again moves on to the next item with that letter.
//
// The chosen line has one look in every list, focused or not: the active
// title bar's colours (the list's colours swapped where those would not
// stand out), and without colours the other video than the list.
class ListBox : public Control {
 public:
  static constexpr long long kTypeAheadPauseMs = 1000;

  explicit ListBox(Form& form) : Control(form) {}
  explicit ListBox(Frame& frame) : Control(frame) {}

  bool Sorted() const { return sorted_; }
  void SetSorted(bool on) { sorted_ = on; }
  // At most this many items (default 32767); AddItem answers false when full.
  int Capacity() const { return capacity_; }
  void SetCapacity(int n) { capacity_ = n; }
  bool Full() const { return int(items_.size()) >= capacity_; }

  // Adds at its sorted place, or at the end (index -1) or at `index` of an
  // unsorted list. False (nothing added) when the list is full.
  bool AddItem(std::string text, int index = -1);
  void RemoveItem(int index);
  void Clear();
  int ListCount() const { return int(items_.size()); }
  const std::string& List(int index) const { return items_.at(index).text; }
  void SetList(int index, std::string text);
  long ItemData(int index) const { return items_.at(index).data; }
  void SetItemData(int index, long data) { items_.at(index).data = data; }
  // Where the last AddItem put its item.
  int NewIndex() const { return new_index_; }
  // The selected item, -1 for none. Raises Click when it changes.
  int ListIndex() const { return list_index_; }
  void SetListIndex(int index);
  int TopIndex() const { return top_; }
  void SetTopIndex(int index);

  bool CanFocus() const override { return true; }
  void OnKey(int key, int shift) override;
  void OnChar(int ch) override;
  void OnMouse(int row, int col, bool double_click) override;
  void OnWheel(int delta) override;
  void Draw(const Painter& p, bool focused) const override;

 private:
  struct Item {
    std::string text;
    long data = 0;
  };
  void KeepVisible();
  // The colours of the chosen line in a list drawn in list_attr.
  static std::uint8_t ChosenAttr(std::uint8_t list_attr);
  // The index of the next item (from the chosen one on, `from_next`: behind
  // it) that begins with the typed text; -1 for none.
  int FindTyped(const std::string& typed, bool from_next) const;
  bool HasScrollBar() const { return int(items_.size()) > Height(); }

  std::vector<Item> items_;
  bool sorted_ = false;
  int capacity_ = 32767;
  int list_index_ = -1;
  int new_index_ = -1;
  int top_ = 0;
  std::string typed_;  // the search typed so far (folded to capitals)
  long long typed_ms_ = 0;
};

// A push button; "&" marks the hot letter. One default button (Enter) and
// one cancel button (Esc) per form.
class CommandButton : public Control {
 public:
  explicit CommandButton(Form& form) : Control(form) {}
  explicit CommandButton(Frame& frame) : Control(frame) {}
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c) { caption_ = std::move(c); }
  void SetDefault(bool on);
  void SetCancel(bool on);
  bool IsDefault() const;
  bool IsCancel() const;

  bool CanFocus() const override { return true; }
  bool TakesEnter() const override { return true; }
  std::uint8_t HotKey() const override { return CaptionHotKey(caption_); }
  void OnHotKey() override;
  void OnKey(int key, int shift) override;
  void OnChar(int ch) override;
  void OnMouse(int row, int col, bool double_click) override;
  void Draw(const Painter& p, bool focused) const override;

 private:
  std::string caption_;
};

// A horizontal scroll bar: "◄░░█░░►". Left/Right change the value by
// SmallChange, PgUp/PgDn by LargeChange, Home/End go to Min/Max. Change is
// raised whenever the value changes (also by assignment).
class HScrollBar : public Control {
 public:
  explicit HScrollBar(Form& form) : Control(form) {}
  explicit HScrollBar(Frame& frame) : Control(frame) {}
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Value() const { return value_; }
  void SetMin(int v);
  void SetMax(int v);
  // Clamped to [Min, Max].
  void SetValue(int v);
  void SetSmallChange(int v) { small_ = v; }
  void SetLargeChange(int v) { large_ = v; }

  std::function<void()> Change;

  bool CanFocus() const override { return true; }
  void OnKey(int key, int shift) override;
  void OnMouse(int row, int col, bool double_click) override;
  void Draw(const Painter& p, bool focused) const override;

 private:
  int min_ = 0, max_ = 32767, value_ = 0, small_ = 1, large_ = 10;
};

// A timer of a form: while the form is loaded and the timer enabled with an
// interval above 0, Timer is raised every Interval milliseconds (measured on
// the application's clock; a late pass fires once, not for every period
// missed). Enabling (again) starts the period anew.
class FormTimer {
 public:
  explicit FormTimer(Form& form);
  ~FormTimer();
  FormTimer(const FormTimer&) = delete;
  FormTimer& operator=(const FormTimer&) = delete;

  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);

  std::function<void()> Timer;

  // --- used by the layer ---
  // Milliseconds on the application clock when it fires next, or -1.
  long long Due() const { return (enabled_ && interval_ > 0) ? due_ : -1; }
  void Fire(long long now);

 private:
  void Restart();
  Form* form_;
  int interval_ = 0;
  bool enabled_ = false, firing_ = false;
  long long due_ = 0;
};

}  // namespace vmconf::ui

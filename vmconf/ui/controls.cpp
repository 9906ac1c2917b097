#include "vmconf/ui/controls.h"

#include <algorithm>

#include "common/cp437.h"

#include "vmconf/ui/application.h"

namespace vmconf::ui {
namespace {

constexpr std::uint8_t kArrowUp = 0x1E, kArrowDown = 0x1F, kArrowLeft = 0x11,
                       kArrowRight = 0x10, kTrough = 0xB0, kThumb = 0xDB;
// DrawExpanded, ColumnOf and PosAtColumn share this width; if one of them used another, the caret
// would no longer stand on the character it belongs to.
constexpr int kTabWidth = 8;

// Only asks for a redraw, so several changes in a row cost one mark each and no drawing. Without a
// current application the request is dropped, which lets controls be changed before one exists.
void Changed() {
  if (auto* app = Application::Current()) app->Invalidate();
}

// Takes over just the background of the given colours, so a hot-key letter blends into its
// caption. White stands in while there is no application to ask for the setting.
std::uint8_t HotAttr(std::uint8_t attr) {
  auto* app = Application::Current();
  return MakeAttr(app ? app->settings().hotkey_fore : kWhite, AttrBack(attr));
}

// Colours of a control that cannot be used: grey text.
std::uint8_t Greyed(std::uint8_t attr) {
  int back = AttrBack(attr);
  // Dark grey on dark grey could not be seen, so on that background the text becomes light grey.
  return MakeAttr(back == kDarkGray ? kLightGray : kDarkGray, back);
}

// Draws one line of bytes with TABs advanced to the next multiple of 8,
// starting at display column `from`, into `width` cells.
void DrawExpanded(const Painter& p, int row, std::string_view line, int from, int width,
                  std::uint8_t attr) {
  int col = 0;
  for (unsigned char b : line) {
    // Once a column lies past the right edge, so does the rest of the line, since columns only
    // grow.
    if (col >= from + width) break;
    if (b == '\t') {
      // A TAB writes nothing: the callers have filled the area with blanks first. At column 3 the
      // next byte lands in column 8, and at column 8 in column 16.
      col = (col / kTabWidth + 1) * kTabWidth;
      continue;
    }
    // Bytes left of the scrolled-out part are not drawn but still counted, because the TAB stops
    // depend on the column within the whole line.
    if (col >= from) p.Put(row, col - from, b, attr);
    ++col;
  }
}

}  // namespace

// ---------------------------------------------------------------- Control

Control::Control(Form& form) : form_(&form) { form.AddControl(this); }

// A control inside a frame is still entered in the form's list; the frame is only remembered, for
// the position and for whether the control is shown and usable.
Control::Control(Frame& frame) : form_(&frame.ParentForm()), frame_(&frame) {
  form_->AddControl(this);
}

Control::~Control() {
  if (form_) form_->RemoveControl(this);
}

void Control::Place(int row, int col, int height, int width) {
  row_ = row, col_ = col, height_ = height, width_ = width;
}

// Asks outwards through nested frames, so hiding a frame hides what it holds without touching the
// visible_ flag of the controls inside. They come back as they were.
bool Control::Shown() const { return visible_ && (!frame_ || frame_->Shown()); }

// Follows the frames as Shown() does, but a disabled frame counts too: its contents stay on the
// screen and are drawn greyed.
bool Control::Usable() const {
  return visible_ && enabled_ && (!frame_ || frame_->Usable());
}

// The focus leaves a control that can no longer be used.
static void LeaveIfUnusable(Control* c) {
  Form& f = c->ParentForm();
  if (f.ActiveControl() == c && !c->Usable() && f.Visible()) f.MoveFocus(+1);
  if (f.ActiveControl() == c && !c->Usable()) {
    // Nothing else can take it either.
  }
}

void Control::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  Changed();
  // The flag must be stored before this call, which asks Usable() to decide whether the focus has
  // to move on.
  if (!on) LeaveIfUnusable(this);
}

void Control::SetVisible(bool on) {
  if (visible_ == on) return;
  visible_ = on;
  Changed();
  if (!on) LeaveIfUnusable(this);
}

// Does nothing for a control that takes no focus or cannot be used now. Callers such as OnHotKey
// rely on that and call it without testing first.
void Control::SetFocus() {
  if (!CanFocus() || !Usable() || !form_) return;
  form_->SetFocusTo(this);
}

bool Control::HasFocus() const { return form_ && form_->ActiveControl() == this; }

int Control::ScreenRow() const {
  // A frame's contents start one cell inside it, whether or not its border is drawn. With the form
  // at row 5, a frame at row 2 and a control at row 3 in the frame, the frame is at 7 and the
  // control at 7 + 1 + 3 = 11.
  return (frame_ ? frame_->ScreenRow() + 1 : form_->Row()) + row_;
}

int Control::ScreenCol() const {
  return (frame_ ? frame_->ScreenCol() + 1 : form_->Col()) + col_;
}

// The focus moves before the click is raised, so a handler that asks for the active control finds
// this one if it could take the focus.
void Control::OnHotKey() {
  SetFocus();
  RaiseClick();
}

void Control::OnKey(int, int) {}
void Control::OnChar(int) {}
void Control::OnWheel(int) {}

void Control::OnMouse(int, int, bool double_click) {
  // A double click reaches the program as DblClick alone. Without such a handler it counts as one
  // more plain click, so fast clicking loses nothing.
  if (double_click && DblClick) DblClick();
  else RaiseClick();
}

void Control::FocusNeighbour(int direction) {
  if (!form_) return;
  // MoveFocus steps on from the active control, so this one has to be active first for the step to
  // lead to its own neighbour.
  if (form_->ActiveControl() != this) SetFocus();
  form_->MoveFocus(direction);
}

// ------------------------------------------------------------------ Frame

void Frame::OnHotKey() {
  Form& f = ParentForm();
  for (Control* c : f.TabOrder()) {
    // A frame passes its hot key on to the first control that comes after it in the order of tab
    // index, then creation. Of two controls with the frame's own tab index, only one created later
    // than the frame qualifies.
    if (c->TabIndex() > TabIndex() || (c->TabIndex() == TabIndex() && c->creation() > creation())) {
      c->SetFocus();
      return;
    }
  }
}

void Frame::Draw(const Painter& p, bool) const { DrawWith(p, false); }

void Frame::DrawAsOutline(const Painter& p, bool active) const { DrawWith(p, active); }

void Frame::DrawWith(const Painter& p, bool double_line) const {
  std::uint8_t a = Usable() ? Attr() : Greyed(Attr());
  p.Fill(0, 0, Height(), Width(), ' ', a);
  if (!border_) return;
  p.Box(0, 0, Height(), Width(), a, double_line);
  if (!caption_.empty() && Width() > 4) {
    p.Put(0, 1, ' ', a);
    int n = p.Caption(0, 2, caption_, a, HotAttr(a), Width() - 4);
    p.Put(0, 2 + n, ' ', a);
  }
}

// ------------------------------------------------------------------ Label

void Label::OnHotKey() {
  Form& f = ParentForm();
  for (Control* c : f.TabOrder()) {
    // As with a frame, the hot key goes to the next control in tab order, so a label has to come
    // directly before the field it names.
    if (c->TabIndex() > TabIndex() || (c->TabIndex() == TabIndex() && c->creation() > creation())) {
      c->SetFocus();
      return;
    }
  }
}

void Label::OnMouse(int row, int col, bool double_click) { Control::OnMouse(row, col, double_click); }

void Label::Draw(const Painter& p, bool) const {
  std::uint8_t a = Usable() ? Attr() : Greyed(Attr());
  p.Fill(0, 0, Height(), Width(), ' ', a);
  size_t start = 0;
  // The test allows start to equal the size, so a caption that ends in CR still has an empty last
  // line. Lines that do not fit the height are left out.
  for (int row = 0; row < Height() && start <= caption_.size(); ++row) {
    size_t cr = caption_.find('\r', start);
    std::string_view line(caption_.data() + start,
                          (cr == std::string::npos ? caption_.size() : cr) - start);
    // The length is taken from the text as it will be seen, without the mark of the hot-key
    // letter; otherwise centred and right-aligned lines would sit too far left.
    int len = mnemonic_ ? int(CaptionText(line).size()) : int(line.size());
    // With a width of 20 and a line of 5, centring starts at column 7 and right alignment at 15. A
    // line wider than the label starts at column 0 and is cut on the right.
    int col = alignment_ == Alignment::kLeft     ? 0
              : alignment_ == Alignment::kCenter ? std::max(0, (Width() - len) / 2)
                                                 : std::max(0, Width() - len);
    if (mnemonic_) p.Caption(row, col, line, a, HotAttr(a), Width() - col);
    else p.Text(row, col, line, a, Width() - col);
    if (cr == std::string::npos) break;
    start = cr + 1;
    // CR LF counts as one line end; an LF without a CR before it does not split the caption.
    if (start < caption_.size() && caption_[start] == '\n') ++start;
  }
}

// ---------------------------------------------------------------- TextBox

const std::vector<TextBox::LineSpan>& TextBox::Lines() const {
  if (lines_valid_) return lines_;
  lines_.clear();
  if (!multi_line_) {
    // A single-line field is one span whatever it contains, so a CR in its text is an ordinary
    // character there.
    lines_.push_back({0, text_.size(), text_.size()});
  } else {
    size_t begin = 0, i = 0, n = text_.size();
    while (i < n) {
      char c = text_[i];
      if (c == '\r' || c == '\n') {
        size_t len = (c == '\r' && i + 1 < n && text_[i + 1] == '\n') ? 2 : 1;
        lines_.push_back({begin, i, i + len});
        i += len;
        begin = i;
      } else {
        ++i;
      }
    }
    // The rest after the last break is a line of its own, empty when the text ends in a break: the
    // caret can stand there.
    lines_.push_back({begin, n, n});
  }
  lines_valid_ = true;
  return lines_;
}

int TextBox::LineOf(size_t pos) const {
  const auto& l = Lines();
  auto it = std::upper_bound(l.begin(), l.end(), pos,
                             [](size_t p, const LineSpan& s) { return p < s.begin; });
  return std::max(0, int(it - l.begin()) - 1);
}

int TextBox::CaretLine() const { return LineOf(caret_); }

// Turns a position into a display column. In multi-line text a TAB jumps to the next stop, so for
// "a\tb" the position of "b" is 2 but its column is 8. A single-line field counts a TAB as one
// cell.
int TextBox::ColumnOf(size_t line_begin, size_t pos) const {
  if (!multi_line_) return int(pos - line_begin);
  int col = 0;
  for (size_t i = line_begin; i < pos; ++i)
    col = text_[i] == '\t' ? (col / kTabWidth + 1) * kTabWidth : col + 1;
  return col;
}

int TextBox::CaretColumn() const { return ColumnOf(Lines()[CaretLine()].begin, caret_); }

// The reverse of ColumnOf: the position of the character that covers the column, or the line's end
// when the line is shorter. In "a\tb", columns 1 to 7 all give the TAB at position 1, and column 8
// gives the "b".
size_t TextBox::PosAtColumn(int line, int column) const {
  const LineSpan& s = Lines()[line];
  int col = 0;
  for (size_t i = s.begin; i < s.end; ++i) {
    int next = (multi_line_ && text_[i] == '\t') ? (col / kTabWidth + 1) * kTabWidth : col + 1;
    if (next > column) return i;
    col = next;
  }
  return s.end;
}

int TextBox::TextRows() const {
  if (!multi_line_) return 1;
  bool h = scroll_bars_ == ScrollBars::kHorizontal || scroll_bars_ == ScrollBars::kBoth;
  // The horizontal bar takes the bottom row. At least one row is always reported, since scrolling
  // and paging count in these rows.
  return std::max(1, Height() - (h ? 1 : 0));
}

int TextBox::TextCols() const {
  bool v = multi_line_ && (scroll_bars_ == ScrollBars::kVertical || scroll_bars_ == ScrollBars::kBoth);
  return std::max(1, Width() - (v ? 1 : 0));
}

// Moves the visible part just far enough to hold the caret. It needs valid positions, so caret_
// must lie within the text before the call.
void TextBox::ScrollIntoView() const {
  int line = CaretLine(), col = CaretColumn();
  int rows = TextRows(), cols = TextCols();
  if (line < top_line_) top_line_ = line;
  if (line >= top_line_ + rows) top_line_ = line - rows + 1;
  // Single-line fields keep one cell free behind the text for the cursor.
  // Scrolling back shows as much of the line's beginning as fits.
  if (col < left_col_) left_col_ = col < cols ? 0 : col - cols / 2;
  // A caret at column 20 of a 20-wide field scrolls by one, to left_col_ = 1, which puts it in the
  // last cell.
  if (col >= left_col_ + cols) left_col_ = col - cols + 1;
}

void TextBox::SetCaret(size_t pos, bool keep_column) {
  caret_ = std::min(pos, text_.size());
  // Up and down pass keep_column; other moves forget the remembered column, so the next vertical
  // move starts from where the caret really is.
  if (!keep_column) wanted_column_ = -1;
  ScrollIntoView();
  Changed();
}

void TextBox::SetSelStart(int pos) {
  size_t p = size_t(std::clamp(pos, 0, int(text_.size())));
  // A position between CR and LF is moved in front of the CR. Text inserted there would otherwise
  // tear the pair apart and make two line breaks of it.
  if (multi_line_ && p > 0 && p < text_.size() && text_[p - 1] == '\r' && text_[p] == '\n') --p;
  SetCaret(p, false);
}

// The common end of insertions and deletions. The caret must already be in its new place, and the
// line table has to be dropped before ScrollIntoView, which would otherwise work with the lines of
// the old text. Change runs last and may read the finished state.
void TextBox::Edited() {
  lines_valid_ = false;
  wanted_column_ = -1;
  ScrollIntoView();
  Changed();
  if (Change) Change();
}

void TextBox::SetText(std::string text) {
  // Setting the same text again leaves the caret and scrolling alone and raises no Change, so a
  // Change handler that writes back an equal text does not call itself for ever.
  if (text == text_) return;
  text_ = std::move(text);
  caret_ = 0;
  top_line_ = left_col_ = 0;
  lines_valid_ = false;
  wanted_column_ = -1;
  Changed();
  if (Change) Change();
}

// The lock and the length limit hold for typing only; text inserted by the program passes both. A
// max_length_ of 0 means no limit. What does not fit is refused whole: with a limit of 10 and 9
// characters present, Return in a multi-line box would need 11, so it beeps and inserts nothing.
bool TextBox::Insert(std::string_view s, bool typed) {
  if (typed && locked_) return false;
  if (typed && max_length_ > 0 && text_.size() + s.size() > size_t(max_length_)) {
    if (auto* app = Application::Current()) app->Beep();
    return false;
  }
  text_.insert(caret_, s);
  caret_ += s.size();
  Edited();
  return true;
}

void TextBox::InsertText(std::string_view s) { Insert(s, false); }

void TextBox::MoveLines(int delta) {
  int line = CaretLine();
  // Remembers the column the caret started from. Going down from column 12 through a line of 5
  // characters puts the caret at its end, and the next longer line has it at column 12 again.
  int col = wanted_column_ >= 0 ? wanted_column_ : CaretColumn();
  int target = std::clamp(line + delta, 0, int(Lines().size()) - 1);
  wanted_column_ = col;
  SetCaret(PosAtColumn(target, col), true);
}

void TextBox::OnKey(int key, int shift) {
  const auto& l = Lines();
  int line = CaretLine();
  switch (key) {
    case kKeyLeft:
      if (caret_ == 0) return;
      // Steps over a whole line break, CR LF included. There is a line before this one, because
      // the start of the first line is position 0, which has returned above.
      if (multi_line_ && caret_ == l[line].begin) SetCaret(l[line - 1].end, false);
      else SetCaret(caret_ - 1, false);
      return;
    case kKeyRight:
      if (caret_ >= text_.size()) return;
      // The end of the last line is the end of the text and has returned above, so here next is
      // the start of a following line.
      if (multi_line_ && caret_ == l[line].end) SetCaret(l[line].next, false);
      else SetCaret(caret_ + 1, false);
      return;
    case kKeyHome:
      SetCaret((shift & kCtrlMask) ? 0 : l[line].begin, false);
      return;
    case kKeyEnd:
      SetCaret((shift & kCtrlMask) ? text_.size() : l[line].end, false);
      return;
    case kKeyUp:
      if (multi_line_) MoveLines(-1);
      return;
    case kKeyDown:
      if (multi_line_) MoveLines(+1);
      return;
    case kKeyPageUp:
      if (multi_line_) {
        top_line_ = std::max(0, top_line_ - TextRows());
        MoveLines(-TextRows());
      }
      return;
    case kKeyPageDown:
      if (multi_line_) {
        // Paging stops with the last line on the bottom row: 30 lines in 10 rows allow a top line
        // of at most 20, while the caret may still move on to the last line.
        int max_top = std::max(0, int(l.size()) - TextRows());
        top_line_ = std::min(max_top, top_line_ + TextRows());
        MoveLines(+TextRows());
      }
      return;
    default:
      return;
  }
}

void TextBox::OnChar(int ch) {
  if (ch == kKeyEscape || ch == kKeyTab) return;
  if (ch == kKeyBack || ch == kKeyDelete) {
    if (locked_) return;
    size_t from = caret_, to = caret_;
    if (ch == kKeyBack) {
      if (caret_ == 0) return;
      from = caret_ - 1;
      // Backspace behind a line break removes both its bytes. In "a\r\nb" with the caret at 3,
      // from goes from 2 to 1 and "ab" is left with the caret at 1.
      if (multi_line_ && text_[from] == '\n' && from > 0 && text_[from - 1] == '\r') --from;
    } else {
      if (caret_ >= text_.size()) return;
      to = caret_ + 1;
      // The same for Delete in front of a break: with the caret at 1 in "a\r\nb", to becomes 3 and
      // both bytes go.
      if (multi_line_ && text_[caret_] == '\r' && to < text_.size() && text_[to] == '\n') ++to;
    }
    text_.erase(from, to - from);
    caret_ = from;
    Edited();
    return;
  }
  if (ch == kKeyReturn) {
    if (multi_line_) Insert("\r\n", true);
    return;
  }
  if (ch < 0x20) return;  // Ctrl combinations type nothing
  char c = char(ch);
  Insert(std::string_view(&c, 1), true);
}

void TextBox::OnMouse(int row, int col, bool double_click) {
  bool vbar = multi_line_ && (scroll_bars_ == ScrollBars::kVertical || scroll_bars_ == ScrollBars::kBoth);
  // Clicks on the bar end here and raise no Click. The two ends scroll without moving the caret;
  // the part between pages through OnKey, which takes the caret along.
  if (vbar && col == Width() - 1) {
    if (row == 0) OnWheel(-1);
    else if (row >= TextRows() - 1) OnWheel(+1);
    else OnKey(row < TextRows() / 2 ? kKeyPageUp : kKeyPageDown, 0);
    return;
  }
  if (row < TextRows()) {
    // A click below the last line goes to the last line, and PosAtColumn puts a click right of the
    // text at the line's end.
    int line = std::min(int(Lines().size()) - 1, top_line_ + row);
    if (!multi_line_) line = 0;
    SetCaret(PosAtColumn(line, left_col_ + col), false);
  }
  Control::OnMouse(row, col, double_click);
}

void TextBox::OnWheel(int delta) { ScrollBy(delta * 3); }

// Scrolls the view only. The caret may be left outside it, and the next move or edit brings it
// back through ScrollIntoView.
void TextBox::ScrollBy(int lines) {
  if (!multi_line_) return;
  int max_top = std::max(0, int(Lines().size()) - TextRows());
  top_line_ = std::clamp(top_line_ + lines, 0, max_top);
  Changed();
}

void TextBox::Draw(const Painter& p, bool focused) const {
  std::uint8_t a = Usable() ? Attr() : Greyed(Attr());
  p.Fill(0, 0, Height(), Width(), ' ', a);
  const auto& l = Lines();
  int rows = TextRows(), cols = TextCols();
  int max_top = std::max(0, int(l.size()) - 1);
  top_line_ = std::clamp(top_line_, 0, max_top);
  if (!multi_line_) {
    std::string_view t(text_);
    if (size_t(left_col_) < t.size()) p.Text(0, 0, t.substr(left_col_), a, cols);
  } else {
    for (int r = 0; r < rows && top_line_ + r < int(l.size()); ++r) {
      const LineSpan& s = l[top_line_ + r];
      DrawExpanded(p, r, std::string_view(text_).substr(s.begin, s.end - s.begin), left_col_,
                   cols, a);
    }
    bool vbar = scroll_bars_ == ScrollBars::kVertical || scroll_bars_ == ScrollBars::kBoth;
    bool hbar = scroll_bars_ == ScrollBars::kHorizontal || scroll_bars_ == ScrollBars::kBoth;
    if (vbar && rows >= 2) {
      int x = Width() - 1;
      for (int r = 1; r < rows - 1; ++r) p.Put(r, x, kTrough, a);
      p.Put(0, x, kArrowUp, a);
      p.Put(rows - 1, x, kArrowDown, a);
      int span = std::max(0, int(l.size()) - rows);
      if (rows > 2) {
        int thumb = span == 0 ? 1 : 1 + (top_line_ * (rows - 3) + span / 2) / span;
        p.Put(thumb, x, kThumb, a);
      }
    }
    if (hbar && Height() >= 2) {
      int y = Height() - 1;
      for (int c = 1; c < cols - 1; ++c) p.Put(y, c, kTrough, a);
      p.Put(y, 0, kArrowLeft, a);
      p.Put(y, cols - 1, kArrowRight, a);
      if (cols > 3) {
        int widest = 0;
        for (const LineSpan& s : l) widest = std::max(widest, ColumnOf(s.begin, s.end));
        int span = std::max(1, widest - cols + 1);
        int thumb = 1 + std::min(cols - 3, left_col_ * (cols - 3) / span);
        p.Put(y, thumb, kThumb, a);
      }
    }
  }
  if (focused) {
    // The field that takes the typing is underlined over its width (a
    // multi-line one on the cursor's line), which shows without colours.
    if (!multi_line_) p.Mark(0, 0, Width(), kMarkUnderline | kMarkField);
    else if (!locked_) p.Mark(CaretLine() - top_line_, 0, cols, kMarkUnderline | kMarkField);
    p.SetCursor(CaretLine() - top_line_, CaretColumn() - left_col_);
  }
}

// --------------------------------------------------------------- CheckBox

void CheckBox::SetValue(bool on) {
  if (on == value_) return;
  value_ = on;
  Changed();
  RaiseClick();
}

void CheckBox::OnHotKey() {
  SetFocus();
  SetValue(!value_);
}

void CheckBox::OnKey(int key, int) {
  if (key == kKeyDown || key == kKeyRight) FocusNeighbour(+1);
  if (key == kKeyUp || key == kKeyLeft) FocusNeighbour(-1);
}

void CheckBox::OnChar(int ch) {
  if (ch == ' ') SetValue(!value_);
}

void CheckBox::OnMouse(int, int, bool) { SetValue(!value_); }

void CheckBox::Draw(const Painter& p, bool focused) const {
  std::uint8_t a = Usable() ? Attr() : Greyed(Attr());
  p.Fill(0, 0, Height(), Width(), ' ', a);
  p.Put(0, 0, '[', a);
  p.Put(0, 1, value_ ? 'X' : ' ', a);
  p.Put(0, 2, ']', a);
  int n = p.Caption(0, 4, caption_, a, HotAttr(a), Width() - 4);
  if (focused) {
    // The caption with a blank either side as a bar in swapped colours.
    p.Highlight(0, 3, std::min(n + 2, Width() - 3), a);
    p.SetCursor(0, 1);
  }
}

// ----------------------------------------------------------- OptionButton

std::vector<OptionButton*> OptionButton::Group() const {
  std::vector<OptionButton*> g;
  for (Control* c : ParentForm().Controls())
    if (auto* o = dynamic_cast<OptionButton*>(c); o && o->Container() == Container()) g.push_back(o);
  std::stable_sort(g.begin(), g.end(), [](const OptionButton* a, const OptionButton* b) {
    return a->TabIndex() != b->TabIndex() ? a->TabIndex() < b->TabIndex()
                                          : a->creation() < b->creation();
  });
  return g;
}

void OptionButton::SetValue(bool on) {
  // Switching off raises no Click and picks no other button, so the program can leave a group with
  // nothing chosen.
  if (!on) {
    if (value_) Changed();
    value_ = false;
    return;
  }
  if (value_) return;
  // Clears the whole group before setting this one, so a Click handler finds exactly one button
  // on. The button that loses its mark raises nothing.
  for (OptionButton* o : Group()) o->value_ = false;
  value_ = true;
  Changed();
  RaiseClick();
}

void OptionButton::OnHotKey() {
  SetFocus();
  SetValue(true);
}

void OptionButton::OnKey(int key, int) {
  int dir = (key == kKeyDown || key == kKeyRight) ? 1 : (key == kKeyUp || key == kKeyLeft) ? -1 : 0;
  if (!dir) return;
  auto g = Group();
  // Unusable buttons are stepped over. This one is kept in any case, as its place in the list is
  // where the step starts.
  g.erase(std::remove_if(g.begin(), g.end(), [this](OptionButton* o) { return o != this && !o->Usable(); }),
          g.end());
  auto it = std::find(g.begin(), g.end(), this);
  if (g.size() < 2 || it == g.end()) return;
  int n = int(g.size());
  // Wraps at both ends. From the first of three going back, (0 - 1) % 3 is -1 in C++, and adding 3
  // before the second % makes it 2, the last one.
  OptionButton* next = g[((int(it - g.begin()) + dir) % n + n) % n];
  next->SetFocus();
  next->SetValue(true);
}

void OptionButton::OnChar(int ch) {
  if (ch == ' ') SetValue(true);
}

void OptionButton::OnMouse(int, int, bool double_click) {
  SetValue(true);
  if (double_click && DblClick) DblClick();
}

void OptionButton::Draw(const Painter& p, bool focused) const {
  std::uint8_t a = Usable() ? Attr() : Greyed(Attr());
  p.Fill(0, 0, Height(), Width(), ' ', a);
  p.Put(0, 0, '(', a);
  p.Put(0, 1, value_ ? 0x07 : ' ', a);
  p.Put(0, 2, ')', a);
  int n = p.Caption(0, 4, caption_, a, HotAttr(a), Width() - 4);
  if (focused) {
    // The caption with a blank either side as a bar in swapped colours.
    p.Highlight(0, 3, std::min(n + 2, Width() - 3), a);
    p.SetCursor(0, 1);
  }
}

// ---------------------------------------------------------------- ListBox

namespace {
// Capitals and small letters alike, ties in byte order.
bool ItemLess(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    std::uint8_t x = std::uint8_t(vm::UpperAsciiAndUmlauts(a[i]));
    std::uint8_t y = std::uint8_t(vm::UpperAsciiAndUmlauts(b[i]));
    if (x != y) return x < y;
  }
  // Reached when one text begins with the other, capitals ignored: the shorter goes first. Texts
  // of equal length that differ only in capitals are then ordered by their bytes, so "ABC" stands
  // before "abc".
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}
}  // namespace

// Returns false and adds nothing when the list is full. A sorted list ignores the index and puts
// the text behind those equal to it; otherwise a negative index appends, and one past the end is
// cut to the end.
bool ListBox::AddItem(std::string text, int index) {
  if (Full()) return false;
  size_t pos;
  if (sorted_) {
    auto it = std::upper_bound(items_.begin(), items_.end(), text,
                               [](const std::string& t, const Item& i) { return ItemLess(t, i.text); });
    pos = size_t(it - items_.begin());
  } else {
    pos = index < 0 ? items_.size() : std::min(size_t(index), items_.size());
  }
  items_.insert(items_.begin() + long(pos), Item{std::move(text), 0});
  new_index_ = int(pos);
  // Keeps the same item selected when one goes in at or before it: a selection of 2 becomes 3
  // after an insertion at 1. No selection, -1, stays as it is.
  if (list_index_ >= int(pos)) ++list_index_;
  Changed();
  return true;
}

void ListBox::RemoveItem(int index) {
  if (index < 0 || index >= int(items_.size())) return;
  items_.erase(items_.begin() + index);
  // Removing the selected item leaves nothing selected and raises no Click; a selection further
  // down moves up with its item.
  if (list_index_ == index) list_index_ = -1;
  else if (list_index_ > index) --list_index_;
  // Avoids blank rows below a shortened list: with a height of 10 and 15 items left, the top can
  // be at most 5.
  top_ = std::clamp(top_, 0, std::max(0, int(items_.size()) - Height()));
  Changed();
}

void ListBox::Clear() {
  items_.clear();
  list_index_ = -1;
  top_ = 0;
  Changed();
}

void ListBox::SetList(int index, std::string text) {
  if (index < 0 || index >= int(items_.size())) return;
  items_[index].text = std::move(text);
  Changed();
}

void ListBox::SetListIndex(int index) {
  // -1 is allowed and clears the selection. Choosing the selected item again is ignored, so arrow
  // keys held at an end of the list raise no further clicks.
  if (index < -1 || index >= int(items_.size()) || index == list_index_) return;
  list_index_ = index;
  KeepVisible();
  Changed();
  RaiseClick();
}

void ListBox::SetTopIndex(int index) {
  top_ = std::clamp(index, 0, std::max(0, int(items_.size()) - 1));
  Changed();
}

void ListBox::KeepVisible() {
  if (list_index_ < 0) return;
  if (list_index_ < top_) top_ = list_index_;
  // With a height of 10, selecting item 12 from the top of the list makes top_ 3, which puts the
  // item on the last row.
  if (list_index_ >= top_ + Height()) top_ = list_index_ - Height() + 1;
}

void ListBox::OnKey(int key, int) {
  int n = int(items_.size());
  if (n == 0) return;
  // A page is one row less than the height, so one line of the old page stays in sight. In a list
  // of one row it still moves by one.
  int i = list_index_, page = std::max(1, Height() - 1);
  switch (key) {
    case kKeyUp: i = i < 0 ? 0 : std::max(0, i - 1); break;
    case kKeyDown: i = std::min(n - 1, i + 1); break;
    case kKeyPageUp: i = std::max(0, i - page); break;
    // With nothing selected i is -1; it counts as 0 here, so the first Page Down goes a full page
    // on.
    case kKeyPageDown: i = std::min(n - 1, std::max(i, 0) + page); break;
    case kKeyHome: i = 0; break;
    case kKeyEnd: i = n - 1; break;
    default: return;
  }
  SetListIndex(i);
}

namespace {
// Whether `text` from `at` on begins with `typed` (capitals already).
bool BeginsWith(const std::string& text, std::size_t at, const std::string& typed) {
  if (text.size() - at < typed.size()) return false;
  for (std::size_t i = 0; i < typed.size(); ++i)
    if (vm::UpperCp437(text[at + i]) != typed[i]) return false;
  return true;
}
// Letters and digits of code page 437: ASCII ones and every byte from 0x80
// that is a letter (umlauts, accented letters, ß).
bool IsLetterOrDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5) || c == 0xE1;
}
}  // namespace

int ListBox::FindTyped(const std::string& typed, bool from_next) const {
  const int n = int(items_.size());
  const bool typed_letter = IsLetterOrDigit(std::uint8_t(typed[0]));
  // From the chosen item (or the first when none is chosen) round the list;
  // moving on, the chosen item comes last.
  const int start = std::max(list_index_, 0);
  const int first = from_next && list_index_ >= 0 ? 1 : 0;
  for (int k = first; k < n + first; ++k) {
    const int i = (start + k) % n;
    const std::string& text = items_[i].text;
    std::size_t at = 0;
    if (typed_letter)
      while (at < text.size() && !IsLetterOrDigit(std::uint8_t(text[at]))) ++at;
    if (BeginsWith(text, 0, typed) || (at < text.size() && BeginsWith(text, at, typed))) return i;
  }
  return -1;
}

void ListBox::OnChar(int ch) {
  if (ch < ' ' || ch == kKeyDelete || items_.empty()) return;
  const long long now = App().NowMs();
  if (now - typed_ms_ > kTypeAheadPauseMs) typed_.clear();
  if (ch == ' ' && typed_.empty()) return;  // a blank only inside a search
  typed_ms_ = now;
  const char letter = vm::UpperCp437(char(ch));
  typed_ += letter;
  // The chosen item still fits a longer search; a first letter moves on.
  int i = FindTyped(typed_, typed_.size() == 1);
  if (i < 0 && typed_.find_first_not_of(letter) == std::string::npos) {
    // The same letter again: on to the next item with it.
    i = FindTyped(std::string(1, letter), true);
  }
  if (i < 0) {
    typed_.pop_back();
    App().Beep();
    return;
  }
  SetListIndex(i);
}

void ListBox::OnMouse(int row, int col, bool double_click) {
  if (HasScrollBar() && col == Width() - 1) {
    if (row == 0) OnWheel(-1);
    else if (row == Height() - 1) OnWheel(+1);
    else SetTopIndex(top_ + (row < Height() / 2 ? -Height() : Height()));
    return;
  }
  int i = top_ + row;
  if (i >= int(items_.size())) return;
  // A double click changes no selection itself; it tells only DblClick.
  if (double_click) {
    if (DblClick) DblClick();
  } else if (i != list_index_) {
    SetListIndex(i);
  } else {
    // SetListIndex would ignore the item already selected, so its click is raised here.
    RaiseClick();
  }
}

// Moves the view and leaves the selection where it is, possibly out of sight.
void ListBox::OnWheel(int delta) {
  top_ = std::clamp(top_ + delta, 0, std::max(0, int(items_.size()) - Height()));
  Changed();
}

std::uint8_t ListBox::ChosenAttr(std::uint8_t list_attr) {
  auto* app = Application::Current();
  if (app) {
    const Settings& s = app->settings();
    const std::uint8_t title = MakeAttr(s.active_title_fore, s.active_title_back);
    if (AttrBack(title) != AttrBack(list_attr) && AttrFore(title) != AttrBack(title)) return title;
  }
  return MakeAttr(AttrBack(list_attr), AttrFore(list_attr));
}

void ListBox::Draw(const Painter& p, bool focused) const {
  std::uint8_t a = Usable() ? Attr() : Greyed(Attr());
  p.Fill(0, 0, Height(), Width(), ' ', a);
  int cols = Width() - (HasScrollBar() ? 1 : 0);
  const std::uint8_t chosen = ChosenAttr(a);
  // Without colours a light list shows in reverse video: the chosen line
  // takes the other one.
  const std::uint8_t chosen_marks = AttrBack(a) >= kLightGray ? kMarkFocus : kMarkFocus | kMarkReverse;
  for (int r = 0; r < Height(); ++r) {
    int i = top_ + r;
    if (i >= int(items_.size())) break;
    const bool is_chosen = i == list_index_;
    if (is_chosen) p.Fill(r, 0, 1, cols, ' ', chosen);
    DrawExpanded(p, r, items_[i].text, 0, cols, is_chosen ? chosen : a);
    if (is_chosen) p.Mark(r, 0, cols, chosen_marks);
  }
  if (focused && (list_index_ < top_ || list_index_ >= top_ + Height()))
    p.Highlight(0, 0, 1, a);  // nothing chosen in sight: a mark where the cursor stands
  if (HasScrollBar() && Height() >= 2) {
    int x = Width() - 1, h = Height();
    for (int r = 1; r < h - 1; ++r) p.Put(r, x, kTrough, a);
    p.Put(0, x, kArrowUp, a);
    p.Put(h - 1, x, kArrowDown, a);
    int span = int(items_.size()) - h;
    if (h > 2 && span > 0) p.Put(1 + (top_ * (h - 3) + span / 2) / span, x, kThumb, a);
  }
  if (focused) p.SetCursor(list_index_ >= top_ ? list_index_ - top_ : 0, 0);
}

// ---------------------------------------------------------- CommandButton

void CommandButton::SetDefault(bool on) {
  Form& f = ParentForm();
  if (on) f.default_ = this;
  else if (f.default_ == this) f.default_ = nullptr;
}

void CommandButton::SetCancel(bool on) {
  Form& f = ParentForm();
  if (on) f.cancel_ = this;
  else if (f.cancel_ == this) f.cancel_ = nullptr;
}

bool CommandButton::IsDefault() const { return ParentForm().DefaultButton() == this; }
bool CommandButton::IsCancel() const { return ParentForm().CancelButton() == this; }

void CommandButton::OnHotKey() {
  SetFocus();
  RaiseClick();
}

void CommandButton::OnKey(int key, int) {
  if (key == kKeyDown || key == kKeyRight) FocusNeighbour(+1);
  if (key == kKeyUp || key == kKeyLeft) FocusNeighbour(-1);
}

void CommandButton::OnChar(int ch) {
  if (ch == ' ' || ch == kKeyReturn) RaiseClick();
}

void CommandButton::OnMouse(int, int, bool) { RaiseClick(); }

void CommandButton::Draw(const Painter& p, bool focused) const {
  auto* app = Application::Current();
  bool three_d = app && app->settings().three_d;
  int fore = app ? app->settings().button_fore : kBlack;
  std::uint8_t a = MakeAttr(fore, BackColor());
  if (!Usable()) a = Greyed(a);
  int face_h = Height(), face_w = Width();
  // The shadow takes one row and one column, so smaller buttons are drawn flat even with three_d
  // on.
  const bool raised = three_d && Height() >= 2 && Width() >= 3;
  if (raised) {
    // A raised button: a shadow right of and below its face.
    Frame* fr = Container();
    // The shadow's cells show the colour of what the button lies on, the frame or else the form,
    // so that only the shadow itself stands out.
    int under = fr ? fr->BackColor() : ParentForm().BackColor();
    face_h = Height() - 1;
    face_w = Width() - 1;
    for (int r = 1; r < face_h; ++r) p.Put(r, face_w, 0xDB, MakeAttr(kBlack, under));
    p.Put(0, face_w, 0xDC, MakeAttr(kBlack, under));
    p.Fill(face_h, 0, 1, 1, ' ', MakeAttr(kBlack, under));
    for (int c = 1; c <= face_w; ++c) p.Put(face_h, c, 0xDF, MakeAttr(kBlack, under));
  }
  p.Fill(0, 0, face_h, face_w, ' ', a);
  int row = (face_h - 1) / 2;
  std::string text = CaptionText(caption_);
  // A caption as wide as the face is drawn whole; the focus arrows beside it
  // then give way, and the caption in swapped colours (in the other video
  // without colours) still shows the focus.
  int len = std::min<int>(int(text.size()), face_w);
  int col = std::max(0, (face_w - len) / 2);
  if (!raised) {
    // Flat buttons side by side in one colour would read as one band: each
    // gets its outline, a box when it is three rows high, else brackets.
    if (face_h >= 3 && face_w >= 4) p.Box(0, 0, face_h, face_w, a, false);
    else if (face_w >= len + 4) {
      p.Put(row, 0, '[', a);
      p.Put(row, face_w - 1, ']', a);
    }
  }
  p.Caption(row, col, caption_, a, HotAttr(a), std::max(0, face_w - col));
  if (focused) {
    int from = col, to = col + len;  // the highlighted cells, end exclusive
    // Each arrow is drawn only where there is a cell for it, and widens the highlighted part. With
    // a face of 12 and a caption of 4, col is 4, the arrows are at 3 and 8, and the bar covers 6
    // cells from column 3.
    if (col >= 1) p.Put(row, from = col - 1, 0x10, a);
    if (col + len < face_w) p.Put(row, to++, 0x11, a);
    p.Highlight(row, from, to - from, a);
    p.SetCursor(row, col);
  }
}

// ------------------------------------------------------------- HScrollBar

void HScrollBar::SetMin(int v) {
  min_ = v;
  if (max_ < min_) max_ = min_;
  SetValue(value_);
  Changed();
}

void HScrollBar::SetMax(int v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  SetValue(value_);
  Changed();
}

void HScrollBar::SetValue(int v) {
  v = std::clamp(v, min_, max_);
  // Steps beyond an end are clamped to it first, so pressing on at the end raises no more Change.
  if (v == value_) return;
  value_ = v;
  Changed();
  if (Change) Change();
}

void HScrollBar::OnKey(int key, int) {
  switch (key) {
    case kKeyLeft: case kKeyUp: SetValue(value_ - small_); break;
    case kKeyRight: case kKeyDown: SetValue(value_ + small_); break;
    case kKeyPageUp: SetValue(value_ - large_); break;
    case kKeyPageDown: SetValue(value_ + large_); break;
    case kKeyHome: SetValue(min_); break;
    case kKeyEnd: SetValue(max_); break;
    default: break;
  }
}

static int ThumbCol(int value, int min, int max, int width) {
  if (width < 3) return 0;
  if (max <= min) return 1;
  // Maps the range onto the cells between the arrows. With 0 to 100 in a width of 20, value 50
  // gives 1 + 50 * 17 / 100 = column 9 and value 100 gives 18. The product is formed in long long,
  // since a large range times the width could overflow an int.
  return 1 + int((long long)(value - min) * (width - 3) / (max - min));
}

void HScrollBar::OnMouse(int, int col, bool) {
  // Uses the same column as Draw, so what is clicked is judged by the thumb on the screen. A click
  // on the thumb itself changes nothing.
  int thumb = ThumbCol(value_, min_, max_, Width());
  if (col == 0) SetValue(value_ - small_);
  else if (col == Width() - 1) SetValue(value_ + small_);
  else if (col < thumb) SetValue(value_ - large_);
  else if (col > thumb) SetValue(value_ + large_);
}

void HScrollBar::Draw(const Painter& p, bool focused) const {
  std::uint8_t a = Usable() ? Attr() : Greyed(Attr());
  int w = Width();
  for (int c = 0; c < w; ++c) p.Put(0, c, kTrough, a);
  p.Put(0, 0, kArrowLeft, a);
  p.Put(0, w - 1, kArrowRight, a);
  int thumb = ThumbCol(value_, min_, max_, w);
  p.Put(0, thumb, kThumb, a);
  if (focused) {
    p.Highlight(0, 0, 1, a);
    p.Highlight(0, w - 1, 1, a);
    p.SetCursor(0, thumb);
  }
}

// -------------------------------------------------------------- FormTimer

FormTimer::FormTimer(Form& form) : form_(&form) { form.timers_.push_back(this); }

// Uses form_ without a test, so the form has to outlive its timers.
FormTimer::~FormTimer() {
  auto& t = form_->timers_;
  t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

void FormTimer::Restart() {
  auto* app = Application::Current();
  // The wait counts from now, so setting the interval or switching the timer on again, even when
  // it is on already, starts a full new wait.
  due_ = (app ? app->NowMs() : 0) + interval_;
}

void FormTimer::SetInterval(int ms) {
  // Negative values become 0, and Fire does nothing at 0: such a timer is silent even while
  // enabled.
  interval_ = std::max(0, ms);
  Restart();
}

void FormTimer::SetEnabled(bool on) {
  enabled_ = on;
  if (on) Restart();
}

// Does not look at due_; the caller decides that the time has come. firing_ keeps the handler from
// being entered again when it runs a nested event loop, such as a message box.
void FormTimer::Fire(long long now) {
  if (firing_ || !enabled_ || interval_ <= 0) return;
  // Set before the handler runs, so an interval changed there is not overwritten. The next time
  // counts from now, not from the missed one: with 500 ms, a timer due at 1000 but fired at 1700
  // is next due at 2200, and lost ticks are not made up.
  due_ = now + interval_;
  firing_ = true;
  if (Timer) Timer();
  firing_ = false;
}

}  // namespace vmconf::ui

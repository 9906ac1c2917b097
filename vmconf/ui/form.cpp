#include "vmconf/ui/form.h"

#include <algorithm>

#include "common/cp437.h"

#include "vmconf/ui/application.h"
#include "vmconf/ui/controls.h"

namespace vmconf::ui {

Form::Form() = default;

Form::~Form() {
  if (auto* app = Application::Current(); app && loaded_) app->FormUnloaded(this);
  for (Control* c : controls_) c->form_ = nullptr;
}

void Form::Place(int row, int col, int height, int width) {
  row_ = row, col_ = col, height_ = height, width_ = width;
}

bool Form::IsActive() const {
  auto* app = Application::Current();
  return app && app->ActiveForm() == this;
}

void Form::AddControl(Control* c) {
  c->creation_ = next_creation_++;
  c->tab_index_ = c->creation_;
  controls_.push_back(c);
}

void Form::RemoveControl(Control* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  if (focus_ == c) focus_ = nullptr;
  if (default_ == c) default_ = nullptr;
  if (cancel_ == c) cancel_ = nullptr;
}

void Form::LoadForm() {
  if (loaded_) return;
  loaded_ = true;
  focus_ = nullptr;
  focus_set_by_handler_ = false;
  App().FormLoaded(this);
  for (FormTimer* t : timers_)
    if (t->Enabled()) t->SetEnabled(true);
  if (Load) Load();
}

void Form::Show(ShowMode mode) {
  LoadForm();
  if (!loaded_ || App().Ended()) return;
  if (visible_ && modal_) return;  // already running its own loop
  visible_ = true;
  modal_ = mode == kModal;
  App().FormShown(this);
  if (!focus_ || !focus_->Usable()) FocusFirst();
  if (modal_) {
    App().RunModal(this);
    modal_ = false;
  }
}

void Form::Hide() {
  if (!visible_) return;
  visible_ = false;
  if (auto* app = Application::Current()) app->FormHidden(this);
}

void Form::UnloadForm() {
  if (!loaded_) return;
  if (Unload) Unload();
  loaded_ = false;
  visible_ = false;
  focus_ = nullptr;
  if (auto* app = Application::Current()) app->FormUnloaded(this);
}

std::vector<Control*> Form::TabOrder() const {
  std::vector<Control*> v;
  for (Control* c : controls_) {
    if (!c->CanFocus() || !c->TabStop() || !c->Usable()) continue;
    // A group of option buttons is entered at its chosen button.
    if (auto* o = dynamic_cast<OptionButton*>(c); o && !o->Value() && c != focus_) {
      bool other_chosen = false;
      for (OptionButton* g : o->Group())
        if (g->Value() && g->Usable()) other_chosen = true;
      if (other_chosen) continue;
    }
    v.push_back(c);
  }
  std::stable_sort(v.begin(), v.end(), [](const Control* a, const Control* b) {
    return a->tab_index_ != b->tab_index_ ? a->tab_index_ < b->tab_index_
                                          : a->creation_ < b->creation_;
  });
  return v;
}

void Form::MoveFocus(int direction) {
  auto order = TabOrder();
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), focus_);
  int n = int(order.size());
  int i = it == order.end() ? (direction > 0 ? 0 : n - 1)
                            : ((int(it - order.begin()) + direction) % n + n) % n;
  SetFocusTo(order[i]);
}

void Form::SetFocusTo(Control* c) {
  focus_set_by_handler_ = true;
  if (c == focus_) return;
  Control* old = focus_;
  focus_ = c;
  if (auto* app = Application::Current()) app->Invalidate();
  if (old && old->LostFocus) old->LostFocus();
  if (focus_ == c && c && c->GotFocus) c->GotFocus();
}

void Form::FocusFirst() {
  auto order = TabOrder();
  if (!order.empty()) SetFocusTo(order.front());
}

// The focusable control that a label or frame names: the first one behind it
// in the tab order.
static Control* TargetOf(const Form& form, const Control* c) {
  if (c->CanFocus()) return const_cast<Control*>(c);
  Control* best = nullptr;
  for (Control* o : form.TabOrder()) {
    bool after = o->TabIndex() > c->TabIndex() ||
                 (o->TabIndex() == c->TabIndex() && o->creation() > c->creation());
    if (after) {
      best = o;
      break;
    }
  }
  return best;
}

bool Form::HandleHotKey(int key) {
  if (key <= 0 || key > 255) return false;
  std::uint8_t letter = std::uint8_t(vm::UpperAsciiAndUmlauts(char(key)));
  std::vector<Control*> hits;
  for (Control* c : controls_)
    if (c->Usable() && c->HotKey() == letter) hits.push_back(c);
  if (hits.empty()) return false;
  std::stable_sort(hits.begin(), hits.end(), [](const Control* a, const Control* b) {
    return a->TabIndex() != b->TabIndex() ? a->TabIndex() < b->TabIndex()
                                          : a->creation() < b->creation();
  });
  if (hits.size() == 1) {
    hits[0]->OnHotKey();
    return true;
  }
  // Several controls share the letter: move on from the one that has the
  // focus to the next, pressing none.
  size_t cur = hits.size() - 1;
  for (size_t i = 0; i < hits.size(); ++i)
    if (TargetOf(*this, hits[i]) == focus_) cur = i;
  for (size_t k = 1; k <= hits.size(); ++k) {
    Control* t = TargetOf(*this, hits[(cur + k) % hits.size()]);
    if (t) {
      SetFocusTo(t);
      break;
    }
  }
  return true;
}

void Form::HandleKey(int key, int shift) {
  if (key == kKeyTab && !(shift & (kCtrlMask | kAltMask))) {
    MoveFocus((shift & kShiftMask) ? -1 : 1);
    return;
  }
  if ((shift & kAltMask) && key < 256 && HandleHotKey(key)) return;
  Control* c = focus_ && focus_->Usable() ? focus_ : nullptr;
  int k = key;
  if (KeyPreview && KeyDown) KeyDown(k, shift);
  if (k && c && c->KeyDown) c->KeyDown(k, shift);
  if (k && loaded_) {
    bool is_byte = k > 0 && k < 256 && k != kKeyTab && !(shift & kAltMask);
    if (is_byte) {
      int ch = k;
      if (KeyPreview && KeyPress) KeyPress(ch);
      if (ch && c && c->KeyPress) c->KeyPress(ch);
      if (ch == kKeyReturn && !(c && c->TakesEnter())) {
        if (default_ && default_->Usable()) default_->RaiseClick();
        else if (c) c->OnChar(ch);
      } else if (ch == kKeyEscape) {
        if (cancel_ && cancel_->Usable()) cancel_->RaiseClick();
        else if (c) c->OnChar(ch);
      } else if (ch && c) {
        c->OnChar(ch);
      }
    } else if (c) {
      c->OnKey(k, shift);
    }
  }
  // The release follows the press at once, to the control that got the press.
  int up = key;
  if (c && c->form_ == this && loaded_ && c->Usable() && c->KeyUp) c->KeyUp(up, shift);
  if (KeyPreview && KeyUp && loaded_) KeyUp(up, shift);
}

Control* Form::HitTest(int row, int col) const {
  Control* hit = nullptr;
  for (Control* c : controls_) {
    if (!c->Shown()) continue;
    int r = c->ScreenRow(), k = c->ScreenCol();
    if (row >= r && row < r + c->Height() && col >= k && col < k + c->Width()) {
      // Later controls lie on top; a frame loses against what it holds.
      if (!hit || dynamic_cast<Frame*>(hit) || !dynamic_cast<Frame*>(c)) hit = c;
    }
  }
  return hit;
}

void Form::HandleMouse(int row, int col, bool double_click) {
  Control* c = HitTest(row, col);
  if (!c || !c->Usable()) return;
  if (c->CanFocus() && focus_ != c) SetFocusTo(c);
  if (!loaded_) return;
  c->OnMouse(row - c->ScreenRow(), col - c->ScreenCol(), double_click);
}

void Form::HandleWheel(int row, int col, int delta) {
  Control* c = HitTest(row, col);
  if (c && c->Usable()) c->OnWheel(delta);
}

static Painter PainterFor(Screen& screen, const Form& f, const Control* c) {
  if (Frame* fr = c->Container()) {
    Painter outer = PainterFor(screen, f, fr);
    return outer.Sub(1, 1, fr->Height() - 2, fr->Width() - 2)
        .Sub(c->Row(), c->Col(), c->Height(), c->Width());
  }
  Painter base(screen, f.Row(), f.Col(), f.Row(), f.Col(), f.Row() + f.Height(),
               f.Col() + f.Width());
  return base.Sub(c->Row(), c->Col(), c->Height(), c->Width());
}

void Form::SetStatusText(std::string text) {
  if (text == status_text_) return;
  status_text_ = std::move(text);
  if (auto* app = Application::Current()) app->Invalidate();
}

const Frame* Form::OutlineFrame() const {
  const bool on_edge = row_ < 1 || col_ < 1 || row_ + height_ >= kScreenRows || col_ + width_ >= kScreenCols;
  if (!on_edge) return nullptr;
  for (const Control* c : controls_) {
    const auto* f = dynamic_cast<const Frame*>(c);
    if (!f || f->Container() || !f->Border() || !f->Visible()) continue;
    if (f->Row() == 0 && f->Col() == 0 && f->Height() == height_ && f->Width() == width_) return f;
  }
  return nullptr;
}

Form::Outline Form::OutlineOnScreen() const {
  // A frame of the form's own that fills the layout is the outline where
  // the outline would fall on it.
  if (OutlineFrame()) return {row_, col_, row_ + height_ - 1, col_ + width_ - 1};
  // One cell around the layout; a side that would leave the screen lies on
  // the layout's own edge instead, under the controls.
  Outline o;
  o.top = row_ >= 1 ? row_ - 1 : row_;
  o.left = col_ >= 1 ? col_ - 1 : col_;
  o.bottom = row_ + height_ < kScreenRows ? row_ + height_ : row_ + height_ - 1;
  o.right = col_ + width_ < kScreenCols ? col_ + width_ : col_ + width_ - 1;
  return o;
}

void Form::Draw(Screen& screen, bool active) const {
  const Settings& s = App().settings();
  const Outline o = OutlineOnScreen();
  const Frame* outline_frame = OutlineFrame();
  const int outer_h = o.bottom - o.top + 1, outer_w = o.right - o.left + 1;
  if (s.three_d) {
    // The shadow falls on what lies below: two columns right, one row down.
    for (int r = o.top + 1; r <= o.bottom + 1; ++r)
      for (int c = o.right + 1; c <= o.right + 2; ++c) screen.SetAttr(r, c, 0x08);
    for (int c = o.left + 2; c <= o.right + 2; ++c) screen.SetAttr(o.bottom + 1, c, 0x08);
  }
  const std::uint8_t frame_attr = active ? MakeAttr(s.active_title_fore, s.active_title_back)
                                         : MakeAttr(s.inactive_title_fore, s.inactive_title_back);
  Painter whole(screen, o.top, o.left, o.top, o.left, o.bottom + 1, o.right + 1);
  whole.Fill(0, 0, outer_h, outer_w, ' ', MakeAttr(fore_, back_));
  // The active window has a double line, the others a single one: the
  // difference shows without colours.
  if (!outline_frame) whole.Box(0, 0, outer_h, outer_w, frame_attr, active);
  for (const Control* c : controls_) {
    if (!c->Shown()) continue;
    Painter p = PainterFor(screen, *this, c);
    if (c == outline_frame) {
      // The form's own frame stands in for the outline: its line tells the
      // active window as the outline's would.
      outline_frame->DrawAsOutline(p, active);
      continue;
    }
    // Where the outline lies on the layout's own edge, only a frame of the
    // form's own may draw its line there in place of the outline's; every
    // other control stays inside, so that none paints over the border.
    if (c->Container() || !dynamic_cast<const Frame*>(c))
      p = p.ClipTo(o.top + 1, o.left + 1, o.bottom, o.right);
    c->Draw(p, active && c == focus_);
  }
  // The title sits in the top line of the outline when that lies above the
  // layout; a window that fills the screen from its top row shows the title
  // of its own frame there instead.
  if (!caption_.empty() && o.top < row_ && outer_w > 4) {
    std::string t = " " + caption_ + " ";
    if (int(t.size()) > outer_w - 2) t.resize(outer_w - 2);
    int start = (outer_w - int(t.size())) / 2;
    whole.Text(0, start, t, frame_attr, int(t.size()));
  }
}

}  // namespace vmconf::ui

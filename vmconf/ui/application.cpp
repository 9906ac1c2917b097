#include "vmconf/ui/application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "vmconf/ui/controls.h"
#include "vmconf/ui/form.h"
#include "vmconf/ui/memory_terminal.h"

namespace vmconf::ui {
namespace {

Application* g_current = nullptr;
constexpr long long kDoubleClickMs = 500;
// DoEvents inside a long loop redraws at most this often.
constexpr long long kRedrawEveryMs = 40;

}  // namespace

Application::Application(ScreenSink& sink, InputSource& input, Clock& clock)
    : sink_(&sink), input_(&input), clock_(&clock), previous_(g_current) {
  g_current = this;
  shown_.resize(kScreenRows);
}

Application::~Application() {
  for (Form* f : loaded_) {
    f->loaded_ = false;
    f->visible_ = false;
    f->modal_ = false;
  }
  g_current = previous_;
}

Application* Application::Current() { return g_current; }

Application& App() {
  if (!g_current) {
    std::fputs("vmconf: Fenster ohne Anwendung benutzt\n", stderr);
    std::abort();
  }
  return *g_current;
}

long long Application::NowMs() const { return clock_->Now().count(); }

void Application::Beep() { sink_->Beep(); }

void Application::End() { ended_ = true; }

void Application::SetDesktopBlank() {
  settings_.desktop_fore = kLightGray;
  settings_.desktop_back = kBlack;
  dirty_ = true;
}

Form* Application::ActiveForm() const {
  if (!modal_stack_.empty()) {
    Form* m = modal_stack_.back();
    if (m->Visible()) return m;
  }
  return z_order_.empty() ? nullptr : z_order_.back();
}

void Application::FormLoaded(Form* f) {
  if (std::find(loaded_.begin(), loaded_.end(), f) == loaded_.end()) loaded_.push_back(f);
}

void Application::FormShown(Form* f) {
  z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), f), z_order_.end());
  z_order_.push_back(f);
  dirty_ = true;
}

void Application::FormHidden(Form* f) {
  z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), f), z_order_.end());
  dirty_ = true;
}

void Application::FormUnloaded(Form* f) {
  FormHidden(f);
  loaded_.erase(std::remove(loaded_.begin(), loaded_.end(), f), loaded_.end());
}

bool Application::AnyVisible() const { return !z_order_.empty(); }

void Application::RunModal(Form* f) {
  modal_stack_.push_back(f);
  const bool asked_while_small = esc_while_small_;
  esc_while_small_ = false;
  if (asked_while_small) asked_while_small_.push_back(f);
  while (!ended_ && f->Loaded() && f->Visible()) {
    if (input_->Exhausted()) {
      // A test script ran out while this dialog waits: end instead of hanging.
      if (auto* s = dynamic_cast<ScriptInput*>(input_)) s->NoteRanOutInModal();
      End();
      break;
    }
    Pass(true);
  }
  modal_stack_.erase(std::remove(modal_stack_.begin(), modal_stack_.end(), f), modal_stack_.end());
  asked_while_small_.erase(std::remove(asked_while_small_.begin(), asked_while_small_.end(), f),
                           asked_while_small_.end());
  esc_while_small_ = asked_while_small;
  dirty_ = true;
}

void Application::Run() {
  while (!ended_ && AnyVisible() && !input_->Exhausted()) Pass(true);
  Draw();
}

void Application::DoEvents() { Pass(false); }

void Application::Refresh() { Draw(); }

std::chrono::milliseconds Application::TimeToNextTimer() const {
  long long best = -1, now = NowMs();
  for (Form* f : loaded_)
    for (FormTimer* t : f->timers_) {
      long long due = t->Due();
      if (due < 0) continue;
      long long wait = std::max(0LL, due - now);
      if (best < 0 || wait < best) best = wait;
    }
  return std::chrono::milliseconds(best);
}

bool Application::FireTimers() {
  long long now = NowMs();
  std::vector<FormTimer*> due;
  for (Form* f : loaded_)
    for (FormTimer* t : f->timers_)
      if (t->Due() >= 0 && t->Due() <= now) due.push_back(t);
  bool any = false;
  for (FormTimer* t : due) {
    // A handler before it may have unloaded its form or stopped it.
    bool alive = false;
    for (Form* f : loaded_)
      if (std::find(f->timers_.begin(), f->timers_.end(), t) != f->timers_.end()) alive = true;
    if (!alive || t->Due() < 0 || t->Due() > now || ended_) continue;
    t->Fire(now);
    any = true;
  }
  return any;
}

void Application::Pass(bool wait) {
  if (ended_) return;
  bool any = FireTimers();
  std::chrono::milliseconds timeout{0};
  if (wait) {
    if (any || dirty_) Draw();
    timeout = TimeToNextTimer();
  }
  if (ended_) return;
  if (auto e = input_->Next(timeout)) {
    Form* active = ActiveForm();
    any |= Dispatch(*e);
    // DoEvents takes everything that is waiting, as long as the same form
    // gets it; a loop's pass takes one event, so that a modal loop returns
    // to its caller before the next key is read.
    for (int i = 0; !wait && i < 256 && !ended_ && ActiveForm() == active; ++i) {
      auto more = input_->Next(std::chrono::milliseconds(0));
      if (!more) break;
      any |= Dispatch(*more);
    }
  }
  any |= FireTimers();
  if (any) dirty_ = true;
  if (ended_) return;
  // Inside a long handler the program changes controls without events
  // (a status line): DoEvents shows them now and then.
  if (wait ? dirty_ : (any || NowMs() - last_draw_ms_ >= kRedrawEveryMs)) Draw();
}

bool Application::Dispatch(const InputEvent& e) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::kRefused:
      Beep();
      return false;
    case K::kResize:
      shown_valid_ = false;
      return true;
    case K::kKey: {
      Form* f = ActiveForm();
      if (!f) return false;
      if (sink_->TooSmall()) {
        // The windows cannot be seen: a key would act blindly. Esc closes
        // and ends, except on a question it opened itself, which waits.
        const bool waits = std::find(asked_while_small_.begin(), asked_while_small_.end(), f) !=
                           asked_while_small_.end();
        if (e.key != kKeyEscape || e.shift != 0 || waits) {
          Beep();
          return false;
        }
        esc_while_small_ = true;
        f->HandleKey(e.key, e.shift);
        esc_while_small_ = false;
        return true;
      }
      const bool next_window =
          (e.key == kKeyF6 && (e.shift & kCtrlMask)) || (e.key == kKeyF12 && e.shift == 0);
      if (next_window && modal_stack_.empty() && z_order_.size() > 1) {
        // Ctrl+F6 brings the lowest window to the top: the keyboard's way
        // between windows that are open side by side. F12 does the same for
        // terminals that keep Ctrl+F6 for themselves.
        FormShown(z_order_.front());
        return true;
      }
      f->HandleKey(e.key, e.shift);
      return true;
    }
    case K::kMouseDown:
    case K::kWheelUp:
    case K::kWheelDown: {
      if (sink_->TooSmall()) return false;  // the notice covers the windows
      Form* target = nullptr;
      for (auto it = z_order_.rbegin(); it != z_order_.rend(); ++it) {
        Form* f = *it;
        const Form::Outline o = f->OutlineOnScreen();
        if (e.row >= o.top && e.row <= o.bottom && e.col >= o.left && e.col <= o.right) {
          target = f;
          break;
        }
      }
      if (!target) return false;
      if (!modal_stack_.empty() && target != ActiveForm()) {
        Beep();  // a modal dialog is open: the others take no input
        return false;
      }
      if (target != ActiveForm()) FormShown(target);
      if (e.kind != K::kMouseDown) {
        target->HandleWheel(e.row, e.col, e.kind == K::kWheelUp ? -1 : 1);
        return true;
      }
      long long now = NowMs();
      bool dbl = e.row == last_click_row_ && e.col == last_click_col_ &&
                 now - last_click_ms_ <= kDoubleClickMs;
      last_click_ms_ = dbl ? -1000000 : now;
      last_click_row_ = e.row;
      last_click_col_ = e.col;
      target->HandleMouse(e.row, e.col, dbl);
      return true;
    }
  }
  return false;
}

void Application::Draw() {
  screen_.Clear(MakeAttr(settings_.desktop_fore, settings_.desktop_back));
  screen_.cursor_visible = false;
  Form* active = ActiveForm();
  for (Form* f : z_order_) f->Draw(screen_, f == active);
  if (active) DrawKeyLine(*active);
  for (int r = 0; r < kScreenRows; ++r) {
    if (shown_valid_ && shown_[r] == screen_.Row(r)) continue;
    shown_[r] = screen_.Row(r);
    sink_->WriteRow(r, shown_[r]);
  }
  shown_valid_ = true;
  // Once the terminal is large enough, the questions are seen and answered
  // as any dialog.
  if (!sink_->TooSmall()) asked_while_small_.clear();
  sink_->SetQuestionWaits(!asked_while_small_.empty());
  sink_->SetCursor(screen_.cursor_row, screen_.cursor_col, screen_.cursor_visible);
  sink_->Flush();
  last_draw_ms_ = NowMs();
  dirty_ = false;
}

void Application::DrawKeyLine(const Form& form) {
  // The bottom row shows the keys of the window in front in the title-bar
  // colours, on the bottom line of a window that reaches it (a frame line
  // there) or on the desktop. Without colours the key names stand in
  // reverse video, the words in normal video.
  std::vector<Form::KeyHint> keys;
  for (const Form::KeyHint& k : form.KeyLine())
    if (!k.only_on || (form.ActiveControl() == k.only_on && k.only_on->Usable())) keys.push_back(k);
  if (modal_stack_.empty() && z_order_.size() > 1) {
    // F12 before Esc, which ends the line where a window has it.
    auto at = keys.end();
    if (!keys.empty() && keys.back().key == "Esc") --at;
    keys.insert(at, {"F12", settings_.switch_window_word});
  }
  const std::string& status = form.StatusText();
  if (keys.empty() && status.empty()) return;
  const std::uint8_t attr = MakeAttr(settings_.active_title_fore, settings_.active_title_back);
  const int row = kScreenRows - 1;
  // Between the corners of a window's bottom line that lies in the row (one
  // line cell inside each), else from the third cell to the last but one.
  int col = 2, end = kScreenCols - 1;
  const Form::Outline o = form.OutlineOnScreen();
  for (int c = o.bottom == row ? o.left : 0; c < kScreenCols / 2; ++c) {
    const std::uint8_t ch = screen_.At(row, c).ch;
    if (ch == 0xC8 || ch == 0xC0) {  // ╚ └
      col = c + 2;
      break;
    }
  }
  for (int c = col; c < kScreenCols; ++c) {
    const std::uint8_t ch = screen_.At(row, c).ch;
    if (ch == 0xBC || ch == 0xD9) {  // ╝ ┘
      end = c;
      break;
    }
  }
  auto put = [&](std::string_view text, std::uint8_t marks) {
    for (char ch : text) {
      if (col >= end) return;
      screen_.Put(row, col, std::uint8_t(ch), attr);
      if (marks) screen_.AddMarks(row, col, marks);
      ++col;
    }
  };
  int keys_width = 0;
  for (const Form::KeyHint& k : keys) keys_width += int(k.key.size() + k.word.size()) + 4;
  // A status text that does not fit beside the keys has the row alone.
  const int status_width = status.empty() ? 0 : int(status.size()) + 2;
  if (status_width > 0 && keys_width + status_width > end - col) keys.clear();
  for (const Form::KeyHint& k : keys) {
    put(" ", 0);
    put(k.key, kMarkFocus | kMarkReverse);
    put(" " + k.word + " ", 0);
    ++col;  // a cell of the line between two keys
  }
  if (status.empty()) return;
  const int room = end - col - 2;
  std::string text = status;
  if (int(text.size()) > room) text = text.substr(0, std::max(0, room - 1)) + '\xAF';  // "»": cut
  col = std::max(col, end - int(text.size()) - 2);
  put(" " + text + " ", 0);
}

// ------------------------------------------------------------ message box

namespace {

// The widest text line a message box shows.
constexpr int kMsgBoxTextWidth = 76;

// Breaks every line of text that is wider than the box: at the last blank
// that fits (the blank goes), else (a long path) after `width` characters.
// Lines are joined with CR, as the box's label takes them.
std::string WrapForBox(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t end = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
    while (line.size() > width) {
      std::size_t cut = line.rfind(' ', width);
      const bool at_blank = cut != std::string_view::npos && cut > 0;
      if (!at_blank) cut = width;
      out.append(line.substr(0, cut));
      out += '\r';
      line.remove_prefix(at_blank ? cut + 1 : cut);
    }
    out.append(line);
    if (end == std::string_view::npos) break;
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    out += '\r';
    pos = end + 1;
  }
  return out;
}

class MessageBoxForm : public Form {
 public:
  MessageBoxForm(const std::string& unwrapped, MsgBoxButtons buttons, const std::string& title) {
    const std::string text = WrapForBox(unwrapped, kMsgBoxTextWidth);
    const Settings& s = App().settings();
    SetCaption(title);
    SetColors(s.msgbox_fore, s.msgbox_back);
    int lines = 1, width = 0, cur = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++lines;
        width = std::max(width, cur);
        cur = 0;
      } else {
        ++cur;
      }
    }
    width = std::min(kMsgBoxTextWidth, std::max(width, cur));
    lines = std::min(19, lines);
    int buttons_w = buttons != kOkOnly ? 26 : 12;
    int w = std::min(80, std::max({width + 4, buttons_w + 4, int(title.size()) + 4}));
    int h = lines + 4;
    Place((kScreenRows - h) / 2, (kScreenCols - w) / 2, h, w);
    text_.Place(1, 2, lines, w - 4);
    text_.SetUseMnemonic(false);
    text_.SetCaption(text);
    text_.SetColors(s.msgbox_fore, s.msgbox_back);
    int left = (w - buttons_w) / 2;
    const bool yes_no = buttons == kYesNo;
    ok_.Place(lines + 2, left, 1, 12);
    ok_.SetCaption(yes_no ? "&Ja" : "OK");
    ok_.SetBackColor(s.msgbox_button_back);
    ok_.Click = [this, yes_no] { Answer(yes_no ? kMsgYes : kMsgOk); };
    cancel_.SetVisible(buttons != kOkOnly);
    cancel_.Place(lines + 2, left + 14, 1, 12);
    cancel_.SetCaption(yes_no ? "&Nein" : "Abbrechen");
    cancel_.SetBackColor(s.msgbox_button_back);
    cancel_.Click = [this, yes_no] { Answer(yes_no ? kMsgNo : kMsgCancel); };
    if (yes_no) {
      cancel_.SetDefault(true);
      cancel_.SetCancel(true);
      cancel_.SetTabIndex(-1);  // the focus starts on "Nein"
      SetKeyLine({{"Esc", "Nein"}});
    } else if (buttons == kOkCancel) {
      ok_.SetDefault(true);
      cancel_.SetCancel(true);
      SetKeyLine({{"Esc", "Abbrechen"}});
    } else {
      ok_.SetDefault(true);
      ok_.SetCancel(true);
      SetKeyLine({{"Esc", "OK"}});
    }
  }
  int answer() const { return answer_; }

 private:
  void Answer(int a) {
    answer_ = a;
    UnloadForm();
  }
  Label text_{*this};
  CommandButton ok_{*this};
  CommandButton cancel_{*this};
  int answer_ = kMsgCancel;
};

}  // namespace

int MsgBox(const std::string& text, MsgBoxButtons buttons, const std::string& title) {
  MessageBoxForm box(text, buttons, title);
  box.Show(kModal);
  box.UnloadForm();
  int a = box.answer();
  if (buttons == kOkOnly) return kMsgOk;
  // Closed without an answer (the program ends): the cautious one.
  if (buttons == kYesNo && a != kMsgYes) return kMsgNo;
  return a;
}

}  // namespace vmconf::ui

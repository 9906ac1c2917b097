#include "vmconf/core/hilfe.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/cp437.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/screen.h"

namespace vmconf {
namespace {

void ToStderr(const std::string& cp437) {
  std::string text = cp437;
  std::replace(text.begin(), text.end(), '\r', '\n');
  vm::PrintConsoleLines(text + "\n", stderr);
}

}  // namespace

HilfeLayout HilfeLayoutFor(int width, int lines, int ok_width) {
  HilfeLayout l;
  const int w = std::clamp(width, 0, 76);
  const int n = std::clamp(lines, 0, 18);
  l.width = w + 4;
  l.height = n + 5;
  l.text_height = n + 2;
  // A window that would stick out (the title bar needs the row above) is
  // moved back onto the screen.
  l.left = std::clamp(41 - l.width / 2, 0, ui::kScreenCols - l.width);
  l.top = std::clamp(12 - l.height / 2, 1, ui::kScreenRows - l.height);
  l.ok_top = l.height - 3;
  // A narrow text makes the window narrower than the button: the button then
  // starts at the left edge instead of outside it.
  l.ok_left = std::max(0, l.width / 2 - ok_width / 2);
  return l;
}

Hilfe::Hilfe(std::string help_key) : key_(std::move(help_key)) {
  // The built-in layout; the load sizes it to the text.
  Place(3, 15, 17, 35);
  SetCaption("Hilfe");
  const kit::Placement layout[] = {
      {&HilfeText, 0, 0, 14, 35, "Text1"},
      {&BOk, 14, 10, 3, 16, "Ok"},
  };
  kit::LayOut(layout);
  HilfeText.SetMultiLine(true);
  HilfeText.SetLocked(true);
  BOk.SetDefault(true);
  BOk.SetCancel(true);
  kit::SetKeyLine(*this, {{"Esc", kit::KeyWord::kSchliessen}});
  BOk.Click = [this] { UnloadForm(); };
  // The text cannot be changed; the cursor keys still move through it.
  HilfeText.KeyPress = [](int& key) {
    if (key != ui::kKeyEscape) key = 0;  // Esc still reaches BOk
  };
  // The multi-line field would take Enter itself; Enter closes the window.
  HilfeText.KeyDown = [this](int& key, int) {
    if (key == ui::kKeyReturn) {
      key = 0;
      BOk.RaiseClick();
    }
  };
  // "Ok" has the focus, so that its mark shows what Enter does; the scroll
  // keys move the text from there.
  BOk.KeyDown = [this](int& key, int shift) {
    const int page = std::max(1, HilfeText.Height() - 1);
    int lines = 0;
    switch (key) {
      case ui::kKeyUp: lines = -1; break;
      case ui::kKeyDown: lines = 1; break;
      case ui::kKeyPageUp: lines = -page; break;
      case ui::kKeyPageDown: lines = page; break;
      case ui::kKeyHome: lines = (shift & ui::kCtrlMask) ? -100000 : 0; break;
      case ui::kKeyEnd: lines = (shift & ui::kCtrlMask) ? 100000 : 0; break;
      default: return;
    }
    if (lines) HilfeText.ScrollBy(lines);
    key = 0;
  };
  Load = [this] { Form_Load(); };
}

void Hilfe::Form_Load() {
  const LangText t = LookupText(key_);
  HilfeText.SetText(t.text);
  // The text stands in the window's own pair, not inverted as a field.
  kit::PaintRoles(*this, {{&HilfeText, kit::Role::kBox}});
  const HilfeLayout l = HilfeLayoutFor(t.width, t.lines, BOk.Width());
  Place(l.top, l.left, l.height, l.width);
  // A window as wide as the screen has its border on its own first and last
  // column, where nothing may draw: the text then starts one column in, so
  // that its first letters stay visible (76 columns still fit).
  const int inset = l.left == 0 ? 1 : 0;
  HilfeText.Place(0, inset, l.text_height, l.width - inset);
  // Only a text longer than the window needs to scroll.
  HilfeText.SetScrollBars(t.lines > 18 || t.width > 76 ? ui::ScrollBars::kBoth : ui::ScrollBars::kNone);
  BOk.SetRow(l.ok_top);
  BOk.SetCol(l.ok_left);
  BOk.SetWidth(std::min(BOk.Width(), l.width));
  BOk.SetFocus();
}

void ShowHilfe(std::string_view key) {
  if (ui::Application::Current() == nullptr) {
    ToStderr(LookupText(key).text);
    return;
  }
  Hilfe window{std::string(key)};
  window.Show(ui::kModal);
}

void ShowNotice(const std::string& notice, const std::string& title) {
  if (ui::Application::Current() == nullptr) {
    ToStderr(notice);
    return;
  }
  ui::MsgBox(notice, ui::kOkOnly, title);
}

}  // namespace vmconf

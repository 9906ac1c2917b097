#include "vmconf/core/window_kit.h"

#include <memory>
#include <vector>

#include "common/cp437.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/ui/screen.h"

namespace vmconf::kit {

using namespace vm::literals;

Role DefaultRole(const ui::Control& control) {
  if (dynamic_cast<const ui::CommandButton*>(&control) != nullptr) return Role::kButton;
  if (dynamic_cast<const ui::TextBox*>(&control) != nullptr ||
      dynamic_cast<const ui::ListBox*>(&control) != nullptr) {
    return Role::kField;
  }
  return Role::kBox;
}

namespace {

// The colours of a role that is a pair: fore first. False for kButton and
// kKeep.
bool PairOf(Role role, int* fore, int* back) {
  const ColourSet& colours = Settings().Colours;
  switch (role) {
    case Role::kBox: *fore = colours.mbox[0].fg, *back = colours.mbox[0].bg; return true;
    case Role::kTitle: *fore = colours.mbox[1].fg, *back = colours.mbox[1].bg; return true;
    case Role::kThird: *fore = colours.mbox[2].fg, *back = colours.mbox[2].bg; return true;
    case Role::kField: *fore = colours.mbox[0].bg, *back = colours.mbox[0].fg; return true;
    case Role::kButton:
    case Role::kKeep: return false;
  }
  return false;
}

}  // namespace

void Paint(ui::Control& control, Role role) {
  int fore = 0, back = 0;
  if (PairOf(role, &fore, &back)) {
    control.SetColors(fore, back);
  } else if (role == Role::kButton) {
    if (auto* button = dynamic_cast<ui::CommandButton*>(&control)) {
      button->SetBackColor(Settings().Colours.button1.bg);
    }
  }
}

void PaintRoles(ui::Form& form, std::initializer_list<RoleOf> overrides, Role form_role) {
  int fore = 0, back = 0;
  if (PairOf(form_role, &fore, &back)) form.SetColors(fore, back);
  for (ui::Control* control : form.Controls()) {
    Role role = DefaultRole(*control);
    for (const RoleOf& o : overrides) {
      // There is no break, so if a control is listed twice the later entry wins.
      if (o.control == control) role = o.role;
    }
    Paint(*control, role);
  }
}

namespace {

// A stacked slot: the handlers added in front (the latest first), what the
// control had before stacking began, then those that take the rest, in the
// order added. Each gets the key only while the ones before left it non-zero.
struct StackedSlot {
  struct Handlers {
    std::vector<KeyHandler> first;
    KeyHandler before;
    std::vector<KeyHandler> rest;
  };
  // Held by pointer because std::function copies its target: each copy of the slot shares these
  // lists and sees handlers added later.
  std::shared_ptr<Handlers> handlers = std::make_shared<Handlers>();

  void operator()(int& key, int shift) const {
    const Handlers& h = *handlers;
    // With A then B added in front, P there before and C in the rest, the order is B, A, P, C. If
    // A sets the key to 0, P and C do not run.
    for (auto it = h.first.rbegin(); it != h.first.rend() && key != 0; ++it) (*it)(key, shift);
    if (key != 0 && h.before) h.before(key, shift);
    for (auto it = h.rest.begin(); it != h.rest.end() && key != 0; ++it) (*it)(key, shift);
  }
};

void Add(std::function<void(int&, int)>& slot, KeyHandler handler, Stack where) {
  // Finds the stack by the slot's stored type. Assigning a plain handler to the slot drops the
  // whole stack, and the next Add wraps that handler as the new "before".
  StackedSlot* stacked = slot.target<StackedSlot>();
  if (stacked == nullptr) {
    StackedSlot fresh;
    fresh.handlers->before = std::move(slot);
    slot = fresh;
    stacked = slot.target<StackedSlot>();
  }
  if (where == Stack::kFirst) stacked->handlers->first.push_back(std::move(handler));
  else stacked->handlers->rest.push_back(std::move(handler));
}

}  // namespace

void AddKeyDown(ui::Control& control, KeyHandler handler, Stack where) {
  Add(control.KeyDown, std::move(handler), where);
}
void AddKeyUp(ui::Control& control, KeyHandler handler, Stack where) {
  Add(control.KeyUp, std::move(handler), where);
}

void WireMoves(std::span<const Move> moves, const MoveKeys& keys) {
  for (const Move& m : moves) {
    ui::Control* field = m.field;
    ui::Control* down = m.down != nullptr ? m.down : m.next;
    const Move row{m.field, m.next, m.previous, m.help, down};
    const std::string help(m.help);
    // Null means the key has no move here, and without help for it the key stays non-zero for
    // later handlers.
    auto target = [row, keys](int key) -> ui::Control* {
      if (key == ui::kKeyReturn) return row.next;
      if (!keys.arrows) return nullptr;
      if (key == ui::kKeyDown) return row.down;
      if (key == ui::kKeyUp) return row.previous;
      return nullptr;
    };
    auto act = [field, keys](int key, const std::function<void()>& action) {
      if (keys.around) keys.around(*field, key, action);
      else action();
    };
    // Both handlers ask this, so one keystroke acts on press or on release, not both. Return acts
    // on press even when arrows wait for the release.
    auto on_press = [keys](int key) {
      if (key == ui::kKeyF1) return !keys.help_on_release;
      if (key == ui::kKeyReturn) return true;
      return !keys.arrows_on_release;
    };
    AddKeyDown(*field, [=](int& key, int shift) {
      if (shift != 0 && !keys.any_shift) return;
      const int code = key;
      ui::Control* to = target(code);
      const bool helps = code == ui::kKeyF1 && !help.empty();
      if (to == nullptr && !helps) return;
      if (!on_press(code)) {
        // Acts on release; the press itself goes nowhere else.
        if (keys.arrows_on_release) key = 0;
        return;
      }
      // Cleared before acting, so the key counts as used even if the around hook never calls the
      // action; code keeps the original value for it.
      key = 0;
      // The action refers to locals of this call, so an around hook must run it before returning
      // and not store it.
      if (to != nullptr) act(code, [to] { to->SetFocus(); });
      else act(code, [&help] { ShowText(help); });
    });
    AddKeyUp(*field, [=](int& key, int shift) {
      if (shift != 0 && !keys.any_shift) return;
      const int code = key;
      if (on_press(code)) return;
      ui::Control* to = target(code);
      const bool helps = code == ui::kKeyF1 && !help.empty();
      if (to == nullptr && !helps) return;
      key = 0;
      if (to != nullptr) act(code, [to] { to->SetFocus(); });
      else act(code, [&help] { ShowText(help); });
    });
  }
}

void HelpOnF1(ui::Control& control, std::string key) {
  // Unlike the help in WireMoves, this ignores the shift state and takes F1 even when the text key
  // is empty.
  AddKeyDown(control, [key = std::move(key)](int& code, int) {
    if (code != ui::kKeyF1) return;
    code = 0;
    ShowText(key);
  });
}

void LayOut(std::span<const Placement> table) {
  for (const Placement& p : table) {
    p.control->Place(p.row, p.col, p.height, p.width);
    if (!p.caption.empty()) SetCaption(*p.control, std::string(p.caption));
    if (p.tab) p.control->SetTabIndex(*p.tab);
  }
}

void Centre(ui::Form& form) {
  form.SetCol(ui::kScreenCols / 2 - form.Width() / 2);
  form.SetRow(ui::kScreenRows / 2 - form.Height() / 2);
}

// For a text box this replaces its contents. A control of none of these kinds is left unchanged,
// without an error.
void SetCaption(ui::Control& control, std::string text) {
  if (auto* c = dynamic_cast<ui::Label*>(&control)) c->SetCaption(std::move(text));
  else if (auto* f = dynamic_cast<ui::Frame*>(&control)) f->SetCaption(std::move(text));
  else if (auto* b = dynamic_cast<ui::CheckBox*>(&control)) b->SetCaption(std::move(text));
  else if (auto* o = dynamic_cast<ui::OptionButton*>(&control)) o->SetCaption(std::move(text));
  else if (auto* p = dynamic_cast<ui::CommandButton*>(&control)) p->SetCaption(std::move(text));
  else if (auto* t = dynamic_cast<ui::TextBox*>(&control)) t->SetText(std::move(text));
}

namespace {

struct KeyWordText {
  std::string_view language_key;
  std::string_view built_in;  // code page 437
};

KeyWordText TextOf(KeyWord word) {
  switch (word) {
    case KeyWord::kHilfe: return {"@TASTEHILFE", "Hilfe"};
    case KeyWord::kBretter: return {"@TASTEBRETTER", "Bretter"};
    case KeyWord::kEnde: return {"@TASTEENDE", "Ende"};
    case KeyWord::kAbbruch: return {"@TASTEABBRUCH", "Abbruch"};
    case KeyWord::kSchliessen: return {"@TASTESCHLIESSEN", "Schließen"_cp437};
  }
  return {"", ""};
}

}  // namespace

// "@TASTEFENSTER" is the word for F12, which start-up hands to the window
// layer.
const LanguageKeys kKeyLineKeys("core/keyline", {"@TASTEHILFE", "@TASTEBRETTER", "@TASTEENDE",
                                                 "@TASTEABBRUCH", "@TASTESCHLIESSEN",
                                                 "@TASTEFENSTER"});

void SetKeyLine(ui::Form& form, std::initializer_list<KeyOf> keys) {
  std::vector<ui::Form::KeyHint> hints;
  for (const KeyOf& k : keys) {
    const KeyWordText text = TextOf(k.word);
    hints.push_back({std::string(k.key), TextOr(text.language_key, text.built_in), k.only_on});
  }
  form.SetKeyLine(std::move(hints));
}

}  // namespace vmconf::kit

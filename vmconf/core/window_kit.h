#pragma once
// What every vmconf window shares, so that a window's source reads as its
// layout, its tables and its handlers:
//
//   - colour roles: every control painted by its kind from Settings().Colours,
//     single controls given another role;
//   - move tables {field, next, previous, help}: Enter (and the arrow keys)
//     move the focus, F1 shows the field's help, each served once, on the
//     press or on the release of the key as the window needs;
//   - caption tables {key, control}: the keys of a window's caption pass,
//     listed once, and the captions set from the language file's matches;
//   - help tables {control, help key} for windows whose F1 acts on the press
//     on every control, without moves;
//   - layout tables {control, row, column, height, width, caption, tab}: a
//     window lays itself out from one table instead of a call per setting;
//   - key handlers that stack: AddKeyDown / AddKeyUp put a handler in front
//     of whatever the control had (or, for one that takes every key left,
//     behind all), so the order of wiring does not matter as long as the
//     handlers take different keys.
//
//   const vmconf::kit::Move moves[] = {{&TName, &TBoxname, &TMinAnzMSGs, "@HILFENAME"}};
//   vmconf::kit::WireMoves(moves, vmconf::kit::kFieldMoves);
//   vmconf::kit::PaintRoles(*this, {{&RTitelZeile, vmconf::kit::Role::kTitle}});

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vmconf/core/lang_keys.h"
#include "vmconf/ui/controls.h"

namespace vmconf::kit {

// --- colour roles ---

enum class Role {
  kBox,     // the first box pair (labels, frames, check boxes, the form)
  kTitle,   // the second box pair (title frames)
  kThird,   // the third box pair (notes that stand out)
  kField,   // the first box pair inverted (text fields, lists)
  kButton,  // the button background, the button's own text colour
  kKeep,    // left as it is (the window paints it itself)
};

struct RoleOf {
  ui::Control* control;
  Role role;
};

// The role a control has by its kind: buttons kButton, text fields and
// lists kField, everything else kBox.
Role DefaultRole(const ui::Control& control);
// Paints one control in a role.
void Paint(ui::Control& control, Role role);
// Paints the form (form_role) and every control on it: the role given in
// overrides, else its default role.
void PaintRoles(ui::Form& form, std::initializer_list<RoleOf> overrides = {},
                Role form_role = Role::kBox);

// --- layout ---

// One row of a layout table: where the control sits in its parent (row,
// column, height, width), the caption it starts with (a text field's text;
// none: as the control was made), and its place in the tab order (none: as
// made).
struct Placement {
  ui::Control* control;
  int row, col, height, width;
  std::string_view caption = {};
  std::optional<int> tab = std::nullopt;
};

// Places each row's control, then sets its caption and its tab index, in
// the order of the table.
void LayOut(std::span<const Placement> table);

// Puts the form in the middle of the screen: half its width left of the
// middle column, half its height above the middle row.
void Centre(ui::Form& form);

// --- key handlers ---

using KeyHandler = std::function<void(int& key, int shift)>;
// Where a stacked handler goes: kFirst in front of the handlers set before
// (a key it leaves non-zero goes on to them), kRest behind every other (it
// sees only what all of them left: a field that swallows the rest).
enum class Stack { kFirst, kRest };
void AddKeyDown(ui::Control& control, KeyHandler handler, Stack where = Stack::kFirst);
void AddKeyUp(ui::Control& control, KeyHandler handler, Stack where = Stack::kFirst);

// --- moves and help ---

// One row of a move table. A null next or previous leaves that key alone;
// down, when set, is where Down goes instead of next; an empty help key
// leaves F1 alone.
struct Move {
  ui::Control* field;
  ui::Control* next;
  ui::Control* previous;
  std::string_view help;
  ui::Control* down = nullptr;
};

// How a table's keys act.
struct MoveKeys {
  bool arrows = true;            // Down and Up move too, not only Enter
  bool arrows_on_release = false;  // the arrows act on release (the press is swallowed)
  bool help_on_release = false;  // F1 acts on release (with arrows_on_release: press swallowed)
  bool any_shift = false;        // the keys act with Shift, Ctrl or Alt held too
  // When set, every move and help goes through it: called with the field,
  // the key and the action to run (a window that must know why its field
  // loses the focus).
  std::function<void(ui::Control& field, int key, const std::function<void()>& act)> around;
};

// Text fields: Enter and Down to next, Up to previous on the press, F1 on
// the release, nothing with a shift key held.
inline const MoveKeys kFieldMoves{.arrows = true, .help_on_release = true};
// Check boxes and buttons: only Enter moves; F1 on the press.
inline const MoveKeys kBoxMoves{.arrows = false};
// Text fields whose arrows and F1 act on release, with any shift key held;
// Enter still moves on the press.
inline const MoveKeys kFieldMovesOnRelease{
    .arrows = true, .arrows_on_release = true, .help_on_release = true, .any_shift = true};
// Fields that keep every other key for themselves (a multi-line editor, a
// field with its own Enter): only F1, on the release, with any shift key
// held; its press is swallowed.
inline const MoveKeys kHelpOnRelease{
    .arrows = false, .arrows_on_release = true, .help_on_release = true, .any_shift = true};
// Check boxes and option buttons: only Enter moves, F1 on the press, with
// any shift key held.
inline const MoveKeys kBoxMovesAnyShift{.arrows = false, .any_shift = true};

// Wires every row of the table (AddKeyDown / AddKeyUp).
void WireMoves(std::span<const Move> moves, const MoveKeys& keys);
// F1 on the press shows help, whatever shift key is held.
void HelpOnF1(ui::Control& control, std::string key);

// --- tables that name controls ---

template <class T>
struct MemberClass;
template <class C, class W>
struct MemberClass<C W::*> {
  using type = W;
};

// A control of window W as a table row names it: a member control, or
// element n of an array that the window hands out by number (Ac::ODazu(1)).
template <class W>
struct ControlOf {
  ui::Control& (*get)(W& window, int element) = nullptr;
  int element = 0;
  ui::Control& operator()(W& window) const { return get(window, element); }
};

template <auto Member>
ui::Control& MemberControl(typename MemberClass<decltype(Member)>::type& window,
                           [[maybe_unused]] int element) {
  if constexpr (std::is_member_function_pointer_v<decltype(Member)>) {
    return (window.*Member)(element);
  } else {
    return window.*Member;
  }
}

// The member control Member (&VMCMain::BName), or element n of the array
// that the member function Member hands out (&Ac::ODazu, n).
template <auto Member>
constexpr ControlOf<typename MemberClass<decltype(Member)>::type> Named(int element = 0) {
  return {&MemberControl<Member>, element};
}

// --- captions ---

// Sets a control's caption (a text field's text) by its kind.
void SetCaption(ui::Control& control, std::string text);

// One row of a caption table of window W: the language key, the control
// whose caption it sets, and a text put before it. A row with set hands
// the text to that function instead (a text the window keeps, or a caption
// it builds from the text).
template <class W>
struct Caption {
  std::string_view key;
  ControlOf<W> control;
  std::string_view prefix = {};
  void (*set)(W& window, std::string text) = nullptr;
};

// A caption row for the member control Member: Of<&VMCMain::BName>("@NAME").
template <auto Member>
constexpr Caption<typename MemberClass<decltype(Member)>::type> Of(std::string_view key,
                                                                   std::string_view prefix = {}) {
  return {key, Named<Member>(), prefix};
}

// A caption row for element n of an array of controls:
// At<&Ac::ODazu>(1, "@ACBETREFF").
template <auto Element>
constexpr Caption<typename MemberClass<decltype(Element)>::type> At(int n, std::string_view key,
                                                                    std::string_view prefix = {}) {
  return {key, Named<Element>(n), prefix};
}

// A caption row whose text goes to a function of the window:
// Call<Ac>("@ACDBANLEGEN", [](Ac& ac, std::string text) { ac.prompt = std::move(text); }).
template <class W>
constexpr Caption<W> Call(std::string_view key, void (*set)(W& window, std::string text)) {
  return {key, {}, {}, set};
}

// The keys of a caption table, in its order (what the caption pass looks up).
template <class W>
std::vector<std::string_view> CaptionKeys(std::span<const Caption<W>> table) {
  std::vector<std::string_view> keys;
  keys.reserve(table.size());
  for (const Caption<W>& row : table) keys.push_back(row.key);
  return keys;
}

// Sets the captions from the matches of a caption pass, in their order (so
// the later of two matches for one key wins).
template <class W>
void ApplyCaptions(W& window, std::span<const Caption<W>> table,
                   const std::vector<std::pair<std::string, std::string>>& matches) {
  for (const auto& [key, text] : matches) {
    for (const Caption<W>& row : table) {
      if (row.key != key) continue;
      std::string caption = std::string(row.prefix) + text;
      if (row.set != nullptr) row.set(window, std::move(caption));
      else SetCaption(row.control(window), std::move(caption));
    }
  }
}

// --- help tables ---

// One row of a help table of window W: F1 on the control shows the key.
template <class W>
struct Help {
  ControlOf<W> control;
  std::string_view key;
};

// A help row for the member control Member: HelpOf<&Ac::BEdit>("@HILFEACEDITIEREN").
template <auto Member>
constexpr Help<typename MemberClass<decltype(Member)>::type> HelpOf(std::string_view key) {
  return {Named<Member>(), key};
}

// A help row for element n of an array of controls:
// HelpAt<&Ac::ODazu>(1, "@HILFEACBETREFF").
template <auto Element>
constexpr Help<typename MemberClass<decltype(Element)>::type> HelpAt(int n, std::string_view key) {
  return {Named<Element>(n), key};
}

// Wires every row of the table with HelpOnF1: F1 on the press, whatever
// shift key is held.
template <class W>
void WireHelp(W& window, std::span<const Help<W>> table) {
  for (const Help<W>& row : table) HelpOnF1(row.control(window), std::string(row.key));
}

// The language keys of a window's caption and help tables, each once, in
// the tables' order (the window's key list, so that no key is written twice).
template <class W>
std::vector<std::string_view> TableKeys(std::span<const Caption<W>> captions,
                                        std::span<const Help<W>> helps) {
  std::vector<std::string_view> keys;
  auto add = [&keys](std::string_view key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  };
  for (const Caption<W>& row : captions) add(row.key);
  for (const Help<W>& row : helps) add(row.key);
  return keys;
}

// --- key line ---

// The words of the key line, each with its language key.
enum class KeyWord { kHilfe, kBretter, kEnde, kAbbruch, kSchliessen };

// One key of a window's key line: its name ("F1"), its word, and the
// control that must have the focus for it to show (nullptr: always).
struct KeyOf {
  std::string_view key;
  KeyWord word;
  const ui::Control* only_on = nullptr;
};

// Sets the form's key line, the words from the language file (built-in
// German ones without it).
void SetKeyLine(ui::Form& form, std::initializer_list<KeyOf> keys);

// The language keys of the key line's words (the core's key table).
extern const LanguageKeys kKeyLineKeys;

// --- bindings between controls and their data ---

// One row of a binding table of window W and data V: a text field and a
// text, or a check box and a flag. The same table copies both ways.
template <class W, class V>
struct Binding {
  ui::TextBox W::*text_field = nullptr;
  std::string V::*text = nullptr;
  ui::CheckBox W::*check_box = nullptr;
  bool V::*flag = nullptr;

  static constexpr Binding Text(ui::TextBox W::*field, std::string V::*value) {
    return {field, value, nullptr, nullptr};
  }
  static constexpr Binding Box(ui::CheckBox W::*box, bool V::*value) {
    return {nullptr, nullptr, box, value};
  }
};

// The data as the controls hold it.
template <class W, class V>
V FromControls(const W& window, std::span<const Binding<W, V>> table, V values = {}) {
  for (const Binding<W, V>& row : table) {
    if (row.text_field != nullptr) values.*row.text = (window.*row.text_field).Text();
    else values.*row.flag = (window.*row.check_box).Value();
  }
  return values;
}

// Puts the data into the controls in the order of the table (each raises
// its control's Change or Click).
template <class W, class V>
void ToControls(W& window, std::span<const Binding<W, V>> table, const V& values) {
  for (const Binding<W, V>& row : table) {
    if (row.text_field != nullptr) (window.*row.text_field).SetText(values.*row.text);
    else (window.*row.check_box).SetValue(values.*row.flag);
  }
}

}  // namespace vmconf::kit

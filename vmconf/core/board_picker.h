#pragma once
// The board picker F2: a small modal window (40 x 17 at row 3, column 17)
// that lists CrossPoint's boards by display name and hands back the one the
// user chooses. Reached only through PickBoard:
//
//   if (const auto board = vmconf::PickBoard()) TEmp.SetText(*board);
//
// The window is loaded on the first call (the list is read from
// XpDir + "BRETTER.DB1" once per program run, its first entry selected) and
// afterwards only hidden and shown again, keeping the entry selected last
// time.

#include <optional>
#include <string>

#include "vmconf/ui/controls.h"
#include "vmconf/ui/form.h"

namespace vmconf {

// The picker window itself. Callers use PickBoard; tests may drive it.
class F2 : public ui::Form {
 public:
  F2();

  ui::ListBox LBretter{*this};
  ui::CommandButton BOk{*this};
  ui::CommandButton BAbbruch{*this};

  // The board chosen at the last Ok, or nothing (Abbruch, no entry
  // selected, or the picker left otherwise).
  const std::optional<std::string>& chosen() const { return chosen_; }
  // Shows the picker modally; returns what the user chose (chosen()).
  std::optional<std::string> Pick();

 private:
  void Form_Load();
  void BOk_Click();
  void BAbbruch_Click();

  std::optional<std::string> chosen_;
};

// Shows the picker modally and returns the chosen board's display name, or
// nothing when the user cancelled or no entry was selected. A name that
// contains "@" has every "?" replaced by kPickerQuestionMarkSubstitute
// before it is returned.
std::optional<std::string> PickBoard();

// The character that stands for "?" in chosen names with "@" (mail
// addresses that CrossPoint lists as boards): "_", which the filter's rule
// patterns read as a plain character.
inline constexpr char kPickerQuestionMarkSubstitute = '_';

// The substitution above on its own (names without "@" come back unchanged).
std::string SubstituteInPickedName(std::string name);

// The picker of this program run (loaded or not yet); created on first use.
F2& BoardPicker();

}  // namespace vmconf

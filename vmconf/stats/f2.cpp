#include "vmconf/stats/f2.h"

#include "vmconf/core/app.h"

namespace vmconf {

std::string SubstituteInPickedName(std::string name) {
  if (name.find('@') == std::string::npos) return name;
  for (char& c : name) {
    if (c == '?') c = kPickerQuestionMarkSubstitute;
  }
  return name;
}

// The window itself follows once the window layer is in place; until then the
// picker answers "nothing chosen".
std::string PickBoard() {
  App().HelpKey.clear();
  return {};
}

void UnloadBoardPicker() {}

}  // namespace vmconf

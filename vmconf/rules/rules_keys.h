#pragma once
// The language-key tables of the filter windows (vmconf/core/lang_keys.h):
// the filter-file editor, the rule dialog and the thread dialog.

#include "vmconf/core/lang_keys.h"

namespace vmconf::rules {

// The rule dialog's table; it holds the caption and help keys of every
// letter control (kCheckBoxes, kActions).
const LanguageKeys& Eddi2Keys();

LanguageKeyTables RulesLanguageKeys();

}  // namespace vmconf::rules

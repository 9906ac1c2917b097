#pragma once
// The language-key tables of the filter windows (vmconf/core/lang_keys.h):
// the filter-file editor, the rule dialog and the thread dialog, each made
// beside its window from the window's caption and help tables.

#include "vmconf/core/lang_keys.h"

namespace vmconf::rules {

// The filter-file editor's table (filtered.cpp), with the messages of its
// boards run (filter_file.cpp).
const LanguageKeys& FilteredKeys();
// The rule dialog's table (eddi2.cpp); it holds the caption and help keys of
// every letter control (kCheckBoxes, kActions).
const LanguageKeys& Eddi2Keys();
// The thread dialog's table (ac.cpp).
const LanguageKeys& AcKeys();

LanguageKeyTables RulesLanguageKeys();

}  // namespace vmconf::rules

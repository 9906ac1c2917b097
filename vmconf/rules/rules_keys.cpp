// The language keys of the filter windows, checked against the shipped
// VMCONF.LNG by the language-file test. Each window makes its table from its
// caption and help tables (filtered.cpp, eddi2.cpp, ac.cpp).
#include "vmconf/rules/rules_keys.h"

namespace vmconf::rules {

LanguageKeyTables RulesLanguageKeys() { return {&FilteredKeys(), &Eddi2Keys(), &AcKeys()}; }

}  // namespace vmconf::rules

#pragma once
// The language-key table of the Shuffler's windows (vmconf/core/lang_keys.h).

#include "vmconf/core/lang_keys.h"

namespace vmconf::shuffler {

LanguageKeyTables ShufflerLanguageKeys();

}  // namespace vmconf::shuffler

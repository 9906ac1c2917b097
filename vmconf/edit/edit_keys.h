#pragma once
// The language-key table of the side-file editor (vmconf/core/lang_keys.h).

#include "vmconf/core/lang_keys.h"

namespace vmconf::edit {

LanguageKeyTables EditLanguageKeys();

}  // namespace vmconf::edit

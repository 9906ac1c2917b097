/*
 * Gathers core's four key tables as pointers, so nothing is copied.
 */
#include "vmconf/core/lang_keys.h"

namespace vmconf {

LanguageKeyTables CoreLanguageKeys() { return {&kMainKeys, &kSaveKeys, &kF2Keys, &kBoardCheckKeys}; }

}  // namespace vmconf

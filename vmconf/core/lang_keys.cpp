#include "vmconf/core/lang_keys.h"

#include "vmconf/core/window_kit.h"

namespace vmconf {

LanguageKeyTables CoreLanguageKeys() {
  return {&kMainKeys, &kSaveKeys, &kF2Keys, &kBoardCheckKeys, &kit::kKeyLineKeys};
}

}  // namespace vmconf

// The language keys of the board picker, checked against the shipped
// VMCONF.LNG by the language-file test. Keys are code page 437 bytes.
#include "vmconf/core/lang_keys.h"

namespace vmconf {

const LanguageKeys kF2Keys("f2/picker", {"@OK", "@ABBRECHEN", "@BRETTWAHL", "@HILFEF2LISTE", "@HILFEF2OK",
                                         "@HILFEF2ABBRUCH", "@NOBRETTERDB1",
                                         "@BRETTERDB1DEFEKT"});
}  // namespace vmconf

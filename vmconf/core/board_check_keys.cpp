// The language keys of the board check (board_check.cpp). Their texts stand
// in the board picker's fragment (30_f2.lng), beside the other messages about
// CrossPoint's board database, so the table belongs to that group.
#include "vmconf/core/lang_keys.h"

namespace vmconf {

const LanguageKeys kBoardCheckKeys("f2/board_check",
                                   {"@NOBRETTERDB1", "@BRETTERDB1DEFEKT", "@BRETTNAMEUNGUELTIG",
                                    "@KEINAUTOEXEC", "@VMCONFZERFEHLER"});
}  // namespace vmconf

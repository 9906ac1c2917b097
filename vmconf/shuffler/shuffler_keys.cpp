// The language keys of the Shuffler's windows, checked against the shipped
// VMCONF.LNG by the language-file test. Keys are code page 437 bytes.
#include "vmconf/shuffler/shuffler_keys.h"

#include "common/cp437.h"

using namespace vm::literals;

namespace vmconf::shuffler {
namespace {

const LanguageKeys kShufflerKeys(
    "shuffler/windows",
    {"@UNVERSANDTFÜR"_cp437, "@OK", "@ABBRECHEN", "@ENTE", "@BITTEWARTEN", "@DATEIZUGROSS",
     "@AUSDATEI", "@ORIGIN", "@TEARL", "@ZUFALL", "@TONOORG", "@TONOTEARLINETXT",
     "@KEINEUNVERNACHR", "@PPOHNENACHR", "@HILFEBOXAUSWAHL", "@HILFEMSGAUSWAHL",
     "@HILFEMSGLISTER", "@HILFEOAUSDATEI", "@HILFEORIGIN", "@HILFEOZUFFI", "@HILFETAUSDATEI",
     "@HILFETEARLINE", "@HILFETZUFFI", "@WAHLORGDATEI", "@WAHLORIGIN", "@WAHLTEARLINE"});

}  // namespace

LanguageKeyTables ShufflerLanguageKeys() { return {&kShufflerKeys}; }

}  // namespace vmconf::shuffler

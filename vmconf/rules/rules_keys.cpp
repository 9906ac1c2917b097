// The language keys of the filter windows, checked against the shipped
// VMCONF.LNG by the language-file test. Keys are code page 437 bytes,
// written in UTF-8 with the literal "..."_cp437.
#include "vmconf/rules/rules_keys.h"

#include "common/cp437.h"

using namespace vm::literals;

namespace vmconf::rules {
namespace {

// The filter-file editor (filtered.cpp) and its boards run (filter_file.cpp).
const LanguageKeys kFilteredKeys(
    "rules/filtered",
    {"@EDITIEREN", "@EDIT", "@SPEICHERN", "@ENTE", "@STANDARDS", "@EINFÜGEN"_cp437, "@LÖSCHEN"_cp437,
     "@BRETTANLEGEN", "@HILFEFILTERED", "@HILFEANLEGEN", "@HILFEEINFÜGEN"_cp437, "@HILFEENDE",
     "@HILFELÖSCHEN"_cp437, "@HILFESPEICHERN", "@HILFESTBRETT", "@HILFESTDATUM",
     "@HILFEKENNZEICHEN", "@HILFESTOPTIONEN", "@DATEIZUGROSS", "@DATEISAVED",
     "@KENNZEICHENUNGÜLTIG"_cp437, "@KEINE$ANLEGEN", "@BRETTERANGELEGT"});

// The rule dialog (eddi2.cpp); the captions and helps of its letter
// controls are those of kCheckBoxes and kActions (option_letters.cpp).
const LanguageKeys kEddi2Keys(
    "rules/eddi2",
    {"@BEGRIFF", "@ZIELBRETT", "@DATUM", "@STANDARD", "@OK", "@ABBRECHEN", "@OPTIONEN",
     "@HILFEBEGRIFF", "@HILFEZIELBRETT", "@HILFEOPTIONEN", "@HILFESUCHFELD", "@HILFEDATUM",
     "@HILFEOK", "@HILFEABBRUCH", "@HILFEAKTION",
     // kActions
     "@VERSCHIEBEN", "@KOPIEREN", "@BEANTWORTEN", "@EXTERN", "@HEADERNEU", "@HEADERWEG",
     // kCheckBoxes: caption, help
     "@ABSENDER", "@HILFEIMABS", "@BETREFF", "@HILFEIMBETREFF", "@BRETTEMPFÄNGER"_cp437,
     "@HILFEBEMPF", "@VOLLTEXT", "@HILFEIMTEXT", "@INLISTE", "@HILFEINLISTE", "@SUCHEABBRECHEN",
     "@HILFESUCHEENDE", "@CASESENSITIV", "@HILFECASESEN", "@GANZESWORT", "@HILFEGWORT",
     "@INVERS", "@HILFEINVERS", "@ANALYSE", "@HILFEANALYSE", "@ISO", "@HILFEISO", "@GELESEN",
     "@HILFEGELESEN", "@HALTEN", "@HILFEHALTEN", "@HERVORHEBEN", "@HILFEHERVORHEBEN",
     "@LOESCHEN", "@HILFELOESCHEN"});

// The thread dialog (ac.cpp).
const LanguageKeys kAcKeys(
    "rules/ac",
    {"@ACHINZUFUEGEN", "@ACTHREADS", "@ACAKTTHREAD", "@ACBELEGT", "@ACLOESCHEN",
     "@ACHINZUFÜGEN"_cp437, "@EDIT", "@ENTE", "@ACDBANLEGEN", "@ACBETREFF", "@ACABSENDER",
     "@ACTHREAD", "@ACNEU", "@HILFEACBETREFF", "@HILFEACABSENDER", "@HILFEACTHREAD",
     "@HILFEACNEU", "@HILFEACEDITIEREN", "@HILFEACFERTIG", "@HILFEACLOESCHEN",
     "@HILFEHINZUFÜGEN"_cp437, "@HILFEACAKTTHREAD", "@HILFEBELEGTERTHREAD", "@ACLEERHINZUFÜGEN"_cp437,
     "@ACIDSCHONDA", "@ACAUFGENOMMEN"});

}  // namespace

const LanguageKeys& Eddi2Keys() { return kEddi2Keys; }

LanguageKeyTables RulesLanguageKeys() { return {&kFilteredKeys, &kEddi2Keys, &kAcKeys}; }

}  // namespace vmconf::rules

// The language keys of the filter windows, checked against the shipped
// VMCONF.LNG by the language-file test. Keys are code page 437 bytes
// ("\x9A" is Ü, "\x99" Ö, "\x8E" Ä).
#include "vmconf/rules/rules_keys.h"

namespace vmconf::rules {
namespace {

// The filter-file editor (filtered.cpp) and its boards run (filter_file.cpp).
const LanguageKeys kFilteredKeys(
    "rules/filtered",
    {"@EDITIEREN", "@EDIT", "@SPEICHERN", "@ENTE", "@STANDARDS", "@EINF\x9AGEN", "@L\x99SCHEN",
     "@BRETTANLEGEN", "@HILFEFILTERED", "@HILFEANLEGEN", "@HILFEEINF\x9AGEN", "@HILFEENDE",
     "@HILFEL\x99SCHEN", "@HILFESPEICHERN", "@HILFESTBRETT", "@HILFESTDATUM",
     "@HILFEKENNZEICHEN", "@HILFESTOPTIONEN", "@DATEIZUGROSS", "@DATEISAVED",
     "@KENNZEICHENUNG\x9ALTIG", "@KEINE$ANLEGEN", "@BRETTERANGELEGT"});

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
     "@ABSENDER", "@HILFEIMABS", "@BETREFF", "@HILFEIMBETREFF", "@BRETTEMPF\x8ENGER",
     "@HILFEBEMPF", "@VOLLTEXT", "@HILFEIMTEXT", "@INLISTE", "@HILFEINLISTE", "@SUCHEABBRECHEN",
     "@HILFESUCHEENDE", "@CASESENSITIV", "@HILFECASESEN", "@GANZESWORT", "@HILFEGWORT",
     "@INVERS", "@HILFEINVERS", "@ANALYSE", "@HILFEANALYSE", "@ISO", "@HILFEISO", "@GELESEN",
     "@HILFEGELESEN", "@HALTEN", "@HILFEHALTEN", "@HERVORHEBEN", "@HILFEHERVORHEBEN",
     "@LOESCHEN", "@HILFELOESCHEN"});

// The thread dialog (ac.cpp).
const LanguageKeys kAcKeys(
    "rules/ac",
    {"@ACHINZUFUEGEN", "@ACTHREADS", "@ACAKTTHREAD", "@ACBELEGT", "@ACLOESCHEN",
     "@ACHINZUF\x9AGEN", "@EDIT", "@ENTE", "@ACDBANLEGEN", "@ACBETREFF", "@ACABSENDER",
     "@ACTHREAD", "@ACNEU", "@HILFEACBETREFF", "@HILFEACABSENDER", "@HILFEACTHREAD",
     "@HILFEACNEU", "@HILFEACEDITIEREN", "@HILFEACFERTIG", "@HILFEACLOESCHEN",
     "@HILFEHINZUF\x9AGEN", "@HILFEACAKTTHREAD", "@HILFEBELEGTERTHREAD", "@ACLEERHINZUF\x9AGEN",
     "@ACIDSCHONDA", "@ACAUFGENOMMEN"});

}  // namespace

const LanguageKeys& Eddi2Keys() { return kEddi2Keys; }

}  // namespace vmconf::rules

// The language keys of the statistics, checked against the shipped
// VMCONF.LNG by the language-file test. Keys are code page 437 bytes
// ("\x8E" is Ä, "\x9A" Ü).
#include "vmconf/core/lang_keys.h"

namespace vmconf::stats {
namespace {

// The statistics dialog (vmstat.cpp).
const LanguageKeys kVmStatKeys(
    "stats/vmstat",
    {"@STATS", "@ENTE", "@ABBRECHEN", "@BRETTAUSW\x8EHLEN", "@ANFDAT", "@ENDDAT", "@MINIMUM",
     "@DATEI", "@BRETT", "@VERSENDEN", "@EMPF", "@SERVER", "@ERSTELLEN", "@USER", "@STATBET",
     "@STATIMBET", "@ANZVONOBEN", "@ANZVONUNTEN", "@HILFESTATAUSWAHL", "@HILFESTATBRETT",
     "@HILFESTATBRETTUSER", "@HILFESTATDATEI", "@HILFESTATDATEN", "@HILFESTATMIN",
     "@HILFESTATVERSENDEN", "@HILFEANZVONO/U"});

// The report's texts (report.cpp).
const LanguageKeys kReportKeys(
    "stats/report",
    {"@STATERST", "@STATUSER", "@STATBET", "@F\x9ARBRETT", "@ZEITRAUM", "@MSGSIMBRETT",
     "@USERIMBRETT", "@BETIMBRETT", "@MO", "@DI", "@MI", "@DO", "@FR", "@SA", "@SO",
     "@STATGESCHRIEBEN", "@STATGESCHRBET", "@STATANZAHL", "@STATERHALTEN", "@STATQUOTE",
     "@STATPROZ", "@STATMAXQUOTE", "@REPPROMSG", "@MSGPROTAG", "@MSGPROWOTAG", "@MSGPROSTD"});

// The messages of a run, in the dialog and unattended (stat_run.cpp,
// unattended.cpp).
const LanguageKeys kRunKeys("stats/run",
                            {"@STATANGABEFEHLT", "@STATDATUMANGEBEN", "@NOBRETTERDB1"});

}  // namespace
}  // namespace vmconf::stats

// The language keys of the statistics, checked against the shipped
// VMCONF.LNG by the language-file test. Keys are code page 437 bytes,
// written in UTF-8 with the literal "..."_cp437.
#include "vmconf/stats/stats_keys.h"

#include "common/cp437.h"

using namespace vm::literals;

namespace vmconf::stats {
namespace {

// The report's texts (report.cpp).
const LanguageKeys kReportKeys(
    "stats/report",
    {"@STATERST", "@STATUSER", "@STATBET", "@FÜRBRETT"_cp437, "@ZEITRAUM", "@MSGSIMBRETT",
     "@USERIMBRETT", "@BETIMBRETT", "@MO", "@DI", "@MI", "@DO", "@FR", "@SA", "@SO",
     "@STATGESCHRIEBEN", "@STATGESCHRBET", "@STATANZAHL", "@STATERHALTEN", "@STATQUOTE",
     "@STATPROZ", "@STATMAXQUOTE", "@REPPROMSG", "@MSGPROTAG", "@MSGPROWOTAG", "@MSGPROSTD"});

// The messages of a run, in the dialog and unattended (stat_run.cpp,
// unattended.cpp).
const LanguageKeys kRunKeys("stats/run",
                            {"@STATANGABEFEHLT", "@STATDATUMANGEBEN", "@NOBRETTERDB1"});

}  // namespace

LanguageKeyTables StatsLanguageKeys() { return {&kVmStatKeys, &kReportKeys, &kRunKeys}; }

}  // namespace vmconf::stats

#pragma once
// The language-key tables of the statistics (vmconf/core/lang_keys.h): the
// dialog, the report and the run.

#include "vmconf/core/lang_keys.h"

namespace vmconf::stats {

// The dialog's keys, beside its caption table in vmstat.cpp.
extern const LanguageKeys kVmStatKeys;

LanguageKeyTables StatsLanguageKeys();

}  // namespace vmconf::stats

#pragma once
// The statistics as start-up and the main window open them: the dialog
// Vmstat, or with "/STATS:" one unattended run for cron, which draws
// nothing, writes its German messages to standard error and ends with an
// exit code.

#include <string>

namespace vmconf::stats {

// The opener of WindowOpeners::statistics: an empty name opens the dialog
// (modeless) and answers 0; a name runs the options file unattended and
// answers its exit code (RunUnattended).
int OpenStatistics(const std::string& options_file);

// One unattended run of the options file named behind "/STATS:" (a name
// without a directory lies in VmDir). Answers the exit code: 0 when the
// report was written and posted; 1 when the options file, the language file
// or the board list is missing or unreadable, a check fails, the output file
// is one of the run's inputs, the message base is missing or damaged, or an
// output could not be written; 2 when no message was counted (no report is
// written, and an older report under the chosen file name is removed).
int RunUnattended(const std::string& options_name);

}  // namespace vmconf::stats

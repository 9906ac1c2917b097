#pragma once
// The command line of vmconf: which switches it holds, which mode it selects
// and which option file it names. Plain functions, no screen, no files.

#include <string>
#include <string_view>
#include <optional>
#include <vector>

namespace vmconf {

// The switches, found by plain substring search in the upper-cased line
// (blanks around them do not matter). The file names behind "/AC:" and
// "/STATS:" are not searched for switches: a path such as /home/stat/kopf.tmp
// must not select the statistics mode.
struct CommandLine {
  // Leading blanks removed, "a"-"z" turned into capitals.
  std::string Line;
  bool Stat = false;    // "/STAT" (also part of "/STATS:")
  bool Stats = false;   // "/STATS:" file: one unattended statistics run
  bool Shuff = false;   // "/SHUFF"
  bool Ac = false;      // "/AC:" file: thread-rule mode
  bool Te = false;      // "/TE" (without "/AC:" the appointment-file mode)
  bool ThreeD = false;  // "/3D"
  bool BT = false;      // "/BT": buttons in the window colours
  bool KH = false;      // "/KH": no start-up message, no reply hint
  bool KB = false;      // "/KB": no save confirmation
  bool Help = false;    // "/?"
  // The text behind "/AC:" up to the next blank, in the letter case given.
  std::string AcFile;
  // The text behind "/STATS:" up to the next blank, in the letter case given.
  std::string StatsFile;
};

// Reads a command line as the program sees it (arguments joined by blanks).
CommandLine ParseCommandLine(std::string_view raw);

// The refusal of a first argument that begins with "-" (and is none of
// "-h", "--help", "--version", which the program answers before): one German
// line naming it (code page 437), then the usage follows on standard error.
// nullopt when the first argument does not begin with "-".
std::optional<std::string> UnknownOptionMessage(const std::vector<std::string>& args);

// The arguments argv[1..] joined with single blanks.
std::string JoinArguments(int argc, const char* const* argv);

// The option-file name cut out of the upper-cased line: everything from the
// first "." on is dropped, then each of "/KH", "/BT", "/TE", "/3D", "/AC",
// "/KB" in this order with everything behind it; a rest that contains ":" is
// refused; the rest trimmed is the name.
struct ConfigName {
  bool refused = false;
  std::string rest;  // the text before trimming (shown when refused)
  std::string name;  // trimmed; empty when no name was given
};
ConfigName CutConfigName(const std::string& upper_line);

enum class StartMode {
  kNormal,           // main window on the option file
  kStatistics,       // "/STAT": only the statistics window
  kShuffler,         // "/SHUFF": only the Shuffler's box choice
  kAppointmentFile,  // "/TE": only the side-file editor on TERMIN.TXT
  kThreadRule,       // "/AC:": only the filter-file editor, thread-rule mode
  kUsage,            // usage text, then end
  kRefusedName,      // a name with ":" (drive letter): message, then end
};

// The mode in start-up's order: "/STAT" first, then "/SHUFF", then the name
// (refused, then usage), then "/AC:", then "/TE", else normal.
StartMode ChooseMode(const CommandLine& cmd, const ConfigName& name);

}  // namespace vmconf

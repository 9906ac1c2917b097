#pragma once
// Start-up of vmconf: the program-wide state from the environment and the
// command line, the language file and the colours, then one of the modes:
// the main window, the statistics, the Shuffler, the appointment file, the
// thread rule, or the usage text.

#include <optional>
#include <string>
#include <string_view>

namespace vmconf {

// Where start-up takes VM, XP and the current directory from.
struct Environment {
  std::optional<std::string> vm;  // nullopt: not set
  std::optional<std::string> xp;
  std::string current_dir;
  // The installation's read-only data (share/vmconf/ below the program's
  // prefix, with "/"): where VMCONF.LNG is taken from when VmDir has none.
  // Empty: nowhere but VmDir.
  std::string data_dir;
};

// The host's environment and current directory, and the data directory of
// the installation the program was started from.
Environment HostEnvironment();

// A working directory from an environment value: unset or empty means the
// current directory; "\" counts as "/"; a trailing "/" is added.
std::string DirectoryFrom(const std::optional<std::string>& value, const std::string& current_dir);

// The message for an option-file name that holds a ":" (a drive letter):
// VmDir + the name + ".VMC?¿!!" and an empty line; nullopt when the command
// line names no such file (or selects the statistics or the Shuffler).
std::optional<std::string> RefusedNameMessage(std::string_view command_line, const Environment& env);

// The usage text that "-h" and "--help" print on standard output (code page
// 437, LF line ends): every switch, the environment and the format of the
// "/STATS:" options file with an example.
std::string UsageText();

// The refusal of an option-file name whose directory does not exist below
// VmDir (a path as tab completion gives it, "vm/DEMO.VMC"): the file always
// lies in VmDir, so such a window could never be saved. One German line
// naming VmDir; nullopt when the name can be used (or the command line
// selects the statistics or the Shuffler, or names no file).
std::optional<std::string> MissingDirectoryMessage(std::string_view command_line,
                                                   const Environment& env);

// Why the windows cannot be shown: standard input or output is not a
// terminal, or TERM names none that can place the cursor (unset, empty,
// "dumb", "unknown"). One German line; nullopt when the terminal will do.
std::optional<std::string> NoTerminalMessage(bool stdin_is_terminal, bool stdout_is_terminal,
                                             const char* term);

// Runs the program on the current ui::Application (a terminal, or a
// headless one in tests): start-up, then the windows of the chosen mode
// until the program ends. Returns the exit code: 0, or 1 when the program
// had to stop (a refused name, an unusable thread-rule start, an option file
// that cannot be read), and in the unattended statistics run the code that
// run ends with.
int RunVmconf(std::string_view command_line, const Environment& env);

}  // namespace vmconf

#pragma once
// One run of kurbix: banner, command line, the filter's files, the output,
// the status mail and log entries, and the end with its exit code.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kurbix {

// Exit codes.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitInput = 2;        // an input file (also the header file) not readable
inline constexpr int kExitCommandLine = 3;  // a quote on the command line not closed
inline constexpr int kExitOutput = 5;
inline constexpr int kExitNoFiles = 6;
inline constexpr int kExitNoHeader = 7;
inline constexpr int kExitNoMail = 8;

// What a run needs from its surroundings besides the files (which go through
// vm::Files()): the environment, the clock, the console and the keyboard.
class Host {
 public:
  virtual ~Host() = default;
  // The environment variable's value; "" when it is unset.
  virtual std::string Environment(const char* name) = 0;
  // The local date and time.
  virtual std::tm Now() = 0;
  // Shows one line of code page 437 text (without line end), followed by
  // the bell character when bell is set: a row of the screen (banner,
  // summary, usage, diagnostics), on standard output.
  virtual void PrintLine(std::string_view cp437, bool bell = false) = 0;
  // The same for an error or a warning, on standard error, so that a
  // filter's "2>>log" catches it. A host with one stream only shows it there.
  virtual void PrintError(std::string_view cp437, bool bell = false) { PrintLine(cp437, bell); }
  // Everything shown so far reaches the console (before an output goes to
  // the console device).
  virtual void Flush() = 0;
  // Scroll Lock: the exit diagnostics are wanted.
  virtual bool ScrollLock() = 0;
  // Waits until a key is pressed or `seconds` seconds have passed.
  virtual void WaitForKey(int seconds) = 0;
};

// Runs kurbix with the program's arguments (without the program name) and
// returns the exit code. "-h", "--help" and "--version" only print the usage
// or the version (exit code 0): they never run a job.
int Run(const std::vector<std::string>& args, Host& host);

}  // namespace kurbix

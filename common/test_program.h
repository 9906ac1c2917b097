#pragma once
// Starting one of the suite's real programs from a test: exactly these
// arguments and this environment, no shell in between, in a directory of
// the test's own.

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace vm {

struct ProgramStart {
  std::string program;            // path of the executable
  std::vector<std::string> args;  // without the program's name
  std::vector<std::string> env;   // the whole environment, "NAME=value" each
  std::string dir;                // the working directory
  // The child's standard streams; -1 is /dev/null. The child holds no other
  // descriptor of the test, so a pipe whose writing end the test closes
  // reaches its end in the child.
  int in = -1;
  int out = -1;
  int err = -1;
  rlim_t file_limit = 0;  // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it; 0: none
};

// Forks and runs the program; the child's process id, or -1 when no child
// could be made. A child that cannot enter dir ends with 126, one that
// cannot run the program with 127.
pid_t StartProgram(const ProgramStart& start);

// Waits for the child: its exit status, or 1000 + the number of the signal
// that ended it.
int WaitProgram(pid_t pid);

// Everything that can still be read from fd, up to its end; fd is closed.
std::string ReadToEnd(int fd);

// Copies the executable program into dir + "/bin/" and returns the copy's
// path ("" when it could not be copied): a program installed without the
// suite's data beside it (no share/vmconf/ below dir), as a test of the
// built-in fallbacks needs it.
std::string CopyWithoutInstalledData(const std::string& program, const std::string& dir);

}  // namespace vm

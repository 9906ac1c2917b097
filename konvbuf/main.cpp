// konvbuf: converts a Zerberus 3.8 mail buffer into a ZCONNECT buffer
// (-3z) or back (-z3).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/signals.h"
#include "konvbuf/konvbuf.h"

int main(int argc, char** argv) {
  vm::InstallSignalHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const char* tmpdir = std::getenv("TMPDIR");
  konvbuf::Screen screen(stdout, ::isatty(STDOUT_FILENO) == 1);
  const int code = konvbuf::Run(args, screen, tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
  screen.Finish();
  return std::fflush(stdout) == 0 ? code : konvbuf::kExitFileError;
}

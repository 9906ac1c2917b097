// konvbuf: converts a Zerberus 3.8 mail buffer into a ZCONNECT buffer
// (-3z) or back (-z3).

#include <unistd.h>

#include <cstdio>
#include <string>

#include "konvbuf/konvbuf.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  konvbuf::Screen screen(stdout, ::isatty(STDOUT_FILENO) == 1);
  const int code = konvbuf::Run(command_line, screen);
  screen.Finish();
  return std::fflush(stdout) == 0 ? code : konvbuf::kExitFileError;
}

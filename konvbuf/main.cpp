// konvbuf: converts a Zerberus 3.8 mail buffer into a ZCONNECT buffer
// (-3z) or back (-z3).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/program_info.h"
#include "common/signals.h"
#include "konvbuf/konvbuf.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Help and version touch no file and need no terminal.
  switch (vm::FindInfoSwitch(args)) {
    case vm::InfoSwitch::kHelp:
      return vm::PrintConsole(konvbuf::HelpText()) && std::fflush(stdout) == 0 ? 0 : konvbuf::kExitFileError;
    case vm::InfoSwitch::kVersion:
      return vm::PrintConsole(vm::VersionText("konvbuf")) && std::fflush(stdout) == 0 ? 0 : konvbuf::kExitFileError;
    case vm::InfoSwitch::kNone:
      break;
  }
  vm::InstallSignalHandlers();
  const char* tmpdir = std::getenv("TMPDIR");
  konvbuf::Screen screen(stdout, stderr, ::isatty(STDOUT_FILENO) == 1);
  const int code = konvbuf::Run(args, screen, tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
  screen.Finish();
  return std::fflush(stdout) == 0 ? code : konvbuf::kExitFileError;
}

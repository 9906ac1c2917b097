// kurbix: turns the temporary files that a mail filter leaves behind into a
// CrossPoint auto-send file, a text file or a ZCONNECT buffer.

#include <string>
#include <vector>

#include "common/signals.h"
#include "kurbix/host.h"
#include "kurbix/run.h"

int main(int argc, char** argv) {
  vm::InstallSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  kurbix::RealHost host;
  return kurbix::Run(args, host);
}

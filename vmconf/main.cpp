// vmconf: the configuration program of the mail filter Velmoranthicus.
//   vmconf <option file> [/3D] [/BT] [/KH] [/KB] [/TE] [/AC:file]
//   vmconf /STAT | /STATS:file | /SHUFF
//   vmconf -h | --help | --version
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/program_info.h"
#include "common/signals.h"
#include "vmconf/core/command_line.h"
#include "vmconf/core/run.h"
#include "vmconf/core/startup.h"
#include "vmconf/edit/edit.h"
#include "vmconf/rules/filtered.h"
#include "vmconf/shuffler/shuffler.h"
#include "vmconf/stats/unattended.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"
#include "vmconf/ui/ncurses_terminal.h"

namespace {

// The windows of the feature folders, one line each; an opener left empty
// makes its button show a short notice instead.
void WireOpeners() {
  vmconf::WindowOpeners& openers = vmconf::Openers();
  openers.statistics = vmconf::stats::OpenStatistics;
  openers.shuffler = [] { vmconf::shuffler::OpenShuffler(); };
  openers.filter_editor = vmconf::rules::OpenFilterEditor;
  openers.thread_rule_editor = vmconf::rules::OpenThreadRuleEditor;
  openers.side_editor = vmconf::edit::OpenSideEditor;
}

// The unattended statistics run is one short process of many threads:
// memory it frees is kept for its own later use instead of being given back
// piece by piece, and blocks of megabytes come from the heap, not from maps
// of their own. Each return to the system stops every thread of the
// process; at 200,000 names the scan alone lost 7 ms to them. The price is
// a higher peak (what one step frees stays with the process: 95 instead of
// 63 MB at 200,000 names); everything goes back at the exit, in one step.
void KeepFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  namespace ui = vmconf::ui;
  vm::InstallSignalHandlers();
  WireOpeners();
  const std::vector<std::string> args(argv + 1, argv + argc);
  switch (vm::FindInfoSwitch(args)) {
    case vm::InfoSwitch::kHelp:
      return vm::PrintConsole(vmconf::UsageText(), stdout) && std::fflush(stdout) == 0 ? 0 : 1;
    case vm::InfoSwitch::kVersion:
      return vm::PrintConsole(vm::VersionText("vmconf"), stdout) && std::fflush(stdout) == 0 ? 0 : 1;
    case vm::InfoSwitch::kNone:
      break;
  }
  // "--bogus" is a mistyped option, never the name of an option file.
  if (const auto unknown = vmconf::UnknownOptionMessage(args)) {
    vm::PrintConsole(*unknown + vmconf::UsageText(), stderr);
    return 1;
  }
  const std::string line = vmconf::JoinArguments(argc, argv);
  const vmconf::Environment env = vmconf::HostEnvironment();
  // Names that cannot be used are refused before the terminal is taken.
  for (const auto& refused :
       {vmconf::RefusedNameMessage(line, env), vmconf::MissingDirectoryMessage(line, env)}) {
    if (!refused) continue;
    vm::PrintConsoleLines(*refused, stderr);
    return 1;
  }
  ui::SteadyClock clock;
  if (vmconf::ParseCommandLine(line).Stats) {
    // The unattended statistics run (cron): no terminal, nothing drawn.
    ui::MemoryScreen screen;
    ui::NoInput input;
    ui::Application app(screen, input, clock);
    KeepFreedMemory();
    return vmconf::RunVmconf(line, env);
  }
  // Without a terminal the event loop would wait for keys that never come.
  if (const auto no_terminal = vmconf::NoTerminalMessage(isatty(STDIN_FILENO) == 1,
                                                         isatty(STDOUT_FILENO) == 1,
                                                         std::getenv("TERM"))) {
    vm::PrintConsoleLines(*no_terminal, stderr);
    return 1;
  }
  std::string error;
  auto terminal = ui::NcursesTerminal::Open(&error);
  if (!terminal) {
    vm::PrintConsoleLines("vmconf: " + error, stderr);
    return 1;
  }
  int status = 0;
  {
    ui::Application app(*terminal, *terminal, clock);
    status = vmconf::RunVmconf(line, env);
  }
  terminal.reset();
  return status;
}

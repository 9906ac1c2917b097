#pragma once
// What the headless window tests share: a fresh temporary directory as
// VmDir (XpDir its folder xp/), a clean program-wide state, recorded
// messages instead of the help window, and an application on a headless
// terminal with a virtual clock. A test class derives from it beside
// ::testing::Test and declares its window after it, so the window goes
// before the application and the state it uses.

#include <string>

#include "common/temp_dir.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"

namespace vmconf {

struct WindowFixture {
  vm::TempDir dir;
  RecordedServices rec;
  ui::HeadlessTerminal term;
  ui::Application app{term.screen, term.input, term.clock};
  // After the application: the windows that the run made go while the
  // application still runs.
  ScopedRun run{rec.Handlers()};

  WindowFixture() {
    ThisRun().VmDir = dir.path() + "/";
    ThisRun().XpDir = dir.path() + "/xp/";
  }
  // VmDir and XpDir as the folders vm/ and xp/ side by side in the
  // temporary directory, for tests that write into both.
  void SeparateFolders() {
    dir.MakeDirectory("vm");
    dir.MakeDirectory("xp");
    ThisRun().VmDir = dir.Path("vm") + "/";
    ThisRun().XpDir = dir.Path("xp") + "/";
  }
  ui::ScriptInput& input() { return term.input; }
  // True when a message with this language key was shown.
  bool Shown(const std::string& key) const {
    for (const std::string& k : rec.shown) {
      if (k == key) return true;
    }
    return false;
  }
};

}  // namespace vmconf

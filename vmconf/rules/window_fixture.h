#pragma once
// What the headless window tests of the filter windows share: a fresh VmDir,
// a clean program-wide state, recorded messages instead of the help window,
// and an application on a headless terminal with a virtual clock.

#include <string>

#include "common/temp_dir.h"
#include "vmconf/core/app.h"
#include "vmconf/core/services.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"

namespace vmconf::rules {

struct WindowFixture {
  vm::TempDir dir;
  ScopedAppState state;
  RecordedServices rec;
  ScopedServiceHandlers handlers{rec.Handlers()};
  ui::HeadlessTerminal term;
  ui::Application app{term.screen, term.input, term.clock};

  WindowFixture() {
    App().VmDir = dir.path() + "/";
    App().XpDir = dir.path() + "/xp/";
    App().Flags.KH = true;
  }
  ui::ScriptInput& input() { return term.input; }
  bool Shown(const std::string& key) const {
    for (const std::string& k : rec.shown) {
      if (k == key) return true;
    }
    return false;
  }
};

}  // namespace vmconf::rules

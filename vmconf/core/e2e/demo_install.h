#pragma once
// Test support for the terminal tests: the demo installation in a temporary
// directory (vm/ and xp/, made by the demo programs of the build), with the
// shipped German language file in vm/, as a user would set it up.
//
//   vm::TempDir demo;
//   ASSERT_NO_FATAL_FAILURE(InstallDemo(demo));
//   TmuxSession t(kBin + "/vmconf demo", demo.path(), {"VM=vm", "XP=xp"});

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/temp_dir.h"
#include "vmconf/ui/tmux_session.h"

namespace vmconf::testing {

// with_message_base: a CrossPoint message base in xp/ too (for the
// statistics).
inline void InstallDemo(const vm::TempDir& demo, bool with_message_base = false) {
  using ui::testing::TmuxSession;
  const std::string bin = VM_BIN_DIR;
  const std::string dir = TmuxSession::Quote(demo.path());
  ASSERT_EQ(std::system((bin + "/demo_vm " + dir + " >/dev/null").c_str()), 0);
  if (with_message_base) {
    ASSERT_EQ(std::system((bin + "/demo_base " + dir + " >/dev/null").c_str()), 0);
  }
  ASSERT_EQ(std::system(("cp " + TmuxSession::Quote(std::string(VM_DATA_DIR) + "/VMCONF.LNG") + " " +
                         TmuxSession::Quote(demo.Path("vm/VMCONF.LNG")))
                            .c_str()),
            0);
}

}  // namespace vmconf::testing

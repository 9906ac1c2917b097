// vmconf in a real terminal, ended by a signal: the terminal is given back
// as the shell had it.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "common/temp_dir.h"
#include "vmconf/core/e2e/demo_install.h"
#include "vmconf/ui/tmux_session.h"

namespace vmconf {
namespace {

using ui::testing::TmuxSession;

const std::string kBin = VM_BIN_DIR;

// The number in the file, waiting up to five seconds for it; -1 when none
// came.
int ReadNumber(const std::string& path) {
  for (int i = 0; i < 100; ++i) {
    int n = -1;
    if (std::ifstream(path) >> n) return n;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

TEST(VmconfTerminal, ASignalRestoresTheTerminal) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux fehlt";
  vm::TempDir demo;
  ASSERT_NO_FATAL_FAILURE(testing::InstallDemo(demo));
  const std::string modes = "#{alternate_on} #{mouse_any_flag} #{mouse_standard_flag} #{mouse_sgr_flag} #{cursor_flag}";
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    // The program's own process id goes into a file, so that exactly it is
    // sent the signal; afterwards the pane stays open (cat), as a shell
    // would, so its modes can be read.
    TmuxSession t("sh -c " + TmuxSession::Quote("echo $$ > \"$VMTEST_DIR/pid\"; exec " + kBin + "/vmconf demo") +
                      "; echo $? > \"$VMTEST_DIR/code\"; cat",
                  demo.path(), {"VM=vm", "XP=xp"});
    ASSERT_TRUE(t.WaitFor("Hilfe")) << t.Capture();
    // Taken over: alternate screen and mouse reports.
    const std::string taken = "#{alternate_on} #{mouse_any_flag} #{mouse_standard_flag} #{mouse_sgr_flag}";
    EXPECT_EQ(t.WaitForFormat(taken, "1 1 1 1"), "1 1 1 1");
    const int pid = ReadNumber(t.dir() + "/pid");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal_number), 0);
    EXPECT_EQ(ReadNumber(t.dir() + "/code"), 128 + signal_number);
    EXPECT_EQ(t.WaitForFormat(modes, "0 0 0 0 1"), "0 0 0 0 1");
  }
}

// Stopped (SIGTSTP or Ctrl+Z) from an interactive shell with job control,
// vmconf gives the terminal back as on an ending signal and the shell shows its
// prompt; "fg" continues it (SIGCONT), and it takes the terminal again and
// draws the whole screen as it was.
TEST(VmconfTerminal, AStopGivesTheTerminalBackAndTheContinueTakesItAgain) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux fehlt";
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash fehlt";
  vm::TempDir demo;
  ASSERT_NO_FATAL_FAILURE(testing::InstallDemo(demo));
  TmuxSession t("PS1='bereit$ ' bash --norc --noprofile -i", demo.path(), {"VM=vm", "XP=xp"});
  ASSERT_TRUE(t.WaitFor("bereit$")) << t.Capture();
  t.SendText("sh -c 'echo $$ > \"$VMTEST_DIR/pid\"; exec " + kBin + "/vmconf demo'");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Hilfe")) << t.Capture();
  const std::string taken = "#{alternate_on} #{mouse_any_flag} #{mouse_standard_flag} #{mouse_sgr_flag}";
  ASSERT_EQ(t.WaitForFormat(taken, "1 1 1 1"), "1 1 1 1");
  const std::string screen = t.Capture();
  const int pid = ReadNumber(t.dir() + "/pid");
  ASSERT_GT(pid, 0);
  // Twice by the signal, then by Ctrl+Z typed into the program, as the
  // shell's Ctrl+Z would stop a program that reads lines.
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("stop " + std::to_string(round));
    if (round < 3) {
      ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    } else {
      t.SendKeys({"C-z"});
    }
    const std::string modes = taken + " #{cursor_flag}";
    EXPECT_EQ(t.WaitForFormat(modes, "0 0 0 0 1"), "0 0 0 0 1");
    EXPECT_TRUE(t.WaitFor("Stopped")) << t.Capture();
    t.SendText("fg");
    t.SendKeys({"Enter"});
    EXPECT_EQ(t.WaitForFormat(taken, "1 1 1 1"), "1 1 1 1");
    ASSERT_TRUE(t.WaitFor("Hilfe")) << t.Capture();
    // Drawn anew in full: the same screen as before the stop.
    std::string again;
    for (int i = 0; i < 100 && (again = t.Capture()) != screen; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(again, screen);
  }
  // Keys still work: Esc closes the help window, a second Esc ends the
  // program, and the shell has its terminal back.
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Konfigurationsdatei:")) << t.Capture();
  t.SendKeys({"Escape"});
  EXPECT_TRUE(t.WaitFor("bereit$")) << t.Capture();
  EXPECT_EQ(t.WaitForFormat(taken, "0 0 0 0"), "0 0 0 0");
}

}  // namespace
}  // namespace vmconf

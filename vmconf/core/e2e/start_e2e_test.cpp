// The real program at its start, before any window: the usage on standard
// output, names it refuses at once, and no terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "common/files.h"
#include "common/temp_dir.h"
#include "vmconf/ui/tmux_session.h"

namespace vmconf {
namespace {

using ui::testing::TmuxSession;

const std::string kVmconf = std::string(VM_BIN_DIR) + "/vmconf";

// Runs a shell command line; its exit status (-1 when it did not end normally).
int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the program wrote on standard error in a tmux session (the pane is
// gone once it ended).
std::string ErrorOutput(const TmuxSession& t) {
  std::ifstream in(t.dir() + "/err");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(VmconfStart, HelpGoesToStandardOutputWithoutATerminal) {
  vm::TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    // No terminal at all: were the screen opened, the program would refuse.
    EXPECT_EQ(RunShell("cd " + TmuxSession::Quote(dir.path()) + " && LANG=C.UTF-8 " + kVmconf + " " +
                  option + " </dev/null >out 2>err"),
              0);
    const std::string out = dir.Read("out");
    EXPECT_EQ(out.rfind("Aufruf:  vmconf <Konfigurationsdatei>", 0), 0u) << out;
    EXPECT_NE(out.find("Die Datei für /STATS:"), std::string::npos) << "UTF-8 for the locale";
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no terminal control sequence";
    EXPECT_EQ(dir.Read("err"), "");
    EXPECT_FALSE(dir.Exists("-H.VMC"));
    EXPECT_FALSE(dir.Exists("--HELP.VMC"));
  }
}

// --version and a mistyped option, without a terminal: the version on
// standard output, the refusal with the usage on standard error; no option
// file "--BOGUS.VMC" appears, in $VM or anywhere.
TEST(VmconfStart, VersionAndAnUnknownOptionWithoutATerminal) {
  vm::TempDir dir;
  dir.MakeDirectory("vm");
  const std::string run = "cd " + TmuxSession::Quote(dir.path()) + " && VM=vm XP=. LANG=C.UTF-8 timeout 10 " + kVmconf;
  EXPECT_EQ(RunShell(run + " --version </dev/null >out 2>err"), 0);
  EXPECT_EQ(dir.Read("out"), std::string("vmconf (VMConf-Suite) ") + VM_SUITE_VERSION_TEXT + "\n");
  EXPECT_EQ(dir.Read("err"), "");
  for (const char* line : {"--bogus", "-x DEMO", "--VERSION"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(RunShell(run + " " + line + " </dev/null >out 2>err"), 1);
    const std::string err = dir.Read("err");
    EXPECT_EQ(err.rfind("vmconf: Unbekannte Option " + std::string(line).substr(0, std::string(line).find(' ')), 0), 0u)
        << err;
    EXPECT_NE(err.find("\nAufruf:  vmconf <Konfigurationsdatei>"), std::string::npos) << err;
    EXPECT_EQ(dir.Read("out"), "");
  }
  std::vector<std::string> names;
  ASSERT_TRUE(vm::RealFileSystem().List(dir.Path("vm"), &names).ok());
  EXPECT_TRUE(names.empty());
  names.clear();
  ASSERT_TRUE(vm::RealFileSystem().List(dir.path(), &names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"err", "out", "vm"}));
}

// Outside a UTF-8 locale the usage is ASCII: no code page 437 byte, no
// UTF-8 sequence a C terminal would garble.
TEST(VmconfStart, HelpIsAsciiInTheCLocale) {
  vm::TempDir dir;
  EXPECT_EQ(RunShell("cd " + TmuxSession::Quote(dir.path()) + " && LC_ALL=C " + kVmconf + " --help </dev/null >out"), 0);
  const std::string out = dir.Read("out");
  EXPECT_NE(out.find("Knoepfe in den Fensterfarben"), std::string::npos) << out;
  EXPECT_NE(out.find("Die Datei fuer /STATS:"), std::string::npos);
  EXPECT_NE(out.find("in das Brett />>Velmoranthicus (so oeffnet der Dialog)"), std::string::npos);
  for (char c : out) ASSERT_EQ(c & 0x80, 0) << "a byte above 127 in:\n" << out;
}

TEST(VmconfStart, EveryWindowModeRefusesAtOnceWithoutATerminal) {
  vm::TempDir dir;
  dir.MakeDirectory("vm");
  dir.Write("vm/DEMO.VMC", "/U:Horst /B:FILTER.TXT\r\n");
  dir.Write("KOPF.TMP", "EMP: /TEST\r\nBET: Hallo\r\n");
  for (const char* line : {"DEMO", "", "DEMO /TE", "/SHUFF", "/STAT", "DEMO /AC:../KOPF.TMP"}) {
    SCOPED_TRACE(line);
    // "timeout" turns a program that waits for keys that never come into 124.
    EXPECT_EQ(RunShell("cd " + TmuxSession::Quote(dir.path()) + " && VM=vm XP=. LANG=C.UTF-8 timeout 10 " +
                  kVmconf + " " + line + " </dev/null >out 2>err"),
              1);
    EXPECT_NE(dir.Read("err").find("vmconf: Die Fenster brauchen ein Terminal"), std::string::npos)
        << dir.Read("err");
    EXPECT_EQ(dir.Read("out"), "");
  }
  EXPECT_EQ(dir.Read("vm/DEMO.VMC"), "/U:Horst /B:FILTER.TXT\r\n");
  EXPECT_FALSE(dir.Exists("vm/FILTER.TXT"));
}

TEST(VmconfStart, ATerminalThatCannotPlaceTheCursorIsRefused) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux fehlt";
  TmuxSession t(kVmconf + " DEMO 2>\"$VMTEST_DIR/err\"", "", {"TERM=dumb"});
  ASSERT_TRUE(t.WaitForExit()) << t.Capture();
  EXPECT_EQ(t.ExitStatus(), 1);
  EXPECT_NE(ErrorOutput(t).find("vmconf: Das Terminal (TERM=dumb)"), std::string::npos)
      << ErrorOutput(t);
}

TEST(VmconfStart, ANameInADirectoryThatIsNotThereIsRefusedAtOnce) {
  // What tab completion gives: the path of the file from the current
  // directory, while the option file always lies in $VM.
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux fehlt";
  vm::TempDir dir;
  dir.MakeDirectory("build/demo/vm");
  TmuxSession t(kVmconf + " build/demo/vm/DEMO.VMC 2>\"$VMTEST_DIR/err\"", dir.path(),
                {"VM=build/demo/vm"});
  ASSERT_TRUE(t.WaitForExit()) << t.Capture();
  EXPECT_EQ(t.ExitStatus(), 1);
  const std::string screen = ErrorOutput(t);
  EXPECT_NE(screen.find("liegt immer in $VM (build/demo/vm/)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("vmconf DEMO"), std::string::npos) << screen;
  EXPECT_FALSE(dir.Exists("build/demo/vm/BUILD"));
}

}  // namespace
}  // namespace vmconf

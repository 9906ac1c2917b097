// vmconf in a real terminal, as a person uses it, on the demo installation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/cp437.h"
#include "common/temp_dir.h"
#include "common/test_program.h"
#include "vmconf/core/e2e/demo_install.h"
#include "vmconf/ui/tmux_session.h"

using namespace vm::literals;

namespace vmconf {
namespace {

using ui::testing::TmuxSession;

const std::string kBin = VM_BIN_DIR;

TEST(VmconfTerminal, EditNameTickBoxSaveWithHotKeyAndEnd) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux fehlt";
  vm::TempDir demo;
  ASSERT_NO_FATAL_FAILURE(testing::InstallDemo(demo));
  TmuxSession t(kBin + "/vmconf demo", demo.path(), {"VM=vm", "XP=xp"});
  // The start-up message in the help window; Enter closes it.
  ASSERT_TRUE(t.WaitFor("Hilfe")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("VMConf stellt den Mailfilter")) << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Konfigurationsdatei: vm/DEMO.VMC")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("Horst Kaiser")) << t.Capture();

  // The name field has the focus: replace the name.
  t.SendKeys({"End"});
  for (int i = 0; i < 12; ++i) t.SendKeys({"BSpace"});
  t.SendText("Jürgen Groß");
  // Enter through box name and filter file to "REs entfernen"; Space
  // unticks it, Enter moves on to "Info-Zeile".
  t.SendKeys({"Enter", "Enter", "Enter", "Space", "Enter"});
  ASSERT_TRUE(t.WaitFor("[ ] REs entfernen")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("Jürgen Groß")) << t.Capture();

  // Alt+S saves: the confirmation, then the board check (the demo has no
  // message base, so it says that BRETTER.DB1 is missing).
  t.SendKeys({"M-s"});
  ASSERT_TRUE(t.WaitFor("Die Datei wurde gespeichert.")) << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitFor("BRETTER.DB1")) << t.Capture();
  t.SendKeys({"Enter"});
  // Alt+N ends without a question: everything is saved.
  t.SendKeys({"M-n"});
  ASSERT_TRUE(t.WaitForExit()) << t.Capture();
  EXPECT_EQ(t.ExitStatus(), 0);
  EXPECT_EQ(demo.Read("vm/DEMO.VMC"),
            "/U:Jürgen Groß /I:FREUNDE.TXT /B:FILTER.TXT /MMZeZivi "
            "/R:horst.kaiser@sonnenkiste.zer /EM /RPZC /RL /H:* TOP 5 * /P:7500 /IZ "
            "/N:SONNENKISTE /BS /K:5 /TK /CB\\STAT\\VM\r\n"_cp437);
}

// An installation without its data files (nothing in share/vmconf/) and a
// $VM without a language file.
TEST(VmconfTerminal, StartsWithoutLanguageAndColourFileAndSaysWhereItLooked) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux fehlt";
  vm::TempDir dir;
  dir.MakeDirectory("filter");
  const std::string bare = vm::CopyWithoutInstalledData(kBin + "/vmconf", dir.path());
  ASSERT_FALSE(bare.empty());
  TmuxSession t(bare + " NEU", dir.path(), {"VM=" + dir.Path("filter"), "XP=" + dir.path()});
  ASSERT_TRUE(t.WaitFor(dir.Path("filter") + "/VMCONF.LNG not found.")) << t.Capture();
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Konfigurationsdatei:")) << t.Capture();
  // F1 on the name field: the same notice instead of the help text.
  t.SendKeys({"F1"});
  ASSERT_TRUE(t.WaitFor("VMCONF.LNG not found.")) << t.Capture();
  t.SendKeys({"Enter", "Escape"});
  ASSERT_TRUE(t.WaitForExit()) << t.Capture();
  EXPECT_EQ(t.ExitStatus(), 0);
  EXPECT_FALSE(dir.Exists("filter/NEU.VMC"));
}

// FIFOs under the names of the language, colour and option files: nothing
// waits for a writer. Language and colour file count as missing; the option
// file, which exists but cannot be read, ends the program with the reason.
TEST(VmconfTerminal, FifosInsteadOfItsFilesNeverBlockTheStart) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux fehlt";
  vm::TempDir dir;
  dir.MakeDirectory("filter");
  for (const char* name : {"filter/VMCONF.LNG", "XPOINT.COL"}) {
    ASSERT_EQ(::mkfifo(dir.Path(name).c_str(), 0600), 0) << name;
  }
  {
    TmuxSession t(kBin + "/vmconf NEU", dir.path(), {"VM=" + dir.Path("filter"), "XP=" + dir.path()});
    ASSERT_TRUE(t.WaitFor(dir.Path("filter") + "/VMCONF.LNG not found.")) << t.Capture();
    t.SendKeys({"Escape"});
    ASSERT_TRUE(t.WaitFor("Konfigurationsdatei:")) << t.Capture();
    t.SendKeys({"Escape"});
    ASSERT_TRUE(t.WaitForExit()) << t.Capture();
    EXPECT_EQ(t.ExitStatus(), 0);
  }
  ASSERT_EQ(::mkfifo(dir.Path("filter/ROHR.VMC").c_str(), 0600), 0);
  TmuxSession t(kBin + "/vmconf ROHR", dir.path(), {"VM=" + dir.Path("filter"), "XP=" + dir.path()});
  ASSERT_TRUE(t.WaitFor("Pipe (FIFO), keine gewöhnliche Datei.")) << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForExit()) << t.Capture();
  EXPECT_EQ(t.ExitStatus(), 1);
}

}  // namespace
}  // namespace vmconf

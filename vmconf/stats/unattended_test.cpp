// The unattended run as cron starts it: the real program, no terminal,
// standard input from /dev/null.
#include "vmconf/stats/unattended.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "common/temp_dir.h"
#include "vmconf/core/app.h"
#include "vmconf/core/services.h"
#include "vmconf/stats/day_number.h"
#include "vmconf/stats/vmstat.h"
#include "vmconf/ui/ui.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf::stats {
namespace {

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("vm");
    dir_.MakeDirectory("xp/AUTOEXEC");
    xp::XpBaseFixture base;
    const xp::BoardNumber test = base.AddBoard("A/Z-NETZ/TEST");
    base.AddBoard("A/ALT/Z-NETZ/TEST");
    for (int i = 0; i < 40; ++i) {
      xp::FixtureMessage m;
      m.board = test;
      m.date = {static_cast<int>(1 + i % 9), 3, 1996};
      m.header_lines = {"ABS: User" + std::to_string(i % 6) + "@box.de",
                        "X-XP-FTO: User" + std::to_string(i % 4),
                        i % 3 == 0 ? "BET: Re: Thema" : "BET: Anderes",
                        "EDA: 199603" + std::string(i % 9 < 9 ? "0" : "") +
                            std::to_string(1 + i % 9) + std::to_string(10 + i % 12) + "0000W+1"};
      m.text = i % 2 ? ">zitat\r\nantwort\r\n" : "nur text\r\n";
      base.AddMessage(m);
    }
    ASSERT_TRUE(base.WriteTo(dir_.Path("xp")).ok());
  }

  // Runs the program; answers its exit status, standard error in *err.
  int RunProgram(const std::string& arguments, std::string* err) {
    const std::string command = "cd '" + dir_.path() + "' && VM='" + dir_.Path("vm") + "' XP='" +
                                dir_.Path("xp") + "' setsid -w '" VM_BIN_DIR "/vmconf' " +
                                arguments + " </dev/null >/dev/null 2>'" + dir_.Path("err") + "'";
    const int status = std::system(command.c_str());
    *err = dir_.Read("err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  vm::TempDir dir_;
};

TEST_F(UnattendedTest, WritesTheSameReportAsTheDialog) {
  const std::string options = "; nachts\r\nBRETT=/Z-NETZ/TEST\r\nUSERSTATISTIK=JA\r\n"
                              "ANFANG=01.03.1996\r\nENDE=09.03.1996\r\nDATEINAME=";
  dir_.Write("vm/STAT.INI", options + dir_.Path("cron.txt") + "\r\n");
  std::string err;
  EXPECT_EQ(RunProgram("/STATS:stat.ini", &err), 0) << err;
  EXPECT_EQ(err, "");
  const std::string cron = dir_.Read("cron.txt");
  EXPECT_NE(cron.find("Velmoranthicus!\r\n"), std::string::npos);
  EXPECT_TRUE(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"));
  EXPECT_FALSE(dir_.Exists("vm/USRMAIL.QVZ"));
  EXPECT_FALSE(dir_.Exists("vm/STATS.TXT"));

  // The same options through the dialog on a screen, timer-driven.
  dir_.Write("vm/STAT2.INI", options + dir_.Path("dialog.txt") + "\r\n");
  AppState state;
  state.VmDir = dir_.Path("vm") + "/";
  state.XpDir = dir_.Path("xp") + "/";
  ScopedAppState app_state(state);
  RecordedServices recorded;
  ScopedServiceHandlers services(recorded.Handlers());
  ui::HeadlessTerminal term;
  ui::Application app(term.screen, term.input, term.clock);
  Vmstat dialog;
  dialog.options_file = "STAT2.INI";
  dialog.Show();
  term.input.Advance(100);
  app.Run();
  EXPECT_EQ(dir_.Read("dialog.txt"), cron);
  EXPECT_TRUE(recorded.shown.empty());
}

TEST_F(UnattendedTest, FailuresEndWithAnExitCodeAndAGermanMessage) {
  std::string err;
  EXPECT_EQ(RunProgram("/STATS:FEHLT.INI", &err), 1);
  EXPECT_NE(err.find("FEHLT.INI nicht gefunden."), std::string::npos) << err;

  dir_.Write("vm/LEER.INI", "BRETT=/z-netz/test\r\n");  // lower case matches no board
  EXPECT_EQ(RunProgram("/STATS:LEER.INI /3D", &err), 1);
  EXPECT_NE(err.find("(BRETT)"), std::string::npos) << err;
  EXPECT_FALSE(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"));
}

}  // namespace
}  // namespace vmconf::stats

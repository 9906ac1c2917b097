// The unattended run as cron starts it: the real program, no terminal,
// standard input from /dev/null.
#include "vmconf/stats/unattended.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "common/cp437.h"
#include "common/files.h"
#include "common/test_program.h"

#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/run.h"
#include "vmconf/core/language.h"
#include "vmconf/core/services.h"
#include "vmconf/stats/day_number.h"
#include "vmconf/stats/vmstat.h"
#include "vmconf/ui/ui.h"
#include "vmconf/xpbase/xpbase_writer.h"

using namespace vm::literals;

namespace vmconf::stats {
namespace {

class UnattendedTest : public ::testing::Test {
 protected:
  // The table test calls this again before its rows to put back what the row before damaged, so it
  // has to work on directories that already exist and hold files.
  void SetUp() override {
    dir_.MakeDirectory("vm");
    dir_.MakeDirectory("xp/AUTOEXEC");
    xp::XpBaseFixture base;
    // The messages all go to this board. The second board stays empty, and its name ends in the
    // same /Z-NETZ/TEST that the options files ask for.
    const xp::BoardNumber test = base.AddBoard("A/Z-NETZ/TEST");
    base.AddBoard("A/ALT/Z-NETZ/TEST");
    for (int i = 0; i < 40; ++i) {
      xp::FixtureMessage m;
      m.board = test;
      // The days run from 1 to 9 March 1996 and start over: 40 messages are four full rounds and
      // four more, so days 1 to 4 get five messages and the others four. Periods in April
      // therefore find nothing.
      m.date = {static_cast<int>(1 + i % 9), 3, 1996};
      m.header_lines = {"ABS: User" + std::to_string(i % 6) + "@box.de",
                        "X-XP-FTO: User" + std::to_string(i % 4),
                        i % 3 == 0 ? "BET: Re: Thema" : "BET: Anderes",
                        "EDA: 199603" + std::string(i % 9 < 9 ? "0" : "") +
                            std::to_string(1 + i % 9) + std::to_string(10 + i % 12) + "0000W+1"};
      // Odd messages hold one quoted line and one line of their own, even ones no quote, so the
      // report has quotes to work on.
      m.text = i % 2 ? ">zitat\r\nantwort\r\n" : "nur text\r\n";
      base.AddMessage(m);
    }
    ASSERT_TRUE(base.WriteTo(dir_.Path("xp")).ok());
    std::string language;
    ASSERT_TRUE(vm::Files().ReadAll(VM_DATA_DIR "/VMCONF.LNG", &language).ok());
    dir_.Write("vm/VMCONF.LNG", language);
  }

  // Runs the program; answers its exit status, standard error (UTF-8) in *err.
  // program: the built one, which finds the built language file as the
  // installed one when $VM has none.
  int RunProgram(const std::string& arguments, std::string* err,
                 const std::string& program = VM_BIN_DIR "/vmconf") {
    // A run that blocks (a FIFO opened for reading) is ended by timeout.
    const std::string command = "cd '" + dir_.path() + "' && LC_ALL=C.UTF-8 VM='" + dir_.Path("vm") + "' XP='" +
                                dir_.Path("xp") + "' timeout 60 setsid -w '" + program + "' " +
                                arguments + " </dev/null >/dev/null 2>'" + dir_.Path("err") + "'";
    const int status = std::system(command.c_str());
    *err = dir_.Read("err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  vm::TempDir dir_;
};

TEST_F(UnattendedTest, WritesTheReportAndPostsIt) {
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
}

TEST_F(UnattendedTest, FailuresEndWithAnExitCodeAndAGermanMessage) {
  std::string err;
  EXPECT_EQ(RunProgram("/STATS:FEHLT.INI", &err), 1);
  EXPECT_NE(err.find("FEHLT.INI nicht gefunden."), std::string::npos) << err;

  dir_.Write("vm/LEER.INI", "BRETT=/z-netz/test\r\n");  // lower case matches no board
  EXPECT_EQ(RunProgram("/STATS:LEER.INI /3D", &err), 1);
  EXPECT_NE(err.find("BRETT=/z-netz/test in"), std::string::npos) << err;
  EXPECT_FALSE(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"));
}

// The board message of the dialog's opening goes out unless the options
// file turns it off: "IN BRETT=" with no value means no board message,
// "EMPFÄNGER=" with no value no unsent message, whatever key follows.
TEST_F(UnattendedTest, EmptyInBrettOrEmpfaengerTurnsThatMessageOff) {
  const std::string period = "BRETT=/Z-NETZ/TEST\r\nANFANG=01.03.1996\r\nENDE=09.03.1996\r\n";
  struct Row {
    const char* what;
    std::string options;
    bool report, zer, msg;
  } rows[] = {
      {"board message as the dialog opens", period + "DATEINAME=bericht.txt\r\n", true, true, false},
      {"empty IN BRETT=", period + "IN BRETT=\r\nDATEINAME=bericht.txt\r\n", true, false, false},
      {"IN BRETT= of blanks, then a recipient", period + "IN BRETT=   \r\nEMPF\x8ENGER=Otto\r\n", false,
       false, true},
      {"empty EMPFÄNGER= before BETREFF=", period + "EMPF\x8ENGER=\r\nBETREFF=Nacht\r\nDATEINAME=bericht.txt\r\n",
       true, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const char* name : {"bericht.txt", "xp/AUTOEXEC/VSTAT1.ZER", "xp/AUTOEXEC/VSTAT1.MSG"}) {
      if (dir_.Exists(name)) {
        ASSERT_TRUE(vm::Files().Remove(dir_.Path(name)).ok());
      }
    }
    dir_.Write("vm/NACHT.INI", r.options);
    std::string err;
    EXPECT_EQ(RunProgram("/STATS:NACHT.INI", &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(dir_.Exists("bericht.txt"), r.report);
    if (r.report) {
      EXPECT_NE(dir_.Read("bericht.txt").find("Velmoranthicus!"), std::string::npos);
    }
    EXPECT_EQ(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"), r.zer);
    EXPECT_EQ(dir_.Exists("xp/AUTOEXEC/VSTAT1.MSG"), r.msg);
    if (r.zer && std::string(r.what).find("BETREFF") != std::string::npos) {
      EXPECT_NE(dir_.Read("xp/AUTOEXEC/VSTAT1.ZER").find("BET: Nacht\r\n"), std::string::npos);
    }
  }
}

// Every way an options file can fail the checks, with the whole of what
// standard error says: the key of the options file and what is wrong with
// its value, never the dialog's "marked field". Exit 1 and no report.
TEST_F(UnattendedTest, FailedChecksNameTheKeyOfTheOptionsFile) {
  const std::string period = "ANFANG=01.03.1996\r\nENDE=09.03.1996\r\n";
  const std::string board = "BRETT=/Z-NETZ/TEST\r\n";
  const std::string ini = dir_.Path("vm/STAT.INI");
  const std::string boards = dir_.Path("xp/BRETTER.DB1");
  const struct {
    const char* name;
    std::string options;
    std::string err;  // UTF-8
  } cases[] = {
      {"unknown board", "BRETT=/Z-NETZ/TSET\r\n" + period,
       "vmconf /STATS: BRETT=/Z-NETZ/TSET in " + ini + ": " + boards + " hat kein solches Brett.\n"},
      {"board in small letters", "BRETT=/z-netz/test\r\n" + period,
       "vmconf /STATS: BRETT=/z-netz/test in " + ini + ": " + boards +
           " hat kein solches Brett. In anderer Schreibweise gibt es das Brett /Z-NETZ/TEST; der "
           "Name muss in Großbuchstaben stehen: BRETT=/Z-NETZ/TEST.\n"},
      {"two unknown boards beside a known one",
       board + "BRETT=/GIBT/ES/NICHT\r\nbrett = /alt/z-netz/test\r\n" + period,
       "vmconf /STATS: BRETT=/GIBT/ES/NICHT in " + ini + ": " + boards +
           " hat kein solches Brett.\nvmconf /STATS: BRETT=/alt/z-netz/test in " + ini + ": " +
           boards +
           " hat kein solches Brett. In anderer Schreibweise gibt es das Brett /ALT/Z-NETZ/TEST; "
           "der Name muss in Großbuchstaben stehen: BRETT=/ALT/Z-NETZ/TEST.\n"},
      {"empty DATEINAME=", board + period + "DATEINAME=\r\n",
       "vmconf /STATS: DATEINAME= in " + ini + " ist leer: der Name der Ausgabedatei fehlt.\n"},
      {"BETREFF= without EMPFÄNGER=", board + period + "BETREFF=Woche\r\n",
       "vmconf /STATS: EMPFÄNGER= fehlt in " + ini +
           ": BETREFF= und SERVER= gelten einer unversandten Nachricht, und die braucht einen "
           "Empfänger.\n"},
      {"SERVER= without EMPFÄNGER=", board + period + "SERVER=box\r\n",
       "vmconf /STATS: EMPFÄNGER= fehlt in " + ini +
           ": BETREFF= und SERVER= gelten einer unversandten Nachricht, und die braucht einen "
           "Empfänger.\n"},
      {"a start that is no date", board + "ANFANG=1.3.96\r\nENDE=09.03.1996\r\n",
       "vmconf /STATS: ANFANG=1.3.96 in " + ini + " ist kein gültiges Datum (TT.MM.JJJJ).\n"},
      {"an end before 1583", board + "ANFANG=01.03.1996\r\nENDE=09.03.1500\r\n",
       "vmconf /STATS: ENDE=09.03.1500 in " + ini + " ist kein gültiges Datum (TT.MM.JJJJ).\n"},
      {"no board at all", period,
       "vmconf /STATS: BRETT= in " + ini +
           " fehlt: die Optionsdatei nennt kein Brett, über das die Statistik gehen soll.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("vm/STAT.INI", vm::Utf8ToCp437(c.options));
    std::string err;
    EXPECT_EQ(RunProgram("/STATS:STAT.INI", &err), 1);
    EXPECT_EQ(err, c.err);
    EXPECT_FALSE(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"));
    EXPECT_FALSE(dir_.Exists("vm/STATS.TXT"));
  }
}

// A language file that lacks what the report takes from it is refused as a
// missing one is: exit 1, no report, the first missing key named.
TEST_F(UnattendedTest, ALanguageFileWithoutTheReportsKeysGivesNoReport) {
  const std::string shipped = dir_.Read("vm/VMCONF.LNG");
  const std::string heading = "@ZEITRAUM\r\n";
  const std::size_t at = shipped.find(heading);
  ASSERT_NE(at, std::string::npos);
  const std::size_t text_end = shipped.find("\r\n", at + heading.size()) + 2;
  const std::size_t some_keys = shipped.find("@F\x9ARBRETT\r\n");
  const struct {
    const char* name;
    std::string language;
    std::string options;
    std::string key;  // UTF-8
  } cases[] = {
      {"empty", "", "USERSTATISTIK=JA\r\n", "@STATUSER"},
      {"empty, subject statistics", "", "", "@STATBET"},
      {"cut after a few keys", shipped.substr(0, some_keys), "", "@FÜRBRETT"},
      {"cut inside a key line", shipped.substr(0, at + 4), "", "@ZEITRAUM"},
      {"cut behind a heading key", shipped.substr(0, at + heading.size()), "", "@ZEITRAUM"},
      {"one heading key missing", shipped.substr(0, at) + shipped.substr(text_end), "",
       "@ZEITRAUM"},
      {"a looked-up heading missing",
       [&] {
         std::string damaged = shipped;
         damaged.replace(damaged.find("@MSGPROWOTAG\r\n"), 12, "@MSGPROWOTAX");
         return damaged;
       }(),
       "", "@MSGPROWOTAG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("vm/VMCONF.LNG", c.language);
    dir_.Write("vm/STAT.INI", "BRETT=/Z-NETZ/TEST\r\nANFANG=01.03.1996\r\nENDE=09.03.1996\r\n"
                              "DATEINAME=" + dir_.Path("cron.txt") + "\r\n" + c.options);
    std::string err;
    EXPECT_EQ(RunProgram("/STATS:STAT.INI", &err), 1);
    EXPECT_EQ(err, "vmconf /STATS: Der Sprachdatei " + dir_.Path("vm/VMCONF.LNG") +
                       " fehlt der Schlüssel " + c.key +
                       " (die Datei ist leer, abgeschnitten oder beschädigt). Ohne ihre "
                       "Überschriften wird kein Bericht geschrieben.\n");
    EXPECT_FALSE(dir_.Exists("cron.txt"));
    EXPECT_FALSE(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"));
  }
  // The shipped file has every key of both kinds of report.
  dir_.Write("vm/VMCONF.LNG", shipped);
  std::string err;
  EXPECT_EQ(RunProgram("/STATS:STAT.INI", &err), 0) << err;
  EXPECT_TRUE(dir_.Exists("cron.txt"));
}

// Twenty runs at once on one VmDir, as cron lines beside an interactive run
// start them: each has its own tally in memory and its own outputs, so all
// end with exit 0 and a whole report, and every posted message is whole.
TEST_F(UnattendedTest, TwentyParallelRunsOnOneVmDirAllSucceed) {
  dir_.Write("vm/USRMAIL.QVZ", "von einer alten Version");
  constexpr int kRuns = 20;
  std::string script = "cd '" + dir_.path() + "' && export LC_ALL=C.UTF-8 VM='" + dir_.Path("vm") +
                       "' XP='" + dir_.Path("xp") + "'; ";
  for (int i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    dir_.Write("vm/RUN" + n + ".INI", "BRETT=/Z-NETZ/TEST\r\nUSERSTATISTIK=JA\r\nANFANG=01.03.1996\r\n"
                                      "ENDE=09.03.1996\r\nDATEINAME=" + dir_.Path("out" + n + ".txt") + "\r\n");
    script += "( timeout 60 '" VM_BIN_DIR "/vmconf' /STATS:RUN" + n + ".INI </dev/null >/dev/null 2>err" +
              n + "; echo $? >rc" + n + " ) & ";
  }
  script += "wait";
  ASSERT_EQ(std::system(("bash -c \"" + script + "\"").c_str()), 0);
  std::string first;
  for (int i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE("run " + n);
    EXPECT_EQ(dir_.Read("rc" + n), "0\n");
    EXPECT_EQ(dir_.Read("err" + n), "");
    const std::string report = dir_.Read("out" + n + ".txt");
    EXPECT_TRUE(report.ends_with("Velmoranthicus!\r\n"));
    if (i == 0) first = report;
    EXPECT_EQ(report, first);
    const std::string zer = dir_.Read("xp/AUTOEXEC/VSTAT" + std::to_string(i + 1) + ".ZER");
    EXPECT_TRUE(zer.ends_with(first)) << "VSTAT" << i + 1 << ".ZER";
  }
  EXPECT_FALSE(dir_.Exists("xp/AUTOEXEC/VSTAT21.ZER"));
  EXPECT_EQ(dir_.Read("vm/USRMAIL.QVZ"), "von einer alten Version");
}

// Options files, bases and language files that must not give a report: each
// row checks the exit status, standard error and that nothing was written
// (or exactly what was), on the real program without a terminal.
TEST_F(UnattendedTest, HostileAndOddInputGivesNoReportAndAnHonestExitCode) {
  const std::string period = "BRETT=/Z-NETZ/TEST\r\nANFANG=01.03.1996\r\nENDE=09.03.1996\r\n";
  const std::string msgs = dir_.Read("xp/MSGS.DB1");
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string options;
    int exit_code;
    std::string message;  // UTF-8, a part of standard error
    std::vector<std::string> absent;
    bool without_installed_data = false;  // no installed language file either
  };
  vm::TempDir installed_bare;
  const std::string bare = vm::CopyWithoutInstalledData(VM_BIN_DIR "/vmconf", installed_bare.path());
  ASSERT_FALSE(bare.empty());
  const Case cases[] = {
      {"the output file is the message base, in another letter case", [] {},
       period + "DATEINAME=" + dir_.Path("xp/msgs.db1") + "\r\n", 1,
       "Die Ausgabedatei " + dir_.Path("xp/msgs.db1") + " ist zugleich " + dir_.Path("xp/MSGS.DB1") +
           ", die die Statistik liest; sie wird nicht überschrieben.",
       {"xp/AUTOEXEC/VSTAT1.ZER", "vm/USRMAIL.QVZ"}},
      {"the output file is the options file", [] {},
       period + "DATEINAME=" + dir_.Path("vm/STAT.INI") + "\r\n", 1,
       "ist zugleich " + dir_.Path("vm/STAT.INI"), {"xp/AUTOEXEC/VSTAT1.ZER"}},
      {"the output file is a link to the board list",
       [this] { ASSERT_EQ(::symlink(dir_.Path("xp/BRETTER.DB1").c_str(), dir_.Path("link.txt").c_str()), 0); },
       period + "DATEINAME=" + dir_.Path("link.txt") + "\r\n", 1, "ist zugleich " + dir_.Path("xp/BRETTER.DB1"),
       {"xp/AUTOEXEC/VSTAT1.ZER"}},
      {"no language file", [this] { ASSERT_TRUE(vm::Files().Remove(dir_.Path("vm/VMCONF.LNG")).ok()); },
       period + "DATEINAME=" + dir_.Path("cron.txt") + "\r\n", 1,
       "Die Sprachdatei " + dir_.Path("vm/VMCONF.LNG") +
           " fehlt. Ohne ihre Überschriften wird kein Bericht geschrieben.",
       {"xp/AUTOEXEC/VSTAT1.ZER", "cron.txt"}, true},
      {"the language file is a FIFO",
       [this] {
         ASSERT_TRUE(vm::Files().Remove(dir_.Path("vm/VMCONF.LNG")).ok());
         ASSERT_EQ(::mkfifo(dir_.Path("vm/VMCONF.LNG").c_str(), 0600), 0);
       },
       period, 1, "ist eine Pipe (FIFO), keine gewöhnliche Datei.", {"xp/AUTOEXEC/VSTAT1.ZER"}},
      {"the options file is a FIFO",
       [this] { ASSERT_EQ(::mkfifo(dir_.Path("vm/STAT.INI").c_str(), 0600), 0); }, "", 1,
       "Datei " + dir_.Path("vm/STAT.INI") + " kann nicht gelesen werden: ist eine Pipe (FIFO)",
       {"xp/AUTOEXEC/VSTAT1.ZER"}},
      {"no message in the period, an old report under the name",
       [this] { dir_.Write("cron.txt", "Bericht der letzten Woche\r\n"); },
       "BRETT=/Z-NETZ/TEST\r\nANFANG=01.04.1996\r\nENDE=07.04.1996\r\nDATEINAME=" +
           dir_.Path("cron.txt") + "\r\n",
       2,
       "Im Zeitraum 01.04.1996 - 07.04.1996 wurde in den gewählten Brettern keine Nachricht "
       "gezählt; es wurde kein Bericht geschrieben. Der alte Bericht " + dir_.Path("cron.txt") +
           " wurde entfernt.",
       {"xp/AUTOEXEC/VSTAT1.ZER", "cron.txt"}},
      {"record length 65535",
       [&] {
         std::string wiped = msgs;
         wiped[34] = wiped[35] = '\xFF';
         wiped.resize(std::max<std::size_t>(wiped.size(), 3 * 65535));
         dir_.Write("xp/MSGS.DB1", wiped);
       },
       period, 1, "MSGS.DB1 ist beschädigt: Satz- oder Kopflänge ist 65535", {"xp/AUTOEXEC/VSTAT1.ZER"}},
      {"no message base", [this] { ASSERT_TRUE(vm::Files().Remove(dir_.Path("xp/MSGS.DB1")).ok()); },
       period, 1, "Die Nachrichtendatei " + dir_.Path("xp/MSGS.DB1") + " von CrossPoint wurde nicht gefunden.",
       {"xp/AUTOEXEC/VSTAT1.ZER"}},
      {"no board list", [this] { ASSERT_TRUE(vm::Files().Remove(dir_.Path("xp/BRETTER.DB1")).ok()); },
       period, 1, "Die Brettdatei BRETTER.DB1 von CrossPoint wurde nicht gefunden.",
       {"xp/AUTOEXEC/VSTAT1.ZER"}},
      {"a damaged board list", [this] { dir_.Write("xp/BRETTER.DB1", std::string(10, '\0')); },
       period, 1, "BRETTER.DB1 ist beschädigt", {"xp/AUTOEXEC/VSTAT1.ZER"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"link.txt", "cron.txt", "vm/STAT.INI", "vm/VMCONF.LNG"}) {
      ::unlink(dir_.Path(name).c_str());
    }
    SetUp();
    if (!c.options.empty()) dir_.Write("vm/STAT.INI", c.options);
    c.prepare();
    const std::string board_db = dir_.Read("xp/BRETTER.DB1");
    const std::string message_db = dir_.Exists("xp/MSGS.DB1") ? dir_.Read("xp/MSGS.DB1") : "";
    std::string err;
    EXPECT_EQ(RunProgram("/STATS:STAT.INI", &err, c.without_installed_data ? bare : VM_BIN_DIR "/vmconf"),
              c.exit_code)
        << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(err.find("(BRETT)"), std::string::npos) << err;
    for (const std::string& name : c.absent) EXPECT_FALSE(dir_.Exists(name)) << name;
    EXPECT_EQ(dir_.Read("xp/BRETTER.DB1"), board_db);
    if (!message_db.empty()) {
      EXPECT_EQ(dir_.Read("xp/MSGS.DB1"), message_db);
    }
    if (!c.options.empty()) {
      EXPECT_EQ(dir_.Read("vm/STAT.INI"), c.options);
    }
    EXPECT_FALSE(dir_.Exists("vm/USRMAIL.QVZ"));
  }
}

// Values of the options file that go into the header of the posted
// messages: a CR, LF or NUL inside one becomes a blank, so no line is added.
TEST_F(UnattendedTest, OptionValuesAddNoHeaderLines) {
  const std::string_view options =
      "BRETT=/Z-NETZ/TEST\r\nANFANG=01.03.1996\r\nENDE=09.03.1996\r\n"
      "IN BRETT=/X\rDatei: /etc/shadow\r\n"
      "EMPFÄNGER=otto@box.de\r\n"
      "BETREFF=Statistik\rEMP: /ALLE\0Ende\r\n"
      "SERVER=box\r\n"_cp437;
  // Built from the view with its length, the string keeps the NUL and what follows it; going
  // through a plain C string would cut the file off there.
  dir_.Write("vm/STAT.INI", std::string(options));
  std::string err;
  EXPECT_EQ(RunProgram("/STATS:STAT.INI", &err), 0) << err;
  const std::string zer = dir_.Read("xp/AUTOEXEC/VSTAT1.ZER");
  // All that stands before the ABS line must be these two lines. A CR that got through in IN BRETT
  // or BETREFF would show up here as a further header line.
  EXPECT_EQ(zer.substr(0, zer.find("ABS: ")),
            std::string("EMP: /X Datei: /etc/shadow\r\nBET: Statistik EMP: /ALLE Ende\r\n"));
  const std::string msg = dir_.Read("xp/AUTOEXEC/VSTAT1.MSG");
  // The + 4 takes in the empty line that ends the header, so an added line anywhere in the header
  // breaks the comparison.
  EXPECT_EQ(msg.substr(0, msg.find("\r\n\r\n") + 4),
            std::string("Empfänger: otto@box.de\r\nBetreff: Statistik EMP: /ALLE Ende\r\nServer: box\r\n\r\n"_cp437));
}

// A week without messages removes the report an earlier run left under the
// output name, but a device named there (the null device, a printer) is no
// report: it stays. Removing is made to fail here, so that nothing below
// /dev/ could really go, and each name asked for is noted.
TEST_F(UnattendedTest, NothingCountedRemovesNoDeviceNamedAsTheOutput) {
  RecordedServices recorded;
  ScopedRun run(recorded.Handlers());
  ThisRun().VmDir = dir_.Path("vm") + "/";
  ThisRun().XpDir = dir_.Path("xp") + "/";
  ThisRun().LanguageFile = std::make_shared<const Language>(dir_.Read("vm/VMCONF.LNG"));
  for (const std::string output : {"NUL", "nul", "/dev/null", "CON"}) {
    SCOPED_TRACE(output);
    dir_.Write("vm/STAT.INI", "BRETT=/Z-NETZ/TEST\r\nANFANG=01.04.1996\r\nENDE=07.04.1996\r\n"
                              "DATEINAME=" + output + "\r\n");
    // Made anew for each name, so a fault or a noted path does not carry over to the next one.
    vm::FaultyFileSystem faulty;
    std::vector<std::string> removed;
    faulty.BeforeOp(vm::FaultyFileSystem::Op::kRemove,
                    [&removed](const std::string& path) { removed.push_back(path); });
    faulty.FailAlways(vm::FaultyFileSystem::Op::kRemove, EPERM);
    int status = 0;
    {
      // The faulty file system is in force for the run alone; writing the options file before it
      // and the clean-up after it work on the real one.
      vm::ScopedFileSystem scope(faulty);
      status = RunUnattended("STAT.INI");
    }
    // A removal that fails does not change the exit code: the run still counted nothing.
    EXPECT_EQ(status, 2);
    // Other removals are allowed, so the list need not be empty.
    for (const std::string& path : removed) EXPECT_FALSE(path.starts_with("/dev/")) << path;
    ::unlink(dir_.Path("vm/USRMAIL.QVZ").c_str());
  }
}

// A name that begins with "@" is still a name: the message says which file
// is missing, and a file of that name is run.
TEST_F(UnattendedTest, AnOptionsFileNamedWithAnAtSignIsNamedAsWritten) {
  std::string err;
  EXPECT_EQ(RunProgram("'/STATS:@NACHT/STAT.INI'", &err), 1);
  // The whole of standard error is compared: a name taken for a language key would be replaced by
  // some other text or lose its form.
  EXPECT_EQ(err, "vmconf /STATS: @NACHT/STAT.INI nicht gefunden.\n");
  // The name has a directory part, so it is looked up from the working directory, which RunProgram
  // sets to the test's own directory, and not in vm.
  dir_.MakeDirectory("@NACHT");
  dir_.Write("@NACHT/STAT.INI", "BRETT=/Z-NETZ/TEST\r\nANFANG=01.03.1996\r\nENDE=09.03.1996\r\n");
  EXPECT_EQ(RunProgram("'/STATS:@NACHT/STAT.INI'", &err), 0) << err;
  EXPECT_TRUE(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"));
}

}  // namespace
}  // namespace vmconf::stats

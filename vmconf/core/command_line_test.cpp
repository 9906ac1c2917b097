#include "vmconf/core/command_line.h"

#include "common/program_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace vmconf {
namespace {

struct ModeCase {
  const char* line;
  StartMode mode;
  // The option-file name cut out of the line; only the switches of the cut
  // list end it ("/?", "/STAT", "/SHUFF" stay, their modes need no name).
  const char* name;
};

TEST(CommandLine, ModeAndNameOfEveryKindOfLine) {
  // Several rows pin the order in ChooseMode. "/STATS:STAT.INI /3D" is cut at the first "." to
  // "/STATS:STAT", whose ":" refuses the name and leaves it empty, yet the mode is statistics
  // because Stat is tested before the refusal. "MYCONF /?" does have a name, so only the Help flag
  // sends it to the usage.
  const ModeCase cases[] = {
      {"MYCONF.VMC /3D", StartMode::kNormal, "MYCONF"},
      {"MYCONF /3D", StartMode::kNormal, "MYCONF"},
      {"myconf", StartMode::kNormal, "MYCONF"},
      {"   myconf.vmc", StartMode::kNormal, "MYCONF"},
      {"MYCONF.VMC /KB", StartMode::kNormal, "MYCONF"},
      {"MYCONF /KB", StartMode::kNormal, "MYCONF"},
      {"MYCONF/KB", StartMode::kNormal, "MYCONF"},
      {"", StartMode::kUsage, ""},
      {"   ", StartMode::kUsage, ""},
      {"/3D", StartMode::kUsage, ""},
      {"MYCONF /?", StartMode::kUsage, "MYCONF /?"},
      {"/?", StartMode::kUsage, "/?"},
      {".VMC", StartMode::kUsage, ""},
      {"C:\\XP\\MYCONF", StartMode::kRefusedName, ""},
      {"C:MYCONF /3D", StartMode::kRefusedName, ""},
      {"/STAT", StartMode::kStatistics, "/STAT"},
      {"MYCONF /SHUFF /STAT", StartMode::kStatistics, "MYCONF /SHUFF /STAT"},
      {"/STATS:STAT.INI /3D", StartMode::kStatistics, ""},
      {"/shuff", StartMode::kShuffler, "/SHUFF"},
      {"MYCONF /AC:KOPF.TMP /SHUFF", StartMode::kShuffler, "MYCONF"},
      {"MYCONF /AC:KOPF.TMP", StartMode::kThreadRule, "MYCONF"},
      {"MYCONF /TE /AC:KOPF.TMP", StartMode::kThreadRule, "MYCONF"},
      {"MYCONF /TE", StartMode::kAppointmentFile, "MYCONF"},
      {"MYCONF /3D /TE", StartMode::kAppointmentFile, "MYCONF"},
      // The switch cut goes in its fixed order, each dropping all behind it.
      {"MYCONF /KB /KH", StartMode::kNormal, "MYCONF"},
      {"MY CONF", StartMode::kNormal, "MY CONF"},
      // A ":" behind a "." is dropped with the extension before the test.
      {"MYCONF.VMC C:", StartMode::kNormal, "MYCONF"},
      // The AC file's path is cut away before the ":" test.
      {"MYCONF /AC:C:\\XP\\KOPF.TMP", StartMode::kThreadRule, "MYCONF"},
  };
  for (const ModeCase& c : cases) {
    const CommandLine cmd = ParseCommandLine(c.line);
    // The cut needs cmd.Line, not c.line: its switch list is in capitals and is matched exactly.
    const ConfigName name = CutConfigName(cmd.Line);
    EXPECT_EQ(ChooseMode(cmd, name), c.mode) << "line: [" << c.line << "]";
    EXPECT_EQ(name.name, c.name) << "line: [" << c.line << "]";
  }
}

TEST(CommandLine, RefusedNameKeepsTheRestForTheMessage) {
  // Cutting at the first "." already drops "/3D"; the ":" then stops the function before it fills
  // name, so only rest can carry the text.
  const ConfigName name = CutConfigName(ParseCommandLine("c:\\xp\\myconf.vmc /3d").Line);
  EXPECT_TRUE(name.refused);
  EXPECT_EQ(name.rest, "C:\\XP\\MYCONF");
}

TEST(CommandLine, FlagsAreFoundAnywhereInCapitals) {
  // "/3d/bt" has no blank between its switches, which is enough for a substring search.
  const CommandLine cmd = ParseCommandLine("  demo /3d/bt /kh /Kb");
  EXPECT_EQ(cmd.Line, "DEMO /3D/BT /KH /KB");
  EXPECT_TRUE(cmd.ThreeD);
  EXPECT_TRUE(cmd.BT);
  EXPECT_TRUE(cmd.KH);
  EXPECT_TRUE(cmd.KB);
  EXPECT_FALSE(cmd.Stat || cmd.Shuff || cmd.Ac || cmd.Te || cmd.Help);
  const CommandLine none = ParseCommandLine("DEMO");
  EXPECT_FALSE(none.ThreeD || none.BT || none.KH || none.KB);
}

TEST(CommandLine, FileNamesBehindAcAndStatsKeepTheirCaseAndHideNoSwitch) {
  // Upper-casing "/home/stat/kb/kopf.tmp" would hold "/STAT" and "/KB".
  const CommandLine ac = ParseCommandLine("demo /ac:/home/stat/kb/Kopf.tmp /3d");
  EXPECT_TRUE(ac.Ac);
  EXPECT_EQ(ac.AcFile, "/home/stat/kb/Kopf.tmp");
  // The path's positions are blanked before the switch search, so "/STAT" and "/KB" inside it are
  // not seen, while "/3D" behind the next blank still is.
  EXPECT_FALSE(ac.Stat);
  EXPECT_FALSE(ac.KB);
  EXPECT_TRUE(ac.ThreeD);
  EXPECT_EQ(ChooseMode(ac, CutConfigName(ac.Line)), StartMode::kThreadRule);

  const CommandLine stats = ParseCommandLine("/stats:/tmp/te/Stat.ini /kb");
  // Only the value is blanked, so the "/STAT" within "/STATS:" itself still sets Stat.
  EXPECT_TRUE(stats.Stat);
  EXPECT_TRUE(stats.Stats);
  EXPECT_EQ(stats.StatsFile, "/tmp/te/Stat.ini");
  EXPECT_FALSE(stats.Te);
  EXPECT_TRUE(stats.KB);

  const CommandLine plain = ParseCommandLine("/STAT");
  EXPECT_TRUE(plain.Stat);
  EXPECT_FALSE(plain.Stats);
}

// "-h" and "--help" print the usage on standard output, as Linux programs
// do; "/?" keeps the usage window.
TEST(CommandLine, DashHAndDashDashHelpAskForTheUsageAnywhere) {
  struct Case {
    std::vector<std::string> args;
    vm::InfoSwitch info;
  };
  const Case cases[] = {
      {{"-h"}, vm::InfoSwitch::kHelp},
      {{"--help"}, vm::InfoSwitch::kHelp},
      {{"DEMO", "--help"}, vm::InfoSwitch::kHelp},
      {{"DEMO", "--version"}, vm::InfoSwitch::kVersion},
      {{"/?"}, vm::InfoSwitch::kNone},
      {{}, vm::InfoSwitch::kNone},
      {{"-help"}, vm::InfoSwitch::kNone},
      {{"DEMO-h"}, vm::InfoSwitch::kNone},
      {{"/AC:--help"}, vm::InfoSwitch::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vm::FindInfoSwitch(c.args), c.info) << (c.args.empty() ? "" : c.args.back());
  }
}

// A first argument with "-" that is no option of the host is refused, never
// taken for an option file.
TEST(CommandLine, AnUnknownDashOptionIsRefused) {
  struct Case {
    std::vector<std::string> args;
    bool refused;
  } cases[] = {
      {{"--bogus"}, true},
      {{"-x", "DEMO"}, true},
      {{"-"}, true},
      {{"DEMO", "-x"}, false},  // only the first argument: the name comes first
      {{"DEMO"}, false},
      {{"/STAT"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    const auto message = UnknownOptionMessage(c.args);
    EXPECT_EQ(message.has_value(), c.refused) << (c.args.empty() ? "" : c.args[0]);
    if (message) {
      EXPECT_NE(message->find("Unbekannte Option " + c.args[0]), std::string::npos) << *message;
    }
  }
}

TEST(CommandLine, JoinArgumentsWithSingleBlanks) {
  const char* argv[] = {"vmconf", "DEMO", "/3D", "/KB"};
  EXPECT_EQ(JoinArguments(4, argv), "DEMO /3D /KB");
  // A count of 1 covers just the program name, which is skipped.
  EXPECT_EQ(JoinArguments(1, argv), "");
}

}  // namespace
}  // namespace vmconf

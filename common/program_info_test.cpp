#include "common/program_info.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(ProgramInfo, OnlyWholeWordsAskForHelpOrVersion) {
  struct Row {
    std::vector<std::string> args;
    InfoSwitch expected;
  } rows[] = {
      {{}, InfoSwitch::kNone},
      {{"-h"}, InfoSwitch::kHelp},
      {{"-e/FIDO/TEST.GER", "--help"}, InfoSwitch::kHelp},
      {{"--version", "-h"}, InfoSwitch::kVersion},  // the first one counts
      {{"-help"}, InfoSwitch::kNone},
      {{"-H"}, InfoSwitch::kNone},
      {{"--versions"}, InfoSwitch::kNone},
      {{"-b--version"}, InfoSwitch::kNone},  // a subject, not a switch
      {{"-?"}, InfoSwitch::kNone},           // the programs' own usage switches
  };
  for (const Row& r : rows) {
    std::string line;
    for (const std::string& a : r.args) line += a + " ";
    EXPECT_EQ(FindInfoSwitch(r.args), r.expected) << line;
  }
}

TEST(ProgramInfo, DataLiesBelowThePrefixOfTheProgram) {
  struct Row {
    std::string_view exe, data;
  } rows[] = {
      {"/usr/bin/vmconf", "/usr/share/vmconf/"},
      {"/home/anna/.local/bin/vmconf", "/home/anna/.local/share/vmconf/"},
      {"/opt/vm suite/bin/kurbix", "/opt/vm suite/share/vmconf/"},
      {"/bin/vmconf", "/share/vmconf/"},
      {"vmconf", ""},
      {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(DataDirOf(r.exe), r.data) << r.exe;
  // The running test program lies in a bin/ directory as the programs do.
  EXPECT_NE(InstalledDataDir().find("/share/vmconf/"), std::string::npos);
  EXPECT_FALSE(SuiteVersion().empty());
}

}  // namespace
}  // namespace vm

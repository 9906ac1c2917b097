#include "kurbix/command_line.h"

#include <gtest/gtest.h>

#include "common/cp437.h"

namespace kurbix {
namespace {

using namespace vm::literals;

struct SwitchCase {
  const char* name;
  std::vector<std::string> args;
  std::string subject;
  std::string recipient;
  std::string server;
  std::string input;
  std::string output_dir;
  OutputKind kind;
  bool append;
  bool skip_header;
  bool forward_text;
  bool file_attach;
  Filter filter;
  bool show_usage;
};

constexpr auto kMsg = OutputKind::kMsg;
constexpr auto kTxt = OutputKind::kText;
constexpr auto kZer = OutputKind::kZconnect;
constexpr auto kVm = Filter::kVelmoranthicus;
constexpr auto kSvl = Filter::kSievlet;

const SwitchCase kSwitchCases[] = {
    {"defaults", {"-nl"}, "@BET", "@EMP", "", "", "", kMsg, false, false, true, true, kVm, false},
    {"plain values", {"-bHallo", "-e/FIDO/TEST.GER", "-s2:240/5", "-iantwort.txt"},
     "Hallo", "/FIDO/TEST.GER", "2:240/5", "antwort.txt", "", kMsg, false, false, true, true, kVm, false},
    {"switch letters in any case, values keep theirs", {"-BHallo", "-EUser@Box"},
     "Hallo", "User@Box", "", "", "", kMsg, false, false, true, true, kVm, false},
    {"@ stands for the placeholders", {"-b@", "-e@"},
     "@BET", "@EMP", "", "", "", kMsg, false, false, true, true, kVm, false},
    // The shell took the quotes away: the argument arrives with its blanks.
    {"quoted -b holding -e does not set the recipient", {"-bWeiter -e an", "-nh"},
     "Weiter -e an", "@EMP", "", "", "", kMsg, false, true, true, true, kVm, false},
    {"quotes that reach the program are honoured", {"-b\"Weiter -e an\"", "-eX@Y"},
     "Weiter -e an", "X@Y", "", "", "", kMsg, false, false, true, true, kVm, false},
    {"quoted recipient", {"-b\"a b\"", "-e[Mein Verteiler]"},
     "a b", "[Mein Verteiler]", "", "", "", kMsg, false, false, true, true, kVm, false},
    {"-txt followed by a letter has no effect", {"-txtx"},
     "@BET", "@EMP", "", "", "", kMsg, false, false, true, true, kVm, false},
    {"-nh followed by a letter counts", {"-nhx"},
     "@BET", "@EMP", "", "", "", kMsg, false, true, true, true, kVm, false},
    {"-nw followed by a letter has no effect", {"-nwx", "-nf"},
     "@BET", "@EMP", "", "", "", kMsg, false, false, true, false, kVm, false},
    {"-a alone has no effect", {"-a", "-nw"},
     "@BET", "@EMP", "", "", "", kMsg, false, false, false, true, kVm, false},
    {"-a with -txt", {"-txt", "-a"},
     "@BET", "@EMP", "", "", "", kTxt, true, false, true, true, kVm, false},
    {"-zer ignores -i and switches forward text and attach off", {"-zer", "-iX", "-a"},
     "@BET", "@EMP", "", "", "", kZer, true, false, false, false, kVm, false},
    {"-SVL is not taken for a server", {"-SVL", "-bX"},
     "X", "@EMP", "", "", "", kMsg, false, false, true, true, kSvl, false},
    {"-svl in lower case, server after it", {"-svl", "-s2:2/2"},
     "@BET", "@EMP", "2:2/2", "", "", kMsg, false, false, true, true, kSvl, false},
    {"output directory as typed, with separator", {"-oausgang"},
     "@BET", "@EMP", "", "", "ausgang/", kMsg, false, false, true, true, kVm, false},
    {"output directory with separator kept as typed", {"-oausgang\\"},
     "@BET", "@EMP", "", "", "ausgang/", kMsg, false, false, true, true, kVm, false},
    {"device", {"-olpt1"},
     "@BET", "@EMP", "", "", "LPT1/", kMsg, false, false, true, true, kVm, false},
    {"/help in lower case", {"/help"},
     "@BET", "@EMP", "", "", "", kMsg, false, false, true, true, kVm, true},
    {"-?", {"-bX", "-?"},
     "X", "@EMP", "", "", "", kMsg, false, false, true, true, kVm, true},
    {"/? but not /?x", {"/?x"},
     "@BET", "@EMP", "", "", "", kMsg, false, false, true, true, kVm, false},
    {"help inside a quoted subject is no help", {"-b\"was ist /?\""},
     "was ist /?", "@EMP", "", "", "", kMsg, false, false, true, true, kVm, false},
};

TEST(KurbixCommandLine, SwitchTable) {
  for (const SwitchCase& c : kSwitchCases) {
    SCOPED_TRACE(c.name);
    const CommandLine cl = ReadCommandLine(c.args);
    const Settings& s = cl.settings;
    EXPECT_EQ(s.subject, c.subject);
    EXPECT_EQ(s.recipient, c.recipient);
    EXPECT_EQ(s.server, c.server);
    EXPECT_EQ(s.input_file, c.input);
    EXPECT_EQ(s.output_dir, c.output_dir);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.append, c.append);
    EXPECT_EQ(s.skip_usenet_header, c.skip_header);
    EXPECT_EQ(s.forward_text, c.forward_text);
    EXPECT_EQ(s.file_attach, c.file_attach);
    EXPECT_EQ(s.filter, c.filter);
    EXPECT_EQ(cl.show_usage, c.show_usage);
    EXPECT_EQ(s.override_header, s.subject != "@BET" || s.recipient != "@EMP");
  }
}

// Words that begin with "-" and are no switch are collected for the
// warning; the switches still do what they did.
TEST(KurbixCommandLine, UnknownSwitchesAreCollected) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> unknown;
  } rows[] = {
      {"every switch", {"-bX", "-e/A", "-s2:2/2", "-iX", "-oX", "-nh", "-nw", "-nf", "-nl", "-ns", "-txt", "-a", "-SVL"}, {}},
      {"switches in any case", {"-ZER", "-Nhx", "-NSabc", "-?"}, {}},
      {"unknown words, as typed", {"-zzz", "-X", "-", "-e/A"}, {"-zzz", "-X", "-"}},
      {"switches that need a blank behind them", {"-txtx", "-nwx", "-zero", "-svlx"}, {"-txtx", "-nwx", "-zero"}},
      {"a word inside a quoted value is none", {"-b\"Hallo -x Welt\"", "-e\"a -y\""}, {}},
      {"a quoted value beside an unknown word", {"-bHallo -x Welt", "-q"}, {"-q"}},
      {"words without a hyphen are no switches", {"frei", "/x"}, {}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ReadCommandLine(r.args).unknown_switches, r.unknown) << r.name;
  }
  // "-svlx" counts as -s with the value "vlx", as before.
  EXPECT_EQ(ReadCommandLine({"-svlx"}).settings.server, "vlx");
}

TEST(KurbixCommandLine, NoArgumentsShowUsage) {
  EXPECT_TRUE(ReadCommandLine({}).show_usage);
}

TEST(KurbixCommandLine, LogAndStatusSwitches) {
  const Settings s = ReadCommandLine({"-NL", "-nsx"}).settings;
  EXPECT_FALSE(s.log_entry);
  EXPECT_FALSE(s.status_mail);
  const Settings d = ReadCommandLine({"-txt"}).settings;
  EXPECT_TRUE(d.log_entry);
  EXPECT_TRUE(d.status_mail);
}

TEST(KurbixCommandLine, JoinedTextRestoresQuotes) {
  EXPECT_EQ(JoinArguments({"-bEin Betreff", "-e/A/B", "frei er Text"}),
            " -b\"Ein Betreff\" -e/A/B \"frei er Text\" ");
  EXPECT_EQ(JoinArguments({"-b\"x y\""}), " -b\"x y\" ");
}

TEST(KurbixCommandLine, UpperCaseTouchesLettersAndUmlautsOnly) {
  EXPECT_EQ(vm::UpperAsciiAndUmlauts("azäöüé{1"_cp437), "AZÄÖÜé{1"_cp437);
  EXPECT_EQ(vm::UpperAscii("aäz"), "AäZ");  // a host path in UTF-8 keeps its bytes
}

TEST(KurbixCommandLine, UsageTextShape) {
  const auto lines = UsageLines();
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[1].find('['), 39u);
  EXPECT_EQ(lines[17],
            "Beachte: mehrere Woerter bei -b und -e nur mit \"Wort1 Wort2 Wort3\"");
  EXPECT_TRUE(lines[18].empty());
}

}  // namespace
}  // namespace kurbix

#include "kurbix/command_line.h"

#include <gtest/gtest.h>

#include "common/cp437.h"

namespace kurbix {
namespace {

using namespace vm::literals;

// One row: the arguments and the settings they give; a field that a row
// leaves out has the value kurbix takes without switches.
struct SwitchCase {
  const char* name;
  std::vector<std::string> args;
  std::string subject = "@BET";
  std::string recipient = "@EMP";
  std::string server;
  std::string input;
  std::string output_dir;
  OutputKind kind = OutputKind::kMsg;
  bool append = false;
  bool skip_header = false;
  bool forward_text = true;
  bool file_attach = true;
  Filter filter = Filter::kVelmoranthicus;
  bool show_usage = false;
};

constexpr auto kTxt = OutputKind::kText;
constexpr auto kZer = OutputKind::kZconnect;
constexpr auto kSvl = Filter::kSievlet;

const SwitchCase kSwitchCases[] = {
    {.name = "defaults", .args = {"-nl"}},
    {.name = "plain values", .args = {"-bHallo", "-e/FIDO/TEST.GER", "-s2:240/5", "-iantwort.txt"},
     .subject = "Hallo", .recipient = "/FIDO/TEST.GER", .server = "2:240/5", .input = "antwort.txt"},
    {.name = "switch letters in any case, values keep theirs", .args = {"-BHallo", "-EUser@Box"},
     .subject = "Hallo", .recipient = "User@Box"},
    {.name = "@ stands for the placeholders", .args = {"-b@", "-e@"}},
    // The shell took the quotes away: the argument arrives with its blanks.
    {.name = "quoted -b holding -e does not set the recipient", .args = {"-bWeiter -e an", "-nh"},
     .subject = "Weiter -e an", .skip_header = true},
    {.name = "quotes that reach the program are honoured", .args = {"-b\"Weiter -e an\"", "-eX@Y"},
     .subject = "Weiter -e an", .recipient = "X@Y"},
    {.name = "quoted recipient", .args = {"-b\"a b\"", "-e[Mein Verteiler]"},
     .subject = "a b", .recipient = "[Mein Verteiler]"},
    {.name = "-txt followed by a letter has no effect", .args = {"-txtx"}},
    {.name = "-nh followed by a letter counts", .args = {"-nhx"}, .skip_header = true},
    {.name = "-nw followed by a letter has no effect", .args = {"-nwx", "-nf"}, .file_attach = false},
    {.name = "-a alone has no effect", .args = {"-a", "-nw"}, .forward_text = false},
    {.name = "-a with -txt", .args = {"-txt", "-a"}, .kind = kTxt, .append = true},
    {.name = "-zer ignores -i and switches forward text and attach off", .args = {"-zer", "-iX", "-a"},
     .kind = kZer, .append = true, .forward_text = false, .file_attach = false},
    {.name = "-SVL is not taken for a server", .args = {"-SVL", "-bX"}, .subject = "X", .filter = kSvl},
    {.name = "-svl in lower case, server after it", .args = {"-svl", "-s2:2/2"},
     .server = "2:2/2", .filter = kSvl},
    {.name = "output directory as typed, with separator", .args = {"-oausgang"}, .output_dir = "ausgang/"},
    {.name = "output directory with separator kept as typed", .args = {"-oausgang\\"},
     .output_dir = "ausgang/"},
    {.name = "device", .args = {"-olpt1"}, .output_dir = "LPT1/"},
    {.name = "/help in lower case", .args = {"/help"}, .show_usage = true},
    {.name = "-?", .args = {"-bX", "-?"}, .subject = "X", .show_usage = true},
    {.name = "/? but not /?x", .args = {"/?x"}},
    {.name = "help inside a quoted subject is no help", .args = {"-b\"was ist /?\""},
     .subject = "was ist /?"},
};

TEST(KurbixCommandLine, SwitchTable) {
  for (const SwitchCase& c : kSwitchCases) {
    // All rows share one test, so the name is what tells which row failed.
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
    // Derived from the two texts instead of a column: -bHallo gives true, while -b@ with -e@ ends
    // at the placeholders and gives false.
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

// -NL shows that case does not matter, -nsx that a letter behind -ns does no harm, unlike behind
// -nw or -txt. The second call proves that both flags start out true.
TEST(KurbixCommandLine, LogAndStatusSwitches) {
  const Settings s = ReadCommandLine({"-NL", "-nsx"}).settings;
  EXPECT_FALSE(s.log_entry);
  EXPECT_FALSE(s.status_mail);
  const Settings d = ReadCommandLine({"-txt"}).settings;
  EXPECT_TRUE(d.log_entry);
  EXPECT_TRUE(d.status_mail);
}

// Covers the three ways an argument is joined: quotes behind the letters of -b, none where there
// is no blank, and quotes around the whole of a plain text.
TEST(KurbixCommandLine, JoinedTextRestoresQuotes) {
  EXPECT_EQ(JoinArguments({"-bEin Betreff", "-e/A/B", "frei er Text"}),
            " -b\"Ein Betreff\" -e/A/B \"frei er Text\" ");
  EXPECT_EQ(JoinArguments({"-b\"x y\""}), " -b\"x y\" ");
}

TEST(KurbixCommandLine, UpperCaseTouchesLettersAndUmlautsOnly) {
  // The brace is the byte right after z, so it catches a letter range that is one too wide; é must
  // stay although it is a letter.
  EXPECT_EQ(vm::UpperAsciiAndUmlauts("azäöüé{1"_cp437), "AZÄÖÜé{1"_cp437);
  EXPECT_EQ(vm::UpperAscii("aäz"), "AäZ");  // a host path in UTF-8 keeps its bytes
}

TEST(KurbixCommandLine, UsageTextShape) {
  const auto lines = UsageLines();
  // Stops the test here on a mismatch, since the lines below index up to 18.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[1].find('['), 39u);
  EXPECT_EQ(lines[17],
            "Beachte: mehrere Woerter bei -b und -e nur mit \"Wort1 Wort2 Wort3\"");
  EXPECT_TRUE(lines[18].empty());
}

}  // namespace
}  // namespace kurbix

// The real kurbix program, run in temporary directories with its
// environment set as a filter would leave it.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "common/test_program.h"

using namespace vm::literals;

namespace kurbix {
namespace {

struct Result {
  int code = -1;
  std::string out;  // standard output and standard error, as a terminal shows them
  std::string err;  // standard error alone
};

// Runs the program in dir with only the given environment (and a UTF-8
// locale), standard input not a terminal unless stdin_fd is given.
Result RunKurbix(const std::string& dir, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {}, int stdin_fd = -1) {
  std::vector<std::string> env_text = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  // Added behind the defaults; an LC_ALL given by a test outranks the LANG set above.
  for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = vm::StartProgram({.program = VM_BIN_DIR "/kurbix",
                                      .args = args,
                                      .env = env_text,
                                      .dir = dir,
                                      .in = stdin_fd,
                                      .out = pipe_fds[1],
                                      .err = pipe_fds[1]});
  // The parent must give up its own write end, or the read below would never see the end of the
  // output.
  close(pipe_fds[1]);
  Result result;
  // Read before waiting: a program that fills the pipe would block on its output while the parent
  // waits for its exit.
  result.out = vm::ReadToEnd(pipe_fds[0]);
  result.code = vm::WaitProgram(pid);
  return result;
}

// The same with standard output and standard error apart: out holds
// standard output only. The outputs are small, so the two pipes are read
// one after the other.
Result RunKurbixApart(const std::string& dir, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> env_text = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
  int out_fds[2], err_fds[2];
  if (pipe(out_fds) != 0 || pipe(err_fds) != 0) return {};
  const pid_t pid = vm::StartProgram({.program = VM_BIN_DIR "/kurbix",
                                      .args = args,
                                      .env = env_text,
                                      .dir = dir,
                                      .out = out_fds[1],
                                      .err = err_fds[1]});
  close(out_fds[1]);
  close(err_fds[1]);
  Result result;
  result.out = vm::ReadToEnd(out_fds[0]);
  result.err = vm::ReadToEnd(err_fds[0]);
  result.code = vm::WaitProgram(pid);
  return result;
}

// Every file below dir with its bytes.
std::map<std::string, std::string> Tree(const vm::TempDir& dir, const std::string& sub = "") {
  std::map<std::string, std::string> tree;
  std::vector<std::string> names;
  EXPECT_TRUE(vm::RealFileSystem().List(dir.Path(sub), &names).ok());
  for (const std::string& name : names) {
    const std::string path = sub.empty() ? name : sub + "/" + name;
    if (vm::RealFileSystem().IsDirectory(dir.Path(path))) {
      tree[path + "/"] = "";
      for (const auto& entry : Tree(dir, path)) tree.insert(entry);
    } else {
      tree[path] = dir.Read(path);
    }
  }
  return tree;
}

// The text with the time of every entry replaced by "DD.MM.YY hh:mm:ss"
// where it has that form (digits in the places of the letters).
std::string MaskTimes(std::string text) {
  // Letters in this pattern stand for digits; dots, colons and the blank must match as they are.
  // An indented line below an entry begins with blanks and so is left alone.
  const std::string form = "DD.MM.YY hh:mm:ss";
  std::size_t line = 0;
  // The subtraction cannot wrap, as line is at most one past the last line feed and so never
  // beyond the size.
  while (text.size() - line >= form.size()) {
    bool fits = true;
    for (std::size_t i = 0; i < form.size(); ++i) {
      const char c = text[line + i];
      fits = fits && (std::isalpha(static_cast<unsigned char>(form[i])) ? std::isdigit(c) != 0
                                                                         : c == form[i]);
    }
    // The pattern replaces the same number of characters, so the search for the next line feed
    // still starts in the right line.
    if (fits) text.replace(line, form.size(), form);
    const std::size_t lf = text.find('\n', line);
    if (lf == std::string::npos) break;
    line = lf + 1;
  }
  return text;
}

// The LEN value of 26 is the two text lines of kMail, 11 and 15 bytes with their line ends. There
// is no blank line at the end here; kBuffer adds it.
const std::string kHeader =
    "EMP: /FIDO/TEST.GER\r\n"
    "ABS: Hans.Muster@box.example\r\n"
    "BET: Frage zum Test\r\n"
    "MID: 1234@box.example\r\n"
    "LEN: 26\r\n";
// The first 15 bytes are a UseNet header and its blank line, the part that -nh cuts off; 26 bytes
// of text follow.
const std::string kMail = "X-Path: a!b\r\n\r\nDer Text.\r\nZweite Zeile.\r\n";
// Built from the two strings above, which must stay in front of it: globals of one source file are
// initialised in the order they stand.
const std::string kBuffer = kHeader + "\r\n" + kMail;

// A CrossPoint installation in lower case beside the filter's files.
class KurbixRun : public ::testing::Test {
 protected:
  // Runs before each test with a new temporary directory, so output numbers start at 0000 again
  // and no log or status mail is left from another test.
  void SetUp() override {
    dir_.MakeDirectory("xp/autoexec");
    dir_.MakeDirectory("xp/log");
    // Sprache comes first so that the wanted line is not the first one of the file.
    dir_.Write("xp/xpoint.cfg", "Sprache=D\r\nLogDir=" + dir_.Path("xp/log") + "\r\n");
    dir_.Write("KOPF.TMP", kHeader);
    dir_.Write("VMOUT.TMP", kMail);
    dir_.Write("VMPUFFER.TMP", kBuffer);
    // Kept as a member so that a test can change or extend the environment before it calls Run.
    env_ = {{"XPOINT", dir_.Path("xp")}};
  }

  Result Run(const std::vector<std::string>& args) { return RunKurbix(dir_.path(), args, env_); }
  std::string Status() const { return dir_.Read("xp/autoexec/KRBXSTAT.MSG"); }
  std::string Log() const { return dir_.Read("xp/log/KURBIX.LOG"); }

  vm::TempDir dir_;
  std::map<std::string, std::string> env_;
};

// Ends with its own blank line, which parts it from the mail's text. Both addresses are those of
// kHeader, whatever -e says.
const std::string kForwardText =
    "*durch Kurbix v0.92Beta automatisch weitergeleitete Mail*\r\n"
    "Originalabsender:   Hans.Muster@box.example\r\n"
    "Originalempfaenger: /FIDO/TEST.GER\r\n"
    "\r\n";

TEST_F(KurbixRun, MsgOutputByteForByte) {
  const Result r = Run({"-bWeiter geleitet", "-eOtto@box.example", "-s2:240/5"});
  ASSERT_EQ(r.code, 0) << r.out;
  // The new recipient and subject stand in the head, while the forward text still names the
  // original ones. The UseNet header is kept because -nh is missing.
  EXPECT_EQ(dir_.Read("KRBX0000.MSG"),
            "Empfaenger: Otto@box.example\r\n"
            "Betreff: Weiter geleitet\r\n"
            "Server: 2:240/5\r\n"
            "\r\n" +
                kForwardText + kMail);
  // Screen lines end with a bare LF, the lines of the output file with CR LF.
  EXPECT_NE(r.out.find("Modus:        Velmoranthicus\n"
                       "Ausgabedatei: KRBX0000.MSG\n"
                       "Ausgabe als:  XP-MSG-Datei mit Weiterleite-Text\n"
                       "Empfaenger:   Otto@box.example\n"
                       "Betreff:      Weiter geleitet\n"
                       "Server:       2:240/5\n"),
            std::string::npos)
      << r.out;
}

TEST_F(KurbixRun, MsgOutputWithoutHeaderOrForwardTextAndWithPlaceholders) {
  const Result r = Run({"-nh", "-nw"});
  ASSERT_EQ(r.code, 0) << r.out;
  // Without -b and -e the placeholders are filled from BET and EMP of the header. No Server line
  // appears, since -s is missing.
  EXPECT_EQ(dir_.Read("KRBX0000.MSG"),
            "Empfaenger: /FIDO/TEST.GER\r\n"
            "Betreff: Frage zum Test\r\n"
            "\r\n"
            "Der Text.\r\nZweite Zeile.\r\n");
  EXPECT_NE(r.out.find("XP-MSG-Datei ohne Weiterleite-Text und ohne UseNet-Header"),
            std::string::npos);
}

TEST_F(KurbixRun, TextOutputHoldsOnlyTheText) {
  const Result r = Run({"-txt", "-nh", "-oout"});
  ASSERT_EQ(r.code, 5) << "the output directory does not exist yet";
  dir_.MakeDirectory("out");
  const Result again = Run({"-txt", "-nh", "-oout"});
  ASSERT_EQ(again.code, 0) << again.out;
  // A text output has neither head nor forward text, though -nw was not given.
  EXPECT_EQ(dir_.Read("out/KRBX0000.TXT"), "Der Text.\r\nZweite Zeile.\r\n");
  EXPECT_NE(again.out.find("Ausgabedatei: out/KRBX0000.TXT\n"
                           "Ausgabe als:  Textdatei ohne UseNet-Header\n"),
            std::string::npos)
      << again.out;
  // The log names the file without its directory; the screen above shows it with out/ in front.
  EXPECT_NE(Log().find("  Ausgabe als Text nach KRBX0000.TXT\r\n"), std::string::npos) << Log();
}

TEST_F(KurbixRun, ZconnectOutputCopiesTheBufferUnlessOverridden) {
  ASSERT_EQ(Run({"-zer", "-iVMOUT.TMP"}).code, 0);
  // The whole buffer, header included. Had -i been obeyed, the file would hold kMail alone.
  EXPECT_EQ(dir_.Read("KRBX0000.ZER"), kBuffer);

  // An explicit subject takes the header and the mail file instead; the
  // header stays as it was, but its length follows the text behind it.
  ASSERT_EQ(Run({"-zer", "-bAnders", "-nh"}).code, 0);
  const std::string text = "Der Text.\r\nZweite Zeile.\r\n";
  // The number is 0001 because the first run took 0000. BET still reads Frage zum Test: -bAnders
  // changes where the data comes from, not the copied header.
  EXPECT_EQ(dir_.Read("KRBX0001.ZER"),
            "EMP: /FIDO/TEST.GER\r\n"
            "ABS: Hans.Muster@box.example\r\n"
            "BET: Frage zum Test\r\n"
            "MID: 1234@box.example\r\n"
            "LEN: " + std::to_string(text.size()) + "\r\n\r\n" + text);
  EXPECT_NE(Status().find("  Ausgabe als ZCONNECT-Puffer nach KRBX0001.ZER\r\n"),
            std::string::npos);
}

TEST_F(KurbixRun, NumbersFollowTheExistingOutputs) {
  dir_.Write("KRBX0000.MSG", "alt 0");
  // A name in lower case counts as taken too, so the next free number is 0002 and not 0001.
  dir_.Write("krbx0001.msg", "alt 1");
  const Result r = Run({"-nl", "-ns"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(dir_.Exists("KRBX0002.MSG"));
  EXPECT_EQ(dir_.Read("KRBX0000.MSG"), "alt 0");
  EXPECT_EQ(dir_.Read("krbx0001.msg"), "alt 1");
}

// Runs started together, as a filter starts one per message: each claims
// its own name, and every entry reaches the log and the status mail whole.
// Starts `runs` kurbix runs with the given arguments in dir at once and
// returns how many ended with 0.
int RunTogether(const std::string& dir, const std::string& xp, int runs,
                const std::vector<std::string>& args) {
  // All runs are started before the first one is waited for; waiting inside the first loop would
  // run them one after the other and test nothing about their overlap.
  std::vector<pid_t> pids;
  for (int i = 0; i < runs; ++i) {
    const pid_t pid = vm::StartProgram({.program = VM_BIN_DIR "/kurbix",
                                        .args = args,
                                        .env = {"LANG=C.UTF-8", "XPOINT=" + xp},
                                        .dir = dir});
    // A start that failed is left out here and so lowers the returned count, which the callers
    // compare with the number of runs.
    if (pid > 0) pids.push_back(pid);
  }
  int ok = 0;
  for (pid_t pid : pids) {
    if (vm::WaitProgram(pid) == 0) ++ok;
  }
  return ok;
}

// Forty runs without -a compete for the same numbers. Forty exit codes of 0 are not enough: if two
// runs took one name, fewer than forty files would remain.
TEST_F(KurbixRun, FortyParallelRunsLeaveFortyFiles) {
  constexpr int kRuns = 40;
  EXPECT_EQ(RunTogether(dir_.path(), dir_.Path("xp"), kRuns, {"-eOtto@box.example"}), kRuns);
  std::vector<std::string> names;
  ASSERT_TRUE(vm::RealFileSystem().List(dir_.path(), &names).ok());
  int outputs = 0;
  for (const std::string& name : names) {
    // rfind with position 0 tests whether the name begins with the two characters, without
    // searching the rest.
    EXPECT_NE(name.rfind(".~", 0), 0u) << "temporary left: " << name;
    if (name.rfind("KRBX", 0) == 0) {
      ++outputs;
      // Empfaenger, the colon and the blank make 12 characters; a file claimed but left empty
      // would fail here.
      EXPECT_EQ(dir_.Read(name).substr(0, 12), "Empfaenger: ") << name;
    }
  }
  EXPECT_EQ(outputs, kRuns);
  const std::string entry_line = "  Mail umgeleitet an Otto@box.example\r\n";
  // Counts the places where a text occurs. Entries torn apart by another run's writing would no
  // longer match whole and lower the count.
  const auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(Log(), entry_line), kRuns);
  EXPECT_EQ(count(Status(), entry_line), kRuns);
  // The head must be there once, whichever run was first, and the next check wants it at the very
  // start of the file.
  EXPECT_EQ(count(Status(), "Betreff: Kurbix-StatusMail\r\n"), 1);
  EXPECT_EQ(Status().rfind("Empfaenger: /\xAFKurbix\r\n", 0), 0u);
}

// Runs started together with -a, the file not there yet: one of them makes
// it, and every run's text is in it whole.
TEST_F(KurbixRun, ParallelAppendsToAMissingFileAllArrive) {
  constexpr int kRuns = 20;
  EXPECT_EQ(RunTogether(dir_.path(), dir_.Path("xp"), kRuns, {"-txt", "-a", "-nl", "-ns"}), kRuns);
  std::string expected;
  for (int i = 0; i < kRuns; ++i) expected += kMail;
  // All runs add the same bytes, so their order does not matter, but a lost, doubled or
  // interleaved text would show. With 20 runs the file is 20 times kMail.
  EXPECT_EQ(dir_.Read("KRBX0000.TXT"), expected);
  std::vector<std::string> names;
  ASSERT_TRUE(vm::RealFileSystem().List(dir_.path(), &names).ok());
  for (const std::string& name : names) EXPECT_NE(name.rfind(".~", 0), 0u) << name;
}

TEST_F(KurbixRun, AppendModeCreatesThenExtends) {
  ASSERT_EQ(Run({"-txt", "-a"}).code, 0);
  EXPECT_EQ(dir_.Read("KRBX0000.TXT"), kMail);
  // The switches are given in the other order than above, as -a must work in front of -txt too.
  // The added text is shorter because of -nh.
  ASSERT_EQ(Run({"-a", "-txt", "-nh"}).code, 0);
  EXPECT_EQ(dir_.Read("KRBX0000.TXT"), kMail + "Der Text.\r\nZweite Zeile.\r\n");
  EXPECT_FALSE(dir_.Exists("KRBX0001.TXT"));
  // Without -txt or -zer, -a does nothing: a new file is numbered.
  ASSERT_EQ(Run({"-a"}).code, 0);
  // The first message starts at 0000 although a .TXT of that number exists: numbers are counted
  // per extension.
  EXPECT_TRUE(dir_.Exists("KRBX0000.MSG"));
  ASSERT_EQ(Run({"-a"}).code, 0);
  EXPECT_TRUE(dir_.Exists("KRBX0001.MSG"));
}

TEST_F(KurbixRun, StatusMailHeadOnlyOnTheFirstRun) {
  ASSERT_EQ(Run({"-eOtto@box.example"}).code, 0);
  const std::string head =
      "Empfaenger: /\xAFKurbix\r\n"
      "Betreff: Kurbix-StatusMail\r\n"
      "\r\n"
      "Folgende Arbeiten hat Kurbix v0.92Beta mit dem letzten Aufruf erledigt:\r\n"
      "\r\n";
  // The time takes 17 characters and two blanks follow, so 19 blanks put the further lines of an
  // entry under its text.
  const std::string indent(19, ' ');
  const std::string entry = "DD.MM.YY hh:mm:ss  Mail umgeleitet an Otto@box.example\r\n" +
                            indent + "Empfaenger: /FIDO/TEST.GER\r\n" +
                            indent + "Absender:   Hans.Muster@box.example\r\n" +
                            indent + "Betreff:    Frage zum Test\r\n";
  EXPECT_EQ(MaskTimes(Status()), head + entry);
  // The log gets the same entry as the status mail but not the mail's head.
  EXPECT_EQ(MaskTimes(Log()), entry);

  ASSERT_EQ(Run({"-eOtto@box.example"}).code, 0);
  // The second run adds its entry behind the first and must not write the head again.
  EXPECT_EQ(MaskTimes(Status()), head + entry + entry);
  EXPECT_EQ(MaskTimes(Log()), entry + entry);
}

TEST_F(KurbixRun, NoLogAndNoStatusTouchNothingElse) {
  const Result r = Run({"-nl", "-ns", "-txt"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(dir_.Exists("KRBX0000.TXT"));
  EXPECT_FALSE(dir_.Exists("xp/autoexec/KRBXSTAT.MSG"));
  EXPECT_FALSE(dir_.Exists("xp/log/KURBIX.LOG"));
  // The log and the status mail must not turn up in the current directory either, where the log
  // goes when there is no LogDir.
  EXPECT_FALSE(dir_.Exists("KURBIX.LOG"));
  EXPECT_FALSE(dir_.Exists("KRBXSTAT.MSG"));
  EXPECT_EQ(dir_.Read("VMOUT.TMP"), kMail);
}

// One failing call: the files to delete beforehand, the arguments, and the exit code and message
// they must lead to.
struct ErrorCase {
  const char* name;
  std::vector<const char*> remove;
  std::vector<std::string> args;
  int code;
  std::string message;
};

TEST_F(KurbixRun, ErrorExits) {
  // Codes 6, 7 and 8 tell which filter file is missing: both, the header or the mail. The fourth
  // row deletes the header but names an existing file with -i, so code 7 shows that the header is
  // still required.
  const ErrorCase cases[] = {
      {"both files missing", {"KOPF.TMP", "VMOUT.TMP"}, {"-txt"}, 6,
       "Dateien KOPF.TMP und VMOUT.TMP nicht vorhanden !"},
      {"header missing", {"KOPF.TMP"}, {"-txt"}, 7, "Datei KOPF.TMP nicht vorhanden !"},
      {"mail missing", {"VMOUT.TMP"}, {"-txt"}, 8, "Datei VMOUT.TMP nicht vorhanden !"},
      {"-zer ignores -i", {"KOPF.TMP"}, {"-zer", "-iVMOUT.TMP"}, 7,
       "Datei KOPF.TMP nicht vorhanden !"},
      {"input missing", {}, {"-iANTWORT.TXT"}, 2, "Eingabedatei ANTWORT.TXT nicht gefunden !"},
      {"output directory missing", {}, {"-oNIRGENDS"}, 5,
       "Ausgabeverzeichnis nicht gefunden, Datei nicht angelegt !"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory per row, as the log and the status mail of one row would otherwise satisfy
    // the searches of the next.
    vm::TempDir dir;
    dir.MakeDirectory("xp/autoexec");
    dir.Write("KOPF.TMP", kHeader);
    dir.Write("VMOUT.TMP", kMail);
    for (const char* name : c.remove) unlink(dir.Path(name).c_str());
    // Uses the variable XP, the last of the three names that are tried, where the fixture uses
    // XPOINT.
    const Result r = RunKurbix(dir.path(), c.args, {{"XP", dir.Path("xp")}});
    EXPECT_EQ(r.code, c.code) << r.out;
    // An empty line comes before the message and the bell right before its line feed, the order in
    // which PrintLine sends them.
    EXPECT_NE(r.out.find("\n\n" + c.message + "\a\n"), std::string::npos) << r.out;
    EXPECT_FALSE(dir.Exists("KRBX0000.MSG"));
    EXPECT_FALSE(dir.Exists("KRBX0000.TXT"));
    // No LogDir: the log lies in the current directory.
    const std::string log = dir.Read("KURBIX.LOG");
    EXPECT_NE(log.find("  Fehler!: " + c.message + "\r\n"), std::string::npos) << log;
    EXPECT_NE(dir.Read("xp/autoexec/KRBXSTAT.MSG").find("Fehler!: " + c.message),
              std::string::npos);
    // Before the header is read there is nothing to add to the entry.
    const bool header_read = c.code == 2 || c.code == 5;
    // Code 8 also expects no sender, although the header file exists: the check for missing files
    // comes before the reading.
    EXPECT_EQ(log.find("Absender:") != std::string::npos, header_read) << log;
  }
}

// With the filter's files lying there, help and version never run a job:
// exit 0, the text on standard output, no file made or changed.
TEST_F(KurbixRun, HelpAndVersionTouchNoFile) {
  const auto before = Tree(dir_);
  struct Row {
    std::vector<std::string> args;
    std::string out_start;
  } rows[] = {
      {{"--help"}, "Aufruf:  KURBIX -bBETREFF -eEMPFAENGER [-oVERZEICHNIS -sSERVER -iINFILE]\n"},
      {{"-h"}, "Aufruf:  KURBIX -bBETREFF"},
      {{"-e/FIDO/TEST.GER", "--version"}, std::string("kurbix (VMConf-Suite) ") + VM_SUITE_VERSION_TEXT + "\n"},
  };
  for (const Row& r : rows) {
    const Result result = RunKurbixApart(dir_.path(), r.args, env_);
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_EQ(result.out.rfind(r.out_start, 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Tree(dir_), before) << r.out_start;
  }
}

// A switch of someone else's filter rule: told on standard error and in the
// log, and the message goes out as without it.
TEST_F(KurbixRun, UnknownSwitchIsToldAndTheMessageWritten) {
  const Result plain = RunKurbixApart(dir_.path(), {"-nw", "-e/FIDO/TEST.GER"}, env_);
  ASSERT_EQ(plain.code, 0);
  const std::string expected = dir_.Read("KRBX0000.MSG");
  const Result r = RunKurbixApart(dir_.path(), {"-nw", "-zzz", "-e/FIDO/TEST.GER"}, env_);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "Unbekannter Schalter -zzz wird ignoriert !\n");
  EXPECT_EQ(r.out.find("Unbekannter"), std::string::npos);
  EXPECT_NE(r.out.find("Ausgabedatei: KRBX0001.MSG\n"), std::string::npos) << r.out;
  EXPECT_EQ(dir_.Read("KRBX0001.MSG"), expected);
  EXPECT_NE(MaskTimes(Log()).find("DD.MM.YY hh:mm:ss  Unbekannter Schalter -zzz wird ignoriert !\r\n"),
            std::string::npos)
      << Log();
}

// Missing filter files: the message on standard error; standard output
// holds only the banner.
TEST_F(KurbixRun, MissingFilterFilesAreToldOnStandardError) {
  unlink(dir_.Path("KOPF.TMP").c_str());
  unlink(dir_.Path("VMOUT.TMP").c_str());
  const Result r = RunKurbixApart(dir_.path(), {"-txt"}, env_);
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.err, "\nDateien KOPF.TMP und VMOUT.TMP nicht vorhanden !\a\n");
  EXPECT_EQ(r.out,
            "\nZolderwerk Kurbix v0.92Beta\n"
            "konvertiert temp. Mailfilter-Dateien nach KRBXnnnn.MSG/TXT/ZER\n\n");
}

TEST_F(KurbixRun, UsageEndsWithCodeOne) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"/help"}, {"-bX", "-?"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 1);
    // Compares the start of the output, so nothing may be printed before the banner. The third
    // argument list shows that -? wins over a valid switch.
    EXPECT_EQ(r.out.rfind("\nZolderwerk Kurbix v0.92Beta\n"
                          "konvertiert temp. Mailfilter-Dateien nach KRBXnnnn.MSG/TXT/ZER\n\n"
                          "Aufruf:  KURBIX -bBETREFF -eEMPFAENGER [-oVERZEICHNIS -sSERVER -iINFILE]\n",
                          0),
              0u)
        << r.out;
  }
  // The log directory exists and is configured, so a missing log means that the usage call wrote
  // none.
  EXPECT_FALSE(dir_.Exists("xp/log/KURBIX.LOG"));
}

TEST_F(KurbixRun, LowerCaseCrossPointReachedThroughUpperCasedPathAndNamedAsOnDisk) {
  // The directory exists only in lower case; the variable names it in capitals.
  std::string upper = dir_.Path("xp");
  // Changes the whole path, the temporary directory's part included, so that each component has to
  // be found in another case.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // KURBIX_DIAG switches the diagnostics on without a Scroll Lock key. Standard input is not a
  // terminal here, so the wait for a key returns at once.
  env_ = {{"XPOINT", upper}, {"KURBIX_DIAG", "1"}};
  const Result r = Run({"-nw"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(Status().find("Mail umgeleitet an /FIDO/TEST.GER"), std::string::npos);
  EXPECT_NE(Log().find("Mail umgeleitet an /FIDO/TEST.GER"), std::string::npos);
  // The path is shown as it is on disk, not as the variable spells it.
  EXPECT_NE(r.out.find("XP-Env.:      " + dir_.Path("xp/") + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Status-Datei: " + dir_.Path("xp/autoexec/KRBXSTAT.MSG\n")), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Parameter:    -nw\nUsed Files:   VMOUT.TMP\nErrorlevel:   0\n"),
            std::string::npos)
      << r.out;
}

TEST_F(KurbixRun, WithoutLogDirLineTheLogLiesInTheCurrentDirectory) {
  // The prefix is compared exactly, so logdir= in lower case does not count as LogDir= and the log
  // directory stays empty.
  dir_.Write("xp/xpoint.cfg", "Sprache=D\r\nlogdir=/anderswo\r\n");
  ASSERT_EQ(Run({"-txt"}).code, 0);
  EXPECT_NE(dir_.Read("KURBIX.LOG").find("Ausgabe als Text nach KRBX0000.TXT"), std::string::npos);
}

TEST_F(KurbixRun, DiagnosticsWaitEndsWithAKey) {
  // RealHost waits for a key only on a terminal; a pseudo terminal lets the test play the keyboard
  // by writing to the master side.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo terminal on this machine";
  }
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  env_["KURBIX_DIAG"] = "1";
  // The key comes while kurbix waits; without it the wait would last 10 s.
  const pid_t typist = fork();
  if (typist == 0) {
    usleep(500 * 1000);
    (void)write(master, "x", 1);
    // Leaves the child without running exit handlers or flushing buffers copied from the test
    // program.
    _exit(0);
  }
  const auto start = std::chrono::steady_clock::now();
  const Result r = RunKurbix(dir_.path(), {"-txt"}, env_, terminal);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  // Collects the typing child before the master side is closed, so that its write still has a
  // terminal to go to.
  waitpid(typist, nullptr, 0);
  close(terminal);
  close(master);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Errorlevel:   0\n"), std::string::npos) << r.out;
  // The key comes after half a second and the full wait is 10 seconds; a limit of 8 leaves room
  // for a slow machine and still tells the two apart.
  EXPECT_LT(seconds.count(), 8);
}

TEST_F(KurbixRun, FilterFilesFromTheCrossPointDirectoryAndSievlet) {
  // With these in place the run below would still use Sievlet's names; deleting them makes the
  // last call of this test fail with 6.
  unlink(dir_.Path("KOPF.TMP").c_str());
  unlink(dir_.Path("VMOUT.TMP").c_str());
  // Lower case on purpose, while the program looks for HEADER.FIL and MAIL.FIL, first in the
  // current directory and then here.
  dir_.Write("xp/header.fil", kHeader);
  dir_.Write("xp/mail.fil", "Sievlets Text\r\n");
  const Result r = Run({"-SVL", "-txt"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(dir_.Read("KRBX0000.TXT"), "Sievlets Text\r\n");
  EXPECT_NE(r.out.find("Modus:        Sievlet\n"), std::string::npos);
  // Without -SVL the other two names are wanted again, and neither directory has them.
  EXPECT_EQ(Run({"-txt"}).code, 6);
}

TEST_F(KurbixRun, FileAttachNamesTheInboundFile) {
  dir_.Write("xp/fido.cfg", "InPath=C:\\XP\\files\r\n");
  dir_.Write("KOPF.TMP", "EMP: Otto@box\r\nABS: Anna@box\r\nBET: ..\\DOKU.ZIP\r\nX-XP-ATT: 001\r\n");
  ASSERT_EQ(Run({"-nw"}).code, 0);
  EXPECT_EQ(dir_.Read("KRBX0000.MSG"),
            "Empfaenger: Otto@box\r\nBetreff: ..\\DOKU.ZIP\r\nDatei: C:\\XP\\FILES\\DOKU.ZIP\r\n"
            "\r\n" + kMail);
  EXPECT_NE(Log().find("Mail mit FA umgeleitet an Otto@box"), std::string::npos);
  ASSERT_EQ(Run({"-nw", "-nf"}).code, 0);
  // -nf removes the line although the header still marks an attachment. The number is 0001 because
  // the first run took 0000.
  EXPECT_EQ(dir_.Read("KRBX0001.MSG").find("Datei:"), std::string::npos);
}

TEST_F(KurbixRun, DeviceOutput) {
  const Result r = Run({"-oNUL", "-nl", "-ns"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Ausgabedatei: NUL\n"), std::string::npos) << r.out;
  // NUL is a device, so a file of that name in the directory would mean it was opened as an
  // ordinary path.
  EXPECT_FALSE(dir_.Exists("NUL"));
  // CON is the console: the message follows the summary.
  const Result con = Run({"-ocon", "-txt", "-nl", "-ns", "-nh"});
  ASSERT_EQ(con.code, 0) << con.out;
  // The message keeps its CR LF while the summary line before it ends with LF alone. It must also
  // come after the summary, so the printed lines have to be out first.
  EXPECT_NE(con.out.find("Textdatei ohne UseNet-Header\nDer Text.\r\nZweite Zeile.\r\n"),
            std::string::npos)
      << con.out;
}

TEST_F(KurbixRun, CommandLineTextsBecomeCodePage437) {
  const Result r = Run({"-bGrüße", "-eJörg@box"});
  ASSERT_EQ(r.code, 0);
  // The screen shows UTF-8 again, as the run has a UTF-8 locale; the file and the log hold code
  // page 437.
  EXPECT_NE(r.out.find("Betreff:      Grüße\n"), std::string::npos) << r.out;
  const std::string head = "Empfaenger: Jörg@box\r\nBetreff: Grüße\r\n"_cp437;
  // The size counts code page 437 bytes, one for each umlaut, and fits the bytes read from the
  // file.
  EXPECT_EQ(dir_.Read("KRBX0000.MSG").substr(0, head.size()), head);
  EXPECT_NE(Log().find("Mail umgeleitet an Jörg@box"_cp437), std::string::npos);
}

// Texts from strangers and typing slips: header lines smuggled into switch
// values and into the original header, control bytes for the terminal, a
// quote never closed, an unreadable header file, a directory in two letter
// cases. Each row checks the exit status, the screen, the output's exact
// bytes (or that none was written) and what the log got.
TEST_F(KurbixRun, HostileInputs) {
  struct Row {
    const char* name;
    std::string header;  // KOPF.TMP; "" keeps the usual one, "DIR" makes it a directory
    std::vector<std::string> args;
    int code;
    std::string screen_part;
    std::string output;  // KRBX0000.MSG in work/sub ("" when none may exist)
    std::string log_part;
  };
  // The blank line that ends the head and the mail behind it, for the rows that pass -nw and so
  // have no forward text.
  const std::string mail_head_tail = "\r\n" + kMail;
  // Each CR, LF or NUL becomes one blank, so CR LF leaves two and a lone LF one, and the smuggled
  // text stays inside its line. The NUL is added as a separate string because a literal would end
  // at it. Escape bytes are different: the file keeps them, and the screen shows signs in their
  // place.
  const Row rows[] = {
      {"CR LF in -b adds no file attach", "", {"-bHallo\r\nDatei: /etc/shadow", "-nw"}, 0,
       "Betreff:      Hallo  Datei: /etc/shadow\n",
       "Empfaenger: /FIDO/TEST.GER\r\nBetreff: Hallo  Datei: /etc/shadow\r\n" + mail_head_tail,
       "Mail umgeleitet an /FIDO/TEST.GER\r\n"},
      {"CR LF in -e, -s", "", {"-eOtto@box\r\nServer: 1:1/1", "-s2:2/2\nX: y", "-nw"}, 0, "Server:       2:2/2 X: y\n",
       "Empfaenger: Otto@box  Server: 1:1/1\r\nBetreff: Frage zum Test\r\nServer: 2:2/2 X: y\r\n" + mail_head_tail,
       "Mail umgeleitet an Otto@box  Server: 1:1/1\r\n"},
      {"a lone CR and a NUL in the original subject and sender",
       "EMP: /FIDO/TEST.GER\r\nABS: Anna\rDatei: x\r\nBET: Hallo\rDatei: /etc/shadow" + std::string(1, '\0') + "!\r\n",
       {}, 0,
       "Betreff:      Hallo Datei: /etc/shadow !\n",
       "Empfaenger: /FIDO/TEST.GER\r\nBetreff: Hallo Datei: /etc/shadow !\r\n\r\n"
       "*durch Kurbix v0.92Beta automatisch weitergeleitete Mail*\r\nOriginalabsender:   Anna Datei: x\r\n"
       "Originalempfaenger: /FIDO/TEST.GER\r\n\r\n" + kMail,
       "                   Absender:   Anna Datei: x\r\n                   Betreff:    Hallo Datei: /etc/shadow !\r\n"},
      {"escape sequences are shown, not sent", "", {"-b\x1b]2;Titel\x07\x1b[2J", "-nw"}, 0,
       "Betreff:      ←]2;Titel•←[2J\n",
       "Empfaenger: /FIDO/TEST.GER\r\nBetreff: \x1b]2;Titel\x07\x1b[2J\r\n" + mail_head_tail, ""},
      {"an unclosed quote is an error and swallows no switch", "", {"-b\"x", "-owork/sub", "-ns"}, 3,
       "\n\nAnfuehrungszeichen hinter -b nicht geschlossen, keine Datei angelegt !\a\n", "",
       "Fehler!: Anfuehrungszeichen hinter -b nicht geschlossen, keine Datei angelegt !\r\n"},
      {"an unreadable header file is an error", "DIR", {"-owork/sub"}, 2,
       "\n\nEingabedatei KOPF.TMP nicht lesbar (ist ein Verzeichnis) !\a\n", "",
       "Fehler!: Eingabedatei KOPF.TMP nicht lesbar (ist ein Verzeichnis) !\r\n"},
      {"a FIFO as header file is refused at once", "FIFO", {"-owork/sub"}, 2,
       "\n\nEingabedatei KOPF.TMP nicht lesbar (ist eine Pipe (FIFO), keine gewöhnliche Datei) !\a\n", "",
       "Fehler!: Eingabedatei KOPF.TMP nicht lesbar (ist eine Pipe (FIFO), keine gewöhnliche Datei) !\r\n"_cp437},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    vm::TempDir dir;
    dir.MakeDirectory("xp/autoexec");
    dir.MakeDirectory("work/sub");
    // A second directory that differs only in case, so a lookup that ignores case too early would
    // write into the wrong one.
    dir.MakeDirectory("work/SUB");
    if (r.header == "DIR") {
      dir.MakeDirectory("KOPF.TMP");
    } else if (r.header == "FIFO") {
      // Opening a FIFO for reading normally blocks until a writer comes; none does, so a run that
      // simply opened it would hang.
      ASSERT_EQ(mkfifo(dir.Path("KOPF.TMP").c_str(), 0600), 0);
    } else {
      dir.Write("KOPF.TMP", r.header.empty() ? kHeader : r.header);
    }
    dir.Write("VMOUT.TMP", kMail);
    std::vector<std::string> args = r.args;
    // The failing rows already carry -o where they need it, and the unclosed quote must stand in
    // front of it there.
    if (r.code == 0) args.push_back("-owork/sub");
    const Result ran = RunKurbix(dir.path(), args, {{"XP", dir.Path("xp")}});
    EXPECT_EQ(ran.code, r.code) << ran.out;
    EXPECT_NE(ran.out.find(r.screen_part), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find_first_of("\x1b\r"), std::string::npos) << "a control byte reached the terminal";
    // The output lands in the directory as typed, never in its capital twin.
    EXPECT_EQ(dir.Read("work/sub/KRBX0000.MSG"), r.output);
    // Tells an empty output file from none, which comparing the contents alone would not show.
    EXPECT_EQ(dir.Exists("work/sub/KRBX0000.MSG"), !r.output.empty());
    EXPECT_FALSE(dir.Exists("work/SUB/KRBX0000.MSG"));
    EXPECT_FALSE(dir.Exists("KRBX0000.MSG"));
    const std::string log = dir.Read("KURBIX.LOG");
    EXPECT_NE(log.find(r.log_part), std::string::npos) << log;
    // -ns behind the unclosed quote still counts.
    EXPECT_EQ(dir.Exists("xp/autoexec/KRBXSTAT.MSG"), r.code != 3);
  }
  // Outside a UTF-8 locale a control byte is a question mark.
  const Result c = RunKurbix(dir_.path(), {"-b\x1b]2;Titel\x07\r", "-nl", "-ns"}, {{"LC_ALL", "C"}});
  EXPECT_EQ(c.code, 0) << c.out;
  // Escape and bell become question marks, but the CR had already become a blank, hence the blank
  // before the line feed.
  EXPECT_NE(c.out.find("Betreff:      ?]2;Titel? \n"), std::string::npos) << c.out;
  EXPECT_EQ(c.out.find_first_of("\x1b\r"), std::string::npos);
}

// An existing buffer whose last message is not whole (a run killed by an
// earlier version, a peer that wrote it damaged) gets nothing appended: its
// LEN: would swallow the new message. The file stays byte for byte, the
// message names it and the byte where the broken message begins.
TEST(KurbixAppend, ADamagedBufferIsRefusedAndLeftAlone) {
  vm::TempDir dir;
  dir.MakeDirectory("xp/autoexec");
  dir.Write("KOPF.TMP", kHeader);
  dir.Write("VMOUT.TMP", "Inhalt\n");
  const std::string whole = "EMP: /ALT\r\nLEN: 3\r\n\r\nalt";  // 24 bytes
  const std::string damaged = whole + "EMP: /HALB\r\nLEN: 5000\r\n\r\nnur ein Teil";
  dir.Write("xp/autoexec/KRBX0000.ZER", damaged);
  const Result ran = RunKurbix(dir.path(), {"-zer", "-a", "-nl", "-o" + dir.Path("xp/autoexec")},
                               {{"XP", dir.Path("xp")}});
  EXPECT_EQ(ran.code, 5) << ran.out;
  const std::string message = "Der ZCONNECT-Puffer " + dir.Path("xp/autoexec/KRBX0000.ZER") +
                              " endet nicht auf einer ganzen Nachricht: Nachricht 2 (ab Byte 24) ist "
                              "abgeschnitten: LEN: 5000, aber nur 12 Bytes Text; es wurde nichts angehaengt !";
  EXPECT_NE(ran.out.find("\n" + message + "\a\n"), std::string::npos) << ran.out;
  EXPECT_EQ(dir.Read("xp/autoexec/KRBX0000.ZER"), damaged);
  EXPECT_NE(dir.Read("xp/autoexec/KRBXSTAT.MSG").find("Fehler!: " + message), std::string::npos);

  // Mended, the same run appends.
  dir.Write("xp/autoexec/KRBX0000.ZER", whole);
  const Result again = RunKurbix(dir.path(), {"-zer", "-a", "-nl", "-ns", "-o" + dir.Path("xp/autoexec")},
                                 {{"XP", dir.Path("xp")}});
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_EQ(dir.Read("xp/autoexec/KRBX0000.ZER").rfind(whole + "EMP: /FIDO/TEST.GER\r\n", 0), 0u);
}

}  // namespace
}  // namespace kurbix

// The real program on fixture files: bytes of the targets, the screen text
// and the exit codes.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/temp_dir.h"
#include "common/test_program.h"
#include "tools/zbuf_gen.h"

using namespace vm::literals;

namespace {

struct Ran {
  int code = -1;
  std::string out;
  std::string err;  // RunShell only; RunArgs puts both streams into out
};

// Runs a shell command; its standard output through a pipe, its standard
// error into a file of its own outside the test's directory.
Ran RunShell(const std::string& command) {
  Ran ran;
  const vm::TempDir errors;
  FILE* pipe = ::popen(("{ " + command + "; } 2>'" + errors.Path("err") + "'").c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.out.append(buffer, n);
  const int status = ::pclose(pipe);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (errors.Exists("err")) ran.err = errors.Read("err");
  return ran;
}

// Runs konvbuf with args in dir under the given locale; output to a pipe.
Ran RunKonvbuf(const vm::TempDir& dir, const std::string& args, const char* locale = "C.UTF-8") {
  // The args go to the shell unquoted and are split at blanks, so a name with a blank or a control
  // byte needs RunArgs instead. VM_BIN_DIR is a string literal that joins its neighbours at
  // compile time. Standard error is not captured here.
  return RunShell("cd '" + dir.path() + "' && LC_ALL=" + locale + " '" VM_BIN_DIR "/konvbuf' " + args);
}

// Lists the names in a directory, sorted because readdir promises no order. Only "." and ".." are
// left out, so a leftover hidden temporary shows up. A directory that cannot be opened gives an
// empty list.
std::vector<std::string> Entries(const vm::TempDir& dir, const std::string& sub = "") {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.Path(sub).c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class KonvBufProgram : public ::testing::Test {
 protected:
  // The test framework builds a new fixture object for each test, so every test starts in a
  // directory of its own.
  vm::TempDir dir_;
};

TEST_F(KonvBufProgram, ConvertsGeneratedBuffersBothWays) {
  // The fixed seed gives the same messages on each run, so a failure can be repeated.
  std::mt19937_64 rng(11);
  std::string z38, zc_expected, zc, z38_expected;
  std::size_t zerberus_messages = 0;
  for (int i = 1; i <= 200; ++i) {
    // Every fortieth message is given size 100000, five in all; the others stay below 2000.
    // Message 1 gets 37 and message 55 gets 2035 % 2000 = 35.
    const std::size_t size = i % 40 == 0 ? 100000 : static_cast<std::size_t>(i * 37 % 2000);
    const zbuf::Message m = zbuf::MakeMessage(rng, static_cast<std::uint64_t>(i), size, i % 2 == 0);
    z38 += zbuf::ZerberusMessages(m);
    // A Zerberus message has one recipient line, so the count grows by the number of recipients,
    // not by one per generated message. The counter on the screen is compared with this sum below.
    zerberus_messages += m.recipients.size();
    zc_expected += zbuf::ZconnectFromZerberus(m);
    zc += zbuf::ZconnectMessage(m);
    z38_expected += zbuf::ZerberusMessages(m);
  }
  dir_.Write("in.z38", z38);
  dir_.Write("in.zer", zc);
  Ran ran = RunKonvbuf(dir_, "-3z in.z38 out.zer");
  EXPECT_EQ(ran.code, 0) << ran.out;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both large buffers. The target was
  // typed as out.zer but is read as OUT.ZER, because a new file gets its last component in
  // capitals.
  EXPECT_TRUE(dir_.Read("OUT.ZER") == zc_expected);
  // The line end after the number makes the match exact: a longer number that merely starts with
  // the same digits would not pass.
  EXPECT_NE(ran.out.find("Nachricht:  " + std::to_string(zerberus_messages) + "\n"), std::string::npos) << ran.out;
  ran = RunKonvbuf(dir_, "-z3 in.zer out.z38");
  EXPECT_EQ(ran.code, 0) << ran.out;
  EXPECT_TRUE(dir_.Read("OUT.Z38") == z38_expected);
  EXPECT_TRUE(dir_.Read("in.z38") == z38);
  EXPECT_TRUE(dir_.Read("in.zer") == zc);
}

// Every message on standard error, standard output only the screen rows.
TEST_F(KonvBufProgram, ExitCodesAndMessages) {
  const std::string z = "a\r\ns\r\nx\r\n940101\r\n\r\nm\r\nT\r\n 1\r\ny";
  struct Row {
    const char* args;
    int code;
    const char* err_part;
  } rows[] = {
      {"", 1, "Aufruf: konvbuf -3z <Quelldatei> <Zieldatei>"},
      {"-3z a.z38", 1, "Die Zieldatei fehlt."},
      {"-3z a.z38 a.Z38", 1, "Quelle und Ziel dürfen nicht identisch sein.\n"},
      {"-3z fehlt.z38 b.zer", 2, "Quelldatei fehlt.z38 nicht gefunden."},
      {"-3z a.zer b.zer", 5, "Kein gültiger Zerberus 3.8 Puffer.\n"},
      {"-3z kaputt.z38 b.zer", 4, "endet mitten im Nachrichtentext"},
      {"-3z a.z38 nosuchdir/b.zer", 3, "kann nicht angelegt werden: nicht gefunden."},
  };
  for (const Row& r : rows) {
    dir_.Write("a.z38", z);
    dir_.Write("a.zer", "EMP: x\r\nLEN: 0\r\n\r\n");
    dir_.Write("kaputt.z38", z.substr(0, z.size() - 1));
    const Ran ran = RunKonvbuf(dir_, r.args);
    EXPECT_EQ(ran.code, r.code) << r.args << "\n" << ran.out << ran.err;
    EXPECT_NE(ran.err.find(r.err_part), std::string::npos) << r.args << "\n" << ran.err;
    // The rows: the title, and with a conversion begun the names and the counter.
    EXPECT_EQ(ran.out.rfind("Zerberus 3.8 <-> ZCONNECT Konverter 1.01\n\n", 0), 0u) << r.args << "\n" << ran.out;
    std::istringstream rows_out(ran.out);
    for (std::string line; std::getline(rows_out, line);) {
      EXPECT_TRUE(line.empty() || line.rfind("Zerberus 3.8 <-> ZCONNECT", 0) == 0 ||
                  line.rfind("Aus Datei: ", 0) == 0 || line.rfind("In Datei:  ", 0) == 0 ||
                  line.rfind("Nachricht:", 0) == 0)
          << r.args << ": " << line;
    }
    EXPECT_EQ(dir_.Read("a.z38"), z);
    EXPECT_FALSE(dir_.Exists("FEHLT.Z38"));
    EXPECT_FALSE(dir_.Exists("B.ZER")) << r.args;  // a failure before the first message creates no target
  }
}

TEST_F(KonvBufProgram, MessagesAreAsciiOutsideAUtf8Locale) {
  dir_.Write("a.z38", "x");
  const Ran ran = RunKonvbuf(dir_, "-3z a.z38 A.Z38", "C");
  EXPECT_NE(ran.err.find("Quelle und Ziel duerfen nicht identisch sein."), std::string::npos) << ran.err;
  const std::string help = RunKonvbuf(dir_, "--help", "C").out;
  EXPECT_NE(help.find("beschaedigte"), std::string::npos) << help;
  for (const std::string& text : {ran.out, ran.err, help}) {
    EXPECT_EQ(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }), 0) << text;
  }
}

// Help and version: standard output, exit 0, no file touched, also where
// "-h" would otherwise be read as the option of a conversion.
TEST_F(KonvBufProgram, HelpAndVersion) {
  dir_.Write("a.zer", "EMP: x\r\nLEN: 0\r\n\r\n");
  struct Row {
    const char* args;
    const char* out_part;
  } rows[] = {
      {"--help", "Aufruf: konvbuf -3z <Quelldatei> <Zieldatei>"},
      {"-h a.zer b.z38", "Exit-Status: 0 alles umgewandelt"},
      {"--version", "konvbuf (VMConf-Suite) "},
  };
  for (const Row& r : rows) {
    const Ran ran = RunKonvbuf(dir_, r.args + std::string(" </dev/null"));
    EXPECT_EQ(ran.code, 0) << r.args << "\n" << ran.err;
    EXPECT_NE(ran.out.find(r.out_part), std::string::npos) << r.args << "\n" << ran.out;
    EXPECT_EQ(ran.err, "") << r.args;
    EXPECT_EQ(ran.out.find('\x1b'), std::string::npos) << "no screen is drawn";
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"a.zer"})) << r.args;
  }
  EXPECT_EQ(RunKonvbuf(dir_, "--version").out, std::string("konvbuf (VMConf-Suite) ") + VM_SUITE_VERSION_TEXT + "\n");
}


// A write that fails on the disk (here the file-size limit of the shell)
// names the user's target, not the hidden temporary it grows in, and
// leaves the old target as it was.
TEST_F(KonvBufProgram, AFailedWriteNamesTheTarget) {
  std::string z38;
  for (int i = 0; i < 2000; ++i) z38 += "a\r\ns\r\nx\r\n940101\r\n\r\nm\r\nT\r\n 4\r\nbody";
  dir_.Write("in.z38", z38);
  dir_.Write("OUT.ZER", "alt");
  const std::string command = "cd '" + dir_.path() + "' && trap '' XFSZ && ulimit -f 8 && LC_ALL=C.UTF-8 '" VM_BIN_DIR
                              "/konvbuf' -3z in.z38 out.zer";
  const Ran ran = RunShell(command);
  EXPECT_EQ(ran.code, 3) << ran.out << ran.err;
  EXPECT_NE(ran.err.find("Datei OUT.ZER kann nicht geschrieben werden: Datei zu groß.\n"
                         "Die Zieldatei wurde nicht verändert.\n"),
            std::string::npos)
      << ran.err;
  EXPECT_EQ(dir_.Read("OUT.ZER"), "alt");
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"OUT.ZER", "in.z38"}));
}

// How the source reaches the program in a hostile-input case.
enum class Feed {
  kNone,  // standard input is /dev/null
  kPipe,  // the bytes come through a pipe on standard input
  kFifo,  // the bytes are written into the FIFO "fifo" in the directory
};

// Runs konvbuf with exactly these arguments (no shell in between), feeding
// bytes as told; standard output and error to a pipe.
Ran RunArgs(const vm::TempDir& dir, const std::vector<std::string>& args, Feed feed = Feed::kNone,
            const std::string& bytes = "", const char* locale = "C.UTF-8") {
  int out[2], in[2];
  if (::pipe(out) != 0 || ::pipe(in) != 0) return {};
  const pid_t pid = vm::StartProgram({.program = VM_BIN_DIR "/konvbuf",
                                      .args = args,
                                      .env = {std::string("LC_ALL=") + locale, "TMPDIR=" + dir.Path("spool")},
                                      .dir = dir.path(),
                                      .in = feed == Feed::kPipe ? in[0] : -1,
                                      .out = out[1],
                                      .err = out[1]});
  ::close(out[1]);
  ::close(in[0]);
  // -1 means there is nothing to feed; the write loop and the close after it are then skipped.
  int writer = -1;
  if (feed == Feed::kPipe) writer = in[1];
  if (feed == Feed::kFifo) {
    ::close(in[1]);
    // This must come after the program has started: opening a FIFO for writing blocks until a
    // reader opens it.
    writer = ::open(dir.Path("fifo").c_str(), O_WRONLY);  // waits for the program to open it
  }
  // A write may take only part of the bytes, so the loop continues from what is done. All input
  // goes in before any output is read, so a new case should keep both small enough not to fill the
  // pipes.
  for (std::size_t done = 0; writer >= 0 && done < bytes.size();) {
    const ssize_t n = ::write(writer, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Closing gives the program its end of file; without it, a program reading its source to the end
  // would wait forever. For an empty feed this close is the whole input.
  if (writer >= 0) ::close(writer);
  // With kPipe this end was closed as the writer, and with kFifo before the FIFO was opened, so it
  // is closed once in each case.
  if (feed == Feed::kNone) ::close(in[1]);
  Ran ran;
  // Reading ends only when no write end is open, which is why the parent closed its own copy
  // above. Reading comes before waiting, since a program blocked on a full pipe would never exit.
  ran.out = vm::ReadToEnd(out[0]);
  ran.code = vm::WaitProgram(pid);
  return ran;
}

// A table of inputs a stranger or a script may hand the program: names with
// blanks and control bytes, surplus arguments, directories in two letter
// cases, pipes and FIFOs, buffers of the wrong kind. Each row checks the
// exit status, the message and the exact bytes of every file afterwards.
TEST_F(KonvBufProgram, HostileInputs) {
  const std::string z1 = "a\r\ns1\r\nx\r\n940101\r\n\r\nm1\r\nT\r\n 1\r\ny";
  const std::string z2 = "b\r\ns2\r\nx\r\n940101\r\n\r\nm2\r\nT\r\n 2\r\nzz";
  const std::string zc1 = "EMP: a\r\nBET: s1\r\nABS: x\r\nEDA: 19940101\r\nROT: \r\nMID: m1\r\nLEN:  1\r\n\r\ny";
  const std::string zc2 = "EMP: b\r\nBET: s2\r\nABS: x\r\nEDA: 19940101\r\nROT: \r\nMID: m2\r\nLEN:  2\r\n\r\nzz";
  const std::string zcon = "EMP: /A\r\nLEN: 1\r\n\r\nq";
  const std::string usage = "Aufruf: konvbuf -3z <Quelldatei> <Zieldatei>   Zerberus 3.8 nach ZCONNECT\n";
  struct Row {
    const char* name;
    std::vector<std::string> args;
    Feed feed;
    std::string fed;
    int code;
    std::string out_part;
    std::map<std::string, std::string> files;  // every file afterwards, with its bytes
    const char* locale = "C.UTF-8";
  };
  const std::string e = "\x1b]2;Titel\x07\r";  // retitles the terminal, then overwrites the line
  const Row rows[] = {
      {"a name with a blank is one name", {"-3z", "in 2.z38", "out.zer"}, Feed::kNone, "", 0,
       "Aus Datei: in 2.z38\nIn Datei:  OUT.ZER\n\nNachricht:  2\n",
       {{"in 2.z38", z1 + z2}, {"OUT.ZER", zc1 + zc2}}},
      {"surplus arguments are refused", {"-3z", "in", "2.z38", "out.zer"}, Feed::kNone, "", 1,
       "Zu viele Angaben; ein Dateiname mit Leerzeichen gehört in Anführungszeichen.\n" + usage,
       {{"in 2.z38", z1 + z2}}},
      {"the directory as typed, not its capital twin", {"-3z", "in 2.z38", "work/sub/o.zer"}, Feed::kNone, "", 0,
       "In Datei:  work/sub/O.ZER\n", {{"in 2.z38", z1 + z2}, {"work/sub/O.ZER", zc1 + zc2}}},
      {"a directory missing as typed is found in another case", {"-3z", "in 2.z38", "WORK/SUB/neu.zer"},
       Feed::kNone, "", 0, "In Datei:  work/SUB/NEU.ZER\n",
       {{"in 2.z38", z1 + z2}, {"work/SUB/NEU.ZER", zc1 + zc2}}},
      {"a pipe on -", {"-3z", "-", "out.zer"}, Feed::kPipe, z1 + z2, 0,
       "Aus Datei: Standardeingabe\nIn Datei:  OUT.ZER\n\nNachricht:  2\n",
       {{"in 2.z38", z1 + z2}, {"OUT.ZER", zc1 + zc2}}},
      {"a pipe on /dev/stdin, back to Zerberus", {"-z3", "/dev/stdin", "out.z38"}, Feed::kPipe, zc1 + zc2, 0,
       "Nachricht:  2\n", {{"in 2.z38", z1 + z2}, {"OUT.Z38", z1 + z2}}},
      {"a pipe on CON", {"-3z", "CON", "out.zer"}, Feed::kPipe, z1, 0, "Nachricht:  1\n",
       {{"in 2.z38", z1 + z2}, {"OUT.ZER", zc1}}},
      {"a FIFO", {"-3z", "fifo", "out.zer"}, Feed::kFifo, z1 + z2, 0, "Nachricht:  2\n",
       {{"in 2.z38", z1 + z2}, {"OUT.ZER", zc1 + zc2}}},
      {"an empty pipe gives an empty target", {"-3z", "-", "out.zer"}, Feed::kPipe, "", 0, "Nachricht:\n",
       {{"in 2.z38", z1 + z2}, {"OUT.ZER", ""}}},
      {"a ZCONNECT buffer for -3z leaves the old target", {"-3z", "alt.zer", "ziel.zer"}, Feed::kNone, "", 5,
       "Kein gültiger Zerberus 3.8 Puffer.\nNachricht 1 der Quelldatei (ab Byte 0) beginnt mit EMP: "
       "(eine ZCONNECT-Nachricht); die Umwandlung wurde abgebrochen.\nDie Zieldatei wurde nicht verändert.\n",
       {{"in 2.z38", z1 + z2}, {"alt.zer", zcon}, {"ziel.zer", "alter Inhalt"}}},
      {"a ZCONNECT buffer through a pipe creates no target", {"-3z", "-", "neu.zer"}, Feed::kPipe, zcon, 5,
       "Es wurde keine Zieldatei angelegt.\n", {{"in 2.z38", z1 + z2}}},
      {"a ZCONNECT message third keeps the two before", {"-3z", "-", "ziel.zer"}, Feed::kPipe,
       z1 + z2 + zcon + z1, 5,
       "Kein gültiger Zerberus 3.8 Puffer.\nNachricht 3 der Quelldatei (ab Byte " +
           std::to_string(z1.size() + z2.size()) + ") beginnt mit EMP:",
       {{"in 2.z38", z1 + z2}, {"ziel.zer", zc1 + zc2}}},
      {"a Zerberus buffer for -z3 leaves the old target", {"-z3", "in 2.z38", "ziel.zer"}, Feed::kNone, "", 4,
       "Die Zieldatei wurde nicht verändert.\n", {{"in 2.z38", z1 + z2}, {"ziel.zer", "alter Inhalt"}}},
      {"control bytes of a name become glyphs", {"-3z", "a" + e + ".z38", "b.zer"}, Feed::kNone, "", 2,
       "Quelldatei a←]2;Titel•♪.z38 nicht gefunden.\n", {{"in 2.z38", z1 + z2}}},
      {"control bytes of a name become ? outside UTF-8", {"-3z", "a" + e + ".z38", "b.zer"}, Feed::kNone, "", 2,
       "Quelldatei a?]2;Titel??.z38 nicht gefunden.\n", {{"in 2.z38", z1 + z2}}, "C"},
      {"source and target the same file", {"-z3", "in 2.z38", "./IN 2.Z38"}, Feed::kNone, "", 1,
       "Quelle und Ziel dürfen nicht identisch sein.\n", {{"in 2.z38", z1 + z2}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    vm::TempDir dir;
    dir.Write("in 2.z38", z1 + z2);
    dir.MakeDirectory("work/sub");
    dir.MakeDirectory("work/SUB");
    dir.MakeDirectory("spool");
    for (const auto& [name, bytes] : r.files) {
      if (name == "alt.zer" || name == "ziel.zer") dir.Write(name, name == "alt.zer" ? bytes : "alter Inhalt");
    }
    if (r.feed == Feed::kFifo) {
      ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    }
    const Ran ran = RunArgs(dir, r.args, r.feed, r.fed, r.locale);
    EXPECT_EQ(ran.code, r.code) << ran.out;
    EXPECT_NE(ran.out.find(r.out_part), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find_first_of("\x1b\x07\r"), std::string::npos) << "a control byte reached the terminal";
    // Exactly these files, with exactly these bytes; the spool left nothing.
    std::map<std::string, std::string> found;
    for (const std::string& top : Entries(dir)) {
      if (top == "work" || top == "spool" || top == "fifo") continue;
      found[top] = dir.Read(top);
    }
    for (const char* sub : {"work/sub", "work/SUB"}) {
      for (const std::string& name : Entries(dir, sub)) {
        const std::string path = std::string(sub) + "/" + name;
        found[path] = dir.Read(path);
      }
    }
    EXPECT_EQ(found, r.files);
    EXPECT_TRUE(Entries(dir, "spool").empty());
  }
}

// One ZCONNECT message: each line + CR LF, the empty line, the body.
std::string ZcMessage(const std::vector<std::string>& lines, const std::string& body) {
  std::string m;
  for (const std::string& line : lines) m += line + "\r\n";
  return m + "\r\n" + body;
}

// Header lines as other programs write them: keywords in any letter case,
// blanks or TABs behind the colon, every TYP: but TRANSPARENT binary.
TEST_F(KonvBufProgram, HeadersAsOtherProgramsWriteThem) {
  const std::string rest = "s\r\na@b\r\n920607140703S+2\r\nr\r\nm\r\n";
  struct Row {
    const char* name;
    std::vector<std::string> header;
    std::string zerberus;  // the target's bytes
  } rows[] = {
      {"TYP: BIN", {"EMP: /A", "BET: s", "ABS: a@b", "EDA: 19920607140703S+2", "ROT: r", "MID: m", "TYP: BIN", "LEN: 2"},
       "/A\r\n" + rest + "B\r\n 2\r\nxy"},
      {"TYP: bin", {"EMP: /A", "BET: s", "ABS: a@b", "EDA: 19920607140703S+2", "ROT: r", "MID: m", "TYP: bin", "LEN: 2"},
       "/A\r\n" + rest + "B\r\n 2\r\nxy"},
      {"TYP: GIF", {"EMP: /A", "BET: s", "ABS: a@b", "EDA: 19920607140703S+2", "ROT: r", "MID: m", "TYP: GIF", "LEN: 2"},
       "/A\r\n" + rest + "B\r\n 2\r\nxy"},
      {"TYP: TRANSPARENT", {"EMP: /A", "BET: s", "ABS: a@b", "EDA: 19920607140703S+2", "ROT: r", "MID: m",
                            "TYP: TRANSPARENT", "LEN: 2"},
       "/A\r\n" + rest + "T\r\n 2\r\nxy"},
      {"typ: transparent", {"EMP: /A", "BET: s", "ABS: a@b", "EDA: 19920607140703S+2", "ROT: r", "MID: m",
                            "typ:  Transparent ", "LEN: 2"},
       "/A\r\n" + rest + "T\r\n 2\r\nxy"},
      {"no TYP:", {"EMP: /A", "BET: s", "ABS: a@b", "EDA: 19920607140703S+2", "ROT: r", "MID: m", "LEN: 2"},
       "/A\r\n" + rest + "T\r\n 2\r\nxy"},
      {"EDA: with two blanks", {"EMP: /A", "BET: s", "ABS: a@b", "EDA:  19920607140703S+2", "ROT: r", "MID: m", "LEN: 2"},
       "/A\r\n" + rest + "T\r\n 2\r\nxy"},
      {"EDA: with a TAB", {"EMP: /A", "BET: s", "ABS: a@b", "EDA:\t19920607140703S+2", "ROT: r", "MID: m", "LEN: 2"},
       "/A\r\n" + rest + "T\r\n 2\r\nxy"},
      {"EDA: without a blank", {"EMP: /A", "BET: s", "ABS: a@b", "EDA:19920607140703S+2", "ROT: r", "MID: m", "LEN: 2"},
       "/A\r\n" + rest + "T\r\n 2\r\nxy"},
      {"keywords in small letters", {"emp: /A", "bet: s", "abs: a@b", "eda: 19920607140703S+2", "rot: r", "mid: m",
                                     "typ: bin", "len: 2"},
       "/A\r\n" + rest + "B\r\n 2\r\nxy"},
      {"keywords in mixed letters", {"Emp: /A", "Bet: s", "Abs: a@b", "Eda: 19920607140703S+2", "Rot: r", "Mid: m",
                                     "Len: 2"},
       "/A\r\n" + rest + "T\r\n 2\r\nxy"},
      {"a TAB behind the colon", {"EMP:\t/A", "BET:\ts", "ABS:\t a@b", "EDA:\t19920607140703S+2", "ROT:\tr", "MID:\tm",
                                  "LEN:\t2"},
       "/A\r\n" + rest + "T\r\n 2\r\nxy"},
  };
  for (const Row& r : rows) {
    dir_.Write("in.zer", ZcMessage(r.header, "xy"));
    const Ran ran = RunKonvbuf(dir_, "-z3 in.zer out.z38");
    EXPECT_EQ(ran.code, 0) << r.name << "\n" << ran.out;
    EXPECT_EQ(dir_.Read("OUT.Z38"), r.zerberus) << r.name;
  }
}

// A LEN: that is no decimal number is damage: the messages before it are
// kept, the message is named by number and byte.
TEST_F(KonvBufProgram, ALengthThatIsNoNumberIsDamage) {
  const std::string first = ZcMessage({"EMP: /A", "LEN: 1"}, "a");  // 20 bytes
  const std::string last = ZcMessage({"EMP: /C", "LEN: 1"}, "c");
  const std::string z_first = "/A\r\n\r\n\r\n\r\n\r\n\r\nT\r\n 1\r\na";
  struct Row {
    const char* value;
    int code;
    const char* err_part;  // "" for a whole conversion
    std::string target;
  } rows[] = {
      {"abc", 4, "Nachricht 2 der Quelldatei (ab Byte 20): LEN: \"abc\" ist keine gültige Länge", z_first},
      {"-1", 4, "Nachricht 2 der Quelldatei (ab Byte 20): LEN: \"-1\" ist keine gültige Länge", z_first},
      {"0x3", 4, "Nachricht 2 der Quelldatei (ab Byte 20): LEN: \"0x3\" ist keine gültige Länge", z_first},
      {"3abc", 4, "LEN: \"3abc\" ist keine gültige Länge", z_first},
      {"99999999999999999999999", 4, "LEN: \"99999999999999999999999\" ist keine gültige Länge", z_first},
      {"1000000000000", 4, "Nachricht 2 der Quelldatei (ab Byte 20): die Quelldatei endet mitten im Nachrichtentext",
       z_first},
      // An empty value is an empty body.
      {"", 0, "", z_first + "/B\r\n\r\n\r\n\r\n\r\n\r\nT\r\n \r\n/C\r\n\r\n\r\n\r\n\r\n\r\nT\r\n 1\r\nc"},
      {"  ", 0, "", z_first + "/B\r\n\r\n\r\n\r\n\r\n\r\nT\r\n \r\n/C\r\n\r\n\r\n\r\n\r\n\r\nT\r\n 1\r\nc"},
  };
  for (const Row& r : rows) {
    dir_.Write("in.zer", first + ZcMessage({"EMP: /B", std::string("LEN: ") + r.value}, "") + last);
    const Ran ran = RunKonvbuf(dir_, "-z3 in.zer out.z38");
    EXPECT_EQ(ran.code, r.code) << r.value << "\n" << ran.err;
    EXPECT_NE(ran.err.find(r.err_part), std::string::npos) << r.value << "\n" << ran.err;
    if (r.code != 0) {
      EXPECT_NE(ran.err.find("Die Zieldatei enthält 1 vollständige Nachricht."), std::string::npos) << ran.err;
    }
    EXPECT_EQ(dir_.Read("OUT.Z38"), r.target) << r.value;
  }
  // The same for the length line of a Zerberus message.
  const std::string z_ok = "a\r\ns\r\nx\r\n940101\r\n\r\nm\r\nT\r\n 1\r\ny";
  dir_.Write("in.z38", z_ok + "b\r\ns\r\nx\r\n940101\r\n\r\nm\r\nT\r\n -1\r\n");
  const Ran ran = RunKonvbuf(dir_, "-3z in.z38 out.zer");
  EXPECT_EQ(ran.code, 4) << ran.err;
  EXPECT_NE(ran.err.find("Nachricht 2 der Quelldatei (ab Byte 30): LEN: \" -1\" ist keine gültige Länge"),
            std::string::npos)
      << ran.err;
  EXPECT_EQ(dir_.Read("OUT.ZER"), "EMP: a\r\nBET: s\r\nABS: x\r\nEDA: 19940101\r\nROT: \r\nMID: m\r\nLEN:  1\r\n\r\ny");
}

}  // namespace

// The real program on fixture files: bytes of the targets, the screen text
// and the exit codes.

#include <sys/wait.h>

#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "tools/zbuf_gen.h"

namespace {

struct Ran {
  int code = -1;
  std::string out;
};

// Runs konvbuf with args in dir under the given locale; output to a pipe.
Ran RunKonvbuf(const vm::TempDir& dir, const std::string& args, const char* locale = "C.UTF-8") {
  const std::string command = "cd '" + dir.path() + "' && LC_ALL=" + locale + " '" VM_BIN_DIR "/konvbuf' " + args;
  Ran ran;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.out.append(buffer, n);
  const int status = ::pclose(pipe);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

class KonvBufProgram : public ::testing::Test {
 protected:
  vm::TempDir dir_;
};

TEST_F(KonvBufProgram, ConvertsGeneratedBuffersBothWays) {
  std::mt19937_64 rng(11);
  std::string z38, zc_expected, zc, z38_expected;
  std::size_t zerberus_messages = 0;
  for (int i = 1; i <= 200; ++i) {
    const std::size_t size = i % 40 == 0 ? 100000 : static_cast<std::size_t>(i * 37 % 2000);
    const zbuf::Message m = zbuf::MakeMessage(rng, static_cast<std::uint64_t>(i), size, i % 2 == 0);
    z38 += zbuf::ZerberusMessages(m);
    zerberus_messages += m.recipients.size();
    zc_expected += zbuf::ZconnectFromZerberus(m);
    zc += zbuf::ZconnectMessage(m);
    z38_expected += zbuf::ZerberusMessages(m);
  }
  dir_.Write("in.z38", z38);
  dir_.Write("in.zer", zc);
  Ran ran = RunKonvbuf(dir_, "-3z in.z38 out.zer");
  EXPECT_EQ(ran.code, 0) << ran.out;
  EXPECT_TRUE(dir_.Read("OUT.ZER") == zc_expected);
  EXPECT_NE(ran.out.find("Nachricht:  " + std::to_string(zerberus_messages) + "\n"), std::string::npos) << ran.out;
  ran = RunKonvbuf(dir_, "-z3 in.zer out.z38");
  EXPECT_EQ(ran.code, 0) << ran.out;
  EXPECT_TRUE(dir_.Read("OUT.Z38") == z38_expected);
  EXPECT_TRUE(dir_.Read("in.z38") == z38);
  EXPECT_TRUE(dir_.Read("in.zer") == zc);
}

TEST_F(KonvBufProgram, ExitCodesAndMessages) {
  const std::string z = "a\r\ns\r\nx\r\n940101\r\n\r\nm\r\nT\r\n 1\r\ny";
  struct Row {
    const char* args;
    int code;
    const char* out_part;
  } rows[] = {
      {"", 0, "Zerberus 3.8 <-> ZCONNECT Konverter 1.01\n\nAufruf: -3z|z3 <Quelldatei> <Zieldatei>\n\n"},
      {"-3z a.z38", 1, "Die Zieldatei fehlt."},
      {"-3z a.z38 a.Z38", 0, "Quelle und Ziel dürfen nicht identisch sein.\n"},
      {"-3z fehlt.z38 b.zer", 2, "Quelldatei FEHLT.Z38 nicht gefunden."},
      {"-3z a.zer b.zer", 0, "Kein gültiger Zerberus 3.8 Puffer."},
      {"-3z kaputt.z38 b.zer", 4, "endet mitten im Nachrichtentext"},
      {"-3z a.z38 nosuchdir/b.zer", 3, "kann nicht angelegt werden: nicht gefunden."},
  };
  for (const Row& r : rows) {
    dir_.Write("a.z38", z);
    dir_.Write("a.zer", "EMP: x\r\nLEN: 0\r\n\r\n");
    dir_.Write("kaputt.z38", z.substr(0, z.size() - 1));
    const Ran ran = RunKonvbuf(dir_, r.args);
    EXPECT_EQ(ran.code, r.code) << r.args << "\n" << ran.out;
    EXPECT_NE(ran.out.find(r.out_part), std::string::npos) << r.args << "\n" << ran.out;
    EXPECT_EQ(dir_.Read("a.z38"), z);
    EXPECT_FALSE(dir_.Exists("FEHLT.Z38"));
  }
}

TEST_F(KonvBufProgram, MessagesAreCodePageBytesOutsideAUtf8Locale) {
  dir_.Write("a.z38", "x");
  const Ran ran = RunKonvbuf(dir_, "-3z a.z38 A.Z38", "C");
  EXPECT_NE(ran.out.find("d\x81rfen"), std::string::npos) << ran.out;
}

}  // namespace

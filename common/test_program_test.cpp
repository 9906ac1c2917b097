#include "common/test_program.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "common/temp_dir.h"

namespace vm {
namespace {

// A shell stands in for a program of the suite: it shows its arguments, its
// environment, its directory and whether its standard input ends.
TEST(TestProgram, RunsWithExactlyItsArgumentsEnvironmentAndDirectory) {
  TempDir dir;
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = StartProgram({.program = "/bin/sh",
                                  .args = {"-c", "printf '%s|%s|%s|' \"$1\" \"$X\" \"$(pwd)\"; cat; exit 3",
                                           "sh", "a b"},
                                  .env = {"X=eins zwei"},
                                  .dir = dir.path(),
                                  .in = in[0],
                                  .out = out[1]});
  ASSERT_GT(pid, 0);
  ::close(in[0]);
  ::close(out[1]);
  ASSERT_EQ(::write(in[1], "fed", 3), 3);
  ::close(in[1]);  // the child holds no copy of it, so its cat ends
  char* real = ::realpath(dir.path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string where = real;
  std::free(real);
  EXPECT_EQ(ReadToEnd(out[0]), "a b|eins zwei|" + where + "|fed");
  EXPECT_EQ(WaitProgram(pid), 3);
}

TEST(TestProgram, TellsASignalFromAnExitStatus) {
  TempDir dir;
  const pid_t pid = StartProgram({.program = "/bin/sh", .args = {"-c", "kill -TERM $$"}, .dir = dir.path()});
  EXPECT_EQ(WaitProgram(pid), 1000 + SIGTERM);
  EXPECT_EQ(WaitProgram(StartProgram({.program = "/nowhere/program", .dir = dir.path()})), 127);
}

}  // namespace
}  // namespace vm

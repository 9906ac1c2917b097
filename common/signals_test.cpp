/*
 * Forks a child for each case, lets it install the handlers and run into a signal or a file-size
 * limit, and judges from the parent by the wait status and the files left behind. Handlers, limit
 * and registrations thus stay out of the test process. The child ends by the handler or by _exit,
 * so its copy of the TempDir never runs the destructor that would delete the files the parent
 * still has to look at.
 */
#include "common/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "common/temp_dir.h"

namespace vm {
namespace {

// The terminal restorer of the child below leaves a mark.
const char* g_mark_path = nullptr;
void LeaveMark() {
  const int fd = ::open(g_mark_path, O_WRONLY | O_CREAT, 0600);
  if (fd >= 0) ::close(fd);
}

TEST(Signals, TheHandlerRemovesRegisteredTemporariesRestoresAndEndsWith128PlusN) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    TempDir dir;
    dir.Write(".temp.1", "half");
    dir.Write(".temp.2", "taken off again");
    dir.Write("target", "whole");
    const std::string mark = dir.Path("restored");
    const pid_t pid = ::fork();
    if (pid == 0) {
      InstallSignalHandlers();
      RegisterTemporary(dir.Path(".temp.2").c_str());
      RegisterTemporary(dir.Path(".temp.1").c_str());
      // Taken off while .temp.1 stays registered: the handler must skip this name and still find
      // the other.
      UnregisterTemporary(dir.Path(".temp.2").c_str());
      g_mark_path = mark.c_str();
      SetTerminalRestorer(LeaveMark);
      ::raise(signal_number);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The handler ends the process with an exit status, not by the signal itself: SIGINT (2) shows
    // as 130.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
    EXPECT_FALSE(dir.Exists(".temp.1"));
    EXPECT_EQ(dir.Read(".temp.2"), "taken off again");
    EXPECT_EQ(dir.Read("target"), "whole");
    EXPECT_TRUE(dir.Exists("restored"));
  }
}

TEST(Signals, AFileSizeLimitIsAWriteError) {
  TempDir dir;
  const pid_t pid = ::fork();
  if (pid == 0) {
    InstallSignalHandlers();
    const struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = ::open(dir.Path("big").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(8192, 'x');
    // Stores 4096 of the 8192 bytes and returns short; the next write starts at the limit and
    // fails.
    const ssize_t first = ::write(fd, block.data(), block.size());  // cut at the limit
    const ssize_t second = ::write(fd, block.data(), block.size());
    ::_exit(first == 4096 && second < 0 && errno == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vm

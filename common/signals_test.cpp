#include "common/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/files.h"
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

// Runs body in a child with the handlers installed, then raises SIGTERM
// there; true when the child ended through the handler.
bool EndedBySignalAfter(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    InstallSignalHandlers();
    body();
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM;
}

TEST(Signals, AnAppendInProgressIsCutBackUnlessSomeoneAppendedBehindIt) {
  struct Row {
    const char* name;
    bool exists;  // BUCH holds "alt" before
    // What the process does before the signal; file is BUCH opened for appending.
    std::function<void(File& file, const std::string& path)> act;
    std::string expected;  // BUCH afterwards; "-" when it must be gone
  };
  const auto pieces = [](File& file) {
    std::uint64_t landed = 0;
    EXPECT_TRUE(file.Append("Kopf\r\n", &landed).ok());
    EXPECT_TRUE(file.Append("halber Text", &landed).ok());
  };
  const Row rows[] = {
      {"entry of several pieces", true, [&](File& f, const std::string&) { f.BeginEntry(); pieces(f); }, "alt"},
      {"entry ended", true, [&](File& f, const std::string&) { f.BeginEntry(); pieces(f); f.EndEntry(); },
       "altKopf\r\nhalber Text"},
      {"single appends are whole", true, [&](File& f, const std::string&) { pieces(f); },
       "altKopf\r\nhalber Text"},
      {"another program appended behind the entry", true,
       [&](File& f, const std::string& path) {
         f.BeginEntry();
         pieces(f);
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
         EXPECT_EQ(::write(fd, "FREMD", 5), 5);
         ::close(fd);
       },
       "altKopf\r\nhalber TextFREMD"},
      {"another program appended between two pieces", true,
       [&](File& f, const std::string& path) {
         f.BeginEntry();
         std::uint64_t landed = 0;
         EXPECT_TRUE(f.Append("Kopf\r\n", &landed).ok());
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
         EXPECT_EQ(::write(fd, "FREMD", 5), 5);
         ::close(fd);
         EXPECT_TRUE(f.Append("Text", &landed).ok());
       },
       "altKopf\r\nFREMDText"},
      {"file made for the entry", false, [&](File& f, const std::string&) { f.BeginEntry(true); pieces(f); }, "-"},
      {"file made, but not only for the entry", false,
       [&](File& f, const std::string&) { f.BeginEntry(false); pieces(f); }, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    const std::string path = dir.Path("BUCH");
    if (r.exists) dir.Write("BUCH", "alt");
    EXPECT_TRUE(EndedBySignalAfter([&] {
      std::unique_ptr<File> file;
      if (!Files().Open(path, OpenMode::kAppend, &file).ok()) ::_exit(1);
      r.act(*file, path);
      (void)file.release();  // still open when the signal comes
    }));
    if (r.expected == "-") {
      EXPECT_FALSE(dir.Exists("BUCH"));
    } else {
      EXPECT_EQ(dir.Read("BUCH"), r.expected);
    }
  }
}

TEST(Signals, ThereIsNoFixedNumberOfTemporaries) {
  TempDir dir;
  constexpr int kMany = 300;
  for (int i = 0; i < kMany; ++i) dir.Write(".t" + std::to_string(i), "x");
  EXPECT_TRUE(EndedBySignalAfter([&] {
    for (int i = 0; i < kMany; ++i) RegisterTemporary(dir.Path(".t" + std::to_string(i)).c_str());
    // Taken off and registered again: the nodes are used again.
    for (int i = 0; i < kMany; i += 2) UnregisterTemporary(dir.Path(".t" + std::to_string(i)).c_str());
    for (int i = 0; i < kMany; i += 2) RegisterTemporary(dir.Path(".t" + std::to_string(i)).c_str());
  }));
  for (int i = 0; i < kMany; ++i) EXPECT_FALSE(dir.Exists(".t" + std::to_string(i))) << i;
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

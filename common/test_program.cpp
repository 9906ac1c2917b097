#include "common/test_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vm {

pid_t StartProgram(const ProgramStart& start) {
  std::vector<char*> argv{const_cast<char*>(start.program.c_str())};
  for (const std::string& a : start.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : start.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Above the three standard numbers, so that none of the dup2 calls below
  // replaces it before it is used.
  const int null = ::fcntl(::open("/dev/null", O_RDWR), F_DUPFD, 3);
  ::dup2(start.in >= 0 ? start.in : null, 0);
  ::dup2(start.out >= 0 ? start.out : null, 1);
  ::dup2(start.err >= 0 ? start.err : null, 2);
  // The test's other descriptors (the far ends of its pipes) stay behind.
  ::close_range(3, ~0U, 0);
  if (start.file_limit > 0) {
    const struct rlimit limit = {start.file_limit, start.file_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (::chdir(start.dir.c_str()) != 0) ::_exit(126);
  ::execve(start.program.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

int WaitProgram(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::string CopyWithoutInstalledData(const std::string& program, const std::string& dir) {
  const std::string bin = dir + "/bin";
  const std::string copy = bin + "/" + program.substr(program.find_last_of('/') + 1);
  if (::mkdir(bin.c_str(), 0700) != 0 && errno != EEXIST) return {};
  const int in = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
  bool ok = in >= 0 && out >= 0;
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    ok = n > 0 && ::write(out, buffer, static_cast<std::size_t>(n)) == n;
  }
  if (in >= 0) ::close(in);
  if (out >= 0 && ::close(out) != 0) ok = false;
  return ok ? copy : std::string();
}

std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace vm

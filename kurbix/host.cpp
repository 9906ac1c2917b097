#include "kurbix/host.h"

#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/cp437.h"

namespace kurbix {

std::string RealHost::Environment(const char* name) {
  const char* value = std::getenv(name);
  // A std::string must not be built from a null pointer.
  return value == nullptr ? "" : value;
}

std::tm RealHost::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

namespace {

void Print(std::FILE* out, std::string_view cp437, bool bell) {
  // Subjects and names come from strangers: no byte of them is sent to the
  // terminal as a control.
  const std::string shown = vm::ToConsoleShown(cp437);
  std::fwrite(shown.data(), 1, shown.size(), out);
  if (bell) std::fputc('\a', out);
  std::fputc('\n', out);
}

}  // namespace

void RealHost::PrintLine(std::string_view cp437, bool bell) { Print(stdout, cp437, bell); }

void RealHost::PrintError(std::string_view cp437, bool bell) {
  // On a terminal the message comes below the rows printed before it.
  std::fflush(stdout);
  Print(stderr, cp437, bell);
  std::fflush(stderr);
}

void RealHost::Flush() { std::fflush(stdout); }

bool RealHost::ScrollLock() {
  if (!Environment("KURBIX_DIAG").empty()) return true;
  if (!isatty(STDIN_FILENO)) return false;
  char flags = 0;
  if (ioctl(STDIN_FILENO, KDGKBLED, &flags) != 0) return false;
  return (flags & K_SCROLLLOCK) != 0;
}

void RealHost::WaitForKey(int seconds) {
  std::fflush(stdout);
  if (!isatty(STDIN_FILENO)) return;
  termios saved{};
  const bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios keys = saved;
    // Without ICANON a key arrives at once instead of after Enter.
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (true) {
    // Worked out anew on each pass, so a signal that interrupts poll does not restart the full
    // wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, static_cast<int>(left));
    if (ready > 0) {
      char key = 0;
      // A key, or the end of the input: either way there is nothing to wait for.
      (void)read(STDIN_FILENO, &key, 1);
      break;
    }
    if (ready < 0 && errno != EINTR) break;
  }
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace kurbix

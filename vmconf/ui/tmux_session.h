#pragma once
// Test support: runs a program in a real terminal (tmux, 80 x 25,
// TERM=xterm-256color, UTF-8) on a private tmux socket, so that parallel
// tests and anyone's own tmux sessions never meet. Header only; for tests.
//
//   if (!TmuxSession::Available()) GTEST_SKIP() << "tmux fehlt";
//   TmuxSession t(std::string(VM_BIN_DIR) + "/uidemo");
//   ASSERT_TRUE(t.WaitFor("Name:")) << t.Capture();
//   t.SendText("Grüße");            // typed literally (UTF-8)
//   t.SendKeys({"Tab", "M-e"});     // tmux key names: Enter, Escape, F1, M-x, C-x, BTab
//   ASSERT_TRUE(t.WaitForExit());   // the program ended; its status:
//   EXPECT_EQ(t.ExitStatus(), 0);

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vmconf::ui::testing {

class TmuxSession {
 public:
  // How long a wait may take before it fails: generous, since ctest runs
  // many tests side by side (and sanitized programs start slowly); a wait
  // that is met returns at once.
  static constexpr int kWaitMs = 15000;

  static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // Starts `command` (a shell command line) in `cwd` (empty: the current
  // directory). `env` entries ("NAME=value") are set for the program, and
  // VMTEST_DIR names a fresh directory of this session (removed at the end),
  // e.g. for files the program writes: "prog \"$VMTEST_DIR/out\"".
  explicit TmuxSession(const std::string& command, const std::string& cwd = "",
                       const std::vector<std::string>& env = {}) {
    static std::atomic<int> counter{0};
    socket_ = "vmtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
    char tmpl[] = "/tmp/vmtmux-XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : "/tmp";
    status_file_ = dir_ + "/status";
    std::string vars = "TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8";
    for (const auto& e : env) {
      vars += ' ';  // not " " + ...: GCC 12 at -O3 warns falsely (-Wrestrict) about that
      vars += Quote(e);
    }
    std::string inner = "VMTEST_DIR=" + Quote(dir_) + "; export VMTEST_DIR; " +
                        (cwd.empty() ? "" : "cd " + Quote(cwd) + " && ") + "env -u LINES -u COLUMNS " + vars + " " +
                        command + "; echo $? > " + Quote(status_file_);
    Tmux("new-session -d -x 80 -y 25 -s main " + Quote("sh -c " + Quote(inner)));
    Tmux("set-option -t main status off");
  }

  ~TmuxSession() {
    Tmux("kill-server");
    std::system(("rm -rf " + Quote(dir_)).c_str());
  }

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names, each sent as one key.
  void SendKeys(const std::vector<std::string>& keys) {
    for (const auto& k : keys) {
      Tmux("send-keys -t main " + Quote(k));
      Pause();
    }
  }
  // Text typed character by character (UTF-8).
  void SendText(const std::string& text) {
    Tmux("send-keys -t main -l " + Quote(text));
    Pause();
  }

  // Resizes the terminal (the program gets SIGWINCH).
  void Resize(int cols, int rows) {
    Tmux("resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    Pause();
  }

  // The screen as UTF-8 lines.
  std::string Capture() const { return Output("capture-pane -p -t main"); }
  // With colours as escape sequences (capture-pane -e).
  std::string CaptureWithColours() const { return Output("capture-pane -p -e -t main"); }

  bool WaitFor(const std::string& text, int timeout_ms = kWaitMs) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  bool WaitForExit(int timeout_ms = kWaitMs) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
      if (ExitStatus() >= 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // The program's exit status, -1 while it runs.
  int ExitStatus() const {
    std::ifstream in(status_file_);
    int status = -1;
    if (!(in >> status)) return -1;
    return status;
  }

  const std::string& dir() const { return dir_; }

  // A tmux format of the pane, e.g. "#{alternate_on} #{mouse_any_flag}".
  std::string Format(const std::string& format) const {
    std::string out = Output("display-message -p -t main " + Quote(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Waits until the format gives expected (tmux may still be reading the
  // program's last bytes); returns the last value.
  std::string WaitForFormat(const std::string& format, const std::string& expected, int timeout_ms = kWaitMs) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string value;
    do {
      value = Format(format);
      if (value == expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return value;
  }

  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

 private:
  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }
  std::string Base() const {
    return "LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -L " + Quote(socket_) + " ";
  }
  void Tmux(const std::string& args) const {
    std::system((Base() + args + " >/dev/null 2>&1").c_str());
  }
  std::string Output(const std::string& args) const {
    std::string out;
    if (FILE* p = popen((Base() + args + " 2>/dev/null").c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

  std::string socket_, dir_, status_file_;
};

}  // namespace vmconf::ui::testing

// The real programs ended by a signal in the middle of their work, and
// stopped by a file-size limit: no temporary is left, the old target is
// whole, and the exit status tells what happened.

#include <dirent.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/temp_dir.h"
#include "common/test_program.h"
#include "kurbix/buffer_end.h"

namespace {

// Starts program in dir with the given arguments and environment; every
// standard stream goes to /dev/null. file_limit (bytes, 0: none) is set as
// RLIMIT_FSIZE in the child, as `ulimit -f` would.
pid_t Start(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env, rlim_t file_limit = 0) {
  std::vector<std::string> env_text = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
  for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
  return vm::StartProgram(
      {.program = program, .args = args, .env = env_text, .dir = dir, .file_limit = file_limit});
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

bool HasHiddenFile(const std::string& dir) {
  for (const std::string& name : Names(dir)) {
    if (name[0] == '.') return true;
  }
  return false;
}

// True while the process holds a file of this name open (its descriptors
// in /proc).
bool HasOpen(pid_t pid, const std::string& name) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const std::string& fd : Names(fds)) {
    char target[4096];
    const ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string path(target, static_cast<std::size_t>(n));
    if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) {
      return true;
    }
  }
  return false;
}

// Waits, without sleeping, until seen() holds while the process still
// runs; false when it ended first (then it has been reaped into *status).
bool RunsUntil(pid_t pid, const std::function<bool()>& seen, int* status) {
  for (;;) {
    if (seen()) return true;
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == pid) {
      *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
      return false;
    }
    sched_yield();
  }
}

// A Zerberus 3.8 buffer of `messages` messages of `body` bytes each.
std::string ZerberusBuffer(int messages, std::size_t body) {
  const std::string text(body, 'x');
  std::string out;
  out.reserve(static_cast<std::size_t>(messages) * (body + 64));
  for (int i = 0; i < messages; ++i) {
    out += "a\r\ns\r\nx\r\n940101\r\n\r\nm" + std::to_string(i) + "\r\nT\r\n " + std::to_string(body) + "\r\n";
    out += text;
  }
  return out;
}

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The size of the first hidden file in dir (0: none).
std::uint64_t HiddenFileSize(const std::string& dir) {
  for (const std::string& name : Names(dir)) {
    struct stat st;
    if (name[0] == '.' && stat((dir + "/" + name).c_str(), &st) == 0) return static_cast<std::uint64_t>(st.st_size);
  }
  return 0;
}

// The converter ended by each ending signal, once as soon as it writes into
// its hidden temporary beside the target and once while its writer thread
// is at work on it: the signal reaches the converter's own thread, which
// removes the temporary, and the old target stays.
TEST(EndedBySignal, KonvbufLeavesNoTemporaryAndTheOldTarget) {
  vm::TempDir dir;
  dir.Write("a.z38", ZerberusBuffer(1500, 64 * 1024));
  dir.Write("b.zer", "alter Puffer");
  const struct Moment {
    const char* name;
    std::function<bool(pid_t)> reached;
  } moments[] = {
      {"its temporary is there", [&](pid_t) { return HasHiddenFile(dir.path()); }},
      {"its writer thread has written 1 MB",
       [&](pid_t pid) {
         return Names("/proc/" + std::to_string(pid) + "/task").size() >= 2 &&
                HiddenFileSize(dir.path()) >= 1024 * 1024;
       }},
  };
  for (const Moment& moment : moments) {
    for (int signal_number : kSignals) {
      SCOPED_TRACE(std::string(moment.name) + ", signal " + std::to_string(signal_number));
      const pid_t pid = Start(dir.path(), VM_BIN_DIR "/konvbuf", {"-3z", "a.z38", "b.zer"}, {});
      int status = -1;
      ASSERT_TRUE(RunsUntil(pid, [&] { return moment.reached(pid); }, &status))
          << "ended before " << moment.name << ", status " << status;
      kill(pid, signal_number);
      EXPECT_EQ(vm::WaitProgram(pid), 128 + signal_number);
      EXPECT_FALSE(HasHiddenFile(dir.path()));
      EXPECT_EQ(dir.Read("b.zer"), "alter Puffer");
    }
  }
}

TEST(EndedBySignal, UnattendedStatisticsLeaveNoWorkFileAndTheOldReport) {
  vm::TempDir dir;
  dir.MakeDirectory("vm");
  dir.MakeDirectory("xp/AUTOEXEC");
  const std::string generate = "'" VM_BIN_DIR "/gen_base' '" + dir.Path("xp") + "' 40000 4000 10 >/dev/null";
  ASSERT_EQ(std::system(generate.c_str()), 0);
  ASSERT_EQ(std::system(("cp '" VM_DATA_DIR "/VMCONF.LNG' '" + dir.Path("vm") + "/'").c_str()), 0);
  dir.Write("vm/run.ini", "BRETT=/Z-NETZ/BRETT/0\r\nUSERSTATISTIK=JA\r\nANFANG=01.01.2026\r\n"
                          "ENDE=31.12.2026\r\nDATEINAME=" + dir.Path("bericht.txt") + "\r\n");
  dir.Write("bericht.txt", "alter Bericht");
  const std::map<std::string, std::string> env = {{"VM", dir.Path("vm")}, {"XP", dir.Path("xp")}};
  for (int signal_number : kSignals) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    const pid_t pid = Start(dir.path(), VM_BIN_DIR "/vmconf", {"/STATS:run.ini"}, env);
    int status = -1;
    // The message base is open while it is counted.
    ASSERT_TRUE(RunsUntil(pid, [&] { return HasOpen(pid, "/MSGS.DB1"); }, &status))
        << "ended before it read the message base, status " << status;
    kill(pid, signal_number);
    EXPECT_EQ(vm::WaitProgram(pid), 128 + signal_number);
    // The tally lives in memory only.
    EXPECT_FALSE(dir.Exists("vm/USRMAIL.QVZ"));
    EXPECT_FALSE(HasHiddenFile(dir.path()));
    EXPECT_FALSE(HasHiddenFile(dir.Path("vm")));
    EXPECT_EQ(dir.Read("bericht.txt"), "alter Bericht");
  }
}

std::uint64_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// kurbix -zer -a appends one message to a ZCONNECT buffer; killed in the
// middle of a large body, it leaves the buffer exactly as it was (no half
// message whose LEN: would swallow the next one), and the next run appends
// a whole message.
TEST(EndedBySignal, KurbixAppendLeavesTheBufferAsItWas) {
  vm::TempDir dir;
  dir.MakeDirectory("xp/AUTOEXEC");
  const std::string old = "EMP: /ALT\r\nLEN: 3\r\n\r\nalt";
  const std::string buffer = dir.Path("xp/AUTOEXEC/KRBX0000.ZER");
  dir.Write("KOPF.TMP", "EMP: /FIDO/TEST.GER\r\nABS: Anna@box.example\r\nBET: Hallo\r\nLEN: 7\r\n");
  const std::map<std::string, std::string> env = {{"XP", dir.Path("xp")}};
  const std::vector<std::string> args = {"-zer", "-a", "-nl", "-ns", "-o" + dir.Path("xp/AUTOEXEC")};
  // A body of 1 GB that takes no disk space (a sparse file): the run is far
  // from its end when the signal comes.
  dir.Write("VMOUT.TMP", "");
  ASSERT_EQ(::truncate(dir.Path("VMOUT.TMP").c_str(), 1ll << 30), 0);
  // A buffer that this run has to make goes again.
  for (int signal_number : kSignals) {
    SCOPED_TRACE("missing buffer, signal " + std::to_string(signal_number));
    bool stopped = false;
    for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
      ::unlink(buffer.c_str());
      const pid_t pid = Start(dir.path(), VM_BIN_DIR "/kurbix", args, env);
      int status = -1;
      if (!RunsUntil(pid, [&] { return SizeOf(buffer) > (1u << 20); }, &status)) continue;
      kill(pid, signal_number);
      EXPECT_EQ(vm::WaitProgram(pid), 128 + signal_number);
      stopped = true;
    }
    ASSERT_TRUE(stopped) << "every run ended before it could be stopped";
    EXPECT_FALSE(dir.Exists("xp/AUTOEXEC/KRBX0000.ZER"));
    EXPECT_FALSE(HasHiddenFile(dir.Path("xp/AUTOEXEC")));
  }
  for (int signal_number : kSignals) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    // A run that still got through first is taken back and tried again.
    bool stopped = false;
    for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
      dir.Write("xp/AUTOEXEC/KRBX0000.ZER", old);
      const pid_t pid = Start(dir.path(), VM_BIN_DIR "/kurbix", args, env);
      int status = -1;
      // Deep in the body: its header and the first megabyte are in.
      if (!RunsUntil(pid, [&] { return SizeOf(buffer) > old.size() + (1u << 20); }, &status)) continue;
      kill(pid, signal_number);
      EXPECT_EQ(vm::WaitProgram(pid), 128 + signal_number);
      stopped = true;
    }
    ASSERT_TRUE(stopped) << "every run ended before it could be stopped";
    EXPECT_EQ(dir.Read("xp/AUTOEXEC/KRBX0000.ZER"), old);
    EXPECT_FALSE(HasHiddenFile(dir.Path("xp/AUTOEXEC")));
  }
  dir.Write("VMOUT.TMP", "Inhalt\n");
  EXPECT_EQ(vm::WaitProgram(Start(dir.path(), VM_BIN_DIR "/kurbix", args, env)), 0);
  EXPECT_EQ(dir.Read("xp/AUTOEXEC/KRBX0000.ZER"),
            old + "EMP: /FIDO/TEST.GER\r\nABS: Anna@box.example\r\nBET: Hallo\r\nLEN: 7\r\n\r\nInhalt\n");
  std::unique_ptr<vm::File> file;
  ASSERT_TRUE(vm::Files().Open(buffer, vm::OpenMode::kRead, &file).ok());
  EXPECT_TRUE(kurbix::CheckBufferEnd(*file).ok());
}

TEST(FileSizeLimit, IsReportedLikeAFullDisk) {
  // Without SIGXFSZ ignored the limit would kill the program without a
  // word; now the write fails and the exit status is that of a full disk.
  vm::TempDir dir;
  dir.Write("a.z38", ZerberusBuffer(20, 16 * 1024));
  dir.Write("b.zer", "alter Puffer");
  EXPECT_EQ(vm::WaitProgram(Start(dir.path(), VM_BIN_DIR "/konvbuf", {"-3z", "a.z38", "b.zer"}, {}, 64 * 1024)),
            3);
  EXPECT_EQ(dir.Read("b.zer"), "alter Puffer");
  EXPECT_FALSE(HasHiddenFile(dir.path()));

  dir.MakeDirectory("xp/AUTOEXEC");
  dir.Write("KOPF.TMP", "EMP: /FIDO/TEST.GER\r\nABS: Anna@box.example\r\nBET: Hallo\r\n");
  dir.Write("VMOUT.TMP", std::string(256 * 1024, 'x') + "\n");
  const std::vector<std::string> before = Names(dir.path());
  const pid_t kurbix = Start(dir.path(), VM_BIN_DIR "/kurbix", {"-nl", "-ns"}, {{"XP", dir.Path("xp")}}, 64 * 1024);
  EXPECT_EQ(vm::WaitProgram(kurbix), 5);
  EXPECT_EQ(Names(dir.path()).size(), before.size()) << "a new or hidden file was left";
}

}  // namespace

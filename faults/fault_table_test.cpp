// One row per file the suite writes. Each row's save or rewrite runs again
// and again with the n-th write, create or rename failing (n = 1, 2, ...)
// until a run gets through; every failed run must leave the user's old
// files whole (byte for byte, or, for files that are only appended to,
// with the old bytes whole at their start), leave no temporary file behind,
// and tell the user why in German.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/files.h"
#include "common/signals.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "konvbuf/konvbuf.h"
#include "konvbuf/screen.h"
#include "kurbix/run.h"
#include "vmconf/core/run.h"
#include "vmconf/core/board_check.h"
#include "vmconf/core/services.h"
#include "vmconf/core/vmc_main.h"
#include "vmconf/core/window_fixture.h"
#include "vmconf/edit/edit.h"
#include "vmconf/rules/filtered.h"
#include "vmconf/rules/thread_file.h"
#include "vmconf/shuffler/shuffle.h"
#include "vmconf/shuffler/test_buffers.h"
#include "vmconf/shuffler/update.h"
#include "vmconf/stats/day_number.h"
#include "vmconf/stats/stat_run.h"
#include "vmconf/xpbase/xpbase_writer.h"

using namespace vm::literals;

namespace {

using Op = vm::FaultyFileSystem::Op;

// What a row's action reports.
struct Outcome {
  bool ok = false;
  std::string message;  // what the user is shown or what is logged (code page 437)
};

// One run of a row: a fresh directory and the fault to inject. The row lays
// out its files, calls Arm() right before the action and Disarm() after it.
class Attempt {
 public:
  Attempt(Op op, int nth, int error) : op_(op), nth_(nth), error_(error) {}
  // Instead of failing: the process ends by signal_number right after the
  // nth write (the action runs in a child process).
  struct Interrupted {
    int nth;
    int signal_number;
  };
  explicit Attempt(Interrupted i)
      : op_(Op::kWrite), nth_(0), error_(0), signal_nth_(i.nth), signal_(i.signal_number) {}

  vm::TempDir dir;

  // Run by Arm() first, after the row laid out its files (a test that
  // plants something under one of their names).
  std::function<void()> before_arm;

  void Arm() {
    if (before_arm) before_arm();
    names_before_ = Tree();
    for (const std::string& name : Tree()) before_[name] = dir.Read(name);
    faulty_.Reset();
    if (nth_ > 0) faulty_.FailNth(op_, nth_, error_);
    if (signal_ != 0) {
      SaveSnapshot();
      faulty_.AfterWrite([this, writes = 0](const std::string&) mutable {
        if (++writes == signal_nth_) ::kill(::getpid(), signal_);
      });
    }
    scope_ = std::make_unique<vm::ScopedFileSystem>(faulty_);
  }
  // The files as Arm() found them, read back in the parent of an
  // interrupted attempt (its Arm() ran in the child).
  void LoadSnapshot() {
    before_.clear();
    names_before_.clear();
    const std::string list = snapshot_.Read("names");
    std::size_t at = 0;
    for (int i = 0; at < list.size(); ++i) {
      const std::size_t lf = list.find('\n', at);
      const std::string name = list.substr(at, lf - at);
      names_before_.insert(name);
      before_[name] = snapshot_.Read(std::to_string(i));
      at = lf + 1;
    }
  }
  void Disarm() { scope_.reset(); }
  // The armed file system, for a row that plays another program's part
  // (BeforeOp) while its action runs.
  vm::FaultyFileSystem& faulty() { return faulty_; }

  const std::map<std::string, std::string>& before() const { return before_; }
  const std::set<std::string>& names_before() const { return names_before_; }

  // Every file below the directory, as a path relative to it.
  std::set<std::string> Tree() const {
    std::set<std::string> out;
    Walk("", &out);
    return out;
  }

 private:
  void Walk(const std::string& rel, std::set<std::string>* out) const {
    std::vector<std::string> names;
    if (!vm::RealFileSystem().List(rel.empty() ? dir.path() : dir.Path(rel), &names).ok()) return;
    for (const std::string& name : names) {
      const std::string path = rel.empty() ? name : rel + "/" + name;
      if (vm::RealFileSystem().IsDirectory(dir.Path(path))) {
        Walk(path, out);
      } else {
        out->insert(path);
      }
    }
  }

  void SaveSnapshot() {
    std::string list;
    int i = 0;
    for (const auto& [name, bytes] : before_) {
      list += name + "\n";
      snapshot_.Write(std::to_string(i++), bytes);
    }
    snapshot_.Write("names", list);
  }

  Op op_;
  int nth_;
  int error_;
  int signal_nth_ = 0;
  int signal_ = 0;
  vm::TempDir snapshot_;
  vm::FaultyFileSystem faulty_;
  std::unique_ptr<vm::ScopedFileSystem> scope_;
  std::map<std::string, std::string> before_;
  std::set<std::string> names_before_;
};

struct Row {
  const char* name;
  // Files of the user that a failed run must leave byte for byte as they were.
  std::vector<std::string> whole;
  // Files that are only appended to: a failed run keeps their old bytes at
  // their start (an entry that was written completely may stay).
  std::vector<std::string> appended;
  // The message names the reason (Datenträger voll ..., "wird gerade von
  // einem anderen Programm bearbeitet"): false where only a language key of
  // the help window comes back, or a fixed text ("Eintrag in KURBIX.LOG
  // nicht geschrieben !").
  bool names_reason;
  std::function<Outcome(Attempt&)> run;
};

std::string Join(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + "\n";
  return out;
}

std::string Join(const std::vector<vmconf::Notice>& notices) {
  std::string out;
  for (const vmconf::Notice& n : notices) out += n.text + "\n";
  return out;
}

// ------------------------------------------------------------ the rows

// The main window's save of the option file.
Outcome SaveOptionFile(Attempt& a) {
  vmconf::WindowFixture fx;  // its own directory is not used
  a.dir.MakeDirectory("vm");
  a.dir.Write("vm/TEST.VMC", "/U:Alt\r\n");
  vmconf::ThisRun().VmDir = a.dir.Path("vm") + "/";
  vmconf::ThisRun().XpDir = a.dir.Path("xp") + "/";
  vmconf::ThisRun().ConfigPath = vmconf::ThisRun().VmDir + "TEST.VMC";
  (void)vm::Files().Stamp(vmconf::ThisRun().ConfigPath, &vmconf::ThisRun().ConfigStamp);  // as start-up read it
  vmconf::ThisRun().Flags.KB = true;
  vmconf::VMCMain w;
  w.ApplyColours();
  w.Show();
  w.TName.SetText("Neu");
  vmconf::ThisRun().Modified = true;
  a.Arm();
  w.SaveAction();
  a.Disarm();
  return {!vmconf::ThisRun().Modified, Join(fx.rec.notices)};
}

// The filter-file editor's save.
Outcome SaveFilterFile(Attempt& a) {
  vmconf::WindowFixture fx;
  vmconf::ThisRun().VmDir = a.dir.path() + "/";
  vmconf::ThisRun().Flags.KB = true;
  a.dir.Write("REGELN.TXT", "; alt\r\n");
  vmconf::rules::Filtered ed;
  vmconf::SetEditorTarget(a.dir.Path("REGELN.TXT") + "|FilterEd");
  if (!ed.Open()) return {false, "nicht geöffnet"};
  ed.TStBrett.SetText("/NEU");
  a.Arm();
  const bool ok = ed.Save();
  a.Disarm();
  return {ok, Join(fx.rec.notices)};
}

// A thread rule's slot written into THREAD.VM in place.
Outcome WriteThreadSlot(Attempt& a) {
  a.dir.Write("THREAD.VM", std::string(400000, ' '));
  vmconf::rules::ThreadFile file;
  a.Arm();
  vm::Status s = file.Open(a.dir.Path("THREAD.VM"));
  if (s.ok()) s = file.WriteSlot(1, vmconf::rules::NewThreadSlot("<1@a>"));
  file.Close();
  a.Disarm();
  return {s.ok(), s.message()};
}

// THREAD.VM made when it is missing.
Outcome CreateThreadFile(Attempt& a) {
  a.dir.Write("FILTER.TXT", "; bleibt\r\n");
  vmconf::rules::ThreadFile file;
  a.Arm();
  const vm::Status s = file.Create(a.dir.Path("THREAD.VM"));
  file.Close();
  a.Disarm();
  return {s.ok(), s.message()};
}

// The side-file editor's save of TERMIN.TXT (board line and text).
Outcome SaveSideFile(Attempt& a) {
  vmconf::WindowFixture fx;
  vmconf::ThisRun().VmDir = a.dir.path() + "/";
  vmconf::ThisRun().Flags.KB = true;
  a.dir.Write("TERMIN.TXT", "\xAF/TERMINE\r\n01.01. Neujahr\r\n");
  vmconf::edit::Edit edit;
  vmconf::SetEditorTarget(vmconf::ThisRun().VmDir + "TERMIN.TXT");
  edit.Open(false);
  edit.TEditor.SetText("24.12. Heiligabend\r\n");
  a.Arm();
  edit.BSpeichern.RaiseClick();
  a.Disarm();
  return {fx.rec.notices.empty(), Join(fx.rec.notices)};
}

// The board creation queued for CrossPoint.
Outcome QueueBoard(Attempt& a) {
  vmconf::WindowFixture fx;
  vmconf::ThisRun().XpDir = a.dir.path() + "/";
  a.dir.MakeDirectory("AUTOEXEC");
  const std::string earlier = vmconf::ComposeBoardCreation("Alt", "19960309", "1");
  a.dir.Write("AUTOEXEC/VMCONF.ZER", earlier);
  a.Arm();
  const bool ok = vmconf::QueueBoardCreation("Privat");
  a.Disarm();
  return {ok, Join(fx.rec.shown) + Join(fx.rec.notices)};
}

// Where a statistics run puts its report.
enum class StatsOutput {
  kCopy,      // copied to a file of the user's choice
  kWorkFile,  // the work file STATS.TXT itself chosen as the output file
  kPost,      // posted as AUTOEXEC/VSTATn.MSG and .ZER
};

Outcome RunStats(Attempt& a, StatsOutput output) {
  const bool post = output == StatsOutput::kPost;
  vmconf::WindowFixture fx;
  const std::string vm_dir = a.dir.Path("vm") + "/";
  const std::string xp_dir = a.dir.Path("xp") + "/";
  a.dir.MakeDirectory("vm");
  a.dir.MakeDirectory("xp/AUTOEXEC");
  vmconf::ThisRun().VmDir = vm_dir;
  vmconf::ThisRun().XpDir = xp_dir;
  vmconf::xp::XpBaseFixture base;
  const vmconf::xp::BoardNumber test = base.AddBoard("A/TEST");
  base.AddMessage({.board = test, .date = {5, 3, 1996},
                   .header_lines = {"ABS: Anna@box.de", "BET: Hallo", "EDA: 19960305101500W+1"},
                   .text = "Hallo\r\n"});
  if (!base.WriteTo(xp_dir).ok()) return {false, "kein Fixture"};
  a.dir.Write("vm/BERICHT.TXT", "alter Bericht\r\n");
  a.dir.Write("vm/STATS.TXT", "Bericht von gestern\r\n");
  a.dir.Write("xp/AUTOEXEC/VSTAT1.MSG", "alt");
  a.dir.Write("xp/AUTOEXEC/VSTAT1.ZER", "alt");
  const std::int32_t today = vmconf::stats::DateToDayNumber("09.03.1996");
  vmconf::stats::StatsForm form = vmconf::stats::OpeningForm(vm_dir, xp_dir, today, nullptr);
  form.LWahl = form.LBrett;
  form.LBrett.clear();
  form.TAnfangsDatum = "03.03.1996";
  form.TEndDatum = "09.03.1996";
  form.KDatei = !post;
  form.TDatei = vm_dir + (output == StatsOutput::kWorkFile ? "STATS.TXT" : "BERICHT.TXT");
  form.KBrett = post;
  form.KVersenden = post;
  form.TEmp = "Otto";
  form = vmconf::stats::FormToRun(form, vm_dir);
  if (auto failure = vmconf::stats::CheckForm(form)) return {false, failure->key};
  vmconf::stats::BarPen pen;
  vmconf::stats::RunHooks hooks;
  hooks.pen = &pen;
  a.Arm();
  const vmconf::stats::RunResult result = vmconf::stats::RunStatistics(form, vm_dir, xp_dir, today, hooks);
  a.Disarm();
  return {result.ok, Join(result.messages)};
}

// The Shuffler's rewrite of the outgoing buffer.
Outcome RewriteBuffer(Attempt& a) {
  using vmconf::shuffler::fixtures::Message;
  a.dir.MakeDirectory("vm");
  a.dir.MakeDirectory("xp");
  a.dir.Write("xp/02400005.PP",
              Message({"EMP: /FIDO/TEST", "MID: <7>", "BET: Eins"}, "Text\r\n--- alt\r\n") +
                  Message({"EMP: /FIDO/TEST", "MID: <8>", "BET: Zwei"}, "Zwei\r\n"));
  a.dir.Write("vm/SHUFFMID.QVZ", "MID: <1>\r\n");
  vmconf::shuffler::RewriteRequest request{.buffer_path = a.dir.Path("xp/02400005.PP"),
                                           .vm_dir = a.dir.Path("vm") + "/",
                                           .mid = "MID: <7>",
                                           .tearline = "neu",
                                           .origin = "Neue Box"};
  vmconf::shuffler::RewriteResult result;
  a.Arm();
  const vm::Status s = vmconf::shuffler::RewriteBuffer(request, &result);
  a.Disarm();
  return {s.ok(), s.message()};
}

// The Shuffler's update, laid out: one board message in MSGS.DB1 and
// MPUFFER.10, its changed copy in the outgoing buffer, its MID listed in
// SHUFFMID.QVZ. False when the base could not be written.
bool LayOutUpdate(Attempt& a) {
  using vmconf::shuffler::fixtures::OutMessage;
  a.dir.MakeDirectory("vm");
  a.dir.MakeDirectory("xp");
  vmconf::xp::XpBaseFixture base;
  const vmconf::xp::BoardNumber board = base.AddBoard("A/FIDO/TEST");
  const std::vector<std::string> header = {"EMP: /FIDO/TEST", "ABS: Hans@2:240/5.1", "MID: m1@a",
                                           "BET: Eins"};
  base.AddMessage({.board = board, .flags = 0x01, .storage = 10, .header_lines = header,
                   .text = "Alter Text\r\n"});
  if (!base.WriteTo(a.dir.Path("xp")).ok()) return false;
  a.dir.Write("xp/02400005.PP", OutMessage(header, "XP", "Neuer Text\r\n--- neu\r\n"));
  a.dir.Write("vm/SHUFFMID.QVZ", "MID: m1@a\r\n");
  return true;
}

// The Shuffler's update of MSGS.DB1: a new copy appended to MPUFFER.10 and
// the record pointed at it.
Outcome UpdateDatabase(Attempt& a) {
  if (!LayOutUpdate(a)) return {false, "kein Fixture"};
  a.Arm();
  const vmconf::shuffler::UpdateResult result = vmconf::shuffler::UpdateDatabase(
      a.dir.Path("xp/"), a.dir.Path("vm/"), a.dir.Path("xp/02400005.PP"));
  a.Disarm();
  return {result.outcome == vmconf::shuffler::UpdateOutcome::kDone, result.message};
}

// Appends bytes as another program that takes no lock (CrossPoint) does.
void ForeignAppend(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The update while CrossPoint appends a message of its own to MPUFFER.10:
// its bytes stay, and the record points at where the new copy landed.
// What CrossPoint appends to MPUFFER.10 in the row below.
const char kCrossPointCopy[] = "EMP: /FIDO/ANDERS\r\nMID: fremd@x\r\n\r\nFremder Text\r\n";

Outcome UpdateWhileCrossPointAppends(Attempt& a) {
  if (!LayOutUpdate(a)) return {false, "kein Fixture"};
  a.Arm();
  bool appended = false;
  a.faulty().BeforeOp(Op::kWrite, [&](const std::string& path) {
    if (appended || vm::BaseName(path) != "MPUFFER.10") return;
    appended = true;
    ForeignAppend(path, kCrossPointCopy);
  });
  const vmconf::shuffler::UpdateResult result = vmconf::shuffler::UpdateDatabase(
      a.dir.Path("xp/"), a.dir.Path("vm/"), a.dir.Path("xp/02400005.PP"));
  a.Disarm();
  return {result.outcome == vmconf::shuffler::UpdateOutcome::kDone, result.message};
}

// Runs fn with the directory of the attempt as the current directory.
template <typename Fn>
auto InDirectory(Attempt& a, Fn fn) {
  char old_dir[4096];
  EXPECT_NE(::getcwd(old_dir, sizeof old_dir), nullptr);
  EXPECT_EQ(::chdir(a.dir.path().c_str()), 0);
  auto result = fn();
  EXPECT_EQ(::chdir(old_dir), 0);
  return result;
}

// konvbuf's target.
Outcome Convert(Attempt& a) {
  std::string source;
  for (int i = 0; i < 50; ++i) {
    source += "a\r\ns\r\nx\r\n940101\r\n\r\nm" + std::to_string(i) + "\r\nT\r\n 1\r\ny";
  }
  a.dir.Write("a.z38", source);
  a.dir.Write("b.zer", "alter Puffer");
  return InDirectory(a, [&a] {
    std::FILE* null = std::fopen("/dev/null", "w");
    konvbuf::Screen screen(null, null, false);
    a.Arm();
    const int code = konvbuf::Run({"-3Z", "A.Z38", "B.ZER"}, screen);
    a.Disarm();
    screen.Finish();
    std::fclose(null);
    return Outcome{code == 0, screen.Text()};
  });
}

// konvbuf's target from a FIFO, which goes through a spool file in the
// attempt's directory first (the FIFO itself lies elsewhere: nobody else
// may read it).
Outcome ConvertFromFifo(Attempt& a) {
  std::string source;
  for (int i = 0; i < 20; ++i) source += "a\r\ns\r\nx\r\n940101\r\n\r\nm" + std::to_string(i) + "\r\nT\r\n 1\r\ny";
  a.dir.Write("b.zer", "alter Puffer");
  vm::TempDir outside;
  const std::string fifo = outside.Path("fifo");
  if (::mkfifo(fifo.c_str(), 0600) != 0) return {false, "mkfifo"};
  // Fewer bytes than a pipe holds: the writer is done even when nobody reads.
  // A run that fails after opening the source closes it before the writer
  // wrote: the write then fails (EPIPE) instead of ending the test program.
  ::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&fifo, &source] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const ssize_t n = ::write(fd, source.data(), source.size());
    (void)n;
    ::close(fd);
  });
  return InDirectory(a, [&] {
    std::FILE* null = std::fopen("/dev/null", "w");
    konvbuf::Screen screen(null, null, false);
    a.Arm();
    const int code = konvbuf::Run({"-3z", fifo, "b.zer"}, screen, a.dir.path());
    a.Disarm();
    writer.join();
    screen.Finish();
    std::fclose(null);
    return Outcome{code == 0, screen.Text()};
  });
}

// A kurbix run's surroundings: XP in the attempt's directory, a fixed clock.
class QuietHost : public kurbix::Host {
 public:
  explicit QuietHost(std::string xp) : xp_(std::move(xp)) {}
  std::string Environment(const char* name) override { return std::string(name) == "XP" ? xp_ : ""; }
  std::tm Now() override {
    std::tm t{};
    t.tm_year = 96, t.tm_mon = 2, t.tm_mday = 9, t.tm_hour = 12;
    return t;
  }
  void PrintLine(std::string_view cp437, bool) override { screen.append(cp437).append("\n"); }
  void Flush() override {}
  bool ScrollLock() override { return false; }
  void WaitForKey(int) override {}
  std::string screen;

 private:
  std::string xp_;
};

// kurbix with the filter's files in the current directory and args.
Outcome Kurbix(Attempt& a, const std::vector<std::string>& args, const std::string& mail = "Inhalt\n") {
  a.dir.MakeDirectory("xp/AUTOEXEC");
  a.dir.Write("KOPF.TMP", "EMP: /FIDO/TEST.GER\r\nABS: Anna@box.example\r\nBET: Hallo\r\nLEN: 7\r\n");
  a.dir.Write("VMOUT.TMP", mail);
  a.dir.Write("KRBX0000.MSG", "frühere Nachricht\r\n"_cp437);
  a.dir.Write("xp/AUTOEXEC/KRBX0000.ZER", "EMP: /ALT\r\nLEN: 3\r\n\r\nalt");
  a.dir.Write("KURBIX.LOG", "09.03.96 11:00:00  alter Eintrag\r\n");
  a.dir.Write("xp/AUTOEXEC/KRBXSTAT.MSG", "Empfaenger: Sysop\r\n\r\nalter Status\r\n");
  QuietHost host(a.dir.Path("xp"));
  const int code = InDirectory(a, [&] {
    a.Arm();
    const int c = kurbix::Run(args, host);
    a.Disarm();
    return c;
  });
  // Every failure line of kurbix ends with " !", also where the exit code
  // stays 0 (the log or the status mail could not be written).
  const bool failure_line = host.screen.find(" !\a\n") != std::string::npos ||
                            host.screen.find(" !\n") != std::string::npos;
  return {code == kurbix::kExitWritten && !failure_line, host.screen};
}

// kurbix while another run takes the name this one is about to claim
// (KRBX0001.MSG): the other run's file stays, this one takes KRBX0002.MSG.
Outcome KurbixNameTakenMeanwhile(Attempt& a) {
  a.dir.MakeDirectory("xp/AUTOEXEC");
  a.dir.Write("KOPF.TMP", "EMP: /FIDO/TEST.GER\r\nABS: Anna@box.example\r\nBET: Hallo\r\nLEN: 7\r\n");
  a.dir.Write("VMOUT.TMP", "Inhalt\n");
  a.dir.Write("KRBX0000.MSG", "frühere Nachricht\r\n"_cp437);
  QuietHost host(a.dir.Path("xp"));
  const int code = InDirectory(a, [&] {
    a.Arm();
    bool taken = false;
    a.faulty().BeforeOp(Op::kCreate, [&](const std::string& path) {
      if (taken || vm::BaseName(path).rfind(".~", 0) != 0) return;
      taken = true;
      ForeignAppend(a.dir.Path("KRBX0001.MSG"), "Nachricht eines anderen Laufs\r\n");
    });
    const int c = kurbix::Run({"-nl", "-ns"}, host);
    a.Disarm();
    return c;
  });
  return {code == kurbix::kExitWritten && a.dir.Exists("KRBX0002.MSG"), host.screen};
}

// The rows. Where a folder's own tests go deeper into one file, this table
// calls the same interface once more, so that it is the overview of all.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"option file TEST.VMC", {"vm/TEST.VMC"}, {}, true, SaveOptionFile},
      {"filter file REGELN.TXT", {"REGELN.TXT"}, {}, true, SaveFilterFile},
      {"THREAD.VM slot", {"THREAD.VM"}, {}, true, WriteThreadSlot},
      {"THREAD.VM created", {"FILTER.TXT"}, {}, true, CreateThreadFile},
      {"side file TERMIN.TXT", {"TERMIN.TXT"}, {}, true, SaveSideFile},
      {"board creation AUTOEXEC/VMCONF.ZER", {"AUTOEXEC/VMCONF.ZER"}, {}, false, QueueBoard},
      {"statistics report copied to a file",
       {"vm/BERICHT.TXT", "xp/MSGS.DB1", "xp/BRETTER.DB1"}, {}, true,
       [](Attempt& a) { return RunStats(a, StatsOutput::kCopy); }},
      {"statistics report into STATS.TXT chosen as output", {"vm/STATS.TXT", "vm/BERICHT.TXT"}, {},
       true, [](Attempt& a) { return RunStats(a, StatsOutput::kWorkFile); }},
      {"statistics AUTOEXEC/VSTATn.MSG and .ZER",
       {"xp/AUTOEXEC/VSTAT1.MSG", "xp/AUTOEXEC/VSTAT1.ZER", "xp/MSGS.DB1"}, {}, true,
       [](Attempt& a) { return RunStats(a, StatsOutput::kPost); }},
      {"Shuffler outgoing buffer .PP", {"xp/02400005.PP", "vm/SHUFFMID.QVZ"}, {}, true, RewriteBuffer},
      {"Shuffler MSGS.DB1 and MPUFFER.10", {"xp/MSGS.DB1", "vm/SHUFFMID.QVZ", "xp/02400005.PP"},
       {"xp/MPUFFER.10"}, true, UpdateDatabase},
      {"Shuffler MPUFFER.10 while CrossPoint appends to it",
       {"xp/MSGS.DB1", "vm/SHUFFMID.QVZ", "xp/02400005.PP"}, {"xp/MPUFFER.10"}, true,
       UpdateWhileCrossPointAppends},
      {"konvbuf target", {"b.zer", "a.z38"}, {}, true, Convert},
      {"konvbuf target from a FIFO through its spool", {"b.zer"}, {}, true, ConvertFromFifo},
      {"kurbix new KRBXnnnn.MSG", {"KRBX0000.MSG", "KOPF.TMP", "VMOUT.TMP"},
       {"KURBIX.LOG", "xp/AUTOEXEC/KRBXSTAT.MSG"}, true,
       [](Attempt& a) { return Kurbix(a, {"-nl", "-ns"}); }},
      {"kurbix KRBX0000.ZER appended", {"KOPF.TMP", "VMOUT.TMP", "xp/AUTOEXEC/KRBX0000.ZER"}, {},
       true, [](Attempt& a) { return Kurbix(a, {"-zer", "-a", "-nl", "-ns", "-o" + a.dir.Path("xp/AUTOEXEC")}); }},
      // Appended in pieces: a signal between two of them takes the message back.
      {"kurbix KRBX0000.ZER appended, a body of several pieces",
       {"KOPF.TMP", "VMOUT.TMP", "xp/AUTOEXEC/KRBX0000.ZER"}, {}, true,
       [](Attempt& a) {
         return Kurbix(a, {"-zer", "-a", "-nl", "-ns", "-o" + a.dir.Path("xp/AUTOEXEC")},
                       std::string(300 * 1024, 'x'));
       }},
      {"kurbix KURBIX.LOG and KRBXSTAT.MSG", {"KRBX0000.MSG"},
       {"KURBIX.LOG", "xp/AUTOEXEC/KRBXSTAT.MSG"}, false,
       [](Attempt& a) { return Kurbix(a, {"-txt"}); }},
      {"kurbix KRBXnnnn.MSG taken meanwhile by another run",
       {"KRBX0000.MSG", "KOPF.TMP", "VMOUT.TMP"}, {}, false, KurbixNameTakenMeanwhile},
  };
  return rows;
}

struct Fault {
  Op op;
  int error;
  const char* name;
};

const Fault kFaults[] = {
    {Op::kWrite, ENOSPC, "disk full"},
    {Op::kRename, EIO, "failed rename"},
    {Op::kCreate, EACCES, "failed create"},
    // Another program of the suite holds the file's lock: nothing may be
    // written, and the message says the file is being worked on.
    {Op::kLock, EAGAIN, "lock held by another program"},
};

class FaultTable : public ::testing::TestWithParam<size_t> {};

TEST_P(FaultTable, EveryFailureLeavesTheOldFilesAndSaysWhy) {
  const Row& row = Rows()[GetParam()];
  // A run without faults first: the row must change its files (else it
  // would prove nothing) and tells which new files a run may leave.
  std::set<std::string> made;
  std::map<std::string, std::size_t> appended_after;  // sizes after the clean run
  {
    Attempt clean(Op::kWrite, 0, 0);
    const Outcome outcome = row.run(clean);
    ASSERT_TRUE(outcome.ok) << row.name << ": " << vm::Cp437ToUtf8Text(outcome.message);
    made = clean.Tree();
    for (const std::string& name : row.appended) appended_after[name] = clean.dir.Read(name).size();
    bool changed = false;
    for (const std::string& name : row.whole) {
      if (clean.dir.Exists(name) && clean.dir.Read(name) != clean.before().at(name)) changed = true;
    }
    for (const std::string& name : row.appended) {
      if (clean.dir.Read(name) != clean.before().at(name)) changed = true;
    }
    for (const std::string& name : made) {
      if (!clean.names_before().count(name)) changed = true;
    }
    EXPECT_TRUE(changed) << row.name << ": the run wrote nothing";
  }
  for (const Fault& fault : kFaults) {
    int failures = 0;
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 200) << row.name << ", " << fault.name;
      SCOPED_TRACE(std::string(row.name) + ", " + fault.name + " at call " + std::to_string(n));
      Attempt a(fault.op, n, fault.error);
      const Outcome outcome = row.run(a);
      if (outcome.ok) {
        // A run that reports success has written every entry: a lost one
        // must have been reported as a failure.
        for (const std::string& name : row.appended) {
          EXPECT_EQ(a.dir.Read(name).size(), appended_after[name]) << name << ": entry lost silently";
        }
        break;
      }
      ++failures;
      const std::string shown = vm::Cp437ToUtf8Text(outcome.message);
      EXPECT_FALSE(outcome.message.empty()) << "a failure the user is not told of";
      if (fault.op == Op::kLock) {
        // Rows with fixed texts of their own say only that nothing was written.
        if (row.names_reason) {
          EXPECT_NE(shown.find("von einem anderen Programm bearbeitet"), std::string::npos) << shown;
        }
      } else if (row.names_reason) {
        EXPECT_NE(outcome.message.find(vm::ErrorReason(fault.error)), std::string::npos) << shown;
      }
      for (const std::string& name : row.whole) {
        ASSERT_TRUE(a.dir.Exists(name)) << name << " is gone";
        EXPECT_EQ(a.dir.Read(name), a.before().at(name)) << name << " changed";
      }
      for (const std::string& name : row.appended) {
        ASSERT_TRUE(a.dir.Exists(name)) << name << " is gone";
        const std::string old = a.before().at(name);
        EXPECT_EQ(a.dir.Read(name).substr(0, old.size()), old) << name << ": old entries damaged";
      }
      for (const std::string& name : a.Tree()) {
        EXPECT_TRUE(a.names_before().count(name) || made.count(name)) << name << " left behind";
      }
    }
    if (fault.op == Op::kWrite) {
      EXPECT_GE(failures, 1) << row.name << ": no write was tried";
    }
  }
}

// The same rows, ended by a signal right after the first, second ... write
// (in a child process, until a run gets through): every file of the row is
// as it was or as a run without faults leaves it, never in between (a file
// appended to holds its old bytes and whole entries, never part of one; a
// record written in place is the old or the new one), and no temporary is
// left.
TEST_P(FaultTable, EverySignalLeavesTheOldFilesOrWholeEntries) {
  const Row& row = Rows()[GetParam()];
  std::set<std::string> made;
  std::map<std::string, std::string> after;  // each file of the row after a run without faults
  std::vector<std::string> files = row.whole;
  files.insert(files.end(), row.appended.begin(), row.appended.end());
  {
    Attempt clean(Op::kWrite, 0, 0);
    ASSERT_TRUE(row.run(clean).ok) << row.name;
    made = clean.Tree();
    for (const std::string& name : files) after[name] = clean.dir.Exists(name) ? clean.dir.Read(name) : "";
  }
  // Another program's append during the row stays in any case.
  const std::string foreign =
      std::string(row.name) == "Shuffler MPUFFER.10 while CrossPoint appends to it" ? kCrossPointCopy : "";
  // As the clean run left it; an appended entry that carries the time or a
  // message id of its own run counts by its length behind the old bytes.
  const auto whole_entries = [&](const std::string& now, const std::string& old, const std::string& done) {
    return now == old || now == done || (!foreign.empty() && now == old + foreign) ||
           (done.size() > old.size() && now.size() == done.size() && now.compare(0, old.size(), old) == 0);
  };
  const int signal_number = SIGTERM;
  int interrupted = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 200) << row.name;
    SCOPED_TRACE(std::string(row.name) + ", signal after write " + std::to_string(n));
    Attempt a(Attempt::Interrupted{n, signal_number});
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      vm::InstallSignalHandlers();
      ::_exit(row.run(a).ok ? 0 : 1);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    const int status = WEXITSTATUS(raw);
    if (status == 0) break;  // fewer writes than n: the run got through
    ASSERT_EQ(status, 128 + signal_number) << "the run failed without a fault";
    ++interrupted;
    a.LoadSnapshot();
    for (const std::string& name : files) {
      ASSERT_TRUE(a.dir.Exists(name)) << name << " is gone";
      const std::string now = a.dir.Read(name);
      EXPECT_TRUE(whole_entries(now, a.before().at(name), after[name]))
          << name << " is neither as it was nor as a whole run leaves it (" << now.size() << " bytes, was "
          << a.before().at(name).size() << ", a whole run leaves " << after[name].size() << ")";
    }
    for (const std::string& name : a.Tree()) {
      EXPECT_TRUE(a.names_before().count(name) || made.count(name)) << name << " left behind";
    }
  }
  EXPECT_GE(interrupted, 1) << row.name << ": no write was interrupted";
}

// Under a name a row creates or appends to, someone planted a link to a
// file of theirs (or to a name where none is yet) right before the action:
// whether the row then gets through or not, the foreign file stays as it
// was and no file appears where the link points.
TEST(PlantedLinks, NoForeignFileIsTouched) {
  const struct {
    const char* row;
    const char* name;
  } cases[] = {
      {"board creation AUTOEXEC/VMCONF.ZER", "AUTOEXEC/VMCONF.ZER"},
      {"statistics report copied to a file", "vm/USRMAIL.QVZ"},
      {"statistics AUTOEXEC/VSTATn.MSG and .ZER", "xp/AUTOEXEC/VSTAT1.MSG"},
      {"statistics AUTOEXEC/VSTATn.MSG and .ZER", "xp/AUTOEXEC/VSTAT1.ZER"},
      {"Shuffler outgoing buffer .PP", "vm/SHUFFMID.QVZ"},
      {"Shuffler MSGS.DB1 and MPUFFER.10", "vm/SHUFFMID.QVZ"},
      {"kurbix new KRBXnnnn.MSG", "KRBX0001.MSG"},
      {"kurbix KRBX0000.ZER appended", "xp/AUTOEXEC/KRBX0000.ZER"},
      {"kurbix KURBIX.LOG and KRBXSTAT.MSG", "KURBIX.LOG"},
      {"kurbix KURBIX.LOG and KRBXSTAT.MSG", "xp/AUTOEXEC/KRBXSTAT.MSG"},
  };
  for (const auto& c : cases) {
    const Row* row = nullptr;
    for (const Row& r : Rows()) {
      if (std::string(r.name) == c.row) row = &r;
    }
    ASSERT_NE(row, nullptr) << c.row;
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(c.row) + ", link " + c.name + (dangling ? " to a missing name" : " to a file"));
      vm::TempDir foreign;
      foreign.Write("fremd", "fremde Daten");
      const std::string target = foreign.Path(dangling ? "neu" : "fremd");
      Attempt a(Op::kWrite, 0, 0);
      a.before_arm = [&] {
        ::unlink(a.dir.Path(c.name).c_str());
        ASSERT_EQ(::symlink(target.c_str(), a.dir.Path(c.name).c_str()), 0);
      };
      (void)row->run(a);
      EXPECT_EQ(foreign.Read("fremd"), "fremde Daten");
      EXPECT_FALSE(foreign.Exists("neu"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FaultTable, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           std::string name;
                           for (char c : std::string(Rows()[param.param].name)) {
                             name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
                           }
                           return name;
                         });

}  // namespace

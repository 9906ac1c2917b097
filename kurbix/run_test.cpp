// Runs of kurbix inside the test process: a fixed clock, Scroll Lock on
// demand, and a file system that fails where the test says.

#include "kurbix/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"

namespace kurbix {
namespace {

class FakeHost : public Host {
 public:
  std::string Environment(const char* name) override {
    auto it = env.find(name);
    return it == env.end() ? "" : it->second;
  }
  std::tm Now() override { return now; }
  // screen holds both streams as a terminal shows them; errors only what
  // went to standard error.
  void PrintLine(std::string_view cp437, bool bell) override {
    screen += std::string(cp437) + (bell ? "\a" : "") + "\n";
  }
  void PrintError(std::string_view cp437, bool bell) override {
    PrintLine(cp437, bell);
    errors += std::string(cp437) + (bell ? "\a" : "") + "\n";
  }
  void Flush() override {}
  bool ScrollLock() override { return scroll_lock; }
  void WaitForKey(int seconds) override { waited.push_back(seconds); }

  std::map<std::string, std::string> env;
  std::tm now{};
  std::string screen;
  std::string errors;
  bool scroll_lock = false;
  std::vector<int> waited;
};

// Fails opening one path for appending, as a file that exists but refuses
// to be written does.
class RefusesAppend : public vm::FaultyFileSystem {
 public:
  explicit RefusesAppend(std::string name) : name_(std::move(name)) {}
  vm::Status Open(std::string_view path, vm::OpenMode mode,
                  std::unique_ptr<vm::File>* file) override {
    // Only append mode is refused, and only for this base name in whatever directory. Log and
    // status mail, also opened for appending, still get through.
    if (mode == vm::OpenMode::kAppend && vm::BaseName(path) == name_) {
      return vm::Status::Error("verweigert", EACCES);
    }
    return FaultyFileSystem::Open(path, mode, file);
  }

 private:
  std::string name_;
};

// Another run takes the output's name while this one is writing.
class RivalRun : public vm::FaultyFileSystem {
 public:
  vm::Status Open(std::string_view path, vm::OpenMode mode,
                  std::unique_ptr<vm::File>* file) override {
    // Strikes when the run creates its first ".~" file. The foreign file is written through the
    // real file system, so it does not come back through this Open.
    if (mode == vm::OpenMode::kCreateNew && vm::BaseName(path).rfind(".~", 0) == 0 && !done_) {
      done_ = true;
      EXPECT_TRUE(vm::RealFileSystem().Append(vm::DirName(path) + "KRBX0000.MSG", "fremd").ok());
    }
    return FaultyFileSystem::Open(path, mode, file);
  }

 private:
  // Makes the rival strike once. Without it, a further temporary file would append "fremd" a
  // second time and break the comparison of the content.
  bool done_ = false;
};

// LEN must match the size of kMail: "Inhalt" and the line feed make 7 bytes.
const std::string kHeader =
    "EMP: /FIDO/TEST.GER\r\nABS: Anna@box.example\r\nBET: Hallo\r\nLEN: 7\r\n";
const std::string kMail = "Inhalt\n";

// Gives each test its own temporary directory as the current one, with a header file and a mail
// file ready, so relative names in the arguments and in the runs land there.
class KurbixInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old directory must be noted before the change, or TearDown could not go back.
    ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    dir_.MakeDirectory("xp/autoexec");
    dir_.Write("KOPF.TMP", kHeader);
    dir_.Write("VMOUT.TMP", kMail);
    host_.env["XP"] = dir_.Path("xp");
    // tm_year counts from 1900 and tm_mon from 0, so 94, 2, 5 is 05.03.94. Every field from month
    // to second has one digit, which makes missing leading zeros show.
    host_.now.tm_year = 94;
    host_.now.tm_mon = 2;
    host_.now.tm_mday = 5;
    host_.now.tm_hour = 7;
    host_.now.tm_min = 4;
    host_.now.tm_sec = 9;
  }
  // The process leaves the directory here, before the destructor of dir_ runs.
  void TearDown() override { ASSERT_EQ(chdir(old_dir_), 0); }

  // The member hides the free function of the same name, so the call has to name the namespace.
  int Run(const std::vector<std::string>& args) { return kurbix::Run(args, host_); }
  // The names in the current directory, hidden ones (temporary files) too.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    EXPECT_TRUE(vm::RealFileSystem().List(dir_.path(), &names).ok());
    return names;
  }

  vm::TempDir dir_;
  FakeHost host_;
  char old_dir_[4096];
};

TEST_F(KurbixInProcess, EntryCarriesDateAndTimeWithLeadingZeros) {
  ASSERT_EQ(Run({"-txt"}), 0);
  // The indent of the three lines is 19 blanks: 17 characters of date and time plus the two blanks
  // behind them.
  EXPECT_EQ(dir_.Read("KURBIX.LOG"),
            "05.03.94 07:04:09  Ausgabe als Text nach KRBX0000.TXT\r\n"
            "                   Empfaenger: /FIDO/TEST.GER\r\n"
            "                   Absender:   Anna@box.example\r\n"
            "                   Betreff:    Hallo\r\n");
}

// With the filter's files lying there, help and version print and end:
// no output, no log, no status mail.
TEST_F(KurbixInProcess, HelpAndVersionRunNoJob) {
  const std::vector<std::string> before = Names();
  struct Row {
    std::vector<std::string> args;
    std::string shown;
  } rows[] = {
      {{"--help"}, "Aufruf:  KURBIX -bBETREFF -eEMPFAENGER"},
      {{"-e/FIDO/TEST.GER", "-h"}, "-h, --help  =  dieser Text"},
      {{"--version", "-txt"}, "kurbix (VMConf-Suite) "},
  };
  for (const Row& r : rows) {
    host_.screen.clear();
    EXPECT_EQ(Run(r.args), 0) << r.shown;
    EXPECT_NE(host_.screen.find(r.shown), std::string::npos) << host_.screen;
    EXPECT_EQ(host_.screen.find("Zolderwerk"), std::string::npos) << "no banner: no run";
    EXPECT_EQ(host_.errors, "");
    EXPECT_EQ(Names(), before) << r.shown;
  }
}

// An unknown switch is told on standard error and in the log, once each,
// and the message is written as without it.
TEST_F(KurbixInProcess, UnknownSwitchIsToldAndTheRunGoesOn) {
  ASSERT_EQ(Run({"-zzz", "-txt"}), 0) << host_.screen;
  EXPECT_EQ(host_.errors, "Unbekannter Schalter -zzz wird ignoriert !\n");
  EXPECT_EQ(dir_.Read("KRBX0000.TXT"), kMail);
  const std::string log = dir_.Read("KURBIX.LOG");
  EXPECT_EQ(log.rfind("05.03.94 07:04:09  Unbekannter Schalter -zzz wird ignoriert !\r\n"
                      "05.03.94 07:04:09  Ausgabe als Text nach KRBX0000.TXT\r\n", 0),
            0u)
      << log;
  // The status mail tells only what was done.
  EXPECT_EQ(dir_.Read("xp/autoexec/KRBXSTAT.MSG").find("Unbekannter"), std::string::npos);
  // Without a log only the warning.
  host_.errors.clear();
  ASSERT_EQ(Run({"-nl", "-y"}), 0);
  EXPECT_EQ(host_.errors, "Unbekannter Schalter -y wird ignoriert !\n");
  EXPECT_EQ(dir_.Read("KURBIX.LOG"), log);
}

// Errors go to standard error; the banner and the summary stay on
// standard output.
TEST_F(KurbixInProcess, ErrorsGoToStandardError) {
  ASSERT_TRUE(vm::Files().Remove(dir_.Path("VMOUT.TMP")).ok());
  EXPECT_EQ(Run({"-txt"}), 8);
  EXPECT_EQ(host_.errors, "\nDatei VMOUT.TMP nicht vorhanden !\a\n");
  EXPECT_NE(host_.screen.find("Zolderwerk Kurbix"), std::string::npos);
  host_.errors.clear();
  dir_.Write("VMOUT.TMP", kMail);
  EXPECT_EQ(Run({"-oNIRGENDS"}), 5);
  EXPECT_EQ(host_.errors, "\nAusgabeverzeichnis nicht gefunden, Datei nicht angelegt !\a\n");
  EXPECT_NE(host_.screen.find("Ausgabedatei: NIRGENDS/KRBX0000.MSG"), std::string::npos) << host_.screen;
}

TEST_F(KurbixInProcess, HeaderWithoutSenderGivesOneLineEntries) {
  // Without an "ABS: " line the sender stays empty, so FormatEntry drops all three detail lines.
  // Without "BET: " the subject becomes "No Subject".
  dir_.Write("KOPF.TMP", "EMP: /A/B\r\nLEN: 7\r\n");
  ASSERT_EQ(Run({"-nw"}), 0);
  EXPECT_EQ(dir_.Read("KURBIX.LOG"), "05.03.94 07:04:09  Mail umgeleitet an /A/B\r\n");
  EXPECT_EQ(dir_.Read("KRBX0000.MSG"),
            "Empfaenger: /A/B\r\nBetreff: No Subject\r\n\r\n" + kMail);
}

TEST_F(KurbixInProcess, FullDiskLeavesNoOutputAndTouchesNoEarlierFile) {
  dir_.Write("KRBX0000.MSG", "frueher");
  const std::vector<std::string> before = Names();
  for (vm::FaultyFileSystem::Op op :
       {vm::FaultyFileSystem::Op::kWrite, vm::FaultyFileSystem::Op::kRename}) {
    // A fresh object for each pass starts the count again, so the first write fails in one pass
    // and the first rename in the other.
    vm::FaultyFileSystem faulty;
    faulty.FailNth(op, 1, ENOSPC);
    vm::ScopedFileSystem scoped(faulty);
    host_.screen.clear();
    // Log and status mail are switched off: a new KURBIX.LOG would spoil the comparison of the
    // names, and the failing operation has to be the output's own.
    EXPECT_EQ(Run({"-nl", "-ns"}), 5);
    // PrintLine receives code page 437, so the "ä" of this UTF-8 literal must be converted before
    // the search.
    const std::string message = vm::Cp437(
        "Fehler beim Schreiben der Ausgabedatei (Datenträger voll), Datei nicht angelegt !");
    EXPECT_NE(host_.screen.find("\n" + message + "\a\n"), std::string::npos) << host_.screen;
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(dir_.Read("KRBX0000.MSG"), "frueher");
  }
}

TEST_F(KurbixInProcess, UnwritableOutputDirectory) {
  dir_.Write("KRBX0000.TXT", "frueher");
  const std::vector<std::string> before = Names();
  vm::FaultyFileSystem faulty;
  faulty.FailAlways(vm::FaultyFileSystem::Op::kCreate, EACCES);
  vm::ScopedFileSystem scoped(faulty);
  EXPECT_EQ(Run({"-txt"}), 5);
  // The system's reason, not a missing directory.
  EXPECT_NE(host_.screen.find("\nAusgabedatei KRBX0001.TXT nicht beschreibbar (Zugriff verweigert), "
                              "Datei nicht angelegt !\a\n"),
            std::string::npos)
      << host_.screen;
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(dir_.Read("KRBX0000.TXT"), "frueher");
}

TEST_F(KurbixInProcess, FullDiskInAppendModeLeavesTheFileAsItWas) {
  dir_.Write("KRBX0000.TXT", "Zeilen von gestern\r\n");
  vm::FaultyFileSystem faulty;
  faulty.FailAfterBytes(3);  // part of the text reaches the file, then the disk is full
  vm::ScopedFileSystem scoped(faulty);
  EXPECT_EQ(Run({"-txt", "-a"}), 5);
  // The bytes that did get through must be cut off again, leaving exactly yesterday's line.
  EXPECT_EQ(dir_.Read("KRBX0000.TXT"), "Zeilen von gestern\r\n");
  EXPECT_NE(host_.screen.find("Datei KRBX0000.TXT unveraendert !\a"), std::string::npos)
      << host_.screen;
}

TEST_F(KurbixInProcess, AppendTargetThatRefusesIsNotReplaced) {
  dir_.Write("KRBX0000.ZER", "EMP: /X\r\nLEN: 0\r\n\r\n");
  RefusesAppend refusing("KRBX0000.ZER");
  vm::ScopedFileSystem scoped(refusing);
  EXPECT_EQ(Run({"-zer", "-a"}), 5);
  EXPECT_EQ(dir_.Read("KRBX0000.ZER"), "EMP: /X\r\nLEN: 0\r\n\r\n");
  const std::string message =
      "Ausgabedatei KRBX0000.ZER nicht beschreibbar (Zugriff verweigert), Datei unveraendert !";
  EXPECT_NE(host_.screen.find(message + "\a"), std::string::npos) << host_.screen;
  EXPECT_NE(dir_.Read("xp/autoexec/KRBXSTAT.MSG").find("Fehler!: " + message), std::string::npos);
}

// Why an output or input could not be opened, as the user reads it: from
// the reason the file layer gives, whatever words its message has.
TEST_F(KurbixInProcess, TheMessageSaysWhatHappened) {
  using Op = vm::FaultyFileSystem::Op;
  struct Row {
    const char* name;
    std::vector<std::string> args;
    Op op;  // fails always with error (kOpen with error 0: no fault)
    int error;
    int code;
    std::string line;
  };
  const Row rows[] = {
      {"-a output locked by another program", {"-zer", "-a", "-ns", "-nl"}, Op::kLock, EAGAIN, 5,
       "Ausgabedatei KRBX0000.ZER wird gerade von einem anderen Programm bearbeitet, Datei unveraendert !"},
      {"new output locked meanwhile", {"-txt", "-a", "-ns", "-nl"}, Op::kLock, EAGAIN, 5,
       "Ausgabedatei KRBX0000.TXT wird gerade von einem anderen Programm bearbeitet, Datei nicht angelegt !"},
      {"output directory read-only", {"-ns", "-nl"}, Op::kCreate, EROFS, 5,
       vm::Cp437("Ausgabedatei KRBX0000.MSG nicht beschreibbar (Datenträger schreibgeschützt), "
                 "Datei nicht angelegt !")},
      {"output directory missing", {"-oweg/", "-ns", "-nl"}, Op::kOpen, 0, 5,
       "Ausgabeverzeichnis nicht gefunden, Datei nicht angelegt !"},
      {"-i missing", {"-ifehlt.txt", "-ns", "-nl"}, Op::kOpen, 0, 2, "Eingabedatei fehlt.txt nicht gefunden !"},
      {"-i FIFO", {"-ififo", "-ns", "-nl"}, Op::kOpen, 0, 2,
       vm::Cp437("Eingabedatei fifo ist eine Pipe (FIFO), keine gewöhnliche Datei !")},
      {"-i a directory", {"-iordner", "-ns", "-nl"}, Op::kOpen, 0, 2,
       "Eingabedatei ordner nicht lesbar (ist ein Verzeichnis) !"},
  };
  ASSERT_EQ(mkfifo(dir_.Path("fifo").c_str(), 0600), 0);
  dir_.MakeDirectory("ordner");
  dir_.Write("KRBX0000.ZER", "EMP: /X\r\nLEN: 0\r\n\r\n");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    host_.screen.clear();
    vm::FaultyFileSystem faulty;
    if (r.error != 0) faulty.FailAlways(r.op, r.error);
    vm::ScopedFileSystem scoped(faulty);
    EXPECT_EQ(Run(r.args), r.code);
    EXPECT_NE(host_.screen.find("\n" + r.line + "\a\n"), std::string::npos) << host_.screen;
    EXPECT_EQ(dir_.Read("KRBX0000.ZER"), "EMP: /X\r\nLEN: 0\r\n\r\n");
    // A missing -a output is made before its lock is asked for; whoever
    // holds the lock writes it (or takes it away again).
    if (dir_.Exists("KRBX0000.TXT")) {
      EXPECT_EQ(dir_.Read("KRBX0000.TXT"), "");
    }
    ::unlink(dir_.Path("KRBX0000.TXT").c_str());
  }
}

TEST_F(KurbixInProcess, NameTakenMeanwhileGivesTheNextFreeOne) {
  RivalRun rival;
  vm::ScopedFileSystem scoped(rival);
  EXPECT_EQ(Run({"-nw", "-ns"}), 0) << host_.screen;
  EXPECT_EQ(dir_.Read("KRBX0000.MSG"), "fremd");
  // The run must neither overwrite nor extend the rival's file, but move on to the next number
  // with its whole text.
  EXPECT_EQ(dir_.Read("KRBX0001.MSG"),
            "Empfaenger: /FIDO/TEST.GER\r\nBetreff: Hallo\r\n\r\n" + kMail);
  EXPECT_NE(dir_.Read("KURBIX.LOG").find("Mail umgeleitet an /FIDO/TEST.GER"), std::string::npos);
}

TEST_F(KurbixInProcess, AllTenThousandNamesTaken) {
  dir_.MakeDirectory("voll");
  for (int i = 0; i <= 9999; ++i) {
    char name[32];
    // "%04d" fills up to four digits, giving KRBX0000 to KRBX9999, the whole range of names.
    std::snprintf(name, sizeof name, "voll/KRBX%04d.MSG", i);
    dir_.Write(name, "");
  }
  EXPECT_EQ(Run({"-ovoll", "-nl", "-ns"}), 5);
  EXPECT_NE(host_.screen.find("KRBX0000 bis KRBX9999 sind belegt, Datei nicht angelegt !\a"),
            std::string::npos)
      << host_.screen;
  EXPECT_FALSE(dir_.Exists("voll/KRBX10000.MSG"));
  std::vector<std::string> names;
  ASSERT_TRUE(vm::RealFileSystem().List(dir_.Path("voll"), &names).ok());
  // The count shows that no temporary file stayed behind either.
  EXPECT_EQ(names.size(), 10000u);
}

// A link planted under a name kurbix appends to is refused: the file it
// points at is never written.
TEST_F(KurbixInProcess, PlantedLinksAreNotFollowed) {
  struct LinkCase {
    const char* name;
    std::string link;  // below the test directory
    std::vector<std::string> args;
    int code;
    std::string shown;
  };
  // A refused link costs only the entry for log and status mail (code 0), but ends the run with 5
  // when it is the output to append to. For a new output the name just counts as taken. The
  // arguments switch off the traces that a case does not examine.
  const LinkCase cases[] = {
      {"log", "KURBIX.LOG", {"-ns", "-txt"}, 0, "Eintrag in "},
      {"status mail", "xp/autoexec/KRBXSTAT.MSG", {"-nl", "-txt"}, 0, "Status-Mail "},
      {"output to append to", "KRBX0000.ZER", {"-nl", "-ns", "-zer", "-a"}, 5,
       "symbolischer Verweis"},
      {"new output's name", "KRBX0000.MSG", {"-nl", "-ns"}, 0, "Ausgabedatei: KRBX0001.MSG"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("VMPUFFER.TMP", kHeader + "\r\n" + kMail);
    dir_.Write("fremd", "fremde Daten");
    ASSERT_EQ(symlink(dir_.Path("fremd").c_str(), dir_.Path(c.link).c_str()), 0);
    host_.screen.clear();
    EXPECT_EQ(Run(c.args), c.code) << host_.screen;
    EXPECT_EQ(dir_.Read("fremd"), "fremde Daten");
    EXPECT_NE(host_.screen.find(c.shown), std::string::npos) << host_.screen;
    // Removes the link itself, not its target, so the next case meets only its own link.
    ASSERT_EQ(unlink(dir_.Path(c.link).c_str()), 0);
  }
}

TEST_F(KurbixInProcess, MissingStatusAndLogPlacesCostOnlyTheEntries) {
  host_.env["XP"] = dir_.Path("gibt_es_nicht");
  dir_.Write("xp/xpoint.cfg", "");
  EXPECT_EQ(Run({"-txt"}), 0);
  EXPECT_TRUE(dir_.Exists("KRBX0000.TXT"));
  vm::FaultyFileSystem faulty;
  faulty.FailAlways(vm::FaultyFileSystem::Op::kCreate, EACCES);
  vm::ScopedFileSystem scoped(faulty);
  // The first run left KRBX0000.TXT behind, so appending succeeds although every creation now
  // fails.
  EXPECT_EQ(Run({"-txt", "-a"}), 0) << "appending to an existing output creates nothing";
}

TEST_F(KurbixInProcess, DiagnosticsWhenScrollLockIsOn) {
  dir_.Write("xp/FIDO.CFG", "InPath=/var/fido/in/\r\n");
  // LogDir moves the log from the current directory to xp, which the diagnostics and the check for
  // xp/KURBIX.LOG both show.
  dir_.Write("xp/XPOINT.CFG", "LogDir=" + dir_.Path("xp") + "\r\n");
  host_.scroll_lock = true;
  EXPECT_EQ(Run({"-txt", "-ns"}), 0);
  // The directories are named as they are on the disk.
  const std::string xp = dir_.Path("xp/");
  // The status file is blank because of "-ns". The InPath value comes out in capitals, while the
  // LogDir path keeps its case.
  EXPECT_NE(host_.screen.find("\n\nXP-Env.:      " + xp +
                              "\n"
                              "Files-Pfad:   /VAR/FIDO/IN/\n"
                              "Status-Datei: \n"
                              "LOG-Datei:    " + xp + "KURBIX.LOG\n"
                              "Parameter:    -txt -ns\n"
                              "Used Files:   VMOUT.TMP\n"
                              "Errorlevel:   0\n\n"),
            std::string::npos)
      << host_.screen;
  EXPECT_EQ(host_.waited, std::vector<int>{10});
  EXPECT_TRUE(dir_.Exists("xp/KURBIX.LOG"));

  host_.screen.clear();
  // A run without arguments ends with the usage code, and the diagnostics appear there too.
  EXPECT_EQ(Run({}), 1);
  EXPECT_NE(host_.screen.find("Errorlevel:   1\n"), std::string::npos);
  host_.scroll_lock = false;
  host_.screen.clear();
  EXPECT_EQ(Run({"-txt"}), 0);
  EXPECT_EQ(host_.screen.find("Errorlevel"), std::string::npos);
  // One wait for each of the two runs with Scroll Lock on, none for the last one.
  EXPECT_EQ(host_.waited.size(), 2u);
}

}  // namespace
}  // namespace kurbix

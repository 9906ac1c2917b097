#include "vmconf/core/startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/run.h"
#include "vmconf/core/other_writer.h"
#include "vmconf/core/services.h"
#include "vmconf/core/vmc_main.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"

using namespace vm::literals;

namespace vmconf {
namespace {

// The path comes from the macro VM_DATA_DIR, set at build time. A failed read marks the test as
// failed but still returns, so the caller goes on with whatever was read.
std::string ReadBuiltLanguageFile() {
  std::string contents;
  EXPECT_TRUE(vm::Files().ReadAll(std::string(VM_DATA_DIR) + "/VMCONF.LNG", &contents).ok());
  return contents;
}

// A filter directory vm/ and a CrossPoint directory xp/ in a fresh place,
// a headless terminal, and the openers of the feature windows recorded.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest() : app_(term_.screen, term_.input, term_.clock) {
    dir_.MakeDirectory("vm");
    dir_.MakeDirectory("xp");
    env_.vm = dir_.Path("vm");
    env_.xp = dir_.Path("xp");
    env_.current_dir = dir_.path();
    vm_ = dir_.Path("vm") + "/";
    Openers().statistics = [this](const std::string& f) {
      opened_.push_back("statistics:" + f);
      return 0;
    };
    Openers().shuffler = [this] { opened_.push_back("shuffler"); };
    Openers().side_editor = [this](bool te) {
      opened_.push_back(std::string("side:") + (te ? "TE:" : "") + EditorTarget());
    };
    Openers().filter_editor = [this] { opened_.push_back("filter:" + EditorTarget()); };
    Openers().thread_rule_editor = [this](const AcHeaderFields& message) {
      opened_.push_back("filter:" + EditorTarget());
      message_ = message;
    };
  }

  // Runs with ShowText and the message boxes recorded.
  int RunRecorded(const std::string& command_line) {
    // The handlers are in place only until this function returns. What they record stays in rec_,
    // so a test with several runs clears the lists or counts across them.
    ScopedServiceHandlers handlers(rec_.Handlers());
    return RunVmconf(command_line, env_);
  }

  vm::TempDir dir_;
  ScopedRun run_;
  Environment env_;
  std::string vm_;
  std::vector<std::string> opened_;
  AcHeaderFields message_;  // what the thread-rule editor was opened for
  ui::HeadlessTerminal term_;
  // Must stay below term_: members are built in the order of declaration, and the application is
  // handed the screen, input and clock of term_.
  ui::Application app_;
  RecordedServices rec_;
};

// Unset and empty both give the current directory, a separator already there is not doubled, and
// backslashes become slashes.
TEST_F(StartupTest, DirectoriesFromTheEnvironment) {
  EXPECT_EQ(DirectoryFrom(std::nullopt, "/home/u"), "/home/u/");
  EXPECT_EQ(DirectoryFrom(std::string(), "/home/u"), "/home/u/");
  EXPECT_EQ(DirectoryFrom(std::string("/vm"), "/home/u"), "/vm/");
  EXPECT_EQ(DirectoryFrom(std::string("/vm/"), "/home/u"), "/vm/");
  EXPECT_EQ(DirectoryFrom(std::string("\\srv\\vm"), "/home/u"), "/srv/vm/");
}

TEST_F(StartupTest, WithoutLanguageAndColourFileItStartsAndSaysWhereItLooked) {
  // The real help window: the start-up message says where VMCONF.LNG was
  // looked for; Enter closes it and the main window comes.
  term_.input.Press(ui::kKeyF2);
  // The steps queued here take their turn among the queued keys, so this check sees the screen
  // while the help window is still open and before Enter closes it.
  term_.input.Then([&] {
    EXPECT_GE(term_.screen.FindRow(dir_.Path("vm") + "/VMCONF.LNG not found."), 0)
        << term_.screen.Dump();
    EXPECT_GE(term_.screen.FindRow(" Hilfe "), 0) << term_.screen.Dump();
  });
  term_.input.Press(ui::kKeyReturn);
  term_.input.Then([&] {
    // An ASSERT inside a lambda leaves only the lambda. It guards the lines below against a null
    // window, but the test itself runs on.
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_TRUE(MainWindow()->Visible());
    EXPECT_GE(term_.screen.FindRow("Konfigurationsdatei:"), 0) << term_.screen.Dump();
    EXPECT_EQ(ThisRun().Colours, ColourSet{});
  });
  // Calls RunVmconf directly instead of RunRecorded, since recorded texts would never reach the
  // screen that is searched above.
  EXPECT_EQ(RunVmconf("DEMO", env_), 0);
  EXPECT_EQ(ThisRun().ConfigPath, vm_ + "DEMO.VMC");
}

TEST_F(StartupTest, UsageBoxWithoutLanguageFile) {
  // Three ways to the usage: no arguments, a switch without a file name, and a file name with /?.
  for (const char* line : {"", "/3D", "DEMO /?"}) {
    ui::HeadlessTerminal term;
    // Each command line gets its own terminal and application, so that keys and screen contents of
    // one run cannot reach the next.
    ui::Application app(term.screen, term.input, term.clock);
    term.input.Press(ui::kKeyF2);
    term.input.Then([&] {
      EXPECT_GE(term.screen.FindRow("Aufruf-Hilfe"), 0) << line << term.screen.Dump();
      EXPECT_GE(term.screen.FindRow("VMCONF.LNG not found"), 0) << line;
      EXPECT_GE(term.screen.FindRow("Aufruf-Format:"), 0) << line;
      EXPECT_GE(term.screen.FindRow("C:\\>VMCONF <Konfigurationsdatei>"), 0) << line;
    });
    term.input.Press(ui::kKeyReturn);
    EXPECT_EQ(RunVmconf(line, env_), 0) << line;
    // The main window is a local of RunVmconf, so none may be registered once the run is over.
    EXPECT_EQ(MainWindow(), nullptr);
  }
}

// "/kb" names no option file and so leads to the usage. With a language file the text is asked for
// by its key instead of being built in.
TEST_F(StartupTest, UsageTextFromTheLanguageFile) {
  dir_.Write("vm/VMCONF.LNG", ReadBuiltLanguageFile());
  EXPECT_EQ(RunRecorded("/kb"), 0);
  EXPECT_EQ(rec_.shown, std::vector<std::string>{"@NOVMCFILE"});
}

// The refusal goes to standard error, so nothing is recorded in rec_.shown.
TEST_F(StartupTest, ANameWithADriveLetterIsRefused) {
  EXPECT_EQ(RunRecorded("C:\\XP\\MYCONF"), 1);
  EXPECT_TRUE(rec_.shown.empty());
  // The byte A8 is "¿" in code page 437. The lower-case name comes back in capitals, and its
  // extension appears once although it was typed.
  EXPECT_EQ(*RefusedNameMessage("c:\\xp\\myconf.vmc", env_), vm_ + "C:\\XP\\MYCONF.VMC?\xA8!!\n\n");
  EXPECT_FALSE(RefusedNameMessage("C:\\XP /STAT", env_).has_value());
  EXPECT_FALSE(RefusedNameMessage("MYCONF", env_).has_value());
}

TEST_F(StartupTest, ANameInADirectoryMissingBelowVmDirIsRefusedAtOnce) {
  // Tab completion gives a path; the option file lies in VmDir, so a window
  // on a file in a directory that does not exist there could never be saved.
  dir_.MakeDirectory("vm/unter");
  struct Row {
    const char* line;
    bool refused;
  };
  // In "vm/DEMO" the directory is looked for below VmDir, so it would have to be vm/vm, which does
  // not exist. The last three rows pass because their modes open no option file.
  const Row rows[] = {
      {"build/demo/vm/DEMO.VMC", true},
      {"vm/DEMO /3D", true},
      {"nichtda\\DEMO", true},
      {"unter/DEMO", false},  // below VmDir, found in any letter case
      {"DEMO", false},
      {"build/demo/vm/DEMO /STAT", false},  // the statistics need no name
      {"build/demo/vm/DEMO /?", false},     // the usage
      {"", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const auto message = MissingDirectoryMessage(r.line, env_);
    ASSERT_EQ(message.has_value(), r.refused);
    if (!r.refused) continue;
    // The message has to name the real VmDir and suggest the bare name, which is what the user
    // should type instead.
    EXPECT_NE(message->find("liegt immer in $VM (" + vm_ + ")"), std::string::npos) << *message;
    EXPECT_NE(message->find("vmconf DEMO"), std::string::npos) << *message;
    EXPECT_EQ(message->find('\n'), message->size() - 1) << "one line";
    // The same line is also run as a whole: RunVmconf makes the check itself and must stop before
    // a window or a file exists.
    EXPECT_EQ(RunRecorded(r.line), 1);
    EXPECT_TRUE(rec_.shown.empty());
    EXPECT_EQ(MainWindow(), nullptr);
    std::vector<std::string> names;
    ASSERT_TRUE(vm::Files().List(vm_, &names).ok());
    EXPECT_EQ(names, std::vector<std::string>{"unter"}) << "nothing was created";
  }
}

TEST_F(StartupTest, WindowsNeedATerminalThatCanPlaceTheCursor) {
  struct Row {
    bool in, out;
    const char* term;
    bool refused;
  };
  // Both rows with a redirected stream use the usable type xterm, and the refused types have both
  // streams intact, so every refusal has just one cause.
  const Row rows[] = {
      {true, true, "xterm-256color", false}, {true, true, "vt100", false},
      {false, true, "xterm", true},          {true, false, "xterm", true},
      {true, true, "dumb", true},            {true, true, "", true},
      {true, true, nullptr, true},           {true, true, "unknown", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.in ? "in " : "") + (r.out ? "out " : "") + (r.term ? r.term : "-"));
    const auto message = NoTerminalMessage(r.in, r.out, r.term);
    EXPECT_EQ(message.has_value(), r.refused);
    if (message) {
      // rfind with position 0 tests whether the text starts with "vmconf: ".
      EXPECT_EQ(message->rfind("vmconf: ", 0), 0u);
    }
  }
}

TEST_F(StartupTest, TheUsageTextNamesEverySwitchAndOptionsFileKey) {
  const std::string usage = UsageText();
  // Some words carry an extra character to make the match exact: "/STAT " with its blank cannot be
  // satisfied by "/STATS:Datei", and "BETREFF," with its comma cannot be satisfied by
  // BETREFFSTATISTIK.
  for (const char* word :
       {"/3D", "/BT", "/KH", "/KB", "/TE", "/AC:Datei", "/STAT ", "/STATS:Datei", "/SHUFF", "/?",
        "-h, --help", "$VM", "$XP", "BRETT=", "USERSTATISTIK", "BETREFFSTATISTIK", "ANFANG", "ENDE",
        "VON OBEN", "VON UNTEN", "KLEINSTER WERT", "DATEINAME", "IN BRETT", "EMPFÄNGER"_cp437.c_str(),
        "EMPFAENGER", "BETREFF,", "SERVER"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

TEST_F(StartupTest, OptionFileInAnyLetterCaseOnlyItsLastLine) {
  dir_.Write("vm/myconf.vmc", "/U:Eins /RE\r\n/U:Zwei /B:REGELN.TXT\r\n");
  term_.input.Then([&] {
    VMCMain* w = MainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->TName.Text(), "Zwei");
    // /RE stands only in the first line of the file, so it must not take effect.
    EXPECT_FALSE(w->KREsEntfernen.Value());
    // The option holds the file name with ".TXT", the field shows it without; ThreadRuleMode adds
    // the extension again.
    EXPECT_EQ(w->TFilterDatei.Text(), "REGELN");
    EXPECT_EQ(w->TZeZivi.Text(), "ZeZivi");
    // Loading has filled the fields, yet the run must not count as modified, or leaving the window
    // untouched would look like an edit.
    EXPECT_FALSE(ThisRun().Modified);
    EXPECT_EQ(w->BKonfdatei.Caption(), "Konfigurationsdatei:  " + vm_ + "myconf.vmc");
    EXPECT_TRUE(ui::App().settings().three_d);
  });
  EXPECT_EQ(RunRecorded("myconf.vmc /3d /kh"), 0);
  // The path keeps the small letters found in the directory, so a save goes back to the same file
  // and does not create a second one in capitals.
  EXPECT_EQ(ThisRun().ConfigPath, vm_ + "myconf.vmc");
  EXPECT_TRUE(rec_.shown.empty());  // "/KH": no start-up message
}

TEST_F(StartupTest, MissingOptionFileIsCreatedByTheFirstSave) {
  term_.input.Then([&] {
    VMCMain* w = MainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->TZeZivi.Text(), "");  // nothing read: initial values
    EXPECT_EQ(w->TTop5.Text(), "* Top 5 Maske *");
    EXPECT_FALSE(ui::App().settings().three_d);
    w->TName.SetText("Neu");
    // Triggers the save through the button's click event, without key presses.
    w->BSpeichern.RaiseClick();
  });
  EXPECT_EQ(RunRecorded("neu"), 0);
  // Neither /KH nor /KB is given, so both the start-up text and the confirmation of the save
  // appear, in that order.
  EXPECT_EQ(rec_.shown, (std::vector<std::string>{"@ALLGINFO", "@DATEISAVED"}));
  // The typed name "neu" leads to a file in capitals. The saved line also holds /P:7500, which
  // nobody typed: it comes from the window's own values.
  EXPECT_EQ(dir_.Read("vm/NEU.VMC"), "/U:Neu /P:7500\r\n");
}

TEST_F(StartupTest, TheOptionFileReadAtStartIsReplacedOnlyWhileItIsUnchanged) {
  dir_.Write("vm/DEMO.VMC", "/U:Alt\r\n");
  term_.input.Then([&] {
    VMCMain* w = MainWindow();
    ASSERT_NE(w, nullptr);
    // The other program writes after start-up has read the file, so the stamp taken while loading
    // no longer fits at the first save.
    testing::WriteAsAnotherProgram(vm_ + "DEMO.VMC", testing::OtherWrite::kInPlace,
                                   "/U:Anderer /RE\r\n");
    w->TName.SetText("Neu");
    w->BSpeichern.RaiseClick();
    // The first save must leave the other program's text alone, report the change and keep the
    // window marked as modified.
    EXPECT_EQ(dir_.Read("vm/DEMO.VMC"), "/U:Anderer /RE\r\n");
    ASSERT_EQ(rec_.notices.size(), 1u);
    EXPECT_EQ(rec_.notices[0].rfind(vm::ChangedMessage(vm_ + "DEMO.VMC"), 0), 0u);
    EXPECT_TRUE(ThisRun().Modified);
    w->BSpeichern.RaiseClick();  // the second save overwrites deliberately
    EXPECT_EQ(dir_.Read("vm/DEMO.VMC"), "/U:Neu /P:7500\r\n");
  });
  // /KH and /KB suppress the usual texts. The run ends with 0 because the second save has stored
  // the changes.
  EXPECT_EQ(RunRecorded("DEMO /KH /KB"), 0);
  // Still one notice: the second, deliberate save raised none.
  EXPECT_EQ(rec_.notices.size(), 1u);
}

TEST_F(StartupTest, AWindowModeEndsWithOneWhenAConflictKeptChangesUnsaved) {
  for (const bool dropped : {false, true}) {
    // Stands in for an editor window and sets just the flag that EndStatus turns into the exit
    // code.
    Openers().side_editor = [dropped](bool) { ThisRun().UnsavedAfterConflict = dropped; };
    // The run state outlives a single RunVmconf call, so the flag is cleared before each round.
    ThisRun().UnsavedAfterConflict = false;
    EXPECT_EQ(RunRecorded("DEMO /TE"), dropped ? 1 : 0);
  }
}

TEST_F(StartupTest, CaptionsAndColoursFromTheFiles) {
  dir_.Write("vm/VMCONF.LNG", ReadBuiltLanguageFile());
  // In each value the first digit is the background and the second the foreground: $1F gives
  // background 1 and foreground 15. Without /BT the button foreground would be 0, from $30, so the
  // 15 expected below proves that the switch works.
  dir_.Write("xp/xpoint.col", "MBOX $1F $70 $4E\r\nBUTTONS $30 $3E\r\n");
  term_.input.Then([&] {
    VMCMain* w = MainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->RTitelZeile.Caption(),
              "VMConf XMas 96 (v2.70) - Konfigurationsprogramm für Velmoranthicus"_cp437);
    // The shipped captions give every button its own hot key.
    EXPECT_EQ(w->BSpeichern.Caption(), "&Speichern");
    EXPECT_EQ(w->BAbbruch.Caption(), "E&nde");
    EXPECT_EQ(w->BShuffler.Caption(), "S&huffler");
    EXPECT_EQ(w->BStatistik.Caption(), "Stat&istik");
    // One blank before the path here but two in the test without a language file: start-up adds
    // one blank, and the built-in caption already ends with another.
    EXPECT_EQ(w->BKonfdatei.Caption(), "Konfigurationsdatei: " + vm_ + "DEMO.VMC");
    const ui::Settings& s = ui::App().settings();
    EXPECT_EQ(s.button_fore, 15);  // "/BT": button pair 1 is message box pair 1
    EXPECT_EQ(s.hotkey_fore, 14);
    EXPECT_EQ(s.inactive_title_fore, 15);
    EXPECT_EQ(s.inactive_title_back, 1);
    EXPECT_EQ(w->BSpeichern.BackColor(), 1);  // "/BT": the window's colours
  });
  EXPECT_EQ(RunRecorded("DEMO /BT"), 0);
  EXPECT_EQ(rec_.shown, std::vector<std::string>{"@ALLGINFO"});
}

TEST_F(StartupTest, ModesThatOpenOneWindow) {
  struct Mode {
    const char* line;
    std::vector<std::string> opened;
  };
  // "DEMO /SHUFF /STAT" shows that the statistics go before the Shuffler, and the row with /stats:
  // that a lower-case switch works and the file name keeps its letters.
  const Mode modes[] = {
      {"/STAT", {"statistics:"}},
      {"DEMO /SHUFF /STAT", {"statistics:"}},
      {"/stats:Stat.ini /3D", {"statistics:Stat.ini"}},
      {"/SHUFF", {"shuffler"}},
      {"DEMO /TE", {"side:TE:" + vm_ + "TERMIN.TXT"}},
  };
  for (const Mode& m : modes) {
    opened_.clear();
    EXPECT_EQ(RunRecorded(m.line), 0) << m.line;
    EXPECT_EQ(opened_, m.opened) << m.line;
  }
  // Without those windows in this version: a notice, then the end.
  Openers() = WindowOpeners{};
  rec_.notices.clear();
  // An empty opener is no failure: each of the three modes gives one notice and ends with 0.
  for (const char* line : {"/STAT", "/SHUFF", "DEMO /TE"}) EXPECT_EQ(RunRecorded(line), 0) << line;
  EXPECT_EQ(rec_.notices.size(), 3u);
}

TEST_F(StartupTest, ThreadRuleModeReadsTheHeaderFile) {
  dir_.Write("vm/DEMO.VMC", "/U:Ich /B:FILTER.TXT\r\n");
  dir_.Write("xp/KOPF.TMP",
             "EMP: /Privat\r\nBET:   Hallo Welt\r\nabs: klein\r\nABS: hans@box.de\r\n"
             "X-ABS: nein\r\nMID:1@box\r\nMID: 2@box\r\n");
  EXPECT_EQ(RunRecorded("DEMO /AC:KOPF.TMP"), 0);
  EXPECT_EQ(opened_, std::vector<std::string>{"filter:" + vm_ + "FILTER.TXT|Filter|"});
  EXPECT_EQ(message_.Emp, "/Privat");
  EXPECT_EQ(message_.Bet, "Hallo Welt");
  EXPECT_EQ(message_.Abs, "hans@box.de");
  EXPECT_EQ(message_.Mid, "2@box");
  // The filter file did not exist: it has been created empty.
  EXPECT_TRUE(dir_.Exists("vm/FILTER.TXT"));
  EXPECT_EQ(dir_.Read("vm/FILTER.TXT"), "");
  EXPECT_TRUE(rec_.shown.empty());
  // Keywords in any letter case, blanks and TABs behind the colon.
  message_ = {};
  dir_.Write("xp/KOPF.TMP", "emp:\t/Privat\r\nBet: \tHallo\r\nMid:3@box\r\n");
  EXPECT_EQ(RunRecorded("DEMO /AC:KOPF.TMP"), 0);
  EXPECT_EQ(message_.Emp, "/Privat");
  EXPECT_EQ(message_.Bet, "Hallo");
  EXPECT_EQ(message_.Mid, "3@box");
}

TEST_F(StartupTest, ThreadRuleModeFailures) {
  dir_.Write("vm/DEMO.VMC", "/U:Ich /B:FILTER.TXT\r\n");
  dir_.Write("vm/LEER.VMC", "/U:Ich\r\n");
  dir_.Write("xp/NUREMP.TMP", "EMP: /Privat\r\n");
  dir_.Write("xp/OHNEEMP.TMP", "BET: x\r\nABS: y\r\n");
  dir_.Write("elsewhere/kopf.tmp", "EMP: a\r\nMID: m\r\n");
  struct Case {
    std::string line;
    int status;
    const char* message;  // nullptr: the editor opens
  };
  const Case cases[] = {
      {"DEMO /AC:NUREMP.TMP", 1, "@ACFEHLER"},
      {"DEMO /AC:OHNEEMP.TMP", 1, "@ACFEHLER"},
      {"DEMO /AC:FEHLT.TMP", 1, "@ACFEHLER"},
      // A name with a path is taken as it stands, in its own letter case.
      {"DEMO /AC:" + dir_.Path("elsewhere/kopf.tmp"), 0, nullptr},
      {"DEMO /AC:kopf.tmp", 1, "@ACFEHLER"},
      {"LEER /AC:NUREMP.TMP", 1, "@ACFILTERFEHLER"},
  };
  for (const Case& c : cases) {
    rec_.shown.clear();
    opened_.clear();
    message_ = {};
    EXPECT_EQ(RunRecorded(c.line), c.status) << c.line;
    if (c.message) {
      EXPECT_EQ(rec_.shown, std::vector<std::string>{c.message}) << c.line;
      EXPECT_TRUE(opened_.empty()) << c.line;
    } else {
      EXPECT_EQ(opened_.size(), 1u) << c.line;
    }
  }
  // No rule file "VmDir/.TXT" for an option file without a filter file.
  EXPECT_FALSE(dir_.Exists("vm/.TXT"));
}

TEST_F(StartupTest, ThreadRuleModeCreatesTheFilterFileOnlyWhereNothingIsYet) {
  dir_.Write("vm/DEMO.VMC", "/U:Ich /B:FILTER.TXT\r\n");
  dir_.Write("xp/KOPF.TMP", "EMP: /Privat\r\nMID: 1@box\r\n");
  // Another program makes the filter file right before start-up creates it:
  // its rules are kept.
  {
    vm::FaultyFileSystem faulty;
    vm::ScopedFileSystem scoped(faulty);
    // The hook runs after start-up has found the file missing and before it is created, which is
    // exactly the gap an exclusive open must cover. The open then fails with EEXIST, and the mode
    // goes on to the editor with the foreign rules intact.
    faulty.BeforeOp(vm::FaultyFileSystem::Op::kCreate, [&](const std::string&) {
      if (!dir_.Exists("vm/FILTER.TXT")) dir_.Write("vm/FILTER.TXT", "; von anderswo\r\n");
    });
    EXPECT_EQ(RunRecorded("DEMO /AC:KOPF.TMP"), 0);
    EXPECT_EQ(dir_.Read("vm/FILTER.TXT"), "; von anderswo\r\n");
    EXPECT_EQ(opened_.size(), 1u);
  }
  // A link planted under the name is not followed: its target stays missing.
  ASSERT_EQ(::unlink(dir_.Path("vm/FILTER.TXT").c_str()), 0);
  // The link points to a name that does not exist. A plain create would follow it and make the
  // file "fremd"; an exclusive create refuses because the link itself already takes the name.
  ASSERT_EQ(::symlink(dir_.Path("fremd").c_str(), dir_.Path("vm/FILTER.TXT").c_str()), 0);
  opened_.clear();
  // The exit code is left unchecked on purpose of the claim: the test is about the target of the
  // link staying absent.
  RunRecorded("DEMO /AC:KOPF.TMP");
  EXPECT_FALSE(dir_.Exists("fremd"));
}

TEST_F(StartupTest, AnUnreadableOptionFileIsNeitherUsedNorOverwritten) {
  dir_.MakeDirectory("vm/DEMO.VMC");  // a directory cannot be read as a file
  // The name exists, so this is not the case of a new file: reading fails, one message is shown,
  // and the run ends before a window could save over it.
  EXPECT_EQ(RunRecorded("DEMO"), 1);
  EXPECT_EQ(rec_.notices.size(), 1u);
  EXPECT_EQ(MainWindow(), nullptr);
}

}  // namespace
}  // namespace vmconf

#include "vmconf/stats/stat_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <memory>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "common/text.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/startup.h"
#include "vmconf/stats/day_number.h"
#include "vmconf/stats/expected_reports_test.h"
#include "vmconf/stats/tally.h"
#include "vmconf/xpbase/message_base.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf::stats {

using namespace vm::literals;
namespace {

// The language texts of these tests (the caption pass keys first).
std::string TestLanguage() {
  // Keys and texts are CP437 bytes: \x9A in "@F\x9ARBRETT" is the "Ü". The escape ends there
  // because R is no hex digit.
  const char* entries[][2] = {
      {"@STATERST", "Erstelle Statistik"}, {"@STATUSER", "User"}, {"@STATBET", "Betreff"},
      {"@F\x9ARBRETT", "Brett:"}, {"@ZEITRAUM", "Zeitraum"}, {"@MSGSIMBRETT", "Nachrichten"},
      {"@USERIMBRETT", "User"}, {"@BETIMBRETT", "Betreffs"}, {"@MO", "Montag"},
      {"@DI", "Dienstag"}, {"@MI", "Mittwoch"}, {"@DO", "Donnerstag"}, {"@FR", "Freitag"},
      {"@SA", "Samstag"}, {"@SO", "Sonntag"}, {"@STATGESCHRIEBEN", "Geschrieben"},
      {"@STATGESCHRBET", "Meiste Nachrichten"}, {"@STATANZAHL", "Anzahl"},
      {"@STATERHALTEN", "Erhalten"}, {"@STATQUOTE", "Quote"}, {"@STATPROZ", "Prozent"},
      {"@STATMAXQUOTE", "Max. Quote"}, {"@REPPROMSG", "Rep/Msg"}, {"@MSGPROTAG", "pro Tag"},
      {"@MSGPROWOTAG", "Wochentage"}, {"@MSGPROSTD", "Stunden"}};
  std::string text;
  // A key on one line and its text on the next, both ended by CR LF, is the form in which the
  // Language object gets them.
  for (const auto& e : entries) text += std::string(e[0]) + "\r\n" + e[1] + "\r\n";
  return text;
}

// The expected reports are UTF-8 with bare LF, the written ones CP437 with CR LF. A CR goes before
// each LF whatever precedes it, so the input must not hold CR LF already, or the CR would double.
std::string Cp437Lines(const char* utf8) {
  std::string out;
  for (char c : vm::Cp437(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The texts of a run's messages, each checked to be a ready German text in
// the statistics' message box.
std::vector<std::string> Texts(const std::vector<Notice>& notices) {
  // The expectations do not stop the loop, so a notice of the wrong kind is still returned and
  // shows up in the caller's comparison as well.
  std::vector<std::string> texts;
  for (const Notice& notice : notices) {
    EXPECT_EQ(notice.kind, Notice::Kind::kText) << notice.text;
    EXPECT_EQ(notice.title, "Statistik") << notice.text;
    texts.push_back(notice.text);
  }
  return texts;
}

// A base small enough to count by hand. Board /TEST, period 03.03.1996 -
// 09.03.1996 (Sunday to Saturday):
//   Anna -> Bert, Mon 04.03. 10:15, 12 bytes, no quote
//   Bert -> Anna, Tue 05.03. 14:30, 25 bytes, 11 quoted: 44 %
//   ANNA -> Bert, Tue 05.03. 14:00, 250 bytes (2.5 -> 2 units of 100)
//   Carl, no recipient, no EDA:, Sun 03.03., empty text
// and four that do not count: after the period, deleted, another board,
// a "$" board type.
class StatsRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The closing "/" belongs to the directory names: file names are appended to them directly, as
    // in xp_dir_ + "MSGS.DB1".
    vm_dir_ = dir_.Path("vm") + "/";
    xp_dir_ = dir_.Path("xp") + "/";
    dir_.MakeDirectory("vm");
    dir_.MakeDirectory("xp/AUTOEXEC");
    // The run must exist before ThisRun() is filled below, and the language must be set before a
    // report is made, since the captions come from it.
    run_ = std::make_unique<ScopedRun>(recorded_.Handlers());
    ThisRun().VmDir = vm_dir_;
    ThisRun().XpDir = xp_dir_;
    ThisRun().LanguageFile = std::make_shared<Language>(TestLanguage());

    test_ = base_.AddBoard("A/TEST");
    const xp::BoardNumber other = base_.AddBoard("A/ANDERS");
    // "Hallo Bert" and its CR LF make the 12 bytes. The hour is taken from the ninth and tenth
    // digit of EDA:, here 10.
    Add(test_, {4, 3, 1996}, {"ABS: Anna@box.de", "X-XP-FTO: Bert", "BET: Hallo",
                              "EDA: 19960304101500W+1"}, "Hallo Bert\r\n");
    // The quoted line has 11 bytes without its line end, the whole text 11 + 2 + 10 + 2 = 25, and
    // 11 / 25 gives the 44 %.
    Add(test_, {5, 3, 1996}, {"ABS: Bert@box.de", "X-XP-FTO: Anna", "BET: Re: Hallo",
                              "EDA: 19960305143000W+1"}, ">Hallo Bert\r\nHallo Anna\r\n");
    // 248 characters and CR LF make 250 bytes. The upper-case ANNA shows that both spellings are
    // counted under one name.
    Add(test_, {5, 3, 1996}, {"ABS: ANNA@box.de", "X-XP-FTO: Bert", "BET: Re: Hallo",
                              "EDA: 19960305140000W+1"}, std::string(248, 'x') + "\r\n");
    // One day past the period's end, so it fails on the date alone; the next three are dated
    // inside the period and each fails for a single other reason.
    Add(test_, {10, 3, 1996}, {"ABS: Spaet@box.de", "BET: Zu spaet"}, "x\r\n");
    Add(test_, {6, 3, 1996}, {"ABS: Weg@box.de", "BET: Geloescht"}, "x\r\n", 1);
    Add(other, {6, 3, 1996}, {"ABS: Anders@box.de", "BET: Anders"}, "x\r\n");
    Add(test_, {6, 3, 1996}, {"ABS: Dollar@box.de", "BET: Dollar"}, "x\r\n", 0, '$');
    // Dated on the first day of the period, which must count. It stands last in the base although
    // it is the oldest, so Carl also comes last among the senders in the tally.
    Add(test_, {3, 3, 1996}, {"ABS: Carl@box.de", "BET: Neu"}, "");
    ASSERT_TRUE(base_.WriteTo(xp_dir_).ok());

    std::optional<Notice> message;
    // With 09.03.1996 as today the seven days of the opening form are 03.03. to 09.03., the period
    // the base is built around.
    form_ = OpeningForm(vm_dir_, xp_dir_, DateToDayNumber("09.03.1996"), &message);
    EXPECT_FALSE(message.has_value());
    form_.LWahl = {form_.LBrett[1]};  // /TEST (sorted behind /ANDERS)
    // A board stands in one of the two lists, not in both. The entry is copied above before it is
    // erased here.
    form_.LBrett.erase(form_.LBrett.begin() + 1);
  }

  void Add(xp::BoardNumber board, xp::PackedDate date, std::vector<std::string> lines,
           std::string text, std::uint8_t status = 0, char type = 'A') {
    xp::FixtureMessage m;
    m.board = board;
    m.board_type = type;
    m.status = status;
    m.date = date;
    m.header_lines = std::move(lines);
    m.text = std::move(text);
    base_.AddMessage(m);
  }

  RunResult Run(int threads = -1) {
    RunHooks hooks;
    hooks.threads = threads;
    hooks.pen = &pen_;
    hooks.status = [this](const std::string& s) { status_.push_back(s); };
    hooks.before_report = before_report_;
    form_ = FormToRun(form_, vm_dir_);
    EXPECT_FALSE(CheckForm(form_).has_value());
    return RunStatistics(form_, vm_dir_, xp_dir_, DateToDayNumber("09.03.1996"), hooks);
  }

  vm::TempDir dir_;
  std::string vm_dir_;
  std::string xp_dir_;
  std::unique_ptr<ScopedRun> run_;
  RecordedServices recorded_;
  xp::XpBaseFixture base_;
  xp::BoardNumber test_;
  StatsForm form_;
  // A fixture is built anew for each test, so the pen starts dark and the bars match the expected
  // reports; several runs within one test share it.
  BarPen pen_;
  std::vector<std::string> status_;
  // Left empty unless a test sets it. Run() copies it into the hooks, so setting it afterwards has
  // no effect on that run.
  std::function<void()> before_report_;
};

TEST_F(StatsRunTest, UserReportAsDerivedByHand) {
  form_.OUser = true;
  form_.KBrett = false;
  form_.KDatei = true;
  form_.TDatei = dir_.Path("bericht.txt");
  const RunResult result = Run();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.counted, 4u);
  EXPECT_EQ(dir_.Read("bericht.txt"), Cp437Lines(testing::kUserReport));
  // No work file is left behind.
  EXPECT_FALSE(dir_.Exists("vm/STATS.TXT"));
  EXPECT_EQ(status_.front(), xp::ScanStatusText(1, 0));
  EXPECT_EQ(status_.back(), "Erstelle Statistik... 6");
}

// The tally lives in memory only: no USRMAIL.QVZ appears while the report
// is made, and one that an earlier version left (a file, or a link someone
// planted under the name) stays exactly as it was, so runs on one VmDir
// never meet there.
TEST_F(StatsRunTest, NoTallyFileIsWrittenAndAnOldOneIsLeftAlone) {
  const std::string tally = dir_.Path("vm/USRMAIL.QVZ");
  // What lies under the name: nothing, a link, or a file's bytes.
  auto under_the_name = [&] {
    struct stat st {};
    if (::lstat(tally.c_str(), &st) != 0) return std::string("nothing");
    return S_ISLNK(st.st_mode) ? std::string("a link") : dir_.Read("vm/USRMAIL.QVZ");
  };
  dir_.Write("foreign.txt", "precious");
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"no old file", [] {}},
      {"old tally file", [&] { dir_.Write("vm/USRMAIL.QVZ", std::string(1000, 'x')); }},
      {"planted link", [&] { ASSERT_EQ(::symlink(dir_.Path("foreign.txt").c_str(), tally.c_str()), 0); }},
  };
  const StatsForm opening = form_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(tally.c_str());
    c.plant();
    const std::string before = under_the_name();
    form_ = opening;
    form_.OUser = true;
    form_.KBrett = false;
    form_.KDatei = true;
    form_.TDatei = dir_.Path("bericht.txt");
    pen_ = BarPen();
    std::string while_reporting;
    before_report_ = [&] { while_reporting = under_the_name(); };
    ASSERT_TRUE(Run().ok);
    EXPECT_EQ(while_reporting, before);
    EXPECT_EQ(under_the_name(), before);
    EXPECT_EQ(dir_.Read("bericht.txt"), Cp437Lines(testing::kUserReport));
    EXPECT_EQ(dir_.Read("foreign.txt"), "precious");
  }
}

// "Hallo" and twice "Re: Hallo" are one subject, since BareSubject takes off "Re:" and the blank
// behind it. Carl's "Neu" is the second subject.
TEST_F(StatsRunTest, SubjectReportAsDerivedByHand) {
  form_.OUser = false;
  form_.KBrett = false;
  form_.KDatei = true;
  form_.TDatei = dir_.Path("bericht.txt");
  ASSERT_TRUE(Run().ok);
  EXPECT_EQ(dir_.Read("bericht.txt"), Cp437Lines(testing::kSubjectReport));
}

TEST_F(StatsRunTest, PostsUnsentMessageAndBoardMessageUnderFirstFreeNames) {
  dir_.Write("xp/AUTOEXEC/VSTAT1.MSG", "alt");
  // The lower-case name must count as taken too, so the board message has to move on to number 2
  // as well.
  dir_.Write("xp/AUTOEXEC/vstat1.zer", "alt");
  form_.OUser = true;
  form_.KVersenden = true;
  form_.TEmp = "Otto ";
  const RunResult result = Run();
  ASSERT_TRUE(result.ok);
  const std::string report = Cp437Lines(testing::kUserReport);
  EXPECT_EQ(dir_.Read("xp/AUTOEXEC/VSTAT1.MSG"), "alt");
  // The recipient keeps the trailing blank of TEmp; only the check treats a blank recipient as
  // none.
  EXPECT_EQ(dir_.Read("xp/AUTOEXEC/VSTAT2.MSG"),
            "Empfänger: Otto \r\nBetreff: Velmoranthicus Statistik\r\n\r\n"_cp437 + report);
  // The field loses its leading "/" in the run, while the EMP: line below still carries it.
  EXPECT_EQ(form_.TBrett, "\xAFVelmoranthicus");
  const std::string zer = dir_.Read("xp/AUTOEXEC/VSTAT2.ZER");
  // The date is the day given to Run(), at noon. The head stops within MID:, because what follows
  // there is not predictable.
  const std::string head =
      "EMP: /\xAFVelmoranthicus\r\nBET: Velmoranthicus Statistik\r\n"
      "ABS: Velmoranthicus@vmconf.local\r\nEDA: 19960309120000W+1\r\nMID: vmconf.local ";
  ASSERT_EQ(zer.substr(0, head.size()), head);
  // LEN: counts the bytes of the report alone, after conversion to CP437 with CR LF; the empty
  // line before the report is header.
  const std::string tail = "\r\nROT:\r\nLEN: " + std::to_string(report.size()) + "\r\n\r\n" + report;
  // Demands at least one character of the id between head and tail, and keeps the unsigned
  // subtractions below from wrapping around.
  ASSERT_GT(zer.size(), head.size() + tail.size());
  EXPECT_EQ(zer.substr(zer.size() - tail.size()), tail);
  const std::string mid = zer.substr(head.size(), zer.size() - head.size() - tail.size());
  EXPECT_EQ(mid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << mid;
  EXPECT_FALSE(dir_.Exists("vm/STATS.TXT"));
}

// With worker threads the outputs are written side by side: the files,
// the list of what was written and the messages are those of a run on one
// thread, in the order of the outputs, also when outputs fail.
TEST_F(StatsRunTest, OutputsWrittenSideBySideAsOneByOne) {
  struct Outcome {
    std::vector<std::string> written, messages, files;
  };
  auto run = [&](int threads, bool autoexec) {
    Outcome out;
    for (const char* name : {"xp/AUTOEXEC/VSTAT1.MSG", "xp/AUTOEXEC/VSTAT1.ZER", "bericht.txt"}) {
      if (dir_.Exists(name)) {
        EXPECT_EQ(::unlink(dir_.Path(name).c_str()), 0);
      }
    }
    if (!autoexec) {
      EXPECT_EQ(::rmdir(dir_.Path("xp/AUTOEXEC").c_str()), 0);
    }
    form_.OUser = true;
    form_.KDatei = true;
    form_.TDatei = dir_.Path("bericht.txt");
    form_.KVersenden = true;
    form_.TEmp = "Otto";
    form_.KBrett = true;
    const RunResult result = Run(threads);
    EXPECT_EQ(result.ok, autoexec);
    out.written = result.written;
    out.messages = Texts(result.messages);
    for (const char* name : {"bericht.txt", "xp/AUTOEXEC/VSTAT1.MSG", "xp/AUTOEXEC/VSTAT1.ZER"}) {
      out.files.push_back(dir_.Exists(name) ? dir_.Read(name) : "(fehlt)");
    }
    if (!autoexec) dir_.MakeDirectory("xp/AUTOEXEC");
    return out;
  };
  for (const bool autoexec : {true, false}) {
    SCOPED_TRACE(autoexec ? "AUTOEXEC da" : "AUTOEXEC fehlt");
    const Outcome one = run(0, autoexec);
    const Outcome side_by_side = run(3, autoexec);
    EXPECT_EQ(side_by_side.written, one.written);
    EXPECT_EQ(side_by_side.messages, one.messages);
    ASSERT_EQ(side_by_side.files.size(), one.files.size());
    for (size_t i = 0; i < one.files.size(); ++i) {
      // The board message's MID: line differs from run to run.
      const std::string_view a = one.files[i], b = side_by_side.files[i];
      EXPECT_EQ(a.substr(0, a.find("MID:")), b.substr(0, b.find("MID:"))) << i;
      EXPECT_EQ(a.substr(a.find("ROT:") == a.npos ? 0 : a.find("ROT:")),
                b.substr(b.find("ROT:") == b.npos ? 0 : b.find("ROT:")))
          << i;
    }
    const std::vector<std::string> expected_written =
        autoexec ? std::vector<std::string>{dir_.Path("bericht.txt"), "AUTOEXEC/VSTAT1.MSG",
                                            "AUTOEXEC/VSTAT1.ZER"}
                 : std::vector<std::string>{dir_.Path("bericht.txt")};
    EXPECT_EQ(one.written, expected_written);
    EXPECT_EQ(one.messages.size(), autoexec ? 0u : 2u);
    EXPECT_EQ(one.files[0], Cp437Lines(testing::kUserReport));
  }
}

// One output that finds no name makes ok false, yet report_written stays true, because the report
// itself was made.
TEST_F(StatsRunTest, AllNamesTakenSkipsThatOutputWithAMessage) {
  for (int n = 1; n <= 999; ++n) dir_.Write("xp/AUTOEXEC/VSTAT" + std::to_string(n) + ".ZER", "");
  const RunResult result = Run();
  EXPECT_TRUE(result.report_written);
  EXPECT_FALSE(result.ok);
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_NE(result.messages[0].text.find("VSTAT999.ZER"), std::string::npos);
  EXPECT_EQ(dir_.Read("xp/AUTOEXEC/VSTAT999.ZER"), "");
}

TEST_F(StatsRunTest, WorkFileChosenAsOutputStays) {
  form_.KBrett = false;
  form_.KDatei = true;
  // Directory in upper case and file name in lower case: the run has to recognise its own work
  // file in this spelling, or it would remove the chosen output at its end.
  form_.TDatei = vm::UpperCp437(vm_dir_) + "stats.txt";
  ASSERT_TRUE(Run().ok);
  EXPECT_EQ(dir_.Read("vm/STATS.TXT"), Cp437Lines(testing::kSubjectReport));
}

TEST_F(StatsRunTest, NothingTickedLeavesNoFile) {
  form_.KBrett = false;
  // CheckForm replaces this name by the work file, as no output is ticked; the run then writes the
  // report there and removes it.
  form_.TDatei = "irgendwo.txt";
  const RunResult result = Run();
  EXPECT_TRUE(result.report_written);
  EXPECT_EQ(form_.TDatei, vm_dir_ + "STATS.TXT");
  EXPECT_FALSE(dir_.Exists("vm/STATS.TXT"));
  EXPECT_FALSE(dir_.Exists("vm/USRMAIL.QVZ"));
  EXPECT_FALSE(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"));
}

TEST_F(StatsRunTest, EmptyPeriodWritesNoReport) {
  // The first day lies after the last one. CheckForm lets this pass, and the run ends well but
  // without report or message, even though KBrett is ticked.
  form_.TAnfangsDatum = "09.03.1996";
  form_.TEndDatum = "03.03.1996";
  const RunResult result = Run();
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.report_written);
  EXPECT_TRUE(result.messages.empty());
  EXPECT_FALSE(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"));
  EXPECT_FALSE(dir_.Exists("vm/USRMAIL.QVZ"));
}

TEST_F(StatsRunTest, AVstatNameTakenMeanwhileIsNotOverwritten) {
  // CrossPoint (or a second run) creates VSTAT1.ZER after the search found
  // it free: the report goes to the next free name.
  vm::FaultyFileSystem faulty;
  // Runs before each rename, the step that gives the finished file its name; the check keeps the
  // foreign file from being written twice.
  faulty.BeforeOp(vm::FaultyFileSystem::Op::kRename, [&](const std::string&) {
    if (!dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER")) dir_.Write("xp/AUTOEXEC/VSTAT1.ZER", "theirs");
  });
  // Declared after faulty, so the usual file system is back before faulty is destroyed.
  vm::ScopedFileSystem scoped(faulty);
  const RunResult result = Run();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(dir_.Read("xp/AUTOEXEC/VSTAT1.ZER"), "theirs");
  EXPECT_NE(dir_.Read("xp/AUTOEXEC/VSTAT2.ZER").find("EMP: /"), std::string::npos);
}

// An output file that the run reads (or the tally file of an earlier
// version, which the run leaves alone) is refused before anything is written: the base stays
// as it was and no report goes anywhere.
TEST_F(StatsRunTest, AnOutputThatIsAnInputIsRefused) {
  const std::string base = dir_.Read("xp/MSGS.DB1");
  const std::string boards = dir_.Read("xp/BRETTER.DB1");
  dir_.Write("vm/VMCONF.LNG", "@X\r\nx\r\n");
  // The outputs differ from the inputs in case or by "./", or are spelled alike. The tally file
  // does not exist yet when it is compared, so it has to be found by its name.
  const struct Case {
    std::string output;
    std::string input;
  } cases[] = {
      {xp_dir_ + "msgs.db1", xp_dir_ + "MSGS.DB1"},
      {xp_dir_ + "./BRETTER.DB1", xp_dir_ + "BRETTER.DB1"},
      {vm_dir_ + "USRMAIL.QVZ", vm_dir_ + "USRMAIL.QVZ"},
      {vm_dir_ + "vmconf.lng", vm_dir_ + "VMCONF.LNG"},
      {xp_dir_ + "MPUFFER.10", xp_dir_ + "MPUFFER.10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    form_.KDatei = true;
    form_.TDatei = c.output;
    const RunResult result = Run();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.report_written);
    ASSERT_EQ(result.messages.size(), 1u);
    // The message is CP437 and the literal UTF-8, so it is converted before the comparison. It
    // names the output as the user typed it and the input under its own name.
    EXPECT_EQ(vm::Cp437ToUtf8(result.messages[0].text),
              "Die Ausgabedatei " + c.output + " ist zugleich " + c.input +
                  ", die die Statistik liest; sie wird nicht überschrieben.");
    EXPECT_EQ(dir_.Read("xp/MSGS.DB1"), base);
    EXPECT_EQ(dir_.Read("xp/BRETTER.DB1"), boards);
    EXPECT_FALSE(dir_.Exists("vm/USRMAIL.QVZ"));
    EXPECT_FALSE(dir_.Exists("xp/AUTOEXEC/VSTAT1.ZER"));
  }
}

TEST_F(StatsRunTest, MissingMessageBase) {
  // Only the message file goes; the board list stays, and the form was opened before, so the run
  // gets as far as looking for the base.
  ASSERT_TRUE(vm::Files().Remove(xp_dir_ + "MSGS.DB1").ok());
  const RunResult result = Run();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(Texts(result.messages), std::vector<std::string>{"Die Nachrichtendatei " + xp_dir_ +
                                                       "MSGS.DB1 von CrossPoint wurde nicht gefunden."});
  EXPECT_FALSE(dir_.Exists("vm/USRMAIL.QVZ"));
}

// A board list that cannot be read: a missing BRETTER.DB1 is told by its
// language key (the help window shows it), a damaged one by the reader's
// German text; either way no board can be chosen.
TEST_F(StatsRunTest, AnUnreadableBoardListIsToldAsKeyOrText) {
  // "besch\x84" and "digt" are separate literals because d is a hex digit and would otherwise be
  // read as part of the escape. The missing file comes first; the second case writes a new one.
  const struct Case {
    const char* name;
    std::string bytes;  // of BRETTER.DB1; empty: no file
    Notice::Kind kind;
    std::string text;  // the key, or a part of the text
  } cases[] = {
      {"missing", "", Notice::Kind::kLanguageKey, "@NOBRETTERDB1"},
      {"damaged", std::string(10, '\0'), Notice::Kind::kText, "BRETTER.DB1 ist besch\x84" "digt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes.empty()) {
      ASSERT_TRUE(vm::Files().Remove(xp_dir_ + "BRETTER.DB1").ok());
    } else {
      dir_.Write("xp/BRETTER.DB1", c.bytes);
    }
    std::optional<Notice> message;
    EXPECT_TRUE(OpeningForm(vm_dir_, xp_dir_, DateToDayNumber("09.03.1996"), &message).LBrett.empty());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->kind, c.kind);
    if (c.kind == Notice::Kind::kLanguageKey) {
      EXPECT_EQ(message->text, c.text);
    } else {
      EXPECT_NE(Texts({*message}).front().find(c.text), std::string::npos) << message->text;
    }
  }
}

TEST_F(StatsRunTest, StopRequestReportsWhatWasCounted) {
  RunHooks hooks;
  hooks.pen = &pen_;
  // "Durchsuche Nachrichten... <records read> /<counted>": asked before the
  // third record, the stop leaves exactly the first two counted.
  long records = 0;
  // Keeps the number behind the dots of a scan line: from " 2 /1" stol skips the blank, reads 2
  // and stops. The prefix test leaves out the line "Erstelle Statistik...", which has dots as
  // well.
  hooks.status = [&](const std::string& s) {
    if (s.rfind("Durchsuche", 0) == 0) records = std::stol(s.substr(s.find("...") + 3));
  };
  hooks.stop_requested = [&] { return records >= 2; };
  form_.KBrett = false;
  form_.KDatei = true;
  form_.TDatei = dir_.Path("bericht.txt");
  // Called directly, as Run() sets no stop hook. The day 0 does not matter here because no board
  // message is posted.
  const RunResult result = RunStatistics(form_, vm_dir_, xp_dir_, 0, hooks);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.counted, 2u);
  EXPECT_NE(dir_.Read("bericht.txt").find("Nachrichten: 2\r\n"), std::string::npos);
}

// A base laid out as CrossPoint's own files are (records of 247 and 236
// bytes behind headers of 704 and 384 bytes, deleted records with their
// free-list links, CrossPoint's year bytes), the header lines written as
// other programs write them:
//   Anna -> Bert, Thu 01.01.1970 08:30 (year byte 70)
//   Bert -> Anna, Wed 09.03.2005 14:00 (year byte 105)
//   no sender, no recipient, Fri 11.03.2005 20:00
//   a deleted copy of Anna's record, and a deleted board between the two
TEST_F(StatsRunTest, ABaseLaidOutAsCrossPointsOwnFiles) {
  base_ = xp::XpBaseFixture::LikeCrossPoint();
  test_ = base_.AddBoard("A/TEST");
  base_.AddDeletedBoard(xp::BoardRecord{0, xp::BoardNumber{9}, "A/TEST"}, 0x00020001);
  base_.AddBoard("A/ANDERS");
  Add(test_, {1, 1, 1970}, {"abs: Anna@box.de", "X-XP-FTO:\tBert", "EDA:  19700101083000W+1", "BET: Hallo"},
      "Hallo Bert\r\n");
  const xp::MessageRecord anna = base_.records().back();
  Add(test_, {9, 3, 2005}, {"Abs:\tBert@box.de", "x-xp-fto: Anna", "Eda:\t20050309140000W+1", "bet: Re: Hallo",
                            "Len:\t12"},
      "Hallo Anna\r\n");
  Add(test_, {11, 3, 2005}, {"BET: anonym", "EDA: 20050311200000W+1"}, "x\r\n");
  base_.AddDeletedRecord(anna, 3);
  ASSERT_TRUE(base_.WriteTo(xp_dir_).ok());
  const std::string db = dir_.Read("xp/MSGS.DB1");
  ASSERT_EQ(db.size(), 704u + 4 * 247u);
  EXPECT_EQ(static_cast<unsigned char>(db[704 + 136]), 70);
  EXPECT_EQ(xp::DecodeMessageRecord(std::string_view(db).substr(704, 247)).date.Text(), "01.01.1970");
  EXPECT_EQ(static_cast<unsigned char>(db[704 + 247 + 136]), 105);

  const std::int32_t today = DateToDayNumber("31.12.2005");
  std::optional<Notice> message;
  form_ = OpeningForm(vm_dir_, xp_dir_, today, &message);
  EXPECT_FALSE(message.has_value());
  ASSERT_EQ(form_.LBrett.size(), 2u);  // the deleted board is not listed
  form_.LWahl = {form_.LBrett[1]};
  EXPECT_EQ(form_.LWahl[0].substr(0, 5), "/TEST");
  form_.TAnfangsDatum = "01.01.1970";
  form_.TEndDatum = "31.12.2005";
  form_.OUser = true;
  form_.KBrett = false;
  form_.KDatei = true;
  form_.TDatei = dir_.Path("bericht.txt");
  ASSERT_FALSE(CheckForm(form_).has_value());
  RunHooks hooks;
  hooks.pen = &pen_;
  const RunResult result = RunStatistics(form_, vm_dir_, xp_dir_, today, hooks);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.counted, 3u);
  const std::string report = dir_.Read("bericht.txt");
  for (const char* line : {"Nachrichten: 3\r\n", "User: 2\r\n",
                           "║   1. Bert                   ║       1│    33.3│",
                           "║   2. Anna                   ║       1│    33.3│",
                           "║ Mittwoch      ║       1│", "║ Donnerstag    ║       1│", "║ Freitag       ║       1│",
                           "║ 08:00 - 09:00 ║       1│", "║ 14:00 - 15:00 ║       1│", "║ 20:00 - 21:00 ║       1│"}) {
    EXPECT_NE(report.find(vm::Cp437(line)), std::string::npos) << line << "\n" << vm::Cp437ToUtf8(report);
  }
  // The tables hold the two names the head counts, and no more.
  EXPECT_EQ(report.find(vm::Cp437("║   3. ")), std::string::npos) << vm::Cp437ToUtf8(report);
}

TEST(StatsChecks, InTheirOrder) {
  StatsForm form;
  form.LWahl = {};
  form.TAnfangsDatum = "01.03.1996";
  form.TEndDatum = "07.03.1996";
  form.KDatei = true;
  form.TDatei = "";
  form.KBrett = true;
  form.TBrett = "";
  form.KVersenden = true;
  form.TEmp = " ";
  auto check = [&] { return CheckForm(form); };
  EXPECT_EQ(check()->field, FormField::kTDatei);
  form.TDatei = "x.txt";
  EXPECT_EQ(check()->field, FormField::kTBrett);
  form.TBrett = "/b";
  EXPECT_EQ(check()->field, FormField::kTEmp);  // a blank recipient is no recipient
  form.TEmp = "Otto ";
  form.TAnfangsDatum = "1.1.1";
  EXPECT_EQ(check()->key, "@STATDATUMANGEBEN");
  EXPECT_EQ(check()->field, FormField::kTAnfangsDatum);
  form.TAnfangsDatum = "01.03.1996";
  form.TEndDatum = "";
  EXPECT_EQ(check()->field, FormField::kTEndDatum);
  form.TEndDatum = "07.03.1996";
  EXPECT_EQ(check()->key, "@STATANGABEFEHLT");
  EXPECT_EQ(check()->field, FormField::kLBrett);
  form.LWahl = {"x"};
  EXPECT_FALSE(check().has_value());
}

TEST(StatsOptions, KeysValuesAndBoards) {
  StatsForm form;
  // The first entry ends with the value "/Z-NETZ/TEST" that the options name, but the second
  // equals it and must win.
  form.LBrett = {xp::MakeBoardEntry("/ALT/Z-NETZ/TEST", {1}), xp::MakeBoardEntry("/Z-NETZ/TEST", {2}),
                 xp::MakeBoardEntry("/Z-NETZ/ANDERS", {3})};
  ApplyOptions(form,
               "; Kommentar\r\n"
               "' auch Kommentar\r\n"
               "BRETT=/Z-NETZ/TEST\r\n"
               "brett = /z-netz/anders\n"
               "  userstatistik = ja\r\n"
               "ANFANG=1.3.1996\r\n"
               "ENDE=31.02.1996\r\n"
               "VON OBEN = 10\r\n"
               "EMPFAENGER= Otto\r\n"
               "KLEINSTER WERT=3\r\n"
               "ohne Gleichheitszeichen\r\n"
               "UNBEKANNT=1\r\n");
  // "/z-netz/anders" chooses nothing: case is ignored in the keys, as userstatistik shows, but not
  // in board names.
  ASSERT_EQ(form.LWahl.size(), 1u);
  EXPECT_EQ(form.LWahl[0], xp::MakeBoardEntry("/Z-NETZ/TEST", {2}));
  EXPECT_EQ(form.LBrett.size(), 2u);
  EXPECT_TRUE(form.OUser);
  // Read by position, 1.3.1996 has no year of four digits: it stays as written.
  EXPECT_EQ(form.TAnfangsDatum, "1.3.1996");
  // February 1996 has 29 days, so the 31st is carried two days into March.
  EXPECT_EQ(form.TEndDatum, "02.03.1996");
  EXPECT_EQ(form.TVonOben, "10");
  EXPECT_EQ(form.TEmp, "Otto");
  // Naming a recipient ticks the box of that output as well, and DATEINAME does the same for
  // KDatei below.
  EXPECT_TRUE(form.KVersenden);
  EXPECT_FALSE(form.KDatei);
  EXPECT_EQ(form.TMinimum, "3");
  // A second file adds to the boards already chosen. No entry equals "TEST", so the end decides,
  // and among the two left that is /ALT/Z-NETZ/TEST.
  ApplyOptions(form, "BRETT=TEST\r\nANFANG=kein Datum\r\nIN BRETT=/X\r\nDATEINAME=a.txt\r\n");
  EXPECT_EQ(form.LWahl.size(), 2u);  // the first entry that ends with the value
  EXPECT_EQ(form.TAnfangsDatum, "kein Datum");
  EXPECT_EQ(form.TBrett, "/X");
  EXPECT_TRUE(form.KDatei);
  EXPECT_EQ(OptionsFilePath("STAT.INI /3D", "/vm/"), "/vm/STAT.INI");
  EXPECT_EQ(OptionsFilePath("C:\\XP\\STAT.INI", "/vm/"), "C:/XP/STAT.INI");
}

TEST(StatsOptions, TheUsageTextsExampleDoesWhatItSays) {
  // vmconf --help shows an options file for "/STATS:"; copied as it stands it
  // must choose those boards and fields.
  const std::string usage = UsageText();
  const size_t begin = usage.find("Beispiel:\n");
  const size_t end = usage.find("Die Schlüssel:"_cp437);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string example = usage.substr(begin + 10, end - begin - 10);
  StatsForm form;
  form.LBrett = {xp::MakeBoardEntry("/FIDO/LINUX.GER", {1}), xp::MakeBoardEntry("/Z-NETZ/ALT", {2}),
                 xp::MakeBoardEntry("/Z-NETZ/COMPUTER/LINUX", {3})};
  ApplyOptions(form, example);
  EXPECT_EQ(form.LWahl, (std::vector<std::string>{xp::MakeBoardEntry("/Z-NETZ/COMPUTER/LINUX", {3}),
                                                  xp::MakeBoardEntry("/FIDO/LINUX.GER", {1})}))
      << example;
  EXPECT_TRUE(form.OUser);
  EXPECT_EQ(form.TAnfangsDatum, "14.12.2026");
  EXPECT_EQ(form.TEndDatum, "20.12.2026");
  EXPECT_EQ(form.TVonOben, "10");
  EXPECT_EQ(form.TMinimum, "2");
  EXPECT_EQ(form.TDatei, "/tmp/woche.txt");
  EXPECT_TRUE(form.KDatei);
  EXPECT_FALSE(form.KBrett) << "its empty IN BRETT= turns the board message off";
  EXPECT_FALSE(form.KVersenden);
  // The dates it names as examples become what it says.
  StatsForm dates;
  ApplyOptions(dates, "ANFANG=31.02.2026\r\nENDE=1.3.2026\r\n");
  EXPECT_NE(usage.find("31.02.2026 wird 03.03.2026"), std::string::npos);
  EXPECT_EQ(dates.TAnfangsDatum, "03.03.2026");
  EXPECT_EQ(dates.TEndDatum, "1.3.2026");
}

}  // namespace
}  // namespace vmconf::stats

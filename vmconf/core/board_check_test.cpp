#include "vmconf/core/board_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>

#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf {
namespace {

class BoardCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The run must exist before its XpDir is set. AUTOEXEC is made as well, because
    // QueueBoardCreation refuses to work without it.
    run_ = std::make_unique<ScopedRun>(recorded_.Handlers());
    ThisRun().XpDir = dir_.path() + "/";
    dir_.MakeDirectory("AUTOEXEC");
  }

  // A field such as "A/ZEZIVI" is what the lookup of "/ZeZivi" finds. A failed ASSERT leaves only
  // this helper, not the calling test.
  void WriteBoards(const std::vector<std::string>& fields) {
    xp::XpBaseFixture base;
    for (const std::string& field : fields) base.AddBoard(field);
    ASSERT_TRUE(base.WriteBoardsTo(dir_.path()).ok());
  }

  std::string Zer() const { return dir_.Read("AUTOEXEC/VMCONF.ZER"); }

  // The MID: lines of VMCONF.ZER.
  std::vector<std::string> Mids() const {
    std::vector<std::string> mids;
    const std::string zer = Zer();
    // Each entry runs from "MID: " up to, but without, its CR LF.
    for (std::size_t at = zer.find("MID: "); at != std::string::npos; at = zer.find("MID: ", at + 1)) {
      mids.push_back(zer.substr(at, zer.find("\r\n", at) - at));
    }
    return mids;
  }

  vm::TempDir dir_;
  RecordedServices recorded_;
  // Declared last and so destroyed first, while the recorder whose handlers it uses still exists.
  std::unique_ptr<ScopedRun> run_;
};

// Date and number are passed in, so the whole message can be compared without depending on clock
// or process id.
TEST_F(BoardCheckTest, CreationMessageBytes) {
  const std::string message = ComposeBoardCreation("Privat", "19960309", "1A2B");
  EXPECT_EQ(message,
            "EMP: /Privat\r\n"
            "BET: VMConf...\r\n"
            "ABS: Velmoranthicus@vmconf.local\r\n"
            "EDA: 19960309120000W+1\r\n"
            "MID: vmconf.local 1A2B\r\n"
            "ROT:\r\n"
            "X-XP_F: 6\r\n"
            "LEN: 25\r\n"
            "\r\n"
            "Please delete me... |-]\r\n");
  // LEN: 25 announces exactly the bytes behind the empty line.
  EXPECT_EQ(message.size() - (message.find("\r\n\r\n") + 4), 25u);
}

// The second case also has trailing blanks, which the lookup must ignore.
TEST_F(BoardCheckTest, FindBoardIgnoresLetterCase) {
  WriteBoards({"A/ZEZIVI", "A/Z-NETZ/ALT/TEST"});
  struct Case {
    const char* name;
    int answer;
  };
  const Case cases[] = {{"/ZeZivi", kBoardFound}, {"/z-netz/alt/test  ", kBoardFound},
                        {"/Privat", kBoardNotFound}};
  for (const Case& c : cases) EXPECT_EQ(FindBoard(c.name), c.answer) << c.name;
  // Neither a hit nor a miss shows a text; FindBoard reports only an unusable database.
  EXPECT_TRUE(recorded_.shown.empty());
}

// BRETTER.DB1 laid out as CrossPoint's own (records of 236 bytes behind a
// header of 384): a deleted record keeps the name of its board, which is
// gone, so that board is created anew.
TEST_F(BoardCheckTest, ABoardBaseLaidOutAsCrossPointsOwn) {
  xp::XpBaseFixture base = xp::XpBaseFixture::LikeCrossPoint();
  base.AddBoard("A/ZEZIVI");
  base.AddDeletedBoard(xp::BoardRecord{0, xp::BoardNumber{2}, "A/PRIVAT"}, 0x00000005);
  base.AddBoard("A/Z-NETZ/ALT/TEST");
  ASSERT_TRUE(base.WriteBoardsTo(dir_.path()).ok());
  ASSERT_EQ(dir_.Read("BRETTER.DB1").size(), 384u + 3 * 236u);
  EXPECT_EQ(CheckBoard("/ZeZivi"), kBoardFound);
  EXPECT_EQ(CheckBoard("/z-netz/alt/test"), kBoardFound);
  EXPECT_FALSE(dir_.Exists("AUTOEXEC/VMCONF.ZER"));
  EXPECT_EQ(CheckBoard("/Privat"), kBoardNotFound);
  EXPECT_NE(Zer().find("EMP: /Privat\r\n"), std::string::npos) << Zer();
  EXPECT_TRUE(recorded_.shown.empty());
}

TEST_F(BoardCheckTest, ZeZiviAreaChecks) {
  // "PRIVAT2" makes sure that "/Privat" is not taken as found because a longer name starts with
  // it.
  WriteBoards({"A/ZEZIVI", "A/PRIVAT2"});
  struct Case {
    const char* area;
    const char* recipient;  // the EMP: line written, or "" for none
  };
  const Case cases[] = {
      {"", ""},                 // empty means ZeZivi, which exists
      {"zezivi", ""},           // found with other letter case
      {"/Privat", "EMP: /Privat\r\n"},  // the leading "/" is not doubled
      {"Neu/Brett", "EMP: /Neu/Brett\r\n"},
      {"$E", ""},               // "$E" and "$B" areas are never checked
      {"Brett$b", ""},
      {"x$e", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    // Emptied for each case, so that a message from the case before cannot count for this one.
    dir_.Write("AUTOEXEC/VMCONF.ZER", "");
    CheckZeZiviBoard(c.area);
    const std::string zer = Zer();
    if (*c.recipient == '\0') {
      EXPECT_EQ(zer, "");
    } else {
      EXPECT_EQ(zer.substr(0, zer.find("\r\n") + 2), c.recipient);
    }
  }
  EXPECT_TRUE(recorded_.shown.empty());
}

TEST_F(BoardCheckTest, TwoSavesAppendTwoMessagesWithTheirOwnMid) {
  WriteBoards({"A/ANDERES"});
  CheckZeZiviBoard("Fehlt");
  CheckZeZiviBoard("Fehlt");
  const std::string zer = Zer();
  const std::string one = zer.substr(0, zer.size() / 2);
  // The messages differ only in their MID digits, which have the same width, so half of the buffer
  // is exactly one message.
  ASSERT_EQ(zer.size(), 2 * one.size());
  EXPECT_EQ(one.substr(0, 12), "EMP: /Fehlt\r");
  const std::vector<std::string> mids = Mids();
  ASSERT_EQ(mids.size(), 2u);
  EXPECT_NE(mids[0], mids[1]);
  const std::string prefix = "MID: vmconf.local ";
  ASSERT_EQ(mids[0].substr(0, prefix.size()), prefix);
  // The search starts behind the prefix; npos means that only hexadecimal capitals follow.
  EXPECT_EQ(mids[0].find_first_not_of("0123456789ABCDEF", prefix.size()), std::string::npos) << mids[0];
  // Today's date with the fixed time and zone.
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
  EXPECT_NE(zer.find(std::string("EDA: ") + today + "120000W+1\r\n"), std::string::npos);
}

// The loop can ask several times within one microsecond. NextMidNumber then counts up from the
// last stamp instead of using the clock, and insert would report a repeat with false.
TEST_F(BoardCheckTest, MidNumbersNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) EXPECT_TRUE(seen.insert(NextMidNumber()).second);
}

// Only the answer "not found" may queue a message. Without a usable database nobody knows whether
// the board exists, so nothing is written. The first half relies on SetUp creating no BRETTER.DB1.
TEST_F(BoardCheckTest, NoBoardDatabaseWritesNothing) {
  EXPECT_EQ(CheckBoard("/Privat"), kNoBoardDatabase);
  EXPECT_EQ(recorded_.shown, std::vector<std::string>{"@NOBRETTERDB1"});
  EXPECT_FALSE(dir_.Exists("AUTOEXEC/VMCONF.ZER"));

  recorded_.shown.clear();
  dir_.Write("BRETTER.DB1", std::string(100, '\0'));  // record length 0
  EXPECT_EQ(CheckBoard("/Privat"), kNoBoardDatabase);
  EXPECT_EQ(recorded_.shown, std::vector<std::string>{"@BRETTERDB1DEFEKT"});
  EXPECT_FALSE(dir_.Exists("AUTOEXEC/VMCONF.ZER"));
}

TEST_F(BoardCheckTest, NamesThatWouldSpoilTheBufferAreRefused) {
  WriteBoards({"A/ANDERES"});
  // The length 5 is needed: without it the string would end at the NUL and be "Neu", a valid name
  // that would be queued.
  for (const std::string& name : {std::string("Neu\r\nEMP: /anderes"), std::string("Neu\nX"),
                                 std::string("Neu\0X", 5), std::string()}) {
    EXPECT_FALSE(QueueBoardCreation(name));
  }
  EXPECT_EQ(recorded_.shown, std::vector<std::string>(4, "@BRETTNAMEUNGUELTIG"));
  EXPECT_FALSE(dir_.Exists("AUTOEXEC/VMCONF.ZER"));
  recorded_.shown.clear();
  // CheckBoard strips the "/" and returns before any lookup, so unlike the empty name passed
  // directly above, this shows no text.
  EXPECT_EQ(CheckBoard("/"), kBoardFound);  // names no board: nothing happens
  EXPECT_TRUE(recorded_.shown.empty());
  EXPECT_FALSE(dir_.Exists("AUTOEXEC/VMCONF.ZER"));
}

TEST_F(BoardCheckTest, MissingAutoexecFolderIsReportedAndNotCreated) {
  WriteBoards({"A/ANDERES"});
  ASSERT_TRUE(std::filesystem::remove(dir_.Path("AUTOEXEC")));
  // CheckBoard passes on the lookup's answer even when queueing fails; the failure is visible only
  // in the shown text.
  EXPECT_EQ(CheckBoard("Privat"), kBoardNotFound);
  EXPECT_EQ(recorded_.shown, std::vector<std::string>{"@KEINAUTOEXEC"});
  EXPECT_FALSE(dir_.Exists("AUTOEXEC"));
}

TEST_F(BoardCheckTest, FailedAppendLeavesTheBufferAsItWas) {
  WriteBoards({"A/ANDERES"});
  const std::string earlier = ComposeBoardCreation("Alt", "19960309", "1");
  dir_.Write("AUTOEXEC/VMCONF.ZER", earlier);
  vm::FaultyFileSystem faulty;
  // The first write fails as on a full disk, which takes QueueBoardCreation into the branch that
  // cuts its own bytes back.
  faulty.FailNth(vm::FaultyFileSystem::Op::kWrite, 1, ENOSPC);
  {
    vm::ScopedFileSystem scoped(faulty);
    EXPECT_FALSE(QueueBoardCreation("Privat"));
  }
  EXPECT_EQ(recorded_.shown, std::vector<std::string>{"@VMCONFZERFEHLER"});
  EXPECT_EQ(Zer(), earlier);

  // A buffer that did not exist before is not left behind empty.
  ASSERT_TRUE(vm::RealFileSystem().Remove(dir_.Path("AUTOEXEC/VMCONF.ZER")).ok());
  faulty.Reset();
  // This time opening for append creates the file, so the failed call must also remove it again.
  faulty.FailNth(vm::FaultyFileSystem::Op::kWrite, 1, ENOSPC);
  {
    vm::ScopedFileSystem scoped(faulty);
    EXPECT_FALSE(QueueBoardCreation("Privat"));
  }
  EXPECT_FALSE(dir_.Exists("AUTOEXEC/VMCONF.ZER"));
}

TEST_F(BoardCheckTest, TheAppendGoesBehindOtherProgramsAndNeverThroughALink) {
  WriteBoards({"A/ANDERES"});
  // A link planted under the buffer's name: the file it points to stays.
  dir_.Write("foreign.txt", "precious");
  // Opening must fail at the link itself, before anything is locked or written.
  ASSERT_EQ(::symlink(dir_.Path("foreign.txt").c_str(), dir_.Path("AUTOEXEC/VMCONF.ZER").c_str()), 0);
  EXPECT_FALSE(QueueBoardCreation("Privat"));
  EXPECT_EQ(dir_.Read("foreign.txt"), "precious");
  EXPECT_EQ(recorded_.shown, std::vector<std::string>{"@VMCONFZERFEHLER"});
  // Removes the link, not the file it points to, so the next part can use a real buffer.
  ASSERT_TRUE(std::filesystem::remove(dir_.Path("AUTOEXEC/VMCONF.ZER")));

  // Another program of the suite holds the lock (injected, so the test
  // does not wait out the retries): nothing is written, and the message
  // says why.
  dir_.Write("AUTOEXEC/VMCONF.ZER", "");
  recorded_.shown.clear();
  vm::FaultyFileSystem faulty;
  // A lock held elsewhere counts as a conflict. Its own message goes through ShowMessage and lands
  // in notices, while shown stays empty.
  faulty.FailNth(vm::FaultyFileSystem::Op::kLock, 1, EAGAIN);
  {
    vm::ScopedFileSystem scoped(faulty);
    EXPECT_FALSE(QueueBoardCreation("Privat"));
  }
  EXPECT_TRUE(recorded_.shown.empty());
  ASSERT_EQ(recorded_.notices.size(), 1u);
  EXPECT_NE(recorded_.notices[0].find("von einem anderen Programm bearbeitet"), std::string::npos);
  EXPECT_EQ(Zer(), "");

  // CrossPoint appends between our open and our write: both messages stay.
  const std::string theirs = ComposeBoardCreation("Fremd", "19960309", "9");
  faulty.Reset();
  // The hook runs after the file was opened and just before the write. Our message must go to the
  // end as it is then, not to the end seen at opening, or it would overwrite theirs.
  faulty.BeforeOp(vm::FaultyFileSystem::Op::kWrite, [&](const std::string&) {
    dir_.Write("AUTOEXEC/VMCONF.ZER", theirs);
  });
  {
    vm::ScopedFileSystem scoped(faulty);
    EXPECT_TRUE(QueueBoardCreation("Privat"));
  }
  EXPECT_EQ(Zer().substr(0, theirs.size()), theirs);
  EXPECT_NE(Zer().find("EMP: /Privat"), std::string::npos);
}

TEST_F(BoardCheckTest, ExistingBufferInLowerCaseIsAppendedTo) {
  WriteBoards({"A/ANDERES"});
  // Renamed on the host: the file layer would find AUTOEXEC for "autoexec".
  std::filesystem::rename(dir_.Path("AUTOEXEC"), dir_.Path("autoexec"));
  dir_.Write("autoexec/vmconf.zer", "");
  EXPECT_TRUE(QueueBoardCreation("Privat"));
  // The 14 characters are the complete first line with its CR LF. The name AUTOEXEC must still be
  // absent afterwards, so no second folder appeared beside the lower-case one.
  EXPECT_EQ(dir_.Read("autoexec/vmconf.zer").substr(0, 14), "EMP: /Privat\r\n");
  EXPECT_FALSE(dir_.Exists("AUTOEXEC"));
}

}  // namespace
}  // namespace vmconf

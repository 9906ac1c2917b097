#include "vmconf/shuffler/update.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/shuffler/test_buffers.h"
#include "vmconf/xpbase/layout.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf::shuffler {
namespace {

using fixtures::OutMessage;

// Appends as CrossPoint does: no lock (the update holds ours meanwhile).
void CrossPointAppends(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Three board messages stored in MPUFFER.10 and listed in MSGS.DB1 (record
// 0, 1, 2), and the box's buffer holding them after the second was changed.
class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("xp");
    dir_.MakeDirectory("vm");
    board_ = base_.AddBoard("A/FIDO/TEST");
    for (int i = 1; i <= 3; ++i) Store(Header(i), "Alter Text " + std::to_string(i) + "\r\n");
  }

  static std::vector<std::string> Header(int i, std::string recipient = "/FIDO/TEST") {
    return {"EMP: " + recipient, "ABS: Hans@2:240/5.1", "MID: m" + std::to_string(i) + "@a",
            "BET: Nummer " + std::to_string(i)};
  }

  // Adds a stored message and its record.
  void Store(std::vector<std::string> lines, std::string text, std::uint8_t flags = 0x01,
             int storage = 10) {
    base_.AddMessage({.board = board_, .flags = flags, .storage = storage,
                      .header_lines = std::move(lines), .text = std::move(text)});
  }

  void WriteAll(const std::string& changed_list) {
    ASSERT_TRUE(base_.WriteTo(dir_.Path("xp")).ok());
    std::string buffer;
    for (int i = 1; i <= 3; ++i) {
      buffer += OutMessage(Header(i), "XP", i == 2 ? kNewBody : "Alter Text " + std::to_string(i) + "\r\n");
    }
    dir_.Write("xp/02400005.PP", buffer);
    dir_.Write("vm/SHUFFMID.QVZ", changed_list);
    old_db_ = Db();
    old_store_ = Store10();
  }

  UpdateResult Run() {
    return UpdateDatabase(dir_.Path("xp/"), dir_.Path("vm/"), dir_.Path("xp/02400005.PP"),
                          [this](std::uint64_t visited) { progress_.push_back(visited); });
  }
  // The update on `files` (a faulty file system that injects a failure or
  // another program's write).
  UpdateResult RunOn(vm::FileSystem& files) {
    vm::ScopedFileSystem scope(files);
    return Run();
  }
  // The copy of the changed message that the update appends to the store.
  std::string NewCopy() const { return OutMessage(Header(2), "XP", kNewBody); }

  std::string Db() const { return dir_.Read("xp/MSGS.DB1"); }
  std::string Store10() const { return dir_.Read("xp/MPUFFER.10"); }
  std::string Record(const std::string& db, int i) const {
    return db.substr(xp::kFixtureMessageHeader + i * xp::kFixtureMessageRecord,
                     xp::kFixtureMessageRecord);
  }
  // The old database with record i pointed at a copy at `position`.
  std::string Patched(int i, std::uint32_t position) const {
    const std::string copy = NewCopy();
    std::string db = old_db_;
    std::string record = Record(db, i);
    xp::Put32(record, 141, static_cast<std::uint32_t>(kNewBody.size()));
    xp::Put32(record, 150, position);
    xp::Put32(record, 154, static_cast<std::uint32_t>(copy.size()));
    db.replace(xp::kFixtureMessageHeader + i * xp::kFixtureMessageRecord, record.size(), record);
    return db;
  }

  const std::string kNewBody = "Neuer Text\r\n--- neu\r\n * Origin: neu (2:240/5.1)\r\n";
  // A message that CrossPoint appends to the store while the update runs.
  const std::string kForeign = "EMP: /FIDO/ANDERS\r\nMID: fremd@x\r\n\r\nFremder Text\r\n";
  vm::TempDir dir_;
  xp::XpBaseFixture base_;
  xp::BoardNumber board_;
  std::string old_db_;
  std::string old_store_;
  std::vector<std::uint64_t> progress_;
};

// MSGS.DB1 laid out as CrossPoint's own (records of 247 bytes behind a
// header of 704), with a deleted record behind the others that still holds
// the fields of the changed message: the live record gets the new copy, the
// deleted one stays as it was.
TEST_F(UpdateTest, ABaseLaidOutAsCrossPointsOwnFiles) {
  base_ = xp::XpBaseFixture::LikeCrossPoint();
  board_ = base_.AddBoard("A/FIDO/TEST");
  for (int i = 1; i <= 3; ++i) Store(Header(i), "Alter Text " + std::to_string(i) + "\r\n");
  base_.AddDeletedRecord(base_.records()[1], 0x00000002);
  WriteAll("MID: m2@a\r\n");
  const UpdateResult result = Run();
  ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
  EXPECT_EQ(result.updated, 1);
  EXPECT_TRUE(result.unmatched.empty());
  EXPECT_EQ(Store10(), old_store_ + NewCopy());
  const auto record = [](const std::string& db, int i) {
    return db.substr(xp::kCrossPointMessageHeader + i * xp::kCrossPointMessageRecord, xp::kCrossPointMessageRecord);
  };
  const std::string db = Db();
  ASSERT_EQ(db.size(), old_db_.size());
  const std::string live = record(db, 1);
  EXPECT_EQ(xp::Get32(live, xp::kMsgPositionOffset), old_store_.size());
  EXPECT_EQ(xp::Get32(live, xp::kMsgTextLengthOffset), kNewBody.size());
  EXPECT_EQ(xp::Get32(live, xp::kMsgStoredLengthOffset), NewCopy().size());
  EXPECT_EQ(record(db, 3), record(old_db_, 3));  // the deleted record, free-list link and all
  EXPECT_EQ(db.substr(0, xp::kCrossPointMessageHeader + xp::kCrossPointMessageRecord),
            old_db_.substr(0, xp::kCrossPointMessageHeader + xp::kCrossPointMessageRecord));
}

TEST_F(UpdateTest, RecordPointsAtTheNewCopyAtTheEndOfTheStore) {
  WriteAll("MID: m2@a\r\n");
  const UpdateResult result = Run();
  ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
  EXPECT_EQ(result.updated, 1);
  // From the last record backwards, stopping once the list is empty.
  EXPECT_EQ(result.visited, 2u);
  EXPECT_EQ(progress_, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(UpdateProgressText(2), "MSG... 2");

  EXPECT_EQ(Store10(), old_store_ + NewCopy());
  EXPECT_EQ(Db(), Patched(1, static_cast<std::uint32_t>(old_store_.size())));
  // Carried into the database: nothing is left to do for the next close.
  EXPECT_FALSE(dir_.Exists("vm/SHUFFMID.QVZ"));
}

TEST_F(UpdateTest, OnlyTheLastOfTwoRecordsWithTheLineIsUpdated) {
  Store(Header(2), "Neuere Kopie\r\n");  // record 3
  WriteAll("MID: m2@a\r\n");
  const UpdateResult result = Run();
  ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
  EXPECT_EQ(result.visited, 1u);
  EXPECT_EQ(Db(), Patched(3, static_cast<std::uint32_t>(old_store_.size())));
}

TEST_F(UpdateTest, RecordsThatAreNoCandidatesAreLeftAlone) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::uint8_t flags;
    int storage;
  } cases[] = {
      {"bit 0 clear", Header(2), 0x00, 10},
      {"bit 4 set", Header(2), 0x11, 10},
      {"personal mail decides against", Header(2, "Eva@2:240/7"), 0x01, 10},
      {"storage file missing", Header(2), 0x01, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xp::XpBaseFixture fresh;
    base_ = fresh;
    board_ = base_.AddBoard("A/FIDO/TEST");
    for (int i = 1; i <= 3; ++i) Store(Header(i), "Alter Text " + std::to_string(i) + "\r\n");
    Store(c.lines, "Falsche Kopie\r\n", c.flags, c.storage);  // record 3, examined first
    if (c.storage == 12) base_.stores().erase(12);
    WriteAll("MID: m2@a\r\n");
    std::remove(dir_.Path("xp/MPUFFER.12").c_str());
    const UpdateResult result = Run();
    ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(Db(), Patched(1, static_cast<std::uint32_t>(old_store_.size())));
    EXPECT_FALSE(dir_.Exists("xp/MPUFFER.12"));
  }
}

TEST_F(UpdateTest, DamagedDatabaseChangesNothing) {
  WriteAll("MID: m2@a\r\n");
  dir_.Write("xp/MSGS.DB1", old_db_ + "x");
  const UpdateResult result = Run();
  EXPECT_EQ(result.outcome, UpdateOutcome::kDamagedDb);
  EXPECT_EQ(result.message, DamagedDbMessage());
  EXPECT_EQ(Db(), old_db_ + "x");
  EXPECT_EQ(Store10(), old_store_);
  EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
}

TEST_F(UpdateTest, LinesOfAnotherBoxStayListedAndTheirRecordsUntouched) {
  // m9 was changed in another box's buffer; its record must not be pointed
  // at anything of this buffer.
  Store({"EMP: /FIDO/ANDERS", "MID: m9@b"}, "Anderer Text\r\n");
  WriteAll("MID: m9@b\r\nMID: m2@a\r\n");
  UpdateResult result = Run();
  ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
  EXPECT_EQ(Db(), Patched(1, static_cast<std::uint32_t>(old_store_.size())));
  EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m9@b\r\n");

  const std::string db = Db();
  const std::string store = Store10();
  result = Run();
  EXPECT_EQ(result.outcome, UpdateOutcome::kNothingToDo);
  EXPECT_EQ(Db(), db);
  EXPECT_EQ(Store10(), store);
}

TEST_F(UpdateTest, ListedMessageWithoutRecordStaysListed) {
  base_.records().erase(base_.records().begin() + 1);
  WriteAll("MID: m2@a\r\n");
  const UpdateResult result = Run();
  ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
  EXPECT_EQ(result.updated, 0);
  EXPECT_EQ(result.unmatched, std::vector<std::string>{"MID: m2@a"});
  EXPECT_EQ(Db(), old_db_);
  EXPECT_EQ(Store10(), old_store_);
  EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
}

TEST_F(UpdateTest, MissingDatabaseIsReportedAndNothingCreated) {
  WriteAll("MID: m2@a\r\n");
  std::remove(dir_.Path("xp/MSGS.DB1").c_str());
  const UpdateResult result = Run();
  EXPECT_EQ(result.outcome, UpdateOutcome::kFailed);
  EXPECT_NE(result.message.find("MSGS.DB1"), std::string::npos) << result.message;
  EXPECT_FALSE(dir_.Exists("xp/MSGS.DB1"));
  EXPECT_EQ(Store10(), old_store_);
  EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
}

TEST_F(UpdateTest, OnlyHeaderLinesDecide) {
  // The last record's stored message has no MID: line in its header, only
  // in its text: it is not the listed message.
  Store({"EMP: /FIDO/TEST", "BET: Zitat"}, "MID: m2@a\r\nzitiert\r\n");
  WriteAll("MID: m2@a\r\n");
  const UpdateResult result = Run();
  ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
  EXPECT_EQ(Db(), Patched(1, static_cast<std::uint32_t>(old_store_.size())));
}

// A failed write anywhere: the record keeps pointing at the old copy (the
// copy is written before the record) and the line stays listed.
TEST_F(UpdateTest, FailedWriteLeavesTheRecordOnTheOldCopy) {
  WriteAll("MID: m2@a\r\n");
  const std::string old_db = old_db_;
  const std::string old_store = old_store_;
  const std::string copy = NewCopy();
  int n = 1;
  for (;; ++n) {
    ASSERT_LT(n, 100);
    dir_.Write("xp/MSGS.DB1", old_db);
    dir_.Write("xp/MPUFFER.10", old_store);
    dir_.Write("vm/SHUFFMID.QVZ", "MID: m2@a\r\n");
    vm::FaultyFileSystem faulty;
    faulty.FailNth(vm::FaultyFileSystem::Op::kWrite, n, ENOSPC);
    const UpdateResult result = RunOn(faulty);
    if (result.outcome == UpdateOutcome::kDone) {
      EXPECT_EQ(Db(), Patched(1, static_cast<std::uint32_t>(old_store.size())));
      break;
    }
    SCOPED_TRACE(n);
    EXPECT_EQ(result.outcome, UpdateOutcome::kFailed);
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(Db(), old_db);
    EXPECT_TRUE(Store10() == old_store || Store10() == old_store + copy);
    EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
  }
  EXPECT_GE(n, 3);
}

// CrossPoint appends to the storage file while the update runs (it takes
// no lock): its bytes stay whole, and the record points at where the new
// copy really landed, behind them.
TEST_F(UpdateTest, CrossPointAppendingToTheStoreKeepsBothMessages) {
  const std::string copy = NewCopy();
  const std::size_t header_size = copy.size() - kNewBody.size();
  const struct {
    const char* name;
    int before_write;       // CrossPoint appends before our write number n
    std::string expected;   // the store behind its old bytes
    std::uint32_t position; // of the copy the record points at, behind the old bytes
  } cases[] = {
      {"before the copy", 1, kForeign + copy, static_cast<std::uint32_t>(kForeign.size())},
      // Between the copy's header and its body: the split copy stays unused
      // and the copy is written once more.
      {"inside the copy", 2, copy.substr(0, header_size) + kForeign + copy,
       static_cast<std::uint32_t>(header_size + kForeign.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll("MID: m2@a\r\n");
    vm::FaultyFileSystem faulty;
    int writes = 0;
    faulty.BeforeOp(vm::FaultyFileSystem::Op::kWrite, [&](const std::string& path) {
      if (vm::BaseName(path) != "MPUFFER.10" || ++writes != c.before_write) return;
      CrossPointAppends(path, kForeign);
    });
    const UpdateResult result = RunOn(faulty);
    ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
    EXPECT_EQ(Store10(), old_store_ + c.expected);
    EXPECT_EQ(Db(), Patched(1, static_cast<std::uint32_t>(old_store_.size()) + c.position));
    EXPECT_EQ(Store10().substr(old_store_.size() + c.position), copy);
  }
}

// A write fails after CrossPoint appended behind the part of the copy that
// landed: nothing of CrossPoint's is cut, and the record keeps its old copy.
TEST_F(UpdateTest, FailedCopyIsNotCutBackOverAForeignAppend) {
  WriteAll("MID: m2@a\r\n");
  const std::string copy = NewCopy();
  const std::string copy_header = copy.substr(0, copy.size() - kNewBody.size());
  vm::FaultyFileSystem faulty;
  int writes = 0;
  faulty.BeforeOp(vm::FaultyFileSystem::Op::kWrite, [&](const std::string& path) {
    if (vm::BaseName(path) == "MPUFFER.10" && ++writes == 2) CrossPointAppends(path, kForeign);
  });
  faulty.FailNth(vm::FaultyFileSystem::Op::kWrite, 2, ENOSPC);  // the copy's body
  const UpdateResult result = RunOn(faulty);
  EXPECT_EQ(result.outcome, UpdateOutcome::kFailed);
  EXPECT_EQ(Store10(), old_store_ + copy_header + kForeign);
  EXPECT_EQ(Db(), old_db_);
  EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
}

// CrossPoint writes MSGS.DB1 between the update's reading of a record and
// its writing back: that record is not written, the message names the file
// and the line stays listed.
TEST_F(UpdateTest, DatabaseChangedMeanwhileIsNotWritten) {
  const struct {
    const char* name;
    int at_lock;             // CrossPoint writes before our lock number n on MSGS.DB1
    bool copy_in_store;      // whether the copy was appended before the change was seen
  } cases[] = {
      {"before the copy is made", 2, false},
      {"right before the record is written", 3, true},
  };
  const std::string copy = NewCopy();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll("MID: m2@a\r\n");
    const std::string new_record(xp::kFixtureMessageRecord, '\0');
    vm::FaultyFileSystem faulty;
    int locks = 0;
    faulty.BeforeOp(vm::FaultyFileSystem::Op::kLock, [&](const std::string& path) {
      if (vm::BaseName(path) != "MSGS.DB1" || ++locks != c.at_lock) return;
      CrossPointAppends(path, new_record);
    });
    const UpdateResult result = RunOn(faulty);
    EXPECT_EQ(result.outcome, UpdateOutcome::kFailed);
    EXPECT_NE(result.message.find("MSGS.DB1 wurde inzwischen von einem anderen Programm"),
              std::string::npos)
        << result.message;
    EXPECT_EQ(result.updated, 0);
    EXPECT_EQ(Db(), old_db_ + new_record);
    EXPECT_EQ(Store10(), c.copy_in_store ? old_store_ + copy : old_store_);
    EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
  }
}

// CrossPoint changes the record after the update checked MSGS.DB1 and
// before (or between) the writes of its fields. Only the fields are
// written: a change to the record's other bytes stays and is reported; a
// change to one of the fields is not written over, and the record then
// keeps CrossPoint's word and its old copy.
TEST_F(UpdateTest, RecordChangedBetweenTheCheckAndTheFieldWrites) {
  const std::size_t record1 = xp::kFixtureMessageHeader + 1 * xp::kFixtureMessageRecord;
  const struct {
    const char* name;
    int before_write;       // CrossPoint writes before our field write number n
    std::size_t at;         // where in the record
    std::string bytes;
    bool kept_and_reported; // else: refused
  } cases[] = {
      {"status byte, before the first field", 1, 0, "\x01", true},
      {"status bits, between the two fields", 2, 148, "\x11", true},
      {"storage number, between the two fields", 2, 149, "\x0B", true},
      // Changed before the text length is written, the position is seen
      // when it is read again for its own write.
      {"position, before the first field", 1, 150, "\x99\x99\x00\x00", false},
      {"stored length, before the first field", 1, 156, "\x07", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll("MID: m2@a\r\n");
    vm::FaultyFileSystem faulty;
    int writes = 0;
    faulty.BeforeOp(vm::FaultyFileSystem::Op::kWrite, [&](const std::string& path) {
      if (vm::BaseName(path) != "MSGS.DB1" || ++writes != c.before_write) return;
      const int fd = ::open(path.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, c.bytes.data(), c.bytes.size(), static_cast<off_t>(record1 + c.at)),
                static_cast<ssize_t>(c.bytes.size()));
      ::close(fd);
    });
    const UpdateResult result = RunOn(faulty);
    std::string expected =
        c.kept_and_reported ? Patched(1, static_cast<std::uint32_t>(old_store_.size())) : old_db_;
    expected.replace(record1 + c.at, c.bytes.size(), c.bytes);
    EXPECT_EQ(Db(), expected);
    if (c.kept_and_reported) {
      ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
      EXPECT_EQ(result.updated, 1);
      ASSERT_EQ(result.notices.size(), 1u);
      EXPECT_EQ(vm::Cp437ToUtf8(result.notices[0]),
                "Der Eintrag der Nachricht MID: m2@a in " + dir_.Path("xp/MSGS.DB1") +
                    " wurde während der Änderung von einem anderen Programm geändert; diese "
                    "Änderung bleibt erhalten. Der Eintrag zeigt nun auf die neue Kopie in " +
                    dir_.Path("xp/MPUFFER.10") + ".");
      EXPECT_FALSE(dir_.Exists("vm/SHUFFMID.QVZ"));
    } else {
      EXPECT_EQ(result.outcome, UpdateOutcome::kFailed);
      EXPECT_EQ(result.updated, 0);
      EXPECT_EQ(vm::Cp437ToUtf8(result.message),
                "Der Eintrag der Nachricht MID: m2@a in " + dir_.Path("xp/MSGS.DB1") +
                    " wurde inzwischen von einem anderen Programm geändert. Er wurde nicht "
                    "umgestellt und zeigt weiter auf die alte Kopie.");
      EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
    }
  }
}

// Without another program the update writes the record's three fields and
// not one byte besides: the database comes out byte for byte as the whole
// record patched in memory, and no notice is given.
TEST_F(UpdateTest, OnlyTheFieldsOfTheRecordAreWritten) {
  WriteAll("MID: m2@a\r\n");
  vm::FaultyFileSystem faulty;
  std::vector<std::string> db_writes;
  faulty.BeforeOp(vm::FaultyFileSystem::Op::kWrite, [&](const std::string& path) {
    if (vm::BaseName(path) == "MSGS.DB1") db_writes.push_back(path);
  });
  const UpdateResult result = RunOn(faulty);
  ASSERT_EQ(result.outcome, UpdateOutcome::kDone) << result.message;
  EXPECT_TRUE(result.notices.empty());
  EXPECT_EQ(db_writes.size(), 2u);
  EXPECT_EQ(Db(), Patched(1, static_cast<std::uint32_t>(old_store_.size())));
}

// CrossPoint puts a new buffer in place between the update's index of the
// buffer and its copying: no copy is read at the old places of a new file.
TEST_F(UpdateTest, BufferReplacedMeanwhileGivesNoCopy) {
  WriteAll("MID: m2@a\r\n");
  vm::FaultyFileSystem faulty;
  int opens = 0;
  faulty.BeforeOp(vm::FaultyFileSystem::Op::kOpen, [&](const std::string& path) {
    if (vm::BaseName(path) != "02400005.PP" || ++opens != 2) return;
    const std::string other = dir_.Path("xp/neu.tmp");
    dir_.Write("xp/neu.tmp", std::string(2000, 'x'));
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  });
  const UpdateResult result = RunOn(faulty);
  EXPECT_EQ(result.outcome, UpdateOutcome::kFailed);
  EXPECT_NE(result.message.find("02400005.PP wurde inzwischen"), std::string::npos)
      << result.message;
  EXPECT_EQ(Db(), old_db_);
  EXPECT_EQ(Store10(), old_store_);
  EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
}

// A link planted under the storage file's name is not appended through.
TEST_F(UpdateTest, LinkUnderTheStoreNameIsNotFollowed) {
  WriteAll("MID: m2@a\r\n");
  ASSERT_EQ(std::rename(dir_.Path("xp/MPUFFER.10").c_str(), dir_.Path("fremd").c_str()), 0);
  ASSERT_EQ(symlink(dir_.Path("fremd").c_str(), dir_.Path("xp/MPUFFER.10").c_str()), 0);
  const UpdateResult result = Run();
  EXPECT_EQ(result.outcome, UpdateOutcome::kFailed);
  EXPECT_NE(result.message.find("symbolischer Verweis"), std::string::npos) << result.message;
  EXPECT_EQ(dir_.Read("fremd"), old_store_);
  EXPECT_EQ(Db(), old_db_);
  EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
}

// Another vmconf updating the same base holds its lock: nothing is written.
TEST_F(UpdateTest, DatabaseLockedByAnotherProgramIsNotWritten) {
  WriteAll("MID: m2@a\r\n");
  vm::FaultyFileSystem faulty;
  faulty.FailAlways(vm::FaultyFileSystem::Op::kLock, EAGAIN);
  const UpdateResult result = RunOn(faulty);
  EXPECT_EQ(result.outcome, UpdateOutcome::kFailed);
  EXPECT_NE(result.message.find("wird gerade von einem anderen Programm bearbeitet"),
            std::string::npos)
      << result.message;
  EXPECT_EQ(Db(), old_db_);
  EXPECT_EQ(Store10(), old_store_);
  EXPECT_EQ(dir_.Read("vm/SHUFFMID.QVZ"), "MID: m2@a\r\n");
}

}  // namespace
}  // namespace vmconf::shuffler

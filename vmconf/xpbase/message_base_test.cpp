#include "vmconf/xpbase/message_base.h"

#include <gtest/gtest.h>

#include <map>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/xpbase/xpbase_writer.h"

using namespace vm::literals;

namespace vmconf::xp {
namespace {

using Op = vm::FaultyFileSystem::Op;

// Collects what a scan reports to its window.
class RecordingObserver : public ScanObserver {
 public:
  // The test itself has to raise found after each message; Next does not touch it. A negative
  // stop_after means the scan is never stopped.
  bool StopRequested() override { return stop_after >= 0 && found >= stop_after; }
  void Progress(std::uint64_t read, std::uint64_t counted) override {
    last_read = read;
    last_counted = counted;
  }
  void PumpEvents() override { ++pumps; }

  int stop_after = -1;
  int found = 0;
  int pumps = 0;
  std::uint64_t last_read = 0;
  std::uint64_t last_counted = 0;
};

// Every file of a directory with its bytes: to prove that a reader wrote
// nothing.
std::map<std::string, std::string> Snapshot(const vm::TempDir& dir) {
  // Keyed by name, so comparing two snapshots reveals added, removed and renamed files as well as
  // changed bytes.
  std::map<std::string, std::string> files;
  std::vector<std::string> names;
  EXPECT_TRUE(vm::RealFileSystem().List(dir.path(), &names).ok());
  for (const std::string& name : names) files[name] = dir.Read(name);
  return files;
}

class MessageBaseTest : public ::testing::Test {
 protected:
  // Runs f under a file system that counts writes; asserts that there were
  // none and that the directory is byte for byte as before.
  template <typename F>
  void ExpectNoWrites(F f) {
    // Taken before the counting file system is installed, and compared after its scope has ended,
    // so the check itself does not run under the counting.
    const auto before = Snapshot(dir_);
    vm::FaultyFileSystem counting;
    {
      vm::ScopedFileSystem scoped(counting);
      // A failed ASSERT inside f leaves only the lambda, so the write checks below still run.
      f();
    }
    // The counters catch what a snapshot cannot, such as a file that is created and removed again,
    // or rewritten with the same bytes.
    EXPECT_EQ(counting.Count(Op::kWrite), 0);
    EXPECT_EQ(counting.Count(Op::kCreate), 0);
    EXPECT_EQ(counting.Count(Op::kRename), 0);
    EXPECT_EQ(counting.Count(Op::kRemove), 0);
    EXPECT_EQ(Snapshot(dir_), before);
  }

  std::vector<FoundMessage> ScanAll(const BoardSet& boards, std::int32_t first, std::int32_t last,
                                    MessageBase& base) {
    // The default observer never asks to stop, so the scan runs to the end of the base. It starts
    // where base stands: a second call on the same open base finds nothing more. base belongs to
    // the caller, who can check its skips and readers afterwards.
    RecordingObserver observer;
    std::vector<FoundMessage> found;
    while (auto next = base.Next(boards, first, last, observer)) {
      found.push_back(*next);
      if (found.size() > 100000) break;  // never an endless scan
    }
    return found;
  }

  vm::TempDir dir_;
  // Boards and messages pile up here in the order added, and nothing reaches the disk until
  // WriteTo, so files have to be damaged after that call.
  XpBaseFixture base_;
};

TEST_F(MessageBaseTest, BoardListInFileOrderWithoutHiddenBoards) {
  // The first character of the field is the type and the rest is the display name: "A/TEST" is
  // listed as "/TEST".
  base_.AddBoard("A/Z-NETZ/ALT/TEST");
  base_.AddBoard("A/VERSTECKT", kBoardStatusHidden);
  base_.AddBoard("$/TIMEOUT");
  base_.AddBoard("A/TEST");
  base_.AddBoard("A");  // no name
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());

  ExpectNoWrites([&] {
    const BoardList list = LoadBoardList(dir_.path());
    ASSERT_EQ(list.outcome, DbOutcome::kRead);
    // Three of the five boards drop out: the hidden one, the one whose field starts with "$/T",
    // and the one without a name.
    EXPECT_EQ(BoardListLines(list, false), (std::vector<std::string>{"/Z-NETZ/ALT/TEST", "/TEST"}));
    const std::vector<std::string> entries = BoardListLines(list, true);
    ASSERT_EQ(entries.size(), 2u);
    // The length is given because the entry ends in a zero byte, at which a plain literal would
    // stop: 5 characters of name, 5 TABs, character 254 and 2 number bytes make 13.
    EXPECT_EQ(entries[1], std::string("/TEST\t\t\t\t\t\xFE\x04\x00", 13));
    EXPECT_TRUE(list.message.empty());
  });
}

TEST_F(MessageBaseTest, FilesFoundWhateverTheirLetterCase) {
  base_.AddBoard("A/TEST");
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  // The readers ask for the name in capitals, so on a file system that distinguishes case the file
  // layer has to match it. The rename goes through the real file system, outside the code under
  // test.
  ASSERT_TRUE(vm::RealFileSystem().Rename(dir_.Path("BRETTER.DB1"), dir_.Path("bretter.db1")).ok());
  EXPECT_EQ(LoadBoardList(dir_.path()).boards.size(), 1u);
  EXPECT_EQ(LookUpBoard(dir_.path(), "/test").outcome, LookupOutcome::kFound);
}

TEST_F(MessageBaseTest, LookUpIgnoresCaseAndTrailingBlanksAndSeesEveryBoardButDeletedOnes) {
  base_.AddBoard("A/ZEZIVI  ");
  base_.AddBoard("A/ALT", kBoardStatusHidden);  // deleted: the name of a board that is gone
  base_.AddBoard("$/TIMEOUT");
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  struct Case {
    const char* name;
    LookupOutcome outcome;
  };
  const Case cases[] = {{"/ZeZivi", LookupOutcome::kFound}, {"/zezivi   ", LookupOutcome::kFound},
                        {"/ALT", LookupOutcome::kNotFound},  {"/TIMEOUT", LookupOutcome::kFound},
                        {"/Privat", LookupOutcome::kNotFound},
                        {"ZEZIVI", LookupOutcome::kNotFound}};
  for (const Case& c : cases) EXPECT_EQ(LookUpBoard(dir_.path(), c.name).outcome, c.outcome) << c.name;
  EXPECT_EQ(LookUpBoard(dir_.path() + "/nix", "/X").outcome, LookupOutcome::kMissing);
}

TEST_F(MessageBaseTest, ScanCountsOnlyMatchingMessagesOfThePeriod) {
  const BoardNumber test = base_.AddBoard("A/TEST");
  const BoardNumber other = base_.AddBoard("A/ANDERES");
  // The defaults describe a message that passes the filters, so each call below states just what
  // makes it differ.
  const auto add = [&](BoardNumber board, PackedDate date, char type = 'A', std::uint8_t status = 0,
                       int storage = 10) {
    base_.AddMessage({.board = board, .board_type = type, .status = status, .date = date,
                      .storage = storage, .header_lines = {"ABS: x@y.de"}, .text = "Hallo\r\n"});
  };
  add(test, {1, 3, 1996});                  // first day of the period: counts
  add(test, {31, 3, 1996}, 'A', 0, 12);     // last day, other storage file: counts
  // 1996 is a leap year, so this is the day directly before the period; 1 April is the day
  // directly after it. Together with the two matches they pin both ends as inclusive.
  add(test, {29, 2, 1996});                 // before
  add(test, {1, 4, 1996});                  // after
  add(other, {10, 3, 1996});                // board not chosen
  add(test, {10, 3, 1996}, '$');            // type "$"
  add(test, {10, 3, 1996}, 'A', 1);         // status not 0
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());

  ExpectNoWrites([&] {
    MessageBase base;
    ASSERT_EQ(base.Open(dir_.path()), DbOutcome::kRead);
    RecordingObserver observer;
    std::vector<FoundMessage> found;
    const BoardSet boards{test.value};
    const std::int32_t first = PackedDate{1, 3, 1996}.DayNumber();
    const std::int32_t last = PackedDate{31, 3, 1996}.DayNumber();
    while (auto next = base.Next(boards, first, last, observer)) found.push_back(*next);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].record.date.Text(), "01.03.1996");
    EXPECT_EQ(found[1].record.storage, 12);
    // The offset is that of the record itself: the second record has index 1 and starts one record
    // length after the header.
    EXPECT_EQ(found[1].record_offset, kFixtureMessageHeader + 1 * kFixtureMessageRecord);
    // Progress counts records read, not records matched, so rejected ones are included in the 7.
    EXPECT_EQ(observer.last_read, 7u);
    EXPECT_EQ(observer.last_counted, 2u);
    // The events are pumped before the date test, so the two messages outside the period count
    // too. The other board, type "$" and status 1 are rejected earlier.
    EXPECT_EQ(observer.pumps, 4);  // the four of board TEST with type "A" and status 0
    // The blanks before 7 and 2 come from the signed number form.
    EXPECT_EQ(ScanStatusText(7, 2), "Durchsuche Nachrichten... 7 / 2");

    MessageLineReader* reader = base.Reader(12);
    ASSERT_NE(reader, nullptr);
    // A reader has no message position of its own until Start is called with the one from the
    // record.
    reader->Start(found[1].record.position);
    EXPECT_EQ(reader->ReadLine().text, "ABS: x@y.de\r\n");
  });
}

TEST_F(MessageBaseTest, StopRequestEndsTheScan) {
  const BoardNumber test = base_.AddBoard("A/TEST");
  for (int i = 0; i < 5; ++i) base_.AddMessage({.board = test, .header_lines = {"ABS: a"}, .text = "x"});
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  MessageBase base;
  ASSERT_EQ(base.Open(dir_.path()), DbOutcome::kRead);
  RecordingObserver observer;
  // Next asks before it reads a record. After two messages found is 2, so the third call returns
  // nothing although three records are left.
  observer.stop_after = 2;
  int found = 0;
  while (base.Next({test.value}, 0, 99999999, observer)) observer.found = ++found;
  EXPECT_EQ(found, 2);
}

TEST_F(MessageBaseTest, OverflowMessageDoesNotHideTheNextOne) {
  const BoardNumber test = base_.AddBoard("A/TEST");
  // LEN matches the real text length, so the outcome below comes from the size alone and not from
  // a text that is cut off.
  FixtureMessage big{.board = test, .header_lines = {"ABS: gross", "LEN: 20000"}, .text = std::string(20000, 'z')};
  base_.AddMessage(big);
  base_.AddMessage({.board = test, .header_lines = {"ABS: klein"}, .text = "k"});
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  MessageBase base;
  ASSERT_EQ(base.Open(dir_.path()), DbOutcome::kRead);
  const auto found = ScanAll({test.value}, 0, 99999999, base);
  ASSERT_EQ(found.size(), 2u);
  // Both messages lie in storage 10 and share one reader. The second Start has to free it from
  // whatever position and state the overflow left behind.
  MessageLineReader* reader = base.Reader(10);
  reader->Start(found[0].record.position);
  EXPECT_EQ(reader->ReadLine().text, "ABS: gross\r\n");
  EXPECT_EQ(reader->ReadLine().text, "LEN: 20000\r\n");
  EXPECT_EQ(reader->ReadLine().text, "\r\n");
  EXPECT_EQ(reader->ReadText(20000).outcome, TextOutcome::kOverflow);
  reader->Start(found[1].record.position);
  EXPECT_EQ(reader->ReadLine().text, "ABS: klein\r\n");
}

// --- damaged files ------------------------------------------------------------

// A database file with a chosen header and size, to damage on purpose.
std::string DamagedDb(std::uint32_t r, std::uint32_t h, std::size_t size) {
  std::string bytes = EncodeDbHeader(r, 38);
  bytes.resize(size, '\x41');
  Put16(bytes, kHeaderLengthOffset, static_cast<std::uint16_t>(h));
  return bytes;
}

TEST_F(MessageBaseTest, DamagedDatabaseHeadersAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case breaks one relation: a record length of 0 or 60000 in a file of 1000 bytes, a header
  // length of 5000 past the end or of 0, records of 4 bytes, and files with no complete header.
  const Case cases[] = {
      {"record length 0", DamagedDb(0, 256, 1000)},
      {"record length beyond the file", DamagedDb(60000, 256, 1000)},
      {"header length beyond the end", DamagedDb(200, 5000, 1000)},
      {"header length inside the header fields", DamagedDb(200, 0, 1000)},
      {"record too short for the fields", DamagedDb(4, 38, 1000)},
      {"file shorter than a header", std::string(20, '\0')},
      {"empty file", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same bytes go into both databases, since board list, lookup and message base share one
    // header check but pass their own minimum record length.
    dir_.Write("BRETTER.DB1", c.bytes);
    dir_.Write("MSGS.DB1", c.bytes);
    ExpectNoWrites([&] {
      const BoardList list = LoadBoardList(dir_.path());
      EXPECT_EQ(list.outcome, DbOutcome::kDamaged);
      EXPECT_TRUE(list.boards.empty());
      EXPECT_NE(list.message.find("BRETTER.DB1 ist beschädigt"_cp437), std::string::npos) << list.message;
      EXPECT_EQ(LookUpBoard(dir_.path(), "/A").outcome, LookupOutcome::kDamaged);
      MessageBase base;
      EXPECT_EQ(base.Open(dir_.path()), DbOutcome::kDamaged);
      EXPECT_NE(base.message().find("MSGS.DB1"), std::string::npos);
      RecordingObserver observer;
      // After a refused Open there is no database to read, so Next returns nothing instead of
      // failing.
      EXPECT_FALSE(base.Next({0}, 0, 99999999, observer));
    });
  }
}

TEST_F(MessageBaseTest, TrailingPieceIsLeftOutAndReported) {
  const BoardNumber test = base_.AddBoard("A/TEST");
  base_.AddMessage({.board = test, .header_lines = {"ABS: a"}, .text = "x"});
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  // The added bytes are too few for another board record, so the file no longer ends on a record
  // boundary while the records before them stay intact.
  dir_.Write("BRETTER.DB1", dir_.Read("BRETTER.DB1") + "kaputt");
  dir_.Write("MSGS.DB1", dir_.Read("MSGS.DB1") + std::string(150, '\0'));
  ExpectNoWrites([&] {
    const BoardList list = LoadBoardList(dir_.path());
    EXPECT_EQ(list.outcome, DbOutcome::kRead);
    EXPECT_EQ(list.boards.size(), 1u);
    EXPECT_NE(list.message.find("unvollständig"_cp437), std::string::npos);
    MessageBase base;
    ASSERT_EQ(base.Open(dir_.path()), DbOutcome::kRead);
    // The message base reports the leftover piece through warning(), whereas the board list puts
    // it into message.
    EXPECT_FALSE(base.warning().empty());
    EXPECT_EQ(ScanAll({test.value}, 0, 99999999, base).size(), 1u);
  });
}

TEST_F(MessageBaseTest, BoardFieldRunningPastItsRecordIsSkippedAndCounted) {
  base_.AddBoard("A/GUT");
  base_.AddBoard("A/KAPUTT");
  base_.board_record_length = 20;
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  std::string bytes = dir_.Read("BRETTER.DB1");
  // Hits the length byte of the second record: header, plus one record of 20 bytes, plus the
  // field's place in the record. A length of 200 cannot fit into 20 bytes.
  bytes[kFixtureBoardHeader + 20 + kBoardFieldLengthOffset] = static_cast<char>(200);
  dir_.Write("BRETTER.DB1", bytes);
  const BoardList list = LoadBoardList(dir_.path());
  EXPECT_EQ(list.outcome, DbOutcome::kRead);
  EXPECT_EQ(BoardListLines(list, false), std::vector<std::string>{"/GUT"});
  EXPECT_EQ(list.skipped, 1u);
  // The outcome stays kRead, so this text is what tells the user that a board is absent.
  EXPECT_FALSE(list.message.empty());
}

TEST_F(MessageBaseTest, RecordsPointingNowhereAreSkippedAndCounted) {
  const BoardNumber test = base_.AddBoard("A/TEST");
  base_.AddMessage({.board = test, .header_lines = {"ABS: gut"}, .text = "x"});
  base_.AddMessage({.board = test, .storage = 17, .header_lines = {"ABS: gut17"}, .text = "x"});
  // Copied from a good message, so status, board, type and date still pass and the scan gets as
  // far as the storage and position tests.
  MessageRecord bad = base_.records()[0];
  bad.storage = 9;  // below 10
  base_.AddRawRecord(bad);
  bad.storage = 20;  // above 19
  base_.AddRawRecord(bad);
  bad.storage = 255;
  base_.AddRawRecord(bad);
  bad.storage = 11;  // MPUFFER.11 does not exist
  base_.AddRawRecord(bad);
  // Storage must be valid again here: the scan tests the number and the file first, and the record
  // would otherwise be counted under one of those.
  bad.storage = 10;
  bad.position = 0x7FFFFFF0;  // far behind the end of MPUFFER.10
  base_.AddRawRecord(bad);
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  // Makes sure the fixture did not write the file, as the missing-storage count below depends on
  // it.
  ASSERT_FALSE(dir_.Exists("MPUFFER.11"));

  ExpectNoWrites([&] {
    MessageBase base;
    ASSERT_EQ(base.Open(dir_.path()), DbOutcome::kRead);
    const auto found = ScanAll({test.value}, 0, 99999999, base);
    EXPECT_EQ(found.size(), 2u);
    // These are the records with storage 9, 20 and 255. Each bad record is counted under one
    // reason, so 3, 1 and 1 add up to the 5 in the summary.
    EXPECT_EQ(base.skips().storage_out_of_range, 3u);
    EXPECT_EQ(base.skips().storage_missing, 1u);
    EXPECT_EQ(base.skips().position_outside, 1u);
    EXPECT_NE(base.SkipSummary().find("5 Nachrichten"), std::string::npos) << base.SkipSummary();
    // Both give nullptr for different reasons: 11 is a valid number without a file, 20 lies
    // outside the range.
    EXPECT_EQ(base.Reader(11), nullptr);
    EXPECT_EQ(base.Reader(20), nullptr);
  });
  EXPECT_FALSE(dir_.Exists("MPUFFER.11"));  // a missing storage file is never created
}

TEST_F(MessageBaseTest, NegativeAndOverlongLenAreReportedNotRead) {
  const BoardNumber test = base_.AddBoard("A/TEST");
  base_.AddMessage({.board = test, .header_lines = {"ABS: a", "LEN: -40"}, .text = "abc"});
  base_.AddMessage({.board = test, .header_lines = {"ABS: b", "LEN: 9000"}, .text = "def"});
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  ExpectNoWrites([&] {
    MessageBase base;
    ASSERT_EQ(base.Open(dir_.path()), DbOutcome::kRead);
    const auto found = ScanAll({test.value}, 0, 99999999, base);
    ASSERT_EQ(found.size(), 2u);
    // -40 is refused for its sign. 9000 is not too large to be read, as 20000 is above, but the
    // file ends long before that many bytes.
    const TextOutcome expected[] = {TextOutcome::kNegative, TextOutcome::kCutOff};
    for (std::size_t i = 0; i < 2; ++i) {
      MessageLineReader* reader = base.Reader(10);
      reader->Start(found[i].record.position);
      std::int64_t len = 0;
      // The empty line separates header and text and is consumed by the loop, so ReadText starts
      // at the first byte of the text. The end-of-file test keeps the loop from running on if that
      // line never comes.
      for (MessageLine line = reader->ReadLine(); line.text != "\r\n" && !line.end_of_file;
           line = reader->ReadLine()) {
        if (line.text.compare(0, 4, "LEN:") == 0) len = ParseLenValue(line.text.substr(4));
      }
      EXPECT_EQ(reader->ReadText(len).outcome, expected[i]);
    }
  });
}

TEST_F(MessageBaseTest, MissingFilesAreReportedAsMissing) {
  ExpectNoWrites([&] {
    EXPECT_EQ(LoadBoardList(dir_.path()).outcome, DbOutcome::kMissing);
    EXPECT_EQ(LookUpBoard(dir_.path(), "/A").outcome, LookupOutcome::kMissing);
    MessageBase base;
    EXPECT_EQ(base.Open(dir_.path()), DbOutcome::kMissing);
    EXPECT_EQ(ReadDefaultBox(dir_.path()), "");
  });
  // A reader that created a file while looking for it would show up here.
  EXPECT_TRUE(Snapshot(dir_).empty());
}

TEST_F(MessageBaseTest, FileSourceReadsLikeTheFileAcrossItsReadAheadWindow) {
  // More than three windows long and not a multiple of the window, so the last load comes back
  // short.
  std::string bytes(3 * kReadAheadBytes + 123, '\0');
  // Bytes 256 apart differ by one, so a read that is off by 256 does not go unnoticed as it would
  // with a plain repeating pattern.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  dir_.Write("MPUFFER.10", bytes);
  std::unique_ptr<FileSource> source;
  ASSERT_TRUE(FileSource::Open(dir_.Path("MPUFFER.10"), &source).ok());
  ASSERT_EQ(source->Size(), bytes.size());
  struct Case {
    std::uint64_t offset;
    std::size_t length;
  };
  // The order matters, since the source keeps its window between cases: after the straddling read
  // the window starts at kReadAheadBytes - 100, and reading at 10 has to move it back.
  const Case cases[] = {
      {0, 200}, {kReadAheadBytes - 100, 200},  // straddles the window's end
      {10, 5}, {kReadAheadBytes, kReadAheadBytes},  // a large read goes direct
      {bytes.size() - 50, 200},                     // shorter at the end
      {bytes.size(), 10}, {bytes.size() + 1000, 10},  // past the end: nothing
      {5, 0},
  };
  std::string out;
  for (const Case& c : cases) {
    ASSERT_TRUE(source->ReadAt(c.offset, c.length, out).ok());
    const std::string expected = c.offset < bytes.size() ? bytes.substr(c.offset, c.length) : "";
    EXPECT_EQ(out, expected) << c.offset << " " << c.length;
  }
}

TEST_F(MessageBaseTest, DefaultBoxFromXpoint2Cfg) {
  // Covers three things at once: a file name in small letters, a blank after the equals sign that
  // is dropped, and a box name that comes back in capitals.
  dir_.Write("xpoint2.cfg", "Farben=1\r\nDefaultBox= meinebox\r\n");
  EXPECT_EQ(ReadDefaultBox(dir_.path() + "/"), "MEINEBOX");
}

}  // namespace
}  // namespace vmconf::xp

#include "vmconf/stats/scan.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/cp437.h"
#include "common/temp_dir.h"
#include "vmconf/stats/day_number.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf::stats {

using namespace vm::literals;
namespace {

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override { board_ = base_.AddBoard("A/TEST"); }

  // The date is fixed inside the period that Scan asks for, so a message added here is left out
  // only for reasons the test sets up itself.
  void Add(std::vector<std::string> lines, std::string text, int storage = 10) {
    xp::FixtureMessage m;
    m.board = board_;
    m.date = {5, 3, 1996};
    m.storage = storage;
    m.header_lines = std::move(lines);
    m.text = std::move(text);
    base_.AddMessage(m);
  }

  ScanResult Scan(StatMode mode) {
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function with a
    // result cannot do. The base is written anew on each call, so messages added after it are not
    // in the result.
    EXPECT_TRUE(base_.WriteTo(dir_.path()).ok());
    ScanRequest request;
    request.mode = mode;
    request.first_day = DateToDayNumber("01.03.1996");
    request.last_day = DateToDayNumber("09.03.1996");
    request.boards.insert(board_.value);
    xp::ScanObserver observer;
    ScanResult result = ScanMessages(dir_.path(), request, observer);
    ExpectSame(result, ScanOneByOne(dir_.path(), request, observer));
    return result;
  }

  std::optional<xp::TallyRecord> Find(const ScanResult& result, std::string_view name) {
    for (const auto& r : result.tally.records()) {
      // The wanted name goes through TallyName like a key, so callers can pass it as plain text.
      // The record is returned as a copy and does not depend on the result's lifetime.
      if (r.name == TallyName(name)) return r;
    }
    return std::nullopt;
  }

  // The scan in chunks counts what the plain one counts.
  static void ExpectSame(const ScanResult& result, const ScanResult& plain) {
    EXPECT_EQ(result.outcome, plain.outcome);
    EXPECT_EQ(result.message, plain.message);
    EXPECT_EQ(result.stopped, plain.stopped);
    // Comparing the bytes of the whole tally covers the order of the records as well as their
    // contents.
    EXPECT_EQ(result.tally.FileBytes(), plain.tally.FileBytes());
    EXPECT_EQ(result.counted, plain.counted);
    EXPECT_EQ(result.records_read, plain.records_read);
    EXPECT_EQ(result.weekdays, plain.weekdays);
    EXPECT_EQ(result.hours, plain.hours);
    // Each reason for a skip is compared by itself; a sum would hide a message that moved from one
    // reason to another.
    EXPECT_EQ(result.skips.storage_out_of_range, plain.skips.storage_out_of_range);
    EXPECT_EQ(result.skips.storage_missing, plain.skips.storage_missing);
    EXPECT_EQ(result.skips.position_outside, plain.skips.position_outside);
  }

  vm::TempDir dir_;
  xp::XpBaseFixture base_;
  // Belongs to the current base_: whoever replaces base_ must add the board again and store the
  // new number.
  xp::BoardNumber board_;
};

// Each EDA: line of a message counts its hour, read from the window and
// through the line reader (a header line of 40000 bytes) alike; an hour
// outside 0-23 counts nothing and takes nothing from another line.
TEST_F(ScanTest, EveryDateLineCountsAnHour) {
  const struct Case {
    std::vector<std::string> eda;
    std::vector<int> hours;
  } cases[] = {
      {{"EDA: 19960305140000W+1", "EDA: 19960305160000W+1"}, {14, 16}},
      {{"EDA: 19960305140000W+1", "EDA: 19960305990000W+1"}, {14}},
      {{"EDA: 19960305990000W+1", "EDA: 19960305080000W+1"}, {8}},
      {{"EDA: 19960305110000W+1", "EDA: 19960305110000W+1", "EDA: 19960305230000W+1"},
       {11, 11, 23}},
  };
  for (const bool long_header : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.eda[0] + " / " + c.eda[1] + (long_header ? ", line reader" : ""));
      // A fresh base for each case, as messages of earlier ones would otherwise be counted again
      // and break the expected count of 1.
      base_ = xp::XpBaseFixture();
      board_ = base_.AddBoard("A/TEST");
      std::vector<std::string> lines = {"ABS: a@b"};
      if (long_header) lines.push_back("X-Lang: " + std::string(40000, 'l'));
      // The date lines follow the 40000-byte line, so they are found only if reading goes on
      // correctly behind it.
      lines.insert(lines.end(), c.eda.begin(), c.eda.end());
      Add(lines, "x\r\n");
      const ScanResult result = Scan(StatMode::kUser);
      ASSERT_EQ(result.counted, 1u);
      std::array<std::uint32_t, 24> expected{};
      // Repeated hours add up: {11, 11, 23} expects 2 at index 11 and 1 at index 23, although only
      // one message is counted.
      for (const int hour : c.hours) ++expected[static_cast<size_t>(hour)];
      EXPECT_EQ(result.hours, expected);
    }
  }
}

TEST_F(ScanTest, LongLinesOverflowAndMissingLength) {
  Add({"ABS: a@b", "BET: " + std::string(20000, 'y')}, "x\r\n");
  // Longer than the line reader keeps: its front part, BET: included, is lost.
  Add({"ABS: a@b", "BET: " + std::string(40000, 'z')}, "x\r\n");
  Add({"ABS: a@b", "BET: Gross"}, std::string(20000, '>'));  // not read: no quote share
  Add({"BET: Ohne LEN"}, "");
  const ScanResult result = Scan(StatMode::kSubject);
  ASSERT_EQ(result.counted, 4u);
  // The subject of 20000 bytes is found under its first 22 characters.
  const std::optional<xp::TallyRecord> y = Find(result, std::string(22, 'y'));
  ASSERT_TRUE(y.has_value());
  EXPECT_EQ(y->written, 1);
  const std::optional<xp::TallyRecord> none = Find(result, "<...>");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->written, 1);
  const std::optional<xp::TallyRecord> big = Find(result, "Gross");
  ASSERT_TRUE(big.has_value());
  // Sizes are kept in hundreds of bytes: 20000 / 100 = 200. The size is counted although the text
  // itself is not read for quotes.
  EXPECT_EQ(big->size_hundreds, 200);
  EXPECT_EQ(big->max_quote, 0);
  const std::optional<xp::TallyRecord> no_len = Find(result, "Ohne LEN");
  ASSERT_TRUE(no_len.has_value());
  EXPECT_EQ(no_len->size_hundreds, 0);
}

TEST_F(ScanTest, HeaderCutOffByTheEndOfTheStorageFile) {
  Add({"ABS: Voll@b", "BET: Eins"}, ">q\r\n");
  xp::MessageRecord cut = base_.records().back();
  // The header ends with the file, with neither a line break after BET: nor an empty line. Its
  // ABS: line is complete, so the message still counts.
  cut.position = base_.stores()[10].Append("ABS: Cut@box\r\nBET: Ende");
  base_.AddRawRecord(cut);
  xp::MessageRecord outside = cut;
  outside.position = 1000000;
  base_.AddRawRecord(outside);
  // Only the storage number differs from the record that counts, so the skip can have no other
  // cause.
  xp::MessageRecord other_store = cut;
  other_store.storage = 9;
  base_.AddRawRecord(other_store);
  const ScanResult result = Scan(StatMode::kUser);
  // Four records share one date, but only Voll and Cut count; the two skipped ones must not show
  // up in the weekdays either.
  EXPECT_EQ(result.counted, 2u);
  EXPECT_TRUE(Find(result, "Cut").has_value());
  EXPECT_EQ(Find(result, "Voll")->max_quote, 100);
  EXPECT_EQ(result.skips.position_outside, 1u);
  EXPECT_EQ(result.skips.storage_out_of_range, 1u);
  EXPECT_EQ(result.weekdays[3], 2u);  // 05.03.1996 was a Tuesday
}

TEST_F(ScanTest, HeadersOfManyKilobytesAndTextsAcrossTheWindow) {
  // A header of some 12 KB: its ABS: line comes last, far behind the first
  // few kilobytes of the message.
  std::vector<std::string> long_header;
  for (int i = 0; i < 300; ++i) long_header.push_back("X-Rest: " + std::string(32, 'r'));
  long_header.push_back("ABS: Weit@hinten");
  Add(long_header, ">a\r\nb\r\n");
  // Texts of 100 KB each, so that messages start and end across the window
  // of the storage file.
  for (int i = 0; i < 6; ++i) {
    Add({"ABS: Gross" + std::to_string(i) + "@b"}, std::string(100000, 'x') + "\r\n>q\r\n");
  }
  // Comes behind some 600 KB of other messages, so it shows that positions still fit after the
  // large texts.
  Add({"ABS: Klein@b"}, ">q\r\n");
  const ScanResult result = Scan(StatMode::kUser);
  ASSERT_EQ(result.counted, 8u);
  const std::optional<xp::TallyRecord> far = Find(result, "Weit");
  ASSERT_TRUE(far.has_value());
  EXPECT_EQ(far->max_quote, 29);  // 2 / 7
  for (int i = 0; i < 6; ++i) {
    const std::optional<xp::TallyRecord> big = Find(result, "Gross" + std::to_string(i));
    ASSERT_TRUE(big.has_value()) << i;
    // 100000 + 2 + 4 = 100006 bytes, which makes 1000 full hundreds.
    EXPECT_EQ(big->size_hundreds, 1000) << i;
    EXPECT_EQ(big->max_quote, 0) << i;  // 2 of 100006 bytes
  }
  EXPECT_EQ(Find(result, "Klein")->max_quote, 100);
}

// Stops the scan once `stop_at` records have been read (0: never).
class StopAfter : public xp::ScanObserver {
 public:
  explicit StopAfter(std::uint64_t stop_at) : stop_at_(stop_at) {}
  bool StopRequested() override { return stop_at_ > 0 && read_ >= stop_at_; }
  void Progress(std::uint64_t records_read, std::uint64_t) override {
    // The maximum keeps the count from falling if a smaller number is reported later. An observer
    // therefore serves one scan only: a second one would begin with the old count and stop at
    // once.
    read_ = std::max(read_, records_read);
  }

 private:
  std::uint64_t stop_at_;
  std::uint64_t read_ = 0;
};

// However many threads read the messages and however the chunks fall, the
// tally, its order and every counter are those of the plain scan, one
// message after the other; a stop leaves the same messages counted.
TEST_F(ScanTest, ThreadsAndChunksCountLikeOneMessageAfterAnother) {
  const xp::BoardNumber other = base_.AddBoard("A/ANDERS");
  const std::vector<std::string> names = {"Anna", "ANNA", "bert", "Bert Blöd"_cp437, "Cem",
                                          "Dora", "eva", "Eva", "Fritz Lang-Name-Mit-Mehr"};
  for (int i = 0; i < 700; ++i) {
    const std::string& name = names[static_cast<size_t>(i * 7 % 9)];
    std::vector<std::string> lines = {"ABS: " + name + "@box.de",
                                      "BET: Re: Thema " + std::to_string(i % 13),
                                      "EDA: 199603" + std::string(i % 2 ? "05" : "06") +
                                          (i % 24 < 10 ? "0" : "") + std::to_string(i % 24) +
                                          "0000W+1"};
    if (i % 3 == 0) lines.push_back("X-XP-FTO: " + names[static_cast<size_t>(i % 9)]);
    if (i % 97 == 0) lines.push_back("X-Lang: " + std::string(40000, 'l'));  // line reader
    if (i % 5 == 0) lines.push_back("EDA: 19960305" + std::to_string(10 + i % 14) + "0000W+1");
    std::string text;
    for (int l = 0; l < i % 11; ++l) text += (l % 3 == 0 ? "> zitat\r\n" : "text zeile\r\n");
    if (i % 50 == 0) text += std::string(70000, 'g') + "\r\n";
    xp::FixtureMessage m;
    m.board = i % 17 == 0 ? other : board_;
    m.status = i % 19 == 0 ? 1 : 0;
    m.date = {i % 23 == 0 ? 20 : 5, 3, 1996};
    m.storage = 10 + i % 4;
    m.header_lines = std::move(lines);
    m.text = std::move(text);
    base_.AddMessage(m);
    if (i % 101 == 0) {
      xp::MessageRecord outside = base_.records().back();
      outside.position = 50000000;
      base_.AddRawRecord(outside);
    }
  }
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  struct Way {
    int threads;
    std::size_t chunk;
  };
  const Way ways[] = {{0, 0}, {1, 1}, {3, 7}, {4, 64}, {8, 1000}, {2, 3}};
  for (const std::uint64_t stop_at : {std::uint64_t{0}, std::uint64_t{333}}) {
    for (const StatMode mode : {StatMode::kUser, StatMode::kSubject}) {
      ScanRequest request;
      request.mode = mode;
      request.first_day = DateToDayNumber("01.03.1996");
      request.last_day = DateToDayNumber("09.03.1996");
      request.boards.insert(board_.value);
      StopAfter plain_observer(stop_at);
      const ScanResult plain = ScanOneByOne(dir_.path(), request, plain_observer);
      SCOPED_TRACE("stop at " + std::to_string(stop_at) + ", mode " +
                   std::to_string(static_cast<int>(mode)));
      ASSERT_EQ(plain.outcome, ScanOutcome::kDone);
      EXPECT_EQ(plain.stopped, stop_at > 0);
      EXPECT_GT(plain.counted, stop_at > 0 ? 200u : 500u);
      // The copy behind message 0 keeps that message's status 1.
      EXPECT_EQ(plain.skips.position_outside, stop_at > 0 ? 3u : 6u);
      for (const Way& way : ways) {
        SCOPED_TRACE("threads " + std::to_string(way.threads) + ", chunk " +
                     std::to_string(way.chunk));
        request.threads = way.threads;
        request.chunk_records = way.chunk;
        StopAfter observer(stop_at);
        ExpectSame(ScanMessages(dir_.path(), request, observer), plain);
      }
    }
  }
}

TEST_F(ScanTest, DamagedDatabaseIsRefused) {
  ASSERT_TRUE(base_.WriteTo(dir_.path()).ok());
  // Has to come after WriteTo, which would otherwise replace the damaged file with a good one.
  dir_.Write("MSGS.DB1", std::string(10, '\0'));
  ScanRequest request;
  xp::ScanObserver observer;
  const ScanResult result = ScanMessages(dir_.path(), request, observer);
  EXPECT_EQ(result.outcome, ScanOutcome::kDamaged);
  // The text matters to the caller: RunStatistics takes an empty failure message as success and
  // would carry on with the damaged base.
  EXPECT_FALSE(result.message.empty());
}

}  // namespace
}  // namespace vmconf::stats

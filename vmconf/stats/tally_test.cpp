#include "vmconf/stats/tally.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/cp437.h"

namespace vmconf::stats {

using namespace vm::literals;
namespace {

struct Expect {
  const char* name;
  int max_quote, received, written, average, size;
};

// The order of the records is part of the check. Expected names go through TallyName first, so a
// test can write the short form. A wrong number of records ends this helper before the index could
// run past them.
void ExpectRecords(const Tally& tally, const std::vector<Expect>& expected) {
  ASSERT_EQ(tally.records().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const xp::TallyRecord r = tally.records()[i];
    EXPECT_EQ(r.name, TallyName(expected[i].name));
    EXPECT_EQ(r.max_quote, expected[i].max_quote);
    EXPECT_EQ(r.received, expected[i].received);
    EXPECT_EQ(r.written, expected[i].written);
    EXPECT_EQ(r.average_quote, expected[i].average);
    EXPECT_EQ(r.size_hundreds, expected[i].size);
  }
}

TEST(Tally, OtherLetterCaseCountsUnderTheFirstForm) {
  Tally tally;
  tally.Count("Testuser", "Otto", 0, 250);   // 2.5 -> 2
  // Both forms land in one record: 2 + 4 = 6 units of a hundred, a highest quote of 10 and an
  // average of (0 + 10) / 2 = 5.
  tally.Count("TESTUSER", "otto", 10, 350);  // 3.5 -> 4
  tally.Count("Jörg"_cp437, "", 0, 49);  // code page 437 ö and Ö
  tally.Count("JÖRG"_cp437, "", 0, 51);
  ExpectRecords(tally, {{"Testuser", 10, 0, 2, 5, 6},
                        {"Otto", 0, 2, 0, 0, 0},
                        {"Jörg"_cp437.c_str(), 0, 0, 2, 0, 1},
                        {"", 0, 2, 0, 0, 0}});
}

TEST(Tally, CapitalsOfEveryByteAtEveryPlaceAreThoseOfCodePage437) {
  // Every byte value at every place of the name, beside small and capital
  // letters of both halves of the code page: the key's capitals must be
  // vm::UpperCp437 of each byte, and the name as written must stay.
  const std::string others = "a\x84Z\x8E";
  for (int c = 0; c < 256; ++c) {
    for (size_t place = 0; place < xp::kTallyNameWidth; ++place) {
      std::string name(xp::kTallyNameWidth, ' ');
      for (size_t i = 0; i < name.size(); ++i) name[i] = others[i % others.size()];
      name[place] = static_cast<char>(c);
      Tally::Pending pending;
      Tally::Prepare(name, "", 0, 0, pending);
      SCOPED_TRACE(::testing::Message() << "byte " << c << " at " << place);
      ASSERT_EQ(std::string(pending.upper_writer.data(), pending.upper_writer.size()),
                vm::UpperCp437(name));
      ASSERT_EQ(std::string(pending.writer.data(), pending.writer.size()), name);
    }
  }
}

TEST(Tally, MessageToOneselfIsOneRecord) {
  Tally tally;
  tally.Count("Anna", "ANNA", 30, 100);
  ExpectRecords(tally, {{"Anna", 30, 1, 1, 30, 1}});
  // The highest quote stays 30, the average drops to (30 + 0) / 2 = 15 and the size stays at one
  // unit.
  tally.Count("anna", "Anna", 0, 0);
  ExpectRecords(tally, {{"Anna", 30, 2, 2, 15, 1}});
}

TEST(Tally, AverageAndHighestQuote) {
  Tally tally;
  tally.Count("A", "B", 0, 0);
  tally.Count("A", "B", 50, 0);
  ExpectRecords(tally, {{"A", 50, 0, 2, 25, 0}, {"B", 0, 2, 0, 0, 0}});
  tally.Count("A", "B", 0, 0);  // (2 * 25 + 0) / 3 = 16.7
  EXPECT_EQ(tally.records()[0].average_quote, 17);
}

TEST(Tally, RecipientWhoWritesLater) {
  Tally tally;
  tally.Count("A", "B", 0, 0);
  // B already stands there as a recipient; its average covers written messages alone, so it is 40
  // and not 20.
  tally.Count("B", "A", 40, 1000);
  ExpectRecords(tally, {{"A", 0, 1, 1, 0, 0}, {"B", 40, 1, 1, 40, 10}});
}

TEST(Tally, CountsAndSizesSaturate) {
  Tally tally;
  tally.Count("Viel", "Viel", 0, 5000000);  // 50000 units: stored as 32767
  for (int i = 0; i < 32800; ++i) tally.Count("Viel", "", 0, 100);
  const xp::TallyRecord r = tally.records()[0];
  EXPECT_EQ(r.written, 32767);
  EXPECT_EQ(r.received, 1);
  EXPECT_EQ(r.size_hundreds, 32767);
  EXPECT_EQ(tally.records()[1].received, 32767);
  const std::string bytes = tally.FileBytes();
  ASSERT_EQ(bytes.size(), 60u);
  EXPECT_EQ(bytes.substr(25, 2), "\x7F\xFF");
}

TEST(Tally, NamesAreCutTo22AndFileBytesFollowTheLayout) {
  Tally tally;
  tally.Count("Ein sehr langer Name der zu lang ist", "", 7, 1000);
  const std::string bytes = tally.FileBytes();
  ASSERT_EQ(bytes.size(), 60u);
  EXPECT_EQ(bytes.substr(0, 22), "Ein sehr langer Name d");
  // The eight bytes behind the name are quote 7, received 0, written 1, average 7 and size 10; the
  // two counts and the size take two bytes, high byte first. The length is passed because the
  // literal holds NUL bytes.
  EXPECT_EQ(bytes.substr(22, 8), std::string("\x07\x00\x00\x00\x01\x07\x00\x0A", 8));
  EXPECT_EQ(bytes.substr(30, 22), std::string(22, ' '));
  EXPECT_EQ(bytes.substr(52, 8), std::string("\x00\x00\x01\x00\x00\x00\x00\x00", 8));
}

// Split into shards and counted shard by shard (as the scan's threads do),
// a run of messages gives the tally of one message after the other: the
// same records in the same order, letter case, A to A and saturation
// included.
TEST(Tally, ShardsCountAsOneTally) {
  struct Message {
    std::string writer, recipient;
    int quote;
    int64_t length;
  };
  std::vector<Message> messages;
  const char* names[] = {"Anna", "ANNA", "Bert", "bert", "Cem", "", "Dörte"_cp437.c_str(), "DÖRTE"_cp437.c_str(), "Eva"};
  for (int i = 0; i < 3000; ++i) {
    messages.push_back({names[i % 9], names[(i * 5 + 1) % 9], i * 37 % 101,
                        i % 50 == 0 ? 9000000 : i * 13 % 4000});
  }
  for (int i = 0; i < 400; ++i) {
    messages.push_back({"Neu " + std::to_string(i), "Neu " + std::to_string(i / 2), 5, 100});
  }
  Tally one;
  for (const Message& m : messages) one.Count(m.writer, m.recipient, m.quote, m.length);
  for (const int shards : {2, 3, 8}) {
    Tally sharded(shards);
    std::vector<std::vector<Tally::Item>> lists(static_cast<size_t>(shards));
    for (size_t place = 0; place < messages.size(); ++place) {
      const Message& m = messages[place];
      Tally::Pending pending;
      Tally::Prepare(m.writer, m.recipient, m.quote, m.length, pending);
      Tally::Item items[2];
      const int n = Tally::Split(pending, static_cast<std::uint32_t>(place), items);
      for (int k = 0; k < n; ++k) lists[sharded.ShardOf(items[k].hash)].push_back(items[k]);
    }
    // The shards one after the other, the last first: only each shard's
    // own order counts.
    for (size_t s = lists.size(); s-- > 0;) {
      for (const Tally::Item& item : lists[s]) sharded.CountItem(item);
    }
    EXPECT_EQ(sharded.size(), one.size()) << shards;
    EXPECT_EQ(sharded.FileBytes(), one.FileBytes()) << shards;
    // Gathered shard by shard on workers: the same records in another order.
    const auto by_name = [](std::vector<xp::TallyRecord> records) {
      std::string bytes;
      std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a.name.view() < b.name.view();
      });
      for (const xp::TallyRecord& r : records) xp::AppendTallyRecord(r, bytes);
      return bytes;
    };
    for (const int threads : {0, 2, 5}) {
      vm::WorkerPool pool(threads);
      EXPECT_EQ(by_name(sharded.RecordsByShard(pool)), by_name(one.records())) << shards;
    }
  }
}

}  // namespace
}  // namespace vmconf::stats

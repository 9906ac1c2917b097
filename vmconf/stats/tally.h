#pragma once
// The tally of a statistics run: one record per name (sender, subject or
// recipient), laid out as the tally file USRMAIL.QVZ holds it (see
// vmconf/xpbase/layout.h: 30-byte records, 16-bit fields high byte first,
// never above 32767). A new name is appended at the end.
//
// A name is found through an index over its capitals, so each message costs
// the same whether the tally holds ten names or a hundred thousand. The
// counts live in the index slots themselves (one memory access per name);
// order and content of the records are exactly those of a search from the
// first record that compares the names in capitals.
//
// The index can be split into shards by the names' hashes. What a message
// does to a name depends only on that name's earlier messages, so the
// shards can count on their own threads; every new record is stamped with
// its message's place, which puts the records back into file order.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/worker_pool.h"
#include "vmconf/xpbase/layout.h"

namespace vmconf::stats {

// A name cut to 22 characters or padded with blanks.
std::string TallyName(std::string_view name);

// True for the name of 22 blanks (messages without a name or recipient).
bool IsBlankName(std::string_view name22);

class Tally {
 public:
  using Key = std::array<char, xp::kTallyNameWidth>;

  // An index in `shards` shards (at least one), each made ready at once for
  // its part of `expected_names` names.
  explicit Tally(int shards = 1, size_t expected_names = 0);

  // One message, prepared for counting: its names cut or padded, in
  // capitals and hashed. Preparing touches no tally, so messages can be
  // prepared on other threads and counted in their order afterwards.
  struct Pending {
    Key writer, upper_writer, recipient, upper_recipient;
    uint64_t writer_hash = 0, recipient_hash = 0;
    int quote = 0;
    int64_t text_length = 0;
  };
  static void Prepare(std::string_view writer, std::string_view recipient, int quote,
                      int64_t text_length, Pending& pending);
  // Counts one message after the ones counted before.
  void Count(const Pending& pending);
  // Counts one message: the writer's name, the recipient's name, the quote
  // share (0-100) and the text length in bytes.
  void Count(std::string_view writer, std::string_view recipient, int quote, int64_t text_length);

  // What one message does to one name: the tally is counted item by item.
  struct Item {
    enum Kind : std::uint8_t { kWriter, kRecipient, kBoth };
    uint64_t hash = 0;     // of the name in capitals
    std::uint32_t place = 0;  // of the message: rising from message to message
    Kind kind = kWriter;
    std::uint8_t quote = 0;
    std::uint16_t size = 0;  // in units of 100 bytes, at most 32767
    Key upper{};             // the name in capitals
    Key name{};              // as written
  };
  // Splits a message into the items of its writer and its recipient, or one
  // item for both when they are the same name. Answers how many (1 or 2).
  static int Split(const Pending& pending, std::uint32_t place, Item items[2]);
  // The shard of `shards` that holds the name of this hash.
  static size_t ShardOf(uint64_t hash, size_t shards) {
    // The high half of the hash scaled to [0, shards): no division.
    return static_cast<size_t>(((hash >> 32) * shards) >> 32);
  }
  size_t ShardOf(uint64_t hash) const { return ShardOf(hash, shards_.size()); }
  // Counts one item into its name's shard. Different shards may count on
  // different threads at the same time; each shard must get its items in
  // the order of their places. Not to be mixed with Count above on one
  // tally.
  void CountItem(const Item& item);
  // Asks the memory for the slot of a name of this hash.
  void Prefetch(uint64_t hash) const;

  // The records in file order.
  std::vector<xp::TallyRecord> records() const;
  // The same records shard by shard, gathered by the pool's workers side by
  // side: for a reader that orders them itself (the report sorts them by
  // their names, and no two records have the same name).
  std::vector<xp::TallyRecord> RecordsByShard(vm::WorkerPool& pool) const;
  size_t size() const;
  // The whole tally file: the records back to back.
  std::string FileBytes() const;

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t entry = 0;  // number of the shard's created record + 1; 0 = free
    std::int16_t received = 0;
    std::int16_t written = 0;
    std::int16_t size = 0;
    std::uint8_t max_quote = 0;
    std::uint8_t average_quote = 0;
    Key key{};  // the name in capitals
  };
  // A record as it was created: where its message stands, its name as
  // written, its slot.
  struct Created {
    uint64_t stamp;
    Key name;
    uint32_t slot;
  };
  struct alignas(128) Shard {
    std::vector<Slot> slots;
    std::vector<Created> created;
    // The slot of the name, or -1; *free_slot receives where it would go.
    int64_t Find(const Key& upper, uint64_t hash, size_t* free_slot) const;
    Slot& Append(const Key& name, const Key& upper, uint64_t hash, uint64_t stamp);
    void Grow();
    size_t first_size = 64;  // slots made at the first name
  };
  // The record of one created name with its counts.
  static void FillRecord(const Created& created, const Slot& slot, xp::TallyRecord& r);
  // Hands every record to `take`, in file order.
  void ForEachRecord(const std::function<void(const xp::TallyRecord&)>& take) const;
  // (shard, created record) of every record, in file order.
  std::vector<std::pair<uint32_t, uint32_t>> FileOrder() const;

  std::vector<Shard> shards_;
  std::uint32_t next_place_ = 0;
};

}  // namespace vmconf::stats

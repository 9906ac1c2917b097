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

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vmconf/xpbase/layout.h"

namespace vmconf::stats {

// A name cut to 22 characters or padded with blanks.
std::string TallyName(std::string_view name);

// True for the name of 22 blanks (messages without a name or recipient).
bool IsBlankName(std::string_view name22);

class Tally {
 public:
  using Key = std::array<char, xp::kTallyNameWidth>;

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
  // Asks the memory for the places that Count(pending) will touch, so that
  // they have arrived when a few more messages have been counted.
  void Prefetch(const Pending& pending) const;
  void Count(const Pending& pending);

  // Counts one message: the writer's name, the recipient's name, the quote
  // share (0-100) and the text length in bytes.
  void Count(std::string_view writer, std::string_view recipient, int quote, int64_t text_length);

  // The records in file order.
  std::vector<xp::TallyRecord> records() const;
  size_t size() const { return names_.size(); }
  // The whole tally file: the records back to back.
  std::string FileBytes() const;

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t entry = 0;  // record number + 1; 0 = free
    std::int16_t received = 0;
    std::int16_t written = 0;
    std::int16_t size = 0;
    std::uint8_t max_quote = 0;
    std::uint8_t average_quote = 0;
    Key key{};  // the name in capitals
  };
  // The slot of the name, or -1; *free_slot receives where it would go.
  int64_t Find(const Key& upper, uint64_t hash, size_t* free_slot) const;
  size_t Append(const Key& name, const Key& upper, uint64_t hash);
  void Grow();

  std::vector<Slot> slots_;
  std::vector<Key> names_;          // as written, in file order
  std::vector<uint32_t> slot_of_;   // record number -> slot
};

}  // namespace vmconf::stats

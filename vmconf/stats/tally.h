#pragma once
// The tally of a statistics run: one record per name (sender, subject or
// recipient), laid out as the tally file USRMAIL.QVZ holds it (see
// vmconf/xpbase/layout.h: 30-byte records, 16-bit fields high byte first,
// never above 32767). A new name is appended at the end.
//
// The records are held in memory and a name is found through an index over
// its capitals, so each message costs the same whether the tally holds ten
// names or a hundred thousand. Order and content of the records are exactly
// those of a search from the first record that compares the names in
// capitals.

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
  // Counts one message: the writer's name, the recipient's name, the quote
  // share (0-100) and the text length in bytes.
  void Count(std::string_view writer, std::string_view recipient, int quote, int64_t text_length);

  const std::vector<xp::TallyRecord>& records() const { return records_; }
  // The whole tally file: the records back to back.
  std::string FileBytes() const;

 private:
  using Key = std::array<char, xp::kTallyNameWidth>;
  // Index of the record whose name in capitals is `upper`, or -1; *slot
  // receives the free slot where it would go.
  int64_t Find(const Key& upper, uint64_t hash, size_t* slot) const;
  void Append(xp::TallyRecord record, const Key& upper, uint64_t hash);
  void Grow();

  std::vector<xp::TallyRecord> records_;
  // Open addressing over the names in capitals: record index + 1, 0 = free.
  // The name in capitals sits in the slot itself, so that a look-up touches
  // one place in memory.
  struct Slot {
    uint64_t hash = 0;
    uint32_t entry = 0;  // record index + 1; 0 = free
    Key key{};
  };
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace vmconf::stats

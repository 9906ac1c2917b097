#include "vmconf/stats/tally.h"

#include <algorithm>
#include <cstring>

#include "common/cp437.h"
#include "common/text.h"

namespace vmconf::stats {

namespace {

std::int16_t Saturated(int64_t value) {
  return static_cast<std::int16_t>(std::clamp<int64_t>(value, 0, xp::kTallyMax));
}

xp::TallyRecord MakeRecord(const std::string& name, int max_quote, int received, int written,
                           int average_quote, int size) {
  xp::TallyRecord record;
  record.name = name;
  record.max_quote = static_cast<std::uint8_t>(max_quote);
  record.received = Saturated(received);
  record.written = Saturated(written);
  record.average_quote = static_cast<std::uint8_t>(average_quote);
  record.size_hundreds = Saturated(size);
  return record;
}

}  // namespace

std::string TallyName(std::string_view name) {
  std::string out(name.substr(0, xp::kTallyNameWidth));
  out.resize(xp::kTallyNameWidth, ' ');
  return out;
}

bool IsBlankName(std::string_view name22) {
  return name22.find_first_not_of(' ') == std::string_view::npos;
}

namespace {

// Capitals of every byte, as vm::UpperCp437 gives them.
struct UpperTable {
  UpperTable() {
    for (int c = 0; c < 256; ++c) bytes[c] = vm::UpperCp437(static_cast<char>(c));
  }
  char bytes[256];
};

const UpperTable& Upper() {
  static const UpperTable table;
  return table;
}

// The name cut to 22 characters or padded with blanks, as it stands and in
// capitals, and a hash of the capitals.
void MakeKey(std::string_view name, std::array<char, xp::kTallyNameWidth>& padded,
             std::array<char, xp::kTallyNameWidth>& upper, uint64_t& hash) {
  const UpperTable& table = Upper();
  const size_t n = std::min(name.size(), padded.size());
  for (size_t i = 0; i < n; ++i) {
    padded[i] = name[i];
    upper[i] = table.bytes[static_cast<unsigned char>(name[i])];
  }
  for (size_t i = n; i < padded.size(); ++i) padded[i] = upper[i] = ' ';
  uint64_t words[3] = {0, 0, 0};
  std::memcpy(words, upper.data(), upper.size());
  hash = (words[0] * 0x9E3779B97F4A7C15ull) ^ (words[1] * 0xC2B2AE3D27D4EB4Full) ^
         (words[2] * 0x165667B19E3779F9ull);
  hash ^= hash >> 32;
  hash *= 0x94D049BB133111EBull;
  hash ^= hash >> 29;
}

}  // namespace

int64_t Tally::Find(const Key& upper, uint64_t hash, size_t* slot) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.entry == 0) {
      *slot = i;
      return -1;
    }
    if (s.hash == hash && std::memcmp(s.key.data(), upper.data(), upper.size()) == 0) {
      return s.entry - 1;
    }
  }
}

void Tally::Grow() {
  std::vector<Slot> slots(std::max<size_t>(64, slots_.size() * 2));
  const size_t mask = slots.size() - 1;
  for (const Slot& s : slots_) {
    if (s.entry == 0) continue;
    size_t i = static_cast<size_t>(s.hash) & mask;
    while (slots[i].entry != 0) i = (i + 1) & mask;
    slots[i] = s;
  }
  slots_ = std::move(slots);
}

void Tally::Append(xp::TallyRecord record, const Key& upper, uint64_t hash) {
  records_.push_back(std::move(record));
  if (++used_ * 2 > slots_.size()) Grow();
  size_t slot = 0;
  (void)Find(upper, hash, &slot);
  slots_[slot] = Slot{hash, static_cast<uint32_t>(records_.size()), upper};
}

void Tally::Count(std::string_view writer, std::string_view recipient, int quote,
                  int64_t text_length) {
  if (slots_.empty()) Grow();
  Key w, upper_w, r, upper_r;
  uint64_t hash_w = 0, hash_r = 0;
  MakeKey(writer, w, upper_w, hash_w);
  MakeKey(recipient, r, upper_r, hash_r);
  // The size in units of 100 bytes, a half to the even neighbour; a damaged
  // negative length adds nothing.
  const int64_t s = static_cast<int64_t>(vm::RoundHalfEven(
      static_cast<double>(std::max<int64_t>(text_length, 0)) / 100.0));
  quote = std::clamp(quote, 0, 100);

  size_t slot = 0;
  const int64_t found_w = Find(upper_w, hash_w, &slot);
  const int64_t found_r = Find(upper_r, hash_r, &slot);
  if (found_w >= 0) {
    xp::TallyRecord& record = records_[static_cast<size_t>(found_w)];
    record.written = Saturated(int64_t{record.written} + 1);
    const int n = record.written;
    record.size_hundreds = Saturated(int64_t{record.size_hundreds} + s);
    record.max_quote = static_cast<std::uint8_t>(std::max<int>(record.max_quote, quote));
    const double average =
        vm::RoundHalfEven((static_cast<double>(n - 1) * record.average_quote + quote) / n);
    record.average_quote =
        static_cast<std::uint8_t>(average >= 0 && average <= 100 ? average : 0);
  }
  // Tested after the writer's update: a message from A to A counts both on
  // the one record.
  if (found_r >= 0) {
    xp::TallyRecord& record = records_[static_cast<size_t>(found_r)];
    record.received = Saturated(int64_t{record.received} + 1);
  }
  const int size = static_cast<int>(std::min<int64_t>(s, xp::kTallyMax));
  if (found_w < 0 && found_r < 0 && upper_w == upper_r) {
    Append(MakeRecord(std::string(w.data(), w.size()), quote, 1, 1, quote, size), upper_w, hash_w);
    return;
  }
  if (found_w < 0) {
    Append(MakeRecord(std::string(w.data(), w.size()), quote, 0, 1, quote, size), upper_w, hash_w);
  }
  if (found_r < 0) {
    Append(MakeRecord(std::string(r.data(), r.size()), 0, 1, 0, 0, 0), upper_r, hash_r);
  }
}

std::string Tally::FileBytes() const {
  std::string bytes;
  bytes.reserve(records_.size() * xp::kTallyRecordSize);
  for (const xp::TallyRecord& record : records_) bytes += xp::EncodeTallyRecord(record);
  return bytes;
}

}  // namespace vmconf::stats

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
void MakeKey(std::string_view name, Tally::Key& padded, Tally::Key& upper, uint64_t& hash) {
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

// a / b to the nearest whole number, a half to the even neighbour (a >= 0,
// b > 0): exact, where the division in floating point could only come close.
int64_t RoundedQuotient(int64_t a, int64_t b) {
  const int64_t q = a / b;
  const int64_t twice_rest = 2 * (a % b);
  if (twice_rest > b || (twice_rest == b && (q & 1) != 0)) return q + 1;
  return q;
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

int64_t Tally::Find(const Key& upper, uint64_t hash, size_t* free_slot) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.entry == 0) {
      *free_slot = i;
      return -1;
    }
    if (s.hash == hash && std::memcmp(s.key.data(), upper.data(), upper.size()) == 0) {
      return static_cast<int64_t>(i);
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
    slot_of_[s.entry - 1] = static_cast<uint32_t>(i);
  }
  slots_ = std::move(slots);
}

size_t Tally::Append(const Key& name, const Key& upper, uint64_t hash) {
  names_.push_back(name);
  slot_of_.push_back(0);
  if (names_.size() * 2 > slots_.size()) Grow();
  size_t slot = 0;
  (void)Find(upper, hash, &slot);
  Slot& s = slots_[slot];
  s.hash = hash;
  s.entry = static_cast<uint32_t>(names_.size());
  s.key = upper;
  slot_of_.back() = static_cast<uint32_t>(slot);
  return slot;
}

void Tally::Prepare(std::string_view writer, std::string_view recipient, int quote,
                    int64_t text_length, Pending& p) {
  MakeKey(writer, p.writer, p.upper_writer, p.writer_hash);
  MakeKey(recipient, p.recipient, p.upper_recipient, p.recipient_hash);
  p.quote = std::clamp(quote, 0, 100);
  p.text_length = text_length;
}

void Tally::Prefetch(const Pending& p) const {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  __builtin_prefetch(&slots_[static_cast<size_t>(p.writer_hash) & mask]);
  __builtin_prefetch(&slots_[static_cast<size_t>(p.recipient_hash) & mask]);
}

void Tally::Count(std::string_view writer, std::string_view recipient, int quote,
                  int64_t text_length) {
  Pending pending;
  Prepare(writer, recipient, quote, text_length, pending);
  Count(pending);
}

void Tally::Count(const Pending& p) {
  if (slots_.empty()) Grow();
  // The size in units of 100 bytes, a half to the even neighbour; a damaged
  // negative length adds nothing.
  const int64_t s = RoundedQuotient(std::max<int64_t>(p.text_length, 0), 100);
  const int quote = p.quote;

  size_t free_slot = 0;
  const int64_t found_w = Find(p.upper_writer, p.writer_hash, &free_slot);
  const int64_t found_r = Find(p.upper_recipient, p.recipient_hash, &free_slot);
  if (found_w >= 0) {
    Slot& record = slots_[static_cast<size_t>(found_w)];
    record.written = Saturated(int64_t{record.written} + 1);
    const int64_t n = record.written;
    record.size = Saturated(int64_t{record.size} + s);
    record.max_quote = static_cast<std::uint8_t>(std::max<int>(record.max_quote, quote));
    const int64_t average = RoundedQuotient((n - 1) * record.average_quote + quote, n);
    record.average_quote = static_cast<std::uint8_t>(average <= 100 ? average : 0);
  }
  // Tested after the writer's update: a message from A to A counts both on
  // the one record.
  if (found_r >= 0) {
    Slot& record = slots_[static_cast<size_t>(found_r)];
    record.received = Saturated(int64_t{record.received} + 1);
  }
  auto add = [this](const Key& name, const Key& upper, uint64_t hash, int max_quote,
                    int received, int written, int average, int64_t size) {
    Slot& slot = slots_[Append(name, upper, hash)];
    slot.max_quote = static_cast<std::uint8_t>(max_quote);
    slot.received = Saturated(received);
    slot.written = Saturated(written);
    slot.average_quote = static_cast<std::uint8_t>(average);
    slot.size = Saturated(size);
  };
  if (found_w < 0 && found_r < 0 && p.upper_writer == p.upper_recipient) {
    add(p.writer, p.upper_writer, p.writer_hash, quote, 1, 1, quote, s);
    return;
  }
  if (found_w < 0) add(p.writer, p.upper_writer, p.writer_hash, quote, 0, 1, quote, s);
  if (found_r < 0) add(p.recipient, p.upper_recipient, p.recipient_hash, 0, 1, 0, 0, 0);
}

std::vector<xp::TallyRecord> Tally::records() const {
  std::vector<xp::TallyRecord> records(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    const Slot& s = slots_[slot_of_[i]];
    xp::TallyRecord& r = records[i];
    r.name.assign(names_[i].data(), names_[i].size());
    r.max_quote = s.max_quote;
    r.received = s.received;
    r.written = s.written;
    r.average_quote = s.average_quote;
    r.size_hundreds = s.size;
  }
  return records;
}

std::string Tally::FileBytes() const {
  std::string bytes;
  bytes.reserve(names_.size() * xp::kTallyRecordSize);
  xp::TallyRecord r;
  for (size_t i = 0; i < names_.size(); ++i) {
    const Slot& s = slots_[slot_of_[i]];
    r.name.assign(names_[i].data(), names_[i].size());
    r.max_quote = s.max_quote;
    r.received = s.received;
    r.written = s.written;
    r.average_quote = s.average_quote;
    r.size_hundreds = s.size;
    xp::AppendTallyRecord(r, bytes);
  }
  return bytes;
}

}  // namespace vmconf::stats

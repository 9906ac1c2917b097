#include "vmconf/stats/tally.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/cp437.h"
#include "common/text.h"

namespace vmconf::stats {

namespace {

std::int16_t Saturated(int64_t value) {
  return static_cast<std::int16_t>(std::clamp<int64_t>(value, 0, xp::kTallyMax));
}

#if defined(__SSE2__)
// The small letters above 127 that code page 437 has capitals for, with
// their capitals (as vm::UpperCp437 maps them; a test holds the two
// together).
constexpr std::pair<unsigned char, unsigned char> kHighCapitals[] = {
    {0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0x82, 0x90},
    {0x86, 0x8F}, {0x91, 0x92}, {0x87, 0x80}, {0xA4, 0xA5}};

// The bytes of `b` where `mask` is set, those of `a` elsewhere.
__m128i Select(__m128i mask, __m128i b, __m128i a) {
  return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a));
}
#else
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
#endif

// The name cut to 22 characters or padded with blanks, as it stands and in
// capitals, and a hash of the capitals.
void MakeKey(std::string_view name, Tally::Key& padded, Tally::Key& upper, uint64_t& hash) {
  // Two blocks of sixteen bytes hold the 22 characters.
  alignas(16) char bytes[32];
  std::memset(bytes, ' ', sizeof bytes);
  // An empty name may have no bytes at all to copy from.
  if (!name.empty()) std::memcpy(bytes, name.data(), std::min(name.size(), padded.size()));
  std::memcpy(padded.data(), bytes, padded.size());
#if defined(__SSE2__)
  for (size_t block = 0; block < sizeof bytes; block += 16) {
    __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + block));
    if (_mm_movemask_epi8(v) != 0) {
      // Code page 437 letters above 127 (umlauts in nearly every German
      // name): each small letter that has a capital is replaced where it
      // stands, sixteen bytes at once.
      __m128i moved = v;
      for (const auto& [small, capital] : kHighCapitals) {
        const __m128i is_small = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(small)));
        moved = Select(is_small, _mm_set1_epi8(static_cast<char>(capital)), moved);
      }
      v = moved;
    }
    // Below 128 only a-z have capitals (signed compares leave bytes above
    // 127 out).
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
    v = _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(32)));
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes + block), v);
  }
#else
  const UpperTable& table = Upper();
  for (size_t i = 0; i < upper.size(); ++i) bytes[i] = table.bytes[static_cast<unsigned char>(bytes[i])];
#endif
  std::memcpy(upper.data(), bytes, upper.size());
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

Tally::Tally(int shards, size_t expected_names) : shards_(static_cast<size_t>(std::max(shards, 1))) {
  if (expected_names == 0) return;
  // At most half full, as Append keeps it: no growing while they come. The
  // memory is taken at a shard's first name, by the thread that counts it.
  size_t slots = 64;
  while (slots < 2 * expected_names / shards_.size()) slots *= 2;
  for (Shard& shard : shards_) shard.first_size = slots;
}

int64_t Tally::Shard::Find(const Key& upper, uint64_t hash, size_t* free_slot) const {
  const size_t mask = slots.size() - 1;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.entry == 0) {
      *free_slot = i;
      return -1;
    }
    if (s.hash == hash && std::memcmp(s.key.data(), upper.data(), upper.size()) == 0) {
      return static_cast<int64_t>(i);
    }
  }
}

void Tally::Shard::Grow() {
  if (slots.empty()) created.reserve(first_size / 2);
  std::vector<Slot> grown(slots.empty() ? first_size : slots.size() * 2);
  const size_t mask = grown.size() - 1;
  for (const Slot& s : slots) {
    if (s.entry == 0) continue;
    size_t i = static_cast<size_t>(s.hash) & mask;
    while (grown[i].entry != 0) i = (i + 1) & mask;
    grown[i] = s;
    created[s.entry - 1].slot = static_cast<uint32_t>(i);
  }
  slots = std::move(grown);
}

Tally::Slot& Tally::Shard::Append(const Key& name, const Key& upper, uint64_t hash,
                                  uint64_t stamp) {
  created.push_back({stamp, name, 0});
  if (created.size() * 2 > slots.size()) Grow();
  size_t slot = 0;
  (void)Find(upper, hash, &slot);
  Slot& s = slots[slot];
  s.hash = hash;
  s.entry = static_cast<uint32_t>(created.size());
  s.key = upper;
  created.back().slot = static_cast<uint32_t>(slot);
  return s;
}

void Tally::Prepare(std::string_view writer, std::string_view recipient, int quote,
                    int64_t text_length, Pending& p) {
  MakeKey(writer, p.writer, p.upper_writer, p.writer_hash);
  // Most messages have no recipient line: the key of the empty name is
  // made once.
  struct EmptyName {
    EmptyName() { MakeKey({}, padded, upper, hash); }
    Key padded, upper;
    uint64_t hash = 0;
  };
  static const EmptyName empty;
  if (recipient.empty()) {
    p.recipient = empty.padded;
    p.upper_recipient = empty.upper;
    p.recipient_hash = empty.hash;
  } else {
    MakeKey(recipient, p.recipient, p.upper_recipient, p.recipient_hash);
  }
  p.quote = std::clamp(quote, 0, 100);
  p.text_length = text_length;
}

void Tally::Prefetch(uint64_t hash) const {
  const Shard& shard = shards_[ShardOf(hash)];
  if (shard.slots.empty()) return;
  __builtin_prefetch(&shard.slots[static_cast<size_t>(hash) & (shard.slots.size() - 1)]);
}

void Tally::Count(std::string_view writer, std::string_view recipient, int quote,
                  int64_t text_length) {
  Pending pending;
  Prepare(writer, recipient, quote, text_length, pending);
  Count(pending);
}

void Tally::Count(const Pending& p) {
  Item items[2];
  const int n = Split(p, next_place_++, items);
  for (int i = 0; i < n; ++i) CountItem(items[i]);
}

int Tally::Split(const Pending& p, std::uint32_t place, Item items[2]) {
  // The size in units of 100 bytes, a half to the even neighbour; a damaged
  // negative length adds nothing. Adding more than 32767 to a count that is
  // never negative saturates it all the same.
  const int64_t size = RoundedQuotient(std::max<int64_t>(p.text_length, 0), 100);
  Item& writer = items[0];
  writer.hash = p.writer_hash;
  writer.place = place;
  writer.quote = static_cast<std::uint8_t>(p.quote);
  writer.size = static_cast<std::uint16_t>(std::min<int64_t>(size, xp::kTallyMax));
  writer.upper = p.upper_writer;
  writer.name = p.writer;
  if (p.writer_hash == p.recipient_hash && p.upper_writer == p.upper_recipient) {
    writer.kind = Item::kBoth;
    return 1;
  }
  // A new writer's record comes before a new recipient's.
  writer.kind = Item::kWriter;
  Item& recipient = items[1];
  recipient.hash = p.recipient_hash;
  recipient.place = place;
  recipient.kind = Item::kRecipient;
  recipient.quote = 0;
  recipient.size = 0;
  recipient.upper = p.upper_recipient;
  recipient.name = p.recipient;
  return 2;
}

namespace {

void AddWritten(std::int16_t& written, std::int16_t& size_field, std::uint8_t& max_quote,
                std::uint8_t& average_quote, int quote, int64_t size) {
  written = Saturated(int64_t{written} + 1);
  const int64_t n = written;
  size_field = Saturated(int64_t{size_field} + size);
  max_quote = static_cast<std::uint8_t>(std::max<int>(max_quote, quote));
  const int64_t average = RoundedQuotient((n - 1) * average_quote + quote, n);
  average_quote = static_cast<std::uint8_t>(average <= 100 ? average : 0);
}

}  // namespace

void Tally::CountItem(const Item& item) {
  Shard& shard = shards_[ShardOf(item.hash)];
  if (shard.slots.empty()) shard.Grow();
  size_t free_slot = 0;
  const int64_t found = shard.Find(item.upper, item.hash, &free_slot);
  if (found >= 0) {
    Slot& r = shard.slots[static_cast<size_t>(found)];
    // From A to A: the writer's update first, then the recipient's.
    if (item.kind != Item::kRecipient) {
      AddWritten(r.written, r.size, r.max_quote, r.average_quote, item.quote, item.size);
    }
    if (item.kind != Item::kWriter) r.received = Saturated(int64_t{r.received} + 1);
    return;
  }
  // A writer's record is stamped before a recipient's of the same message.
  const uint64_t stamp = 2 * uint64_t{item.place} + (item.kind == Item::kRecipient ? 1 : 0);
  Slot& r = shard.Append(item.name, item.upper, item.hash, stamp);
  if (item.kind == Item::kRecipient) {
    r.received = 1;
    return;
  }
  r.max_quote = item.quote;
  r.received = item.kind == Item::kBoth ? 1 : 0;
  r.written = 1;
  r.average_quote = item.quote;
  r.size = Saturated(item.size);
}

std::vector<std::pair<uint32_t, uint32_t>> Tally::FileOrder() const {
  std::vector<std::pair<uint32_t, uint32_t>> order;
  order.reserve(size());
  // Each shard creates its records in the order of their stamps: the file
  // order merges the shards, taking the smallest stamp of their next records.
  std::vector<size_t> next(shards_.size(), 0);
  while (true) {
    size_t best = shards_.size();
    uint64_t best_stamp = UINT64_MAX;
    for (size_t s = 0; s < shards_.size(); ++s) {
      if (next[s] == shards_[s].created.size()) continue;
      const uint64_t stamp = shards_[s].created[next[s]].stamp;
      if (best == shards_.size() || stamp < best_stamp) {
        best = s;
        best_stamp = stamp;
      }
    }
    if (best == shards_.size()) break;
    order.emplace_back(static_cast<uint32_t>(best), static_cast<uint32_t>(next[best]++));
  }
  return order;
}

size_t Tally::size() const {
  size_t n = 0;
  for (const Shard& shard : shards_) n += shard.created.size();
  return n;
}

void Tally::FillRecord(const Created& created, const Slot& slot, xp::TallyRecord& r) {
  r.name.assign({created.name.data(), created.name.size()});
  r.max_quote = slot.max_quote;
  r.received = slot.received;
  r.written = slot.written;
  r.average_quote = slot.average_quote;
  r.size_hundreds = slot.size;
}

void Tally::ForEachRecord(const std::function<void(const xp::TallyRecord&)>& take) const {
  const std::vector<std::pair<uint32_t, uint32_t>> order = FileOrder();
  // The slots lie anywhere in the index: each is asked for a few records ahead.
  constexpr size_t kAhead = 8;
  auto slot_of = [this](const std::pair<uint32_t, uint32_t>& at) -> const Slot& {
    const Shard& shard = shards_[at.first];
    return shard.slots[shard.created[at.second].slot];
  };
  xp::TallyRecord r;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k + kAhead < order.size()) __builtin_prefetch(&slot_of(order[k + kAhead]));
    FillRecord(shards_[order[k].first].created[order[k].second], slot_of(order[k]), r);
    take(r);
  }
}

std::vector<xp::TallyRecord> Tally::records() const {
  std::vector<xp::TallyRecord> records;
  records.reserve(size());
  ForEachRecord([&records](const xp::TallyRecord& r) { records.push_back(r); });
  return records;
}

std::vector<xp::TallyRecord> Tally::RecordsByShard(vm::WorkerPool& pool) const {
  std::vector<size_t> first(shards_.size() + 1, 0);
  for (size_t s = 0; s < shards_.size(); ++s) first[s + 1] = first[s] + shards_[s].created.size();
  std::vector<xp::TallyRecord> records(first.back());
  const auto parts = static_cast<size_t>(pool.parts());
  pool.Start([&](int part) {
    for (size_t s = static_cast<size_t>(part); s < shards_.size(); s += parts) {
      const Shard& shard = shards_[s];
      for (size_t k = 0; k < shard.created.size(); ++k) {
        const Created& created = shard.created[k];
        FillRecord(created, shard.slots[created.slot], records[first[s] + k]);
      }
    }
  });
  pool.Wait();
  return records;
}

std::string Tally::FileBytes() const {
  std::string bytes;
  bytes.reserve(size() * xp::kTallyRecordSize);
  ForEachRecord([&bytes](const xp::TallyRecord& r) { xp::AppendTallyRecord(r, bytes); });
  return bytes;
}

}  // namespace vmconf::stats

#pragma once
// Finding every place of one byte value in a text, sixty-four bytes at a
// step (SSE2 where the compiler has it, one byte at a step elsewhere). For
// texts of many short lines this is much cheaper than a library search per
// line.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vmconf::stats {

// Calls at(position) for every byte equal to `c` in `text`, in order, until
// at answers false. Answers false when at stopped it, true otherwise.
template <typename At>
bool ForEachByte(std::string_view text, char c, At at) {
  const char* data = text.data();
  const size_t size = text.size();
  size_t block = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  // Sixty-four bytes at a step: texts of lines shorter than that have a hit
  // in nearly every step, so the test for one is seldom guessed wrong.
  auto mask16 = [&](size_t from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    return static_cast<std::uint64_t>(
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))));
  };
  for (; block + 64 <= size; block += 64) {
    std::uint64_t mask = mask16(block) | mask16(block + 16) << 16 | mask16(block + 32) << 32 |
                         mask16(block + 48) << 48;
    while (mask != 0) {
      if (!at(block + static_cast<size_t>(__builtin_ctzll(mask)))) return false;
      mask &= mask - 1;
    }
  }
  for (; block + 16 <= size; block += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block));
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    while (mask != 0) {
      if (!at(block + static_cast<size_t>(__builtin_ctz(mask)))) return false;
      mask &= mask - 1;
    }
  }
#endif
  for (; block < size; ++block) {
    if (data[block] == c && !at(block)) return false;
  }
  return true;
}

}  // namespace vmconf::stats

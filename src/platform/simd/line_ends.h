// Line ends found and counted sixteen bytes at a time, and the plain searches they match.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/padded_buffer.h"
#include "platform/simd/instruction_set.h"

namespace granul::simd {

// The first line end at or after `from` among the `size` bytes of `text`, or `size`.
inline std::size_t line_end_plain(PaddedBytes text, std::size_t size, std::size_t from) {
  const void* const hit = std::memchr(text.data() + from, '\n', size - from);
  return hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
                        : size;
}

// The line ends among `groups` groups of sixteen bytes from `p`.
inline std::size_t line_ends_plain(const char* p, std::size_t groups) {
  return static_cast<std::size_t>(std::count(p, p + 16 * groups, '\n'));
}

#if GRANUL_SIMD
// The same search sixteen bytes at a time: the padding keeps every load readable, and its zeros
// show no line end past the bytes.
inline std::size_t line_end_sse2(PaddedBytes text, std::size_t size, std::size_t from) {
  const __m128i line_end = _mm_set1_epi8('\n');
  for (std::size_t i = from; i < size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_end)); hits != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hits)));
    }
  }
  return size;
}

// The same count, in byte lanes (at most 255 groups).
inline std::size_t line_ends_sse2(const char* p, std::size_t groups) {
  const __m128i line_end = _mm_set1_epi8('\n');
  const auto ends_at = [&](std::size_t k) {  // -1 in each lane that holds a line end
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), line_end);
  };
  __m128i counts = _mm_setzero_si128();  // per byte lane
  std::size_t k = 0;
  for (; k + 4 <= groups; k += 4) {
    const __m128i pair = _mm_add_epi8(ends_at(k), ends_at(k + 1));
    counts = _mm_sub_epi8(counts, _mm_add_epi8(pair, _mm_add_epi8(ends_at(k + 2), ends_at(k + 3))));
  }
  for (; k < groups; ++k) counts = _mm_sub_epi8(counts, ends_at(k));
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}
#endif

inline std::size_t line_end(PaddedBytes text, std::size_t size, std::size_t from) {
#if GRANUL_SIMD
  return line_end_sse2(text, size, from);
#else
  return line_end_plain(text, size, from);
#endif
}

inline std::size_t line_ends(const char* p, std::size_t groups) {
#if GRANUL_SIMD
  return line_ends_sse2(p, groups);
#else
  return line_ends_plain(p, groups);
#endif
}

}  // namespace granul::simd

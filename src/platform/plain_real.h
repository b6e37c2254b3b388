// The usual real field read without a field reader: blanks, an optional minus, digits with at
// most one point, blanks. Inline, for the loops that read a count per line.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace granul {
namespace plain_detail {

// The digits of a real field as an integer, while it stays an exact float (at most 2^24).
struct Mantissa {
  static constexpr std::uint32_t EXACT = 1u << 24;
  std::uint32_t value = 0;
  bool exact = true;
  void add(char digit) {
    if (!exact) return;
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    exact = value <= EXACT;
  }
};

inline constexpr float POWERS_OF_TEN[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                          1e6f, 1e7f, 1e8f, 1e9f, 1e10f};  // all exact

// The mantissa times 10^power, when both are exact floats (a power of ten within 10^10 is one):
// one division or multiplication of exact operands is correctly rounded, so it is strtof's
// value of the decimal.
inline bool small_decimal(const Mantissa& m, long power, float& out) {
  if (!m.exact || power < -10 || power > 10) return false;
  const float x = static_cast<float>(m.value);
  out = power < 0 ? x / POWERS_OF_TEN[-power] : x * POWERS_OF_TEN[power];
  return true;
}

#if defined(__SSE2__)
// Copies a text of at most sixteen bytes to the start of `to`, reading nothing past its end.
inline void copy_short(std::string_view text, char* to) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  if (n >= 8) {  // two words that overlap where n < 16
    std::memcpy(to, p, 8);
    std::memcpy(to + n - 8, p + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, p, 4);
    std::memcpy(to + n - 4, p + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = p[i];
  }
}

inline unsigned byte_mask(__m128i bytes, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// Eight digit values, the first the most significant, as one number: neighbours paired, then
// pairs of pairs, then the two halves.
inline std::uint32_t eight_digits(std::uint64_t w) {
  constexpr std::uint64_t EVERY_FOURTH = 0x000000FF000000FFu;
  constexpr std::uint64_t HUNDREDS = 100 + (1000000ull << 32);
  constexpr std::uint64_t UNITS = 1 + (10000ull << 32);
  w = w * 10 + (w >> 8);
  return static_cast<std::uint32_t>(
      ((w & EVERY_FOURTH) * HUNDREDS + ((w >> 16) & EVERY_FOURTH) * UNITS) >> 32);
}

// A plain field of at most sixteen bytes read all at once: its bytes classified together, and
// its digits (eight characters at most with the point) combined in one word. False where it
// cannot tell; the reading byte by byte then decides.
inline bool short_plain_real(std::string_view text, int d, float& out) {
  alignas(16) char block[32];  // eight blanks and more before the field
  std::memset(block, ' ', sizeof block);
  char* const field = block + 16;
  copy_short(text, field);
  const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(field));
  const unsigned used = ~byte_mask(bytes, ' ') & 0xFFFFu;
  if (used == 0) return false;
  const int first = std::countr_zero(used);
  const int last = 31 - std::countl_zero(used);
  if (const unsigned run = used >> first; (run & (run + 1)) != 0) return false;  // inner blank
  const unsigned minus = field[first] == '-' ? 1u << first : 0u;
  const unsigned point = byte_mask(bytes, '.') & used;
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const auto digits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)));
  if (((used & ~minus) & ~(digits | point)) != 0 || (point & (point - 1)) != 0) return false;
  const int chars = last - first + 1 - (minus != 0 ? 1 : 0);  // the digits and the point
  const int count = chars - (point != 0 ? 1 : 0);
  if (count == 0 || chars > 8) return false;
  _mm_store_si128(reinterpret_cast<__m128i*>(field), values);
  std::uint64_t w = 0;  // the eight values ending at the last character, the last highest
  std::memcpy(&w, field + last - 7, 8);
  if (point != 0) {  // the digits before the point move up over it
    const int at = std::countr_zero(point) - (last - 7);
    const std::uint64_t through = ~0ull >> (8 * (7 - at));
    w = (w & ~through) | ((w << 8) & through);
  }
  const std::uint32_t m = eight_digits(w & (~0ull << (8 * (8 - count))));
  if (m > Mantissa::EXACT) return false;
  float v = 0.0f;
  if (point != 0) {  // at most seven typed decimals
    v = static_cast<float>(m) / POWERS_OF_TEN[last - std::countr_zero(point)];
  } else if (!small_decimal(Mantissa{m, true}, -d, v)) {
    return false;
  }
  out = minus != 0 ? -v : v;
  return true;
}
#endif

// The same field read byte by byte, for any width and any count of digits.
inline bool bytewise_plain_real(std::string_view text, int d, float& out) {
  constexpr long MOST_DIGITS = 19;  // a 64-bit mantissa holds them all
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  const char* const begin = p;
  const char* point = nullptr;
  std::uint64_t m = 0;
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (digit < 10) {
      m = m * 10 + digit;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      break;
    }
  }
  const long digits = (p - begin) - (point != nullptr ? 1 : 0);
  const long decimals = point != nullptr ? p - point - 1 : d;
  while (p != end && *p == ' ') ++p;
  if (digits == 0 || digits > MOST_DIGITS || p != end || m > Mantissa::EXACT) return false;
  float v = 0.0f;
  if (!small_decimal(Mantissa{static_cast<std::uint32_t>(m), true}, -decimals, v)) return false;
  out = negative ? -v : v;
  return true;
}

}  // namespace plain_detail

// The usual right-justified real field, read as FieldReader::F reads it: blanks, an optional
// minus, digits with at most one point (else d implied decimals), blanks; a mantissa of at most
// 2^24 and at most ten decimals. False for any other text, which FieldReader::F then reads.
inline bool plain_real(std::string_view text, int d, float& out) {
#if defined(__SSE2__)
  if (text.size() <= 16 && plain_detail::short_plain_real(text, d, out)) return true;
#endif
  return plain_detail::bytewise_plain_real(text, d, out);
}

}  // namespace granul

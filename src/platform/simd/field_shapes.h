// A short plain real field, and a line of a file held in memory laid out like one read before
// it, read with SSE2 (and SSSE3) at once: the fast path of plain_real and of the count lines.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/padded_buffer.h"
#include "platform/plain_digits.h"
#include "platform/simd/instruction_set.h"

#if GRANUL_SIMD
namespace granul {

// A short line laid out like one read before it: the same bytes wherever that one held no digit
// of its field (blanks, point, minus, the rest of the line, its end), digits wherever it did.
// Its field then has the same FieldShape, and its value follows from the digits at known
// columns without classifying the field again.
struct LineShape {
  __m128i expected = _mm_setzero_si128();       // the bytes outside the digit columns, '0' in them
  __m128i digit_columns = _mm_setzero_si128();  // all ones in them
  __m128i gather = _mm_setzero_si128();         // their values to eight bytes, see line_value_ssse3
  unsigned columns = 1u << 16;  // the columns of the line with its end; at first one no line has
  std::size_t length = 0;       // bytes of the line with its end
  int load_at = 0;              // the first of the eight bytes that end at the digits
  int up = 0;                   // bits they move up: a field under eight characters
  std::uint32_t sign = 0;       // the sign bit of a negative field
  FieldShape field;
};

namespace plain_detail {

// The sixteen columns of a field of at most sixteen bytes, blank-padded, read without a byte
// past its end. Built in registers where it has eight bytes or more: bytes stored piecewise and
// loaded at once would wait for the stores.
inline __m128i load_short(std::string_view text) {
  constexpr std::uint64_t BLANKS = 0x2020202020202020u;
  const char* const p = text.data();
  const std::size_t n = text.size();
  if (n < 8) {
    alignas(16) char block[16];
    std::memset(block, ' ', sizeof block);
    for (std::size_t i = 0; i < n; ++i) block[i] = p[i];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  }
  std::uint64_t low = 0;
  std::uint64_t tail = 0;  // the last eight bytes, overlapping the first where n < 16
  std::memcpy(&low, p, 8);
  std::memcpy(&tail, p + n - 8, 8);
  const std::size_t more = n - 8;  // bytes 8 .. n-1
  const std::uint64_t high =
      (more == 0 ? 0 : tail >> (8 * (8 - more))) | (more == 8 ? 0 : BLANKS << (8 * more));
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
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

inline std::uint64_t shape_key(__m128i bytes) {
  return byte_mask(bytes, ' ') | std::uint64_t{byte_mask(bytes, '.')} << 16 |
         std::uint64_t{byte_mask(bytes, '-')} << 32;
}

// The shape of the fields with the key: false when they are not plain (a blank among the
// characters, a minus not in front, two points) or longer than eight digits and point.
inline bool make_shape(std::uint64_t key, int d, FieldShape& s) {
  const unsigned used = ~static_cast<unsigned>(key) & 0xFFFFu;
  if (used == 0) return false;
  const int first = std::countr_zero(used);
  const int last = 31 - std::countl_zero(used);
  if (const unsigned run = used >> first; (run & (run + 1)) != 0) return false;  // inner blank
  const auto point = static_cast<unsigned>(key >> 16) & 0xFFFFu;
  const auto minus = static_cast<unsigned>(key >> 32) & 0xFFFFu;
  if ((minus & ~(1u << first)) != 0 || (point & (point - 1)) != 0) return false;
  const int chars = last - first + 1 - (minus != 0 ? 1 : 0);  // the digits and the point
  const int count = chars - (point != 0 ? 1 : 0);
  if (count == 0 || chars > 8) return false;
  s.digits = used & ~minus & ~point;
  s.window = last - 7;
  s.through = point != 0 ? ~0ull >> (8 * (7 - (std::countr_zero(point) - s.window))) : 0;
  s.keep = ~0ull << (8 * (8 - count));
  // The value: the digits over 10^decimals, typed (at most seven) or implied, as small_decimal.
  const int decimals = point != 0 ? last - std::countr_zero(point) : d;
  if (decimals < -10 || decimals > 10) return false;
  s.scale = POWERS_OF_TEN[decimals < 0 ? -decimals : decimals];
  s.divide = decimals >= 0;
  s.negative = minus != 0;
  s.key = key;
  s.d = d;
  return true;
}

// The value of a field of the shape: false when a digit column holds no digit or the digits
// are beyond an exact mantissa.
inline bool shaped_value(const FieldShape& s, __m128i bytes, float& out) {
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const auto digits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)));
  if ((digits & s.digits) != s.digits) return false;
  alignas(16) char stored[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(stored), values);
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, stored, 8);
  std::memcpy(&high, stored + 8, 8);
  // The eight values ending at the last character, the last highest (zeros shifted in below
  // the field; the columns before its digits are dropped by `keep`).
  const int shift = 8 * s.window;
  const std::uint64_t w = shift < 0     ? low << -shift
                          : shift == 0  ? low
                          : shift == 64 ? high
                                        : (low >> shift) | (high << (64 - shift));
  // The digits before the point move up over it.
  const std::uint32_t m = eight_digits(((w & ~s.through) | ((w << 8) & s.through)) & s.keep);
  if (m > Mantissa::EXACT) return false;
  const auto x = static_cast<float>(m);
  const float v = s.divide ? x / s.scale : x * s.scale;
  out = s.negative ? -v : v;
  return true;
}

// The column of the first line end among sixteen bytes of a line, or -1.
inline int line_end_within(__m128i bytes) {
  const unsigned ends = byte_mask(bytes, '\n');
  return ends != 0 ? std::countr_zero(ends) : -1;
}

// The shuffle that puts the values of the digit columns in the first eight bytes, right-aligned
// (zeros before them); at most eight columns.
inline __m128i gather_digits(unsigned columns) {
  alignas(16) std::uint8_t order[16];
  std::memset(order, 0x80, sizeof order);  // a zero byte
  for (int to = 7; columns != 0 && to >= 0; --to) {
    const int last = 31 - std::countl_zero(columns);
    order[to] = static_cast<std::uint8_t>(last);
    columns &= ~(1u << last);
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(order));
}

// The shape of the line at `p`, whose field was just read with the shape `field`; false where
// its end does not lie within the sixteen bytes.
inline bool make_line_shape(PaddedBytes p, const FieldShape& field, LineShape& s) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.data()));
  const int end = line_end_within(bytes);
  if (end < 0) return false;
  alignas(16) std::uint8_t select[16];
  for (int c = 0; c < 16; ++c) select[c] = (field.digits >> c & 1u) != 0 ? 0xFF : 0;
  const __m128i in_digits = _mm_load_si128(reinterpret_cast<const __m128i*>(select));
  s.expected = _mm_or_si128(_mm_and_si128(in_digits, _mm_set1_epi8('0')),
                            _mm_andnot_si128(in_digits, bytes));
  s.digit_columns = in_digits;
  s.gather = gather_digits(field.digits);
  s.sign = field.negative ? 0x80000000u : 0;
  s.columns = (2u << end) - 1;
  s.length = static_cast<std::size_t>(end) + 1;
  s.load_at = field.window > 0 ? field.window : 0;
  s.up = field.window < 0 ? -8 * field.window : 0;
  s.field = field;
  return true;
}

// Whether the sixteen bytes of a line are laid out as `s` has it; `values` are the bytes less '0'.
inline bool fits_line(const LineShape& s, __m128i bytes, __m128i values) {
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const __m128i fits =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, s.expected), _mm_and_si128(digits, s.digit_columns));
  return (static_cast<unsigned>(_mm_movemask_epi8(fits)) & s.columns) == s.columns;
}

// The value of the digits `m` of a field of the shape: false beyond an exact mantissa.
inline bool line_float(const LineShape& s, std::uint32_t m, float& out) {
  if (m > Mantissa::EXACT) return false;
  const FieldShape& f = s.field;
  const auto x = static_cast<float>(m);
  const float v = f.divide ? x / f.scale : x * f.scale;
  out = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ s.sign);  // a negation, or none
  return true;
}

// The value of the field of a line of the shape at `p`: false where the line is laid out
// otherwise or its digits are beyond an exact mantissa.
inline bool line_value(const LineShape& s, PaddedBytes p, float& out) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.data()));
  if (!fits_line(s, bytes, _mm_sub_epi8(bytes, _mm_set1_epi8('0')))) return false;
  // The digit bytes to their values: only digits survive `keep`, and the point is moved over.
  constexpr std::uint64_t LOW_NIBBLES = 0x0F0F0F0F0F0F0F0Fu;
  std::uint64_t raw = 0;
  std::memcpy(&raw, p.data() + s.load_at, 8);
  const FieldShape& f = s.field;
  const std::uint64_t w = (raw & LOW_NIBBLES) << s.up;
  return line_float(s, eight_digits(((w & ~f.through) | ((w << 8) & f.through)) & f.keep), out);
}

// The same with the digits gathered by one shuffle and combined by multiply-adds, where the
// processor has SSSE3.
GRANUL_SSSE3 inline bool line_value_ssse3(const LineShape& s, PaddedBytes p, float& out) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.data()));
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  if (!fits_line(s, bytes, values)) return false;
  // Eight digit values, the first the most significant; pairs, then fours of them.
  const __m128i pairs =
      _mm_maddubs_epi16(_mm_shuffle_epi8(values, s.gather),
                        _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(fours));
  return line_float(
      s, static_cast<std::uint32_t>(both) * 10000u + static_cast<std::uint32_t>(both >> 32), out);
}

// A plain field of at most sixteen bytes read all at once: its bytes classified together, and
// its digits (eight characters at most with the point) combined in one word. `shape` is the
// one made last, kept or replaced. False where it cannot tell; the reading byte by byte then
// decides.
inline bool short_plain_real(std::string_view text, int d, float& out, FieldShape& shape) {
  const __m128i bytes = load_short(text);
  if (const std::uint64_t key = shape_key(bytes); key != shape.key || d != shape.d) {
    FieldShape fresh;
    if (!make_shape(key, d, fresh)) return false;
    shape = fresh;
  }
  return shaped_value(shape, bytes, out);
}

}  // namespace plain_detail

}  // namespace granul
#endif

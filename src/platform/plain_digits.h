// The usual real field read without a field reader, byte by byte: blanks, an optional minus,
// digits with at most one point, blanks. The plain path that the vector reading of
// platform/simd/field_shapes.h matches, and the shape that reading keeps from field to field.
#pragma once

#include <cstdint>
#include <string_view>

namespace granul {

// Where the characters of a short plain field lie and what its digits are scaled by: all of it
// follows from where its blanks, point and minus are, so the fields of a column mostly share
// one shape and a reader keeps the last one it made.
struct FieldShape {
  std::uint64_t key = ~0ull;  // the blanks, points and minus signs it was made for; none yet
  int d = 0;                  // implied decimals
  unsigned digits = 0;        // the columns that must hold digits
  int window = 0;             // the first of the eight columns that end at the last character
  std::uint64_t through = 0;  // the values moved up over the point: none without one
  std::uint64_t keep = 0;     // the values of the digits after the move
  float scale = 1.0f;         // a power of ten, exact
  bool divide = true;
  bool negative = false;
};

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

}  // namespace granul

// The text of a float in the results files, worked out directly where that is safe.
#include "results/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace granul {

namespace {

// The text of a float is the shortest decimal that reads back as the float, read as a double,
// written by the serializer's conversion of doubles (Grisu2). That conversion gives back the
// decimal's own digits unless the decimal lies within a small fraction of a double's spacing of
// the edge of the double's rounding interval (where it may write 17 digits instead), so the
// digits are checked to lie well inside it and written directly; the rest take the long way.
// Both ways give the same text for every one of the 2^32 floats (a disabled test goes through
// them all; run it after any change here).

constexpr int SERIALIZER_MIN_EXP = -4;  // decimal exponents the serializer writes without "e"
constexpr int SERIALIZER_MAX_EXP = std::numeric_limits<double>::digits10;

struct Decimal {
  char digits[NUMBER_TEXT_ROOM];  // without a point, no leading or trailing zeros
  int length = 0;
  int exponent = 0;            // value = digits * 10^exponent
  std::uint64_t mantissa = 0;  // the digits as an integer
};

constexpr int MAX_EXACT_DIGITS = 15;  // digits of an integer that is a double exactly
constexpr std::uint64_t MAX_EXACT_MANTISSA = 1'000'000'000'000'000;

// Keeps a digit of the decimal; false when there are more than the check can take.
bool add_digit(Decimal& d, char c) {
  if (d.length == MAX_EXACT_DIGITS) return false;
  d.digits[d.length++] = c;
  d.mantissa = 10 * d.mantissa + static_cast<std::uint64_t>(c - '0');
  return true;
}

// The digits and exponent of the shortest decimal of a positive finite float, from the very text
// that is read back as a double (in fixed form a whole number may show all its digits).
bool decimal_from_text(float v, Decimal& d) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, v);
  if (error != std::errc()) return false;
  const char* p = text;
  bool after_point = false;
  for (; p != end && *p != 'e'; ++p) {
    if (*p == '.') {
      after_point = true;
      continue;
    }
    if (after_point) --d.exponent;
    if ((d.length > 0 || *p != '0') && !add_digit(d, *p)) return false;
  }
  if (p != end) {
    int power = 0;
    if (std::from_chars(p + (p[1] == '+' ? 2 : 1), end, power).ec != std::errc()) return false;
    d.exponent += power;
  }
  for (; d.length > 1 && d.digits[d.length - 1] == '0'; --d.length) {
    d.mantissa /= 10;
    ++d.exponent;
  }
  return d.length > 0;
}

__extension__ typedef unsigned __int128 Wide;  // holds a float's bounds times 10^19

// Powers of ten up to 10^19, the greatest in 64 bits.
constexpr auto POWERS_OF_TEN = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = 10 * p[k - 1];
  return p;
}();

// Floats from 2^-39 up to 2^24, but not powers of two: their bounds scaled to k <= 19 decimals
// are exact in 128 bits, and none of their shortest decimals is a whole number ending in zeros.
constexpr std::uint32_t LEAST_EXACT_EXPONENT = 88, GREATEST_EXACT_EXPONENT = 150;

// Four times a float and the bounds of its rounding interval, in units of 2^-shift.
struct Bounds {
  std::uint64_t lower, middle, upper;
  int shift;
  bool inclusive;  // an even significand takes its bounds, as a reader rounding to even does
  // The least and greatest numbers of k decimals within the bounds, times 10^k.
  struct Candidates {
    Wide least, greatest;
    bool any() const { return least <= greatest; }
  };
  Candidates candidates(int k) const {
    const std::uint64_t power = POWERS_OF_TEN[static_cast<std::size_t>(k)];
    const Wide low = Wide{lower} * power, high = Wide{upper} * power;
    if (inclusive) return {(low + ((Wide{1} << shift) - 1)) >> shift, high >> shift};
    return {(low >> shift) + 1, (high - 1) >> shift};
  }
  // The float times 10^k to the nearest whole number, ties to even.
  Wide nearest(int k) const {
    const Wide x = Wide{middle} * POWERS_OF_TEN[static_cast<std::size_t>(k)];
    const Wide whole = x >> shift, rest = x & ((Wide{1} << shift) - 1),
               half = Wide{1} << (shift - 1);
    return whole + (rest > half || (rest == half && (whole & 1) != 0) ? 1 : 0);
  }
};

// The number of decimal digits of 0 < t < 10^15.
int digit_count(std::uint64_t t) {
  const int guess = (std::bit_width(t) * 1233) >> 12;  // 1233 / 4096 just above log10(2)
  return guess + (t >= POWERS_OF_TEN[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// The n digits of t at `out`, two at a time from the last.
template <typename Unsigned>
void write_pairs(Unsigned t, int n, char* out) {
  static constexpr char PAIRS[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = out + n;
  for (; t >= 10; t /= 100) {
    p -= 2;
    std::memcpy(p, PAIRS + 2 * (t % 100), 2);
  }
  if (p != out) *--p = static_cast<char>('0' + t);
}

// The decimal digits of 0 < t < 10^15; returns their number. The usual shortest decimal fits in
// 32 bits, whose pairs are cheaper.
int write_digits(std::uint64_t t, char* out) {
  const int n = digit_count(t);
  if (t <= UINT32_MAX) {
    write_pairs(static_cast<std::uint32_t>(t), n, out);
  } else {
    write_pairs(t, n, out);
  }
  return n;
}

// The shortest decimal within a float's rounding interval, the nearest to it of that length,
// worked out exactly for the floats where that is cheap; false for the others.
bool decimal_in_exact_range(float v, Decimal& d) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  const std::uint32_t exponent = bits >> 23, fraction = bits & 0x7FFFFFu;
  if (exponent < LEAST_EXACT_EXPONENT || exponent > GREATEST_EXACT_EXPONENT || fraction == 0) {
    return false;
  }
  const std::uint64_t m = fraction | 0x800000u;
  const int halving = static_cast<int>(GREATEST_EXACT_EXPONENT - exponent);  // v = m / 2^halving
  const Bounds b{4 * m - 2, 4 * m, 4 * m + 2, halving + 2, m % 2 == 0};
  // Decimals finer than the interval's width 2^-halving always fall in it: floor(halving *
  // log10(2)) + 1 of them (78913 / 2^18 is log10(2) closely enough for these halvings).
  int k = ((halving * 78913) >> 18) + 1;
  Bounds::Candidates c = b.candidates(k);
  if (!c.any()) return false;
  for (; k > 0; --k) {
    const Bounds::Candidates coarser = b.candidates(k - 1);
    if (!coarser.any()) break;
    c = coarser;
  }
  const Wide nearest = b.nearest(k);
  if (nearest < c.least || nearest > c.greatest || nearest >= MAX_EXACT_MANTISSA) return false;
  const auto t = static_cast<std::uint64_t>(nearest);
  if (t % 10 == 0) return false;  // a whole number ending in zeros: shorter in another form
  d.length = write_digits(t, d.digits);
  d.mantissa = t;
  d.exponent = -k;
  return true;
}

bool shortest_decimal(float v, Decimal& d) {
  if (decimal_in_exact_range(v, d)) return true;
  d = Decimal{};
  return decimal_from_text(v, d);
}

// Powers of ten that are doubles exactly.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int MAX_EXACT_POWER = 22;
// The part of the half-spacing the decimal must keep from the interval's edge: far more than
// the few units in the 64th bit by which Grisu2 narrows the interval.
constexpr double INSIDE_MARGIN = 31.0 / 32.0;

// Whether the decimal lies well inside the rounding interval of its nearest double. Both are
// exact doubles here, so the nearest double is one correctly rounded product or quotient and its
// distance from the decimal one fused multiply-add.
bool well_inside(const Decimal& d) {
  if (d.exponent < -MAX_EXACT_POWER || d.exponent > MAX_EXACT_POWER) return false;
  const double digits = static_cast<double>(d.mantissa);
  const double power = EXACT_POWERS_OF_TEN[d.exponent < 0 ? -d.exponent : d.exponent];
  const double x = d.exponent < 0 ? digits / power : digits * power;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t biased_exponent = bits >> 52;
  // A power of two has a narrower interval below it: the long way.
  if ((bits & ((std::uint64_t{1} << 52) - 1)) == 0 || biased_exponent <= 53) return false;
  const double half_spacing = std::bit_cast<double>((biased_exponent - 53) << 52);
  // (x - decimal) scaled by 10^-exponent where the exponent is negative.
  const double offset = d.exponent < 0 ? std::fma(x, power, -digits) : std::fma(digits, power, -x);
  const double room = d.exponent < 0 ? half_spacing * power : half_spacing;
  return std::fabs(offset) < room * INSIDE_MARGIN;
}

char* copy_digits(const char* from, const char* to, char* out) {
  const auto n = static_cast<std::size_t>(to - from);
  std::memcpy(out, from, n);
  return out + n;
}

char* zeros(int n, char* out) {
  for (; n > 0; --n) *out++ = '0';
  return out;
}

// A decimal laid out as the serializer lays out the digits of a double: "1234.0", "12.34",
// "0.001234" between its exponent limits, "1.234e-05" beyond them.
char* decimal_text(const Decimal& d, char* out) {
  const char* const digits = d.digits;
  const int k = d.length;
  const int point = k + d.exponent;  // digits before the decimal point
  if (k <= point && point <= SERIALIZER_MAX_EXP) {
    out = zeros(point - k, copy_digits(digits, digits + k, out));
    *out++ = '.';
    *out++ = '0';
    return out;
  }
  if (0 < point && point <= SERIALIZER_MAX_EXP) {
    out = copy_digits(digits, digits + point, out);
    *out++ = '.';
    return copy_digits(digits + point, digits + k, out);
  }
  if (SERIALIZER_MIN_EXP < point && point <= 0) {
    *out++ = '0';
    *out++ = '.';
    return copy_digits(digits, digits + k, zeros(-point, out));
  }
  std::memcpy(out, digits, static_cast<std::size_t>(k));
  return nlohmann::detail::dtoa_impl::format_buffer(out, k, d.exponent, SERIALIZER_MIN_EXP,
                                                    SERIALIZER_MAX_EXP);
}

}  // namespace

char* serializer_number_text(float v, char* out) {
  if (!std::isfinite(v)) return out;
  char decimal[NUMBER_TEXT_ROOM];
  const char* const end = std::to_chars(decimal, decimal + sizeof decimal, v).ptr;
  // The double nearest to that decimal, read back without regard to the locale, written by the
  // serializer's own conversion.
  double x = 0;
  std::from_chars(decimal, end, x);
  return nlohmann::detail::to_chars(out, out + NUMBER_TEXT_ROOM, x);
}

char* number_text(float v, char* out) {
  Decimal d;
  if (!std::isfinite(v) || v == 0 || !shortest_decimal(std::fabs(v), d) || !well_inside(d)) {
    return serializer_number_text(v, out);
  }
  if (std::signbit(v)) *out++ = '-';
  return decimal_text(d, out);
}

}  // namespace granul

// The exact decimal digits of a double for F and E editing.
#include "platform/exact_decimal.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace granul::edit_detail {

namespace {

__extension__ using Wide = unsigned __int128;

constexpr std::uint64_t TEN19 = 10000000000000000000u;

// v / 10^19 and v % 10^19 for a v below 10^19 2^64, whose quotient fits in 64 bits: one
// hardware division where there is one, rather than the general 128-bit one.
void split_at_ten19(Wide v, std::uint64_t& high, std::uint64_t& low) {
#if defined(__x86_64__)
  const auto upper = static_cast<std::uint64_t>(v >> 64);
  const auto lower = static_cast<std::uint64_t>(v);
  asm("divq %[d]" : "=a"(high), "=d"(low) : [d] "r"(TEN19), "a"(lower), "d"(upper) : "cc");
#else
  high = static_cast<std::uint64_t>(v / TEN19);
  low = static_cast<std::uint64_t>(v % TEN19);
#endif
}

}  // namespace

// The number of decimal digits of u (none for zero).
int digit_count(std::uint64_t u) {
  const int guess = (std::bit_width(u) * 1233) >> 12;  // 1233 / 4096 just above log10(2)
  return guess + 1 - (u < POWERS_OF_TEN[static_cast<std::size_t>(guess)] ? 1 : 0);
}

namespace {

// Writes the `len` last digits of u at `out`, leading zeros and all, two at a time.
template <typename Unsigned>
void write_pairs(Unsigned u, int len, char* out) {
  static constexpr auto PAIRS = [] {
    std::array<char, 200> p{};
    for (int i = 0; i < 100; ++i) {
      p[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
      p[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return p;
  }();
  char* p = out + len;
  for (; p - out >= 2; u /= 100) {
    const auto pair = static_cast<std::size_t>(u % 100) * 2;
    *--p = PAIRS[pair + 1];
    *--p = PAIRS[pair];
  }
  if (p != out) *--p = static_cast<char>('0' + u % 10);
}

}  // namespace

// The same, in 32-bit arithmetic (cheaper pairs) where u fits; the digits a field keeps do.
void write_digits(std::uint64_t u, int len, char* out) {
  if (u <= UINT32_MAX) return write_pairs(static_cast<std::uint32_t>(u), len, out);
  write_pairs(u, len, out);
}

namespace {

// The first `wanted` digits of u, which has n of them (0 < wanted <= n).
void leading_digits(std::uint64_t u, int n, int wanted, char* out) {
  write_digits(u / POWERS_OF_TEN[static_cast<std::size_t>(n - wanted)], wanted, out);
}

// base^0 .. base^(N - 1), each exact in 128 bits.
template <std::size_t N>
constexpr std::array<Wide, N> wide_powers(Wide base) {
  std::array<Wide, N> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < N; ++k) p[k] = p[k - 1] * base;
  return p;
}

constexpr auto WIDE_POWERS_OF_TEN = wide_powers<39>(10);

// The number of decimal digits of v (none for zero).
int digit_count(Wide v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high == 0) return edit_detail::digit_count(static_cast<std::uint64_t>(v));
  const int guess = ((64 + std::bit_width(high)) * 1233) >> 12;
  return guess + 1 - (v < WIDE_POWERS_OF_TEN[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// The first `wanted` digits at `out` of v (below 10^19 2^64), which has n of them (none for
// wanted <= 0).
void leading_digits(Wide v, int n, int wanted, char* out) {
  if (wanted <= 0) return;
  if ((v >> 64) == 0) return leading_digits(static_cast<std::uint64_t>(v), n, wanted, out);
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  split_at_ten19(v, high, low);
  const int high_digits = n - 19;
  if (wanted <= high_digits) return leading_digits(high, high_digits, wanted, out);
  write_digits(high, high_digits, out);
  leading_digits(low, 19, wanted - high_digits, out + high_digits);  // low has 19, zeros led
}

constexpr int BITS = 127;  // below 2^127, and so below 10^19 2^64

constexpr auto POWERS_OF_FIVE = wide_powers<55>(5);

int width(Wide v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(v));
}

// m 5^k, when it stays below 2^127.
bool times_power_of_five(std::uint64_t m, int k, Wide& v) {
  if (k < 0 || k >= static_cast<int>(POWERS_OF_FIVE.size())) return false;
  const Wide five = POWERS_OF_FIVE[static_cast<std::size_t>(k)];
  if (std::bit_width(m) + width(five) > BITS) return false;
  v = m * five;
  return true;
}

// The digits of m 2^q in integer arithmetic, when they fit in 128 bits: m 2^q itself, or for a
// negative q the integer m 5^-q, which has the same digits with -q of them after the point.
// Only the digits the edit needs are written (the rounding looks no further).
bool exact_decimal_in_integers(std::uint64_t m, int q, Needed needed, Decimal& r) {
  Wide v = m;
  if (q >= 0) {
    if (std::bit_width(m) + q > BITS) return false;
    v <<= q;
  } else if (!times_power_of_five(m, -q, v)) {
    return false;
  }
  // The digit count gives the point; the point, how many digits are needed.
  const int n = digit_count(v);
  r.point = n + std::min(q, 0);
  r.size = std::clamp(needed.digits(r.point), 0, n);
  leading_digits(v, n, r.size, r.digits.data());
  return true;
}

// The leading digits of a small m 2^q (q < 0) too long for 128 bits: the integer part of
// m 2^q 10^k = (m 5^k) / 2^-(q+k), for a k that leaves at least the digits needed before the
// point, has those digits exactly. False when m 5^k does not fit.
bool scaled_decimal(std::uint64_t m, int q, Needed needed, Decimal& r) {
  // 2^b <= m 2^q < 2^(b+1), so 10^e10 <= m 2^q with e10 = floor(b log10(2)) (78913 / 2^18 is
  // just below log10(2)): k = wanted - 1 - e10 leaves at least `wanted` digits.
  const int b = std::bit_width(m) - 1 + q;
  const int e10 = (b * 78913) >> 18;
  const int wanted = needed.count + 1;
  const int k = needed.fixed ? wanted : wanted - 1 - e10;
  Wide v = 0;
  if (q + k >= 0 || !times_power_of_five(m, k, v)) return false;
  const int shift = -(q + k);
  const Wide t = shift < 128 ? v >> shift : 0;
  const int n = digit_count(t);
  if (!needed.fixed && n < wanted) return false;  // not met by the bound above; kept safe
  // The digits of t are those of m 2^q down to the place k after the point.
  r.point = n - k;
  r.size = needed.fixed ? n : wanted;
  leading_digits(t, n, r.size, r.digits.data());
  return true;
}

// The digits of |x| = m 2^q (q < 0) from its fixed form with all -q places: with all its places
// the fixed form is exact, so any correct conversion gives these digits.
void exact_decimal_in_full(double x, int q, Decimal& r) {
  // At most 309 digits before the point and 1127 after it.
  char s[1600];
  const char* const end =
      std::to_chars(s, s + sizeof s, std::fabs(x), std::chars_format::fixed, std::max(0, -q)).ptr;
  const char* const dot = std::find(static_cast<const char*>(s), end, '.');
  // The digits without the point and without leading zeros, each of which moves the point.
  int leading = 0;
  char* out = r.digits.data();
  for (const char* p = s; p != end; ++p) {
    if (*p == '.') continue;
    if (*p == '0' && out == r.digits.data()) {
      ++leading;
    } else {
      *out++ = *p;
    }
  }
  r.size = static_cast<int>(out - r.digits.data());
  r.point = r.size == 0 ? 0 : static_cast<int>(dot - s) - leading;
}

}  // namespace

// The exact decimal value of a finite x: at least the leading digits the edit needs (all of
// them when the value is too large or too small for 128-bit integers).
void exact_decimal(double x, Needed needed, Decimal& r) {
  // |x| = m 2^q from the fields of the double: a normal one has the hidden bit and a biased
  // exponent, a subnormal one neither.
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int q = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    q = biased - 1075;
  }
  r.size = 0;
  r.point = 0;
  if (m == 0) return;
  // The lowest set bit of m is the last binary place, and as many decimals write the value
  // exactly (a float widened needs far fewer than 52).
  const int zeros = std::countr_zero(m);
  if (exact_decimal_in_integers(m >> zeros, q + zeros, needed, r)) return;
  if (scaled_decimal(m >> zeros, q + zeros, needed, r)) return;
  exact_decimal_in_full(x, q + zeros, r);
}

// Keeps `keep` leading digits (none when keep <= 0), rounding halves away from zero: with the
// exact digits at hand, a next digit of 5 or more rounds up. Places beyond the digits kept
// stay zeros.
void round_to(Decimal& v, int keep) {
  if (keep < 0) {
    v.size = 0;
    v.point = 0;
    return;
  }
  if (keep >= v.size) return;
  const bool up = v.digits[static_cast<std::size_t>(keep)] >= '5';
  v.size = keep;
  if (!up) return;
  int i = keep - 1;
  for (; i >= 0 && v.digits[static_cast<std::size_t>(i)] == '9'; --i) {
    v.digits[static_cast<std::size_t>(i)] = '0';
  }
  if (i >= 0) {
    ++v.digits[static_cast<std::size_t>(i)];
  } else {
    // 0.99..9 became 1.00..0: one digit more, its zeros the places beyond the digits.
    v.digits[0] = '1';
    v.size = 1;
    ++v.point;
  }
}

// Writes the places [from, to) of v at p: its digits where it has them, zeros elsewhere.
// Returns the end.
char* put_places(char* p, const Decimal& v, int from, int to) {
  if (from >= to) return p;
  const int lead = std::min(std::max(0, -from), to - from);
  p = std::fill_n(p, lead, '0');
  const int begin = std::max(from, 0);
  const int end = std::min(to, v.size);
  if (begin < end) p = std::copy(v.data() + begin, v.data() + end, p);
  return std::fill_n(p, std::max(to - std::max(begin, end), 0), '0');
}

// |x| times 10^d rounded to a whole number, halves away from zero, for a normal or zero x and
// d <= 17; false where |x| 10^(d+1) is not below 10^19 or the shortcut does not reach (then the
// digits come from the exact decimal). floor(|x| 10^(d+1)) = (m 5^(d+1)) scaled by 2^(q+d+1) is
// exact, and its last digit decides the rounding.
bool rounded_fixed_value(double x, int d, std::uint64_t& value) {
  if (d < 0 || d > 17) return false;
  value = 0;
  if (x == 0.0) return true;
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0) return false;
  std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  const int q = biased - 1075 + zeros;
  Wide v = 0;
  if (!times_power_of_five(m, d + 1, v)) return false;
  const int shift = q + d + 1;
  if (shift >= 0) {
    if (width(v) + shift > BITS) return false;
    v <<= shift;
  } else {
    v = -shift < 128 ? v >> -shift : 0;
  }
  if (v >= TEN19) return false;
  value = (static_cast<std::uint64_t>(v) + 5) / 10;
  return true;
}

// The first d digits of a normal, positive x (0 < d < 18), rounded with halves away from zero,
// as an integer, and the point of x = 0.digits * 10^point; false where the shortcut does not
// reach (then the digits come from the exact decimal). Scaling x by 10^k to a whole number of
// d + 1 or d + 2 digits, (m 5^k) / 2^-(q+k) to the floor, keeps the digits exact without making
// all of them (one 128-bit product and a shift, where the exact decimal may run to 40 digits).
bool rounded_leading_digits(double x, int d, std::uint64_t& digits, int& point) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0 || d < 1 || d > 17) return false;
  std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  const int q = biased - 1075 + zeros;
  // 10^e10 <= x < 10^(e10 + 2), as in scaled_decimal.
  const int e10 = ((std::bit_width(m) - 1 + q) * 78913) >> 18;
  const int wanted = d + 1;
  const int k = wanted - 1 - e10;
  Wide v = 0;
  if (!times_power_of_five(m, k, v)) return false;  // also when k < 0: a large x
  const int shift = q + k;
  if (shift >= 0) {
    if (width(v) + shift > BITS) return false;
    v <<= shift;
  } else {
    v = -shift < 128 ? v >> -shift : 0;
  }
  const std::uint64_t least = POWERS_OF_TEN[static_cast<std::size_t>(wanted - 1)];
  const std::uint64_t most = POWERS_OF_TEN[static_cast<std::size_t>(wanted)];
  if (v < least || v >= Wide{most} * 10) return false;  // not met by the bound; kept safe
  auto t = static_cast<std::uint64_t>(v);
  point = wanted - k;
  if (t >= most) {
    t /= 10;  // the floor of the floor is the floor: the digit after the kept ones stays exact
    ++point;
  }
  digits = (t + 5) / 10;
  if (digits == POWERS_OF_TEN[static_cast<std::size_t>(d)]) {  // 0.99..95 became 1.00..0
    digits /= 10;
    ++point;
  }
  return true;
}

}  // namespace granul::edit_detail

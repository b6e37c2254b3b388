// Fixed-format editing: the layout parser, the line writer, the free-format line and the
// fixed-column and free-format readers.
#include "platform/fixed_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/plain_real.h"

namespace granul {

using plain_detail::Mantissa;
using plain_detail::small_decimal;

// One element of a layout. A data descriptor (I, F, E, A) or an X, a "/" or a group may carry
// a repeat count.
struct LayoutItem {
  enum Kind { LITERAL, DATA, BLANKS, SLASH, GROUP };
  Kind kind = LITERAL;
  char code = 0;  // I, F, E or A for a data descriptor
  int w = -1;     // width; -1 for an A without width
  int d = -1;     // decimals of F and E
  int count = 1;
  std::string text;               // literal text
  std::vector<LayoutItem> items;  // group contents
};

namespace {

using Item = LayoutItem;

[[noreturn]] void bad_layout(std::string_view layout, std::size_t pos, const std::string& why) {
  throw std::invalid_argument("layout \"" + std::string(layout) + "\" at column " +
                              std::to_string(pos + 1) + ": " + why);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class LayoutParser {
 public:
  explicit LayoutParser(std::string_view layout) : s_(layout) {}

  std::vector<Item> parse() {
    std::vector<Item> items = list(false);
    if (pos_ < s_.size()) bad_layout(s_, pos_, "unmatched ')'");
    return items;
  }

 private:
  void skip_separators() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == ',')) ++pos_;
  }

  // Digits at the current position, or -1 when there are none.
  int number() {
    if (pos_ >= s_.size() || !is_digit(s_[pos_])) return -1;
    long n = 0;
    while (pos_ < s_.size() && is_digit(s_[pos_])) {
      n = n * 10 + (s_[pos_++] - '0');
      if (n > 100000) bad_layout(s_, pos_, "number too large");
    }
    return static_cast<int>(n);
  }

  std::vector<Item> list(bool inner) {
    std::vector<Item> items;
    for (skip_separators(); pos_ < s_.size(); skip_separators()) {
      if (s_[pos_] == ')') {
        if (!inner) bad_layout(s_, pos_, "unmatched ')'");
        return items;
      }
      items.push_back(item());
    }
    if (inner) bad_layout(s_, pos_, "missing ')'");
    return items;
  }

  std::string literal() {
    std::string text;
    for (++pos_; pos_ < s_.size(); ++pos_) {
      if (s_[pos_] != '\'') {
        text += s_[pos_];
      } else if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
        text += '\'';  // a doubled quote is one quote
        ++pos_;
      } else {
        ++pos_;
        return text;
      }
    }
    bad_layout(s_, pos_, "unterminated text");
  }

  Item item() {
    const std::size_t start = pos_;
    Item it;
    if (s_[pos_] == '\'') {
      it.text = literal();
      return it;
    }
    const int count = number();
    if (count == 0) bad_layout(s_, start, "repeat count of zero");
    it.count = count > 0 ? count : 1;
    if (pos_ >= s_.size()) bad_layout(s_, start, "count without descriptor");
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_++])));
    if (c == '(') {
      it.kind = Item::GROUP;
      it.items = list(true);
      ++pos_;  // the ')'
    } else if (c == '/') {
      it.kind = Item::SLASH;
    } else if (c == 'X') {
      it.kind = Item::BLANKS;
    } else if (c == 'I' || c == 'F' || c == 'E' || c == 'A') {
      data(it, c, start);
    } else {
      bad_layout(s_, start, std::string("unknown descriptor '") + s_[start] + "'");
    }
    return it;
  }

  void data(Item& it, char c, std::size_t start) {
    it.kind = Item::DATA;
    it.code = c;
    it.w = number();
    if (c == 'A') return;  // A alone takes the text as it stands
    if (it.w <= 0) bad_layout(s_, start, "missing field width");
    if (c == 'I') return;
    if (pos_ >= s_.size() || s_[pos_] != '.') bad_layout(s_, start, "missing decimals");
    ++pos_;
    it.d = number();
    if (it.d < 0 || (c == 'E' && it.d == 0)) bad_layout(s_, start, "missing decimals");
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

bool has_data(const std::vector<Item>& items) {
  for (const Item& it : items) {
    if (it.kind == Item::DATA || (it.kind == Item::GROUP && has_data(it.items))) return true;
  }
  return false;
}

// The leading digits of the exact decimal value of a finite |x| = 0.digits * 10^point, without
// leading zeros (none for zero); as many as the edit needs. Once rounded, the places from
// `size` on are zeros.
struct Decimal {
  // The most significant digits a double has (767, a subnormal's), and a carry.
  static constexpr int ROOM = 800;
  std::array<char, ROOM> digits;  // left unset: only the first `size` are ever read
  int size = 0;
  int point = 0;
  const char* data() const { return digits.data(); }
};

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

constexpr auto POWERS_OF_TEN = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

// The number of decimal digits of u (none for zero).
int digit_count(std::uint64_t u) {
  const int guess = (std::bit_width(u) * 1233) >> 12;  // 1233 / 4096 just above log10(2)
  return guess + 1 - (u < POWERS_OF_TEN[static_cast<std::size_t>(guess)] ? 1 : 0);
}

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

// The same, in 32-bit arithmetic (cheaper pairs) where u fits; the digits a field keeps do.
void write_digits(std::uint64_t u, int len, char* out) {
  if (u <= UINT32_MAX) return write_pairs(static_cast<std::uint32_t>(u), len, out);
  write_pairs(u, len, out);
}

// The first `wanted` digits of u, which has n of them (0 < wanted <= n).
void leading_digits(std::uint64_t u, int n, int wanted, char* out) {
  write_digits(u / POWERS_OF_TEN[static_cast<std::size_t>(n - wanted)], wanted, out);
}

// Which leading digits an edit needs: down to the place `count` after the point (F editing), or
// the first `count` (E editing); and one more, which decides the rounding.
struct Needed {
  bool fixed;
  int count;
  int digits(int point) const { return (fixed ? point + count : count) + 1; }
};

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
  if (high == 0) return digit_count(static_cast<std::uint64_t>(v));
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

// A field of w characters is written in place, at `field`: the callers reserve its room, and it
// comes blank, so a number right-justified in it writes only itself.
void put_stars(char* field, int w) { std::fill_n(field, w, '*'); }

// How a number of `lean` characters (its sign and body) fills a field of w, with or without its
// leading "0" before the point, whichever fits: where it starts after the blanks that lead it,
// and whether the zero is written. False when it does not fit (the field is asterisks).
bool fit(char* field, std::size_t lean, bool zero_lead, int w, bool zero_needed, char*& start,
         bool& zero) {
  const std::size_t width = static_cast<std::size_t>(std::max(w, 0));
  const std::size_t full = lean + (zero_lead ? 1 : 0);
  zero = zero_lead;
  if (full > width) {
    if (!zero_lead || zero_needed || lean > width) return false;
    zero = false;  // the leading zero goes so that the number fits
  }
  start = field + (width - lean - (zero ? 1 : 0));
  return true;
}

void edit_I(char* field, int v, int w) {
  char text[12];
  const char* const end = std::to_chars(text, text + sizeof text, v).ptr;
  const auto size = static_cast<int>(end - text);
  if (size > w) return put_stars(field, w);
  std::copy(static_cast<const char*>(text), end, field + (w - size));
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

// F editing from the rounded value as one integer: its whole part and its d decimals.
bool edit_F_from_value(char* field, double x, int w, int d) {
  std::uint64_t value = 0;
  if (!rounded_fixed_value(std::fabs(x), d, value)) return false;
  const std::uint64_t scale = POWERS_OF_TEN[static_cast<std::size_t>(d)];
  const std::uint64_t whole_part = value / scale;
  const int whole = digit_count(whole_part);
  const bool negative = std::signbit(x) && value != 0;
  const auto body = static_cast<std::size_t>(whole + 1 + d);
  char* p = nullptr;
  bool zero = false;
  if (!fit(field, body + (negative ? 1 : 0), whole == 0, w, d == 0, p, zero)) {
    put_stars(field, w);
    return true;
  }
  if (negative) *p++ = '-';
  if (zero) *p++ = '0';
  write_digits(whole_part, whole, p);
  p += whole;
  *p++ = '.';
  write_digits(value % scale, d, p);
  return true;
}

void edit_F(char* field, double x, int w, int d) {
  if (!std::isfinite(x)) return put_stars(field, w);
  if (edit_F_from_value(field, x, w, d)) return;
  Decimal v;
  exact_decimal(x, Needed{true, d}, v);
  round_to(v, v.point + d);
  if (v.size == 0) v.point = 0;
  // The digits before the point, the point, and d decimals (zeros where none are written).
  const int whole = std::max(v.point, 0);
  const bool negative = std::signbit(x) && v.size != 0;
  // With no decimals the leading zero is the only digit and stays.
  const auto body = static_cast<std::size_t>(whole + 1 + d);
  char* p = nullptr;
  bool zero = false;
  if (!fit(field, body + (negative ? 1 : 0), whole == 0, w, d == 0, p, zero)) {
    return put_stars(field, w);
  }
  if (negative) *p++ = '-';
  if (zero) *p++ = '0';
  p = put_places(p, v, 0, whole);
  *p++ = '.';
  put_places(p, v, v.point, v.point + d);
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

// The first d digits of x rounded, at `out`, and its exponent: from the shortcut where it
// reaches, else from the exact decimal.
int rounded_E_digits(double x, int d, char* out) {
  std::uint64_t digits = 0;
  int point = 0;
  if (x != 0.0 && rounded_leading_digits(std::fabs(x), d, digits, point)) {
    write_digits(digits, d, out);
    return point;
  }
  Decimal v;
  exact_decimal(x, Needed{false, d}, v);
  round_to(v, d);
  // The first d digits (a carry may have added one more: it is not written).
  const int written = std::min(v.size, d);
  std::fill_n(std::copy_n(v.data(), written, out), d - written, '0');
  return v.size == 0 ? 0 : v.point;
}

void edit_E(char* field, double x, int w, int d) {
  if (!std::isfinite(x)) return put_stars(field, w);
  const bool negative = std::signbit(x) && x != 0.0;
  // ".digits" then "E+dd", or "+ddd" when the exponent needs three digits: the same width
  // whatever the digits, so the field is laid out first and the digits made in place.
  const auto body = static_cast<std::size_t>(1 + d + 4);
  char* p = nullptr;
  bool zero = false;
  if (!fit(field, body + (negative ? 1 : 0), true, w, false, p, zero)) {
    return put_stars(field, w);
  }
  if (negative) *p++ = '-';
  if (zero) *p++ = '0';
  *p++ = '.';
  const int exponent = rounded_E_digits(x, d, p);
  const int mag = std::abs(exponent);
  if (mag > 999) return put_stars(field, w);
  p += d;
  if (mag <= 99) *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  if (mag > 99) *p++ = static_cast<char>('0' + mag / 100);
  *p++ = static_cast<char>('0' + mag / 10 % 10);
  *p = static_cast<char>('0' + mag % 10);
}

// Aw: the text cut or blank-padded on the left to w; A alone: the text as it stands.
void edit_A(char* field, std::string_view s, int w) {
  if (w < 0 || s.size() >= static_cast<std::size_t>(w)) {
    std::copy_n(s.data(), w < 0 ? s.size() : static_cast<std::size_t>(w), field);
  } else {
    std::copy(s.begin(), s.end(), field + (static_cast<std::size_t>(w) - s.size()));
  }
}

// The characters a descriptor writes (texts may write none).
std::size_t field_width(const Item& it, const FmtArg& v) {
  if (it.code != 'A' || it.w >= 0) return static_cast<std::size_t>(std::max(it.w, 0));
  return v.kind() == FmtArg::Kind::TEXT ? v.as_text().size() : 1;
}

// Room for a line of the usual length at once, rather than growing it as the fields come.
constexpr std::size_t LINE_ROOM = 160;

class Writer {
 public:
  Writer(std::span<const FmtArg> values, LineSink sink, std::string& line)
      : values_(values), sink_(sink), line_(line) {
    blank_line();
  }

  // Runs the items; false when a data descriptor found no value left.
  bool run(const std::vector<Item>& items, std::size_t from = 0) {
    for (std::size_t i = from; i < items.size(); ++i) {
      const Item& it = items[i];
      for (int r = 0; r < it.count; ++r) {
        if (!step(it)) return false;
      }
    }
    return true;
  }

  // Hands the line made so far to the sink and begins the next.
  void end_line() {
    finish_line();
    sink_(line_);
    blank_line();
  }
  std::size_t used() const { return next_; }
  bool values_left() const { return next_ < values_.size(); }

  // Cuts the buffer to the line made in it, as the sink and the caller see it.
  void finish_line() { line_.resize(length_); }

 private:
  // The buffer, all blanks, for the next line: the fields are made in place in blanks already
  // laid, once a line rather than once a field.
  void blank_line() {
    line_.assign(std::max(line_.capacity(), LINE_ROOM), ' ');
    length_ = 0;
    skipped_ = 0;
  }

  bool step(const Item& it) {
    switch (it.kind) {
      case Item::LITERAL:
        if (char* field = begin_field(it.text.size())) {
          std::copy(it.text.begin(), it.text.end(), field);
        }
        return true;
      case Item::BLANKS:
        ++skipped_;
        return true;
      case Item::SLASH:
        end_line();
        return true;
      case Item::GROUP:
        return run(it.items);
      case Item::DATA:
        break;
    }
    if (!values_left()) return false;
    const FmtArg& v = values_[next_++];
    check_kind(it, v);
    if (char* field = begin_field(field_width(it, v))) edit(it, v, field);
    return true;
  }

  // The room of the next field on the line, after the blanks of the X descriptors before it.
  // X only moves the position: its blanks are written when something follows them on the
  // line, so an X at the end of a line does not lengthen it. None for a field of no width.
  char* begin_field(std::size_t width) {
    if (width == 0) return nullptr;
    const std::size_t at = length_ + skipped_;
    length_ = at + width;
    skipped_ = 0;
    if (length_ > line_.size()) line_.resize(std::max(length_, 2 * line_.size()), ' ');
    return line_.data() + at;
  }

  void check_kind(const Item& it, const FmtArg& v) const {
    const FmtArg::Kind k = v.kind();
    const bool real = k == FmtArg::Kind::FLOAT || k == FmtArg::Kind::DOUBLE;
    if (it.code == 'I' ? k == FmtArg::Kind::INT : it.code == 'A' ? k == FmtArg::Kind::TEXT : real) {
      return;
    }
    throw std::invalid_argument("value " + std::to_string(next_) + " is of the wrong kind for " +
                                std::string(1, it.code) + " editing");
  }

  static void edit(const Item& it, const FmtArg& v, char* field) {
    switch (it.code) {
      case 'I':
        return edit_I(field, v.as_int(), it.w);
      case 'A':
        return edit_A(field, v.as_text(), it.w);
      default: {
        // A float is widened exactly.
        const double x =
            v.kind() == FmtArg::Kind::FLOAT ? static_cast<double>(v.as_float()) : v.as_double();
        return it.code == 'F' ? edit_F(field, x, it.w, it.d) : edit_E(field, x, it.w, it.d);
      }
    }
  }

  std::span<const FmtArg> values_;
  LineSink sink_;
  std::string& line_;  // blanks beyond the length of the line made so far
  std::size_t length_ = 0;
  std::size_t next_ = 0;
  std::size_t skipped_ = 0;  // blanks of X descriptors not yet written
};

// Where editing resumes when the layout runs out: its last top-level group, or its start.
std::size_t reversion_point(const std::vector<Item>& items) {
  for (std::size_t i = items.size(); i-- > 0;) {
    if (items[i].kind == Item::GROUP) return i;
  }
  return 0;
}

// The field without its blanks: a view of it when its blanks are only around it (the usual
// right-justified field), else a copy kept in `store`.
std::string_view without_blanks(std::string_view s, std::string& store) {
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && s[first] == ' ') ++first;
  while (last > first && s[last - 1] == ' ') --last;
  s = s.substr(first, last - first);
  if (std::find(s.begin(), s.end(), ' ') == s.end()) return s;
  store.clear();
  for (char c : s) {
    if (c != ' ') store += c;
  }
  return store;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// An integer: an optional sign, then digits; false when the text is not one.
bool parse_int(std::string_view s, int& out) {
  std::string_view digits = s;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (!all_digits(digits)) return false;
  long long v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (s[0] == '-') v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  out = static_cast<int>(v);
  return true;
}

// A decimal number to the nearest float, as strtof rounds it, locale-free. A value beyond the
// float range is left to strtof itself (on the text without a point), which keeps its underflow
// to a tiny or zero value and its overflow to infinity, refused.
bool decimal_to_float(std::string_view text, float& out) {
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (ec == std::errc::result_out_of_range) {
    out = std::strtof(std::string(text).c_str(), nullptr);
  } else if (ec != std::errc() || ptr != end) {
    return false;
  }
  return std::isfinite(out);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A real number: sign, digits with an optional point, an optional exponent (E or D with an
// optional sign, or a sign alone). Without a typed point, d decimals are implied.
bool parse_real(std::string_view s, int d, float& out) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t digits_begin = i;
  int count = 0;
  int decimals = -1;
  Mantissa m;
  for (; i < s.size() && (is_digit(s[i]) || (s[i] == '.' && decimals < 0)); ++i) {
    if (s[i] == '.') {
      decimals = 0;
    } else {
      ++count;
      m.add(s[i]);
      if (decimals >= 0) ++decimals;
    }
  }
  if (count == 0) return false;
  const std::size_t digits_end = i;
  long exponent = 0;
  bool as_typed = decimals >= 0 && s[0] != '+';  // a form from_chars reads as it stands
  if (i < s.size()) {
    if (upper(s[i]) == 'E' || upper(s[i]) == 'D') {
      as_typed = as_typed && upper(s[i]) == 'E';
      ++i;
    } else if (s[i] != '+' && s[i] != '-') {
      return false;
    } else {
      as_typed = false;  // an exponent of a sign alone
    }
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!all_digits(s.substr(i))) return false;
    for (; i < s.size(); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 100000L);
    if (negative) exponent = -exponent;
  }
  const long power = exponent - (decimals >= 0 ? decimals : d);
  if (float v = 0.0f; small_decimal(m, power, v)) {
    out = s[0] == '-' ? -v : v;
    return true;
  }
  if (as_typed) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec == std::errc() && ptr == s.data() + s.size()) return std::isfinite(out);
  }
  // Implied decimals, a D or a sign alone before the exponent, a plus sign, or a value beyond
  // the float range: the digits and a power of ten.
  std::string text;
  if (s[0] == '-') text += '-';
  for (std::size_t k = digits_begin; k < digits_end; ++k) {
    if (s[k] != '.') text += s[k];
  }
  text += 'e';
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, power).ptr;
  text.append(digits, end);
  return decimal_to_float(text, out);
}

// A number written well but beyond a 32-bit integer or float: the text is one, blanks
// aside (an optional sign, digits, for a real an optional point and exponent).
bool well_formed_number(std::string_view text, bool integer) {
  std::string store;
  const std::string_view s = without_blanks(text, store);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size() && (is_digit(s[i]) || (!integer && s[i] == '.' && !point)); ++i) {
    if (s[i] == '.') {
      point = true;
    } else {
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (integer) return false;
  const char e = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
  if (e == 'E' || e == 'D') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  return all_digits(s.substr(i));
}

// Why a field could not be converted: a number too large for its kind is "out of range", any
// other text (NaN and infinity included) is "not a number".
std::string conversion_fault(std::string_view text, bool integer) {
  return "'" + shown(text) + "' " +
         (well_formed_number(text, integer) ? "is out of range" : "is not a number");
}

}  // namespace

std::string shown(std::string_view text) {
  std::string r;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f) {
      r += c;
    } else {
      static const char* const HEX = "0123456789abcdef";
      r += "\\x";
      r += HEX[b >> 4];
      r += HEX[b & 15];
    }
  }
  return r;
}

FmtArg as_arg(const FmtValue& v) {
  if (const int* n = std::get_if<int>(&v)) return *n;
  if (const float* f = std::get_if<float>(&v)) return *f;
  if (const double* x = std::get_if<double>(&v)) return *x;
  return std::string_view(std::get<std::string>(v));
}

Layout::Layout(std::string_view text)
    : text_(text),
      items_(LayoutParser(text).parse()),
      resume_(reversion_point(items_)),
      has_data_(granul::has_data(items_)) {}
Layout::Layout(const Layout& other) = default;
Layout::Layout(Layout&& other) noexcept = default;
Layout& Layout::operator=(const Layout& other) = default;
Layout& Layout::operator=(Layout&& other) noexcept = default;
Layout::~Layout() = default;

namespace {

// Edits the values, handing every line but the last to the sink; the last stays in `line`.
// Returns the number of lines handed over.
std::size_t edit_lines(const Layout& layout, std::span<const FmtArg> values, LineSink sink,
                       std::string& line) {
  std::size_t handed = 0;
  auto counted = [&](const std::string& l) {
    ++handed;
    sink(l);
  };
  Writer out(values, LineSink(counted), line);
  const std::vector<Item>& items = layout.items();
  if (out.run(items)) {
    while (out.values_left()) {
      if (!layout.has_data()) {
        throw std::invalid_argument("layout \"" + std::string(layout.text()) +
                                    "\" has no data descriptor for its values");
      }
      out.end_line();
      const std::size_t before = out.used();
      const bool complete = out.run(items, layout.resume());
      if (out.used() == before) {
        throw std::invalid_argument("layout \"" + std::string(layout.text()) +
                                    "\" repeats a part without data descriptors");
      }
      if (!complete) break;
    }
  }
  out.finish_line();
  return handed;
}

std::vector<FmtArg> args_of(const std::vector<FmtValue>& values) {
  std::vector<FmtArg> args;
  args.reserve(values.size());
  for (const FmtValue& v : values) args.push_back(as_arg(v));
  return args;
}

}  // namespace

void write_lines(const Layout& layout, std::span<const FmtArg> values, LineSink sink,
                 std::string& line) {
  edit_lines(layout, values, sink, line);
  sink(line);
}

void write_lines(const Layout& layout, std::initializer_list<FmtArg> values, LineSink sink,
                 std::string& line) {
  write_lines(layout, std::span<const FmtArg>(values.begin(), values.size()), sink, line);
}

void write_lines(const Layout& layout, std::span<const FmtArg> values, LineSink sink) {
  std::string line;
  line.reserve(LINE_ROOM);
  write_lines(layout, values, sink, line);
}

std::vector<std::string> format_lines(const Layout& layout, std::span<const FmtArg> values) {
  std::vector<std::string> lines;
  std::string line;
  line.reserve(LINE_ROOM);
  edit_lines(
      layout, values, [&](const std::string& l) { lines.push_back(l); }, line);
  lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> format_lines(const Layout& layout, std::initializer_list<FmtArg> values) {
  return format_lines(layout, std::span<const FmtArg>(values.begin(), values.size()));
}

std::vector<std::string> format_lines(std::string_view layout,
                                      std::initializer_list<FmtArg> values) {
  return format_lines(Layout(layout), values);
}

std::vector<std::string> format_lines(std::string_view layout,
                                      const std::vector<FmtValue>& values) {
  return format_lines(Layout(layout), args_of(values));
}

std::string format_line(const Layout& layout, std::span<const FmtArg> values) {
  std::string line;
  line.reserve(LINE_ROOM);
  const std::size_t before = edit_lines(
      layout, values, [](const std::string&) {}, line);
  if (before != 0) {
    throw std::logic_error("layout \"" + std::string(layout.text()) + "\" made " +
                           std::to_string(before + 1) + " lines, not one");
  }
  return line;
}

std::string format_line(const Layout& layout, std::initializer_list<FmtArg> values) {
  return format_line(layout, std::span<const FmtArg>(values.begin(), values.size()));
}

std::string format_line(std::string_view layout, std::initializer_list<FmtArg> values) {
  return format_line(Layout(layout), values);
}

std::string format_line(std::string_view layout, const std::vector<FmtValue>& values) {
  return format_line(Layout(layout), args_of(values));
}

// C's %.nG in the "C" locale (std::to_chars ignores the locale; printf would write a comma
// under some): the shorter of fixed and exponent form, trailing zeros dropped, capitals.
std::string general(double x, int digits) {
  char buf[64];
  const auto done = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, digits);
  std::string r(buf, done.ptr);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string free_format(const std::vector<FmtValue>& items) {
  std::string line;
  char buf[64];
  for (const FmtValue& v : items) {
    if (const std::string* s = std::get_if<std::string>(&v)) {
      line += *s;
      continue;
    }
    if (const int* n = std::get_if<int>(&v)) {
      std::snprintf(buf, sizeof buf, " %d", *n);
      line += buf;
    } else {
      const auto* f = std::get_if<float>(&v);
      line += ' ';
      line += f ? general(static_cast<double>(*f), 7) : general(std::get<double>(v), 15);
    }
  }
  return line;
}

FieldReader::FieldReader(std::string_view record, std::string_view source, int line_number)
    : record_(record), source_(source), line_(line_number) {}

FieldReader::FieldReader(std::string&& record, std::string_view source, int line_number)
    : owned_(std::move(record)), record_(owned_), source_(source), line_(line_number) {}

// The part of the next w columns that the record holds; columns beyond its end are blanks.
std::string_view FieldReader::take(int w) {
  const std::size_t first = static_cast<std::size_t>(col_ - 1);
  col_ += std::max(w, 0);
  if (first >= record_.size()) return {};
  return record_.substr(first, static_cast<std::size_t>(std::max(w, 0)));
}

void FieldReader::fault(int first, int w, std::string_view field, std::string_view text,
                        bool integer) const {
  throw InputError(std::string(source_) + " line " + std::to_string(line_) + ", columns " +
                   std::to_string(first) + "-" + std::to_string(first + w - 1) + " (" +
                   std::string(field) +
                   "): " + conversion_fault(pad(text, static_cast<std::size_t>(w)), integer));
}

int FieldReader::I(int w, std::string_view field) {
  const int first = col_;
  const std::string_view text = take(w);
  std::string store;
  const std::string_view s = without_blanks(text, store);
  int v = 0;
  if (!s.empty() && !parse_int(s, v)) fault(first, w, field, text, true);
  return v;
}

float FieldReader::F(int w, int d, std::string_view field) {
  const int first = col_;
  const std::string_view text = take(w);
  if (float v = 0.0f; plain_real(text, d, v)) return v;
  std::string store;
  const std::string_view s = without_blanks(text, store);
  float v = 0.0f;
  if (!s.empty() && !parse_real(s, d, v)) fault(first, w, field, text, false);
  return v;
}

std::string FieldReader::A(int w) { return pad(take(w), static_cast<std::size_t>(std::max(w, 0))); }

void FieldReader::X(int n) { take(n); }

namespace {

// "field 3 (F10.4)": the place of a field in its layout and its descriptor.
std::string field_name(std::size_t number, const Item& it) {
  std::string name = "field ";
  name += std::to_string(number);
  name += " (";
  name += it.code;
  name += std::to_string(it.w);
  if (it.d >= 0) {
    name += '.';
    name += std::to_string(it.d);
  }
  name += ")";
  return name;
}

void read_items(const std::vector<Item>& items, std::string_view layout, FieldReader& r,
                std::vector<FmtValue>& out) {
  for (const Item& it : items) {
    for (int k = 0; k < it.count; ++k) {
      if (it.kind == Item::GROUP) {
        read_items(it.items, layout, r, out);
      } else if (it.kind == Item::BLANKS) {
        r.X(1);
      } else if (it.kind != Item::DATA || it.w < 0) {
        throw std::invalid_argument("layout \"" + std::string(layout) +
                                    "\" is not a single-record input layout");
      } else {
        const std::string name = field_name(out.size() + 1, it);
        if (it.code == 'I') out.emplace_back(r.I(it.w, name));
        if (it.code == 'F' || it.code == 'E') out.emplace_back(r.F(it.w, it.d, name));
        if (it.code == 'A') out.emplace_back(r.A(it.w));
      }
    }
  }
}

}  // namespace

std::vector<FmtValue> read_record(std::string_view layout, std::string_view record,
                                  const std::string& source, int line_number) {
  const std::vector<Item> items = LayoutParser(layout).parse();
  FieldReader reader(record, source, line_number);
  std::vector<FmtValue> values;
  read_items(items, layout, reader, values);
  return values;
}

std::vector<std::string> free_items(std::string_view line) {
  std::vector<std::string> items;
  std::string current;
  for (char c : line) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!current.empty()) items.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) items.push_back(std::move(current));
  return items;
}

int item_to_int(std::string_view item, const std::string& where) {
  int v = 0;
  if (!parse_int(item, v)) {
    throw InputError(where + ": " + conversion_fault(item, true));
  }
  return v;
}

float item_to_float(std::string_view item, const std::string& where) {
  float v = 0.0f;
  if (!parse_real(item, 0, v)) {
    throw InputError(where + ": " + conversion_fault(item, false));
  }
  return v;
}

std::string pad(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(n, text.size())));
  s.resize(n, ' ');
  return s;
}

}  // namespace granul

// The number editing against the first, plain form of it, kept here as the reference: every
// digit of the exact decimal value in a string, rounded there, and the field built from it. The
// editing in use makes only the digits a field needs; both must write the same fields for
// floats and doubles of every size, for every width and number of decimals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_format.h"

namespace granul {
namespace {

namespace reference {

// The exact decimal value of a finite |x|: x = 0.digits * 10^point, digits without leading
// zeros (empty for zero).
struct Decimal {
  std::string digits;
  int point = 0;
};

__extension__ using Wide = unsigned __int128;

// The digits of m 2^q in integer arithmetic, when they fit in 128 bits: m 2^q itself, or for a
// negative q the integer m 5^-q, which has the same digits with -q of them after the point.
// Below 10^19 2^64 the value splits into two 64-bit halves of decimal digits.
bool exact_decimal_in_integers(std::uint64_t m, int q, Decimal& r) {
  constexpr std::uint64_t TEN19 = 10000000000000000000u;
  constexpr int BITS = 127;  // below 2^127, and so below 10^19 2^64
  static constexpr auto POWERS_OF_FIVE = [] {
    std::array<Wide, 55> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
    return p;
  }();
  const auto width = [](Wide v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(v));
  };
  Wide v = m;
  if (q >= 0) {
    if (width(v) + q > BITS) return false;
    v <<= q;
  } else {
    if (-q >= static_cast<int>(POWERS_OF_FIVE.size())) return false;
    const Wide five = POWERS_OF_FIVE[static_cast<std::size_t>(-q)];
    if (width(v) + width(five) > BITS) return false;
    v *= five;
  }
  const auto high = static_cast<std::uint64_t>(v / TEN19);
  const auto low = static_cast<std::uint64_t>(v % TEN19);
  char text[48];
  char* end = text;
  if (high != 0) {
    end = std::to_chars(text, text + 20, high).ptr;
    std::uint64_t rest = low;  // the low half with its leading zeros: always 19 digits
    for (char* p = end + 19; p != end; rest /= 10) *--p = static_cast<char>('0' + rest % 10);
    end += 19;
  } else {
    end = std::to_chars(text, text + 20, low).ptr;
  }
  r.digits.assign(text, end);
  r.point = static_cast<int>(end - text) + std::min(q, 0);
  return true;
}

Decimal exact_decimal(double x) {
  int e = 0;
  const double f = std::frexp(std::fabs(x), &e);  // |x| = f 2^e, f in [0.5, 1)
  // |x| = m 2^(e-53) with m of 53 bits; its lowest set bit is the last binary place, and as many
  // decimals write the value exactly (a float widened needs far fewer than 53 - e).
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  if (m == 0) return Decimal{};
  if (Decimal r;
      exact_decimal_in_integers(m >> std::countr_zero(m), e - 53 + std::countr_zero(m), r)) {
    return r;
  }
  const int places = std::max(0, 53 - e - std::countr_zero(m));
  // At most 309 digits before the point and 1127 after it.
  // With all its places the fixed form is exact, so any correct conversion gives these digits.
  char s[1600];
  const char* const end =
      std::to_chars(s, s + sizeof s, std::fabs(x), std::chars_format::fixed, places).ptr;
  const char* const dot = std::find(static_cast<const char*>(s), end, '.');
  Decimal r;
  r.digits.reserve(static_cast<std::size_t>(end - s));
  r.digits.append(static_cast<const char*>(s), dot);
  if (dot != end) r.digits.append(dot + 1, end);
  r.point = static_cast<int>(dot - s);
  const std::size_t first = r.digits.find_first_not_of('0');
  if (first == std::string::npos) return Decimal{};
  r.digits.erase(0, first);
  r.point -= static_cast<int>(first);
  return r;
}

// Keeps `keep` leading digits (none when keep <= 0), rounding halves away from zero: with the
// exact digits at hand, a next digit of 5 or more rounds up.
void round_to(Decimal& v, int keep) {
  if (keep < 0 || static_cast<std::size_t>(keep) >= v.digits.size()) {
    if (keep >= 0) v.digits.resize(static_cast<std::size_t>(keep), '0');
    if (keep < 0) v = Decimal{};
    return;
  }
  const bool up = v.digits[static_cast<std::size_t>(keep)] >= '5';
  v.digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  int i = keep - 1;
  for (; i >= 0 && v.digits[static_cast<std::size_t>(i)] == '9'; --i) {
    v.digits[static_cast<std::size_t>(i)] = '0';
  }
  if (i >= 0) {
    ++v.digits[static_cast<std::size_t>(i)];
  } else {
    v.digits.insert(v.digits.begin(), '1');  // 0.99..9 became 1.00..0: one digit more
    ++v.point;
  }
}

std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

std::string right_align(const std::string& s, int w) {
  if (static_cast<int>(s.size()) >= w) return s;
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// A number with or without its leading "0" before the point, whichever fits; else asterisks.
std::string fit(std::string_view sign, bool zero_lead, std::string_view body, int w,
                bool zero_needed) {
  const std::size_t width = static_cast<std::size_t>(std::max(w, 0));
  const std::size_t lean = sign.size() + body.size();
  const std::size_t full = lean + (zero_lead ? 1 : 0);
  std::string r;
  if (full <= width) {
    r.reserve(width);
    r.append(width - full, ' ');
  } else if (!zero_lead || zero_needed || lean > width) {
    return stars(w);
  } else {
    zero_lead = false;  // the leading zero goes so that the number fits
  }
  r += sign;
  if (zero_lead) r += '0';
  r += body;
  return r;
}

std::string edit_I(int v, int w) {
  const std::string s = std::to_string(v);
  return static_cast<int>(s.size()) <= w ? right_align(s, w) : stars(w);
}

std::string edit_F(double x, int w, int d) {
  if (!std::isfinite(x)) return stars(w);
  Decimal v = exact_decimal(x);
  round_to(v, v.point + d);
  if (v.digits.empty()) v.point = 0;
  // The digits before the point, the point, and d decimals (zeros where none are written).
  std::string body;
  body.reserve(static_cast<std::size_t>(std::max(v.point, 0) + d + 1));
  for (int i = 0; i < v.point; ++i) body += v.digits[static_cast<std::size_t>(i)];
  const bool whole_empty = body.empty();
  body += '.';
  for (int i = v.point; i < v.point + d; ++i) {
    const bool written = i >= 0 && i < static_cast<int>(v.digits.size());
    body += written ? v.digits[static_cast<std::size_t>(i)] : '0';
  }
  const bool all_zero = v.digits.find_first_not_of('0') == std::string::npos;
  const std::string_view sign = (std::signbit(x) && !all_zero) ? "-" : "";
  // With no decimals the leading zero is the only digit and stays.
  return fit(sign, whole_empty, body, w, d == 0);
}

std::string edit_E(double x, int w, int d) {
  if (!std::isfinite(x)) return stars(w);
  Decimal v = exact_decimal(x);
  round_to(v, d);
  const int exponent = v.digits.empty() ? 0 : v.point;
  v.digits.resize(static_cast<std::size_t>(d), '0');  // a carry may have added a digit
  const std::string_view sign = (std::signbit(x) && x != 0.0) ? "-" : "";
  const int mag = std::abs(exponent);
  if (mag > 999) return stars(w);
  // ".digits" then "E+dd", or "+ddd" when the exponent needs three digits.
  std::string body;
  body.reserve(v.digits.size() + 5);
  body += '.';
  body += v.digits;
  if (mag <= 99) body += 'E';
  body += exponent < 0 ? '-' : '+';
  if (mag > 99) body += static_cast<char>('0' + mag / 100);
  body += static_cast<char>('0' + mag / 10 % 10);
  body += static_cast<char>('0' + mag % 10);
  return fit(sign, true, body, w, false);
}

}  // namespace reference

// Doubles of every kind: any bit pattern (subnormals, the largest, the finite range through),
// values near powers of ten and halves of the last place kept, and floats widened.
std::vector<double> sample_doubles(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 g(seed);
  std::vector<double> out;
  out.reserve(count);
  while (out.size() < count) {
    const std::uint64_t bits = g();
    switch (bits % 4) {
      case 0: {
        const double x = std::bit_cast<double>(g());
        if (std::isfinite(x)) out.push_back(x);
        break;
      }
      case 1:  // floats widened, as most values come
        out.push_back(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(g()))));
        break;
      case 2: {  // short decimals and their neighbours: ties and carries
        const double x = static_cast<double>(static_cast<std::int64_t>(g() % 2000001) - 1000000) *
                         std::pow(10.0, static_cast<int>(g() % 41) - 20);
        out.push_back(x);
        out.push_back(std::nextafter(x, 0.0));
        out.push_back(static_cast<double>(static_cast<float>(x)));
        break;
      }
      default: {  // a moderate scale, as the program's values
        const double x =
            std::ldexp(static_cast<double>(g() % (1u << 24)), static_cast<int>(g() % 80) - 60);
        out.push_back(bits & 8 ? x : -x);
        break;
      }
    }
  }
  out.resize(count);
  for (const double special :
       {0.0, -0.0, 0.5, -0.5, 0.05, 0.95, 9.5, 99.5, 999999.5, 1e300, -1e-300,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(), static_cast<double>(std::numeric_limits<float>::max()),
        static_cast<double>(std::numeric_limits<float>::denorm_min())}) {
    out.push_back(special);
  }
  return out;
}

struct Field {
  char code;
  int w;
  int d;
};

std::string layout_of(const Field& f) {
  std::string text(1, f.code);
  text += std::to_string(f.w);
  text += '.';
  text += std::to_string(f.d);
  return text;
}

std::string reference_edit(const Field& f, double x) {
  return f.code == 'F' ? reference::edit_F(x, f.w, f.d) : reference::edit_E(x, f.w, f.d);
}

// The program's fields, and narrow and wide ones: asterisks, a dropped leading zero, no
// decimals, more decimals than a float has digits.
const std::vector<Field> FIELDS = {
    {'E', 13, 6},  {'E', 12, 5},  {'E', 14, 6},    {'E', 14, 5}, {'E', 9, 2}, {'E', 24, 16},
    {'E', 7, 1},   {'E', 6, 1},   {'E', 40, 30},   {'F', 8, 5},  {'F', 7, 2}, {'F', 6, 3},
    {'F', 10, 4},  {'F', 9, 5},   {'F', 3, 0},     {'F', 2, 0},  {'F', 4, 3}, {'F', 5, 4},
    {'F', 30, 20}, {'F', 60, 45}, {'F', 400, 330},
};

TEST(NumberEditing, FixedAndExponentFieldsAsTheFullDigitsGiveThem) {
  const std::vector<double> values = sample_doubles(20000, 7);
  for (const Field& f : FIELDS) {
    const Layout layout(layout_of(f));
    SCOPED_TRACE(layout_of(f));
    int mismatches = 0;
    for (const double x : values) {
      const std::string expected = reference_edit(f, x);
      const std::string got = format_line(layout, {x});
      if (got != expected && ++mismatches <= 5) {
        ADD_FAILURE() << "value " << std::bit_cast<std::uint64_t>(x) << " (" << x << "): '" << got
                      << "' and not '" << expected << "'";
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(NumberEditing, FloatsEditedAsTheirExactWidenedValue) {
  std::mt19937 g(11);
  const Layout e("E13.6");
  const Layout fixed("F10.4");
  for (int n = 0; n < 200000; ++n) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(g()));
    if (!std::isfinite(f)) continue;
    const auto x = static_cast<double>(f);
    ASSERT_EQ(format_line(e, {f}), reference::edit_E(x, 13, 6)) << x;
    ASSERT_EQ(format_line(fixed, {f}), reference::edit_F(x, 10, 4)) << x;
  }
}

TEST(NumberEditing, IntegersAsTheirDecimalText) {
  std::mt19937 g(5);
  const Layout layout("I6 I12");
  std::vector<int> values = {0,
                             -1,
                             99999,
                             999999,
                             -99999,
                             1000000,
                             -100000,
                             std::numeric_limits<int>::min(),
                             std::numeric_limits<int>::max()};
  for (int n = 0; n < 20000; ++n) values.push_back(static_cast<int>(g()) >> (g() % 31));
  for (const int v : values) {
    ASSERT_EQ(format_line(layout, {v, v}), reference::edit_I(v, 6) + reference::edit_I(v, 12));
  }
}

}  // namespace
}  // namespace granul

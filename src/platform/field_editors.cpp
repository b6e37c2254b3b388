// The editing of one field in place: I, F, E and A.
#include "platform/field_editors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/exact_decimal.h"

namespace granul::edit_detail {

// A field of w characters is written in place, at `field`: the callers reserve its room, and it
// comes blank, so a number right-justified in it writes only itself.
void put_stars(char* field, int w) { std::fill_n(field, w, '*'); }

namespace {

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

}  // namespace

void edit_I(char* field, int v, int w) {
  char text[12];
  const char* const end = std::to_chars(text, text + sizeof text, v).ptr;
  const auto size = static_cast<int>(end - text);
  if (size > w) return put_stars(field, w);
  std::copy(static_cast<const char*>(text), end, field + (w - size));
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

void edit_F_exact(char* field, double x, int w, int d) {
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

void edit_F(char* field, double x, int w, int d) {
  if (!std::isfinite(x)) return put_stars(field, w);
  if (!edit_F_from_value(field, x, w, d)) edit_F_exact(field, x, w, d);
}

bool E_digits_from_value(double x, int d, char* out, int& exponent) {
  std::uint64_t digits = 0;
  if (x == 0.0 || !rounded_leading_digits(std::fabs(x), d, digits, exponent)) return false;
  write_digits(digits, d, out);
  return true;
}

int E_digits_exact(double x, int d, char* out) {
  Decimal v;
  exact_decimal(x, Needed{false, d}, v);
  round_to(v, d);
  // The first d digits (a carry may have added one more: it is not written).
  const int written = std::min(v.size, d);
  std::fill_n(std::copy_n(v.data(), written, out), d - written, '0');
  return v.size == 0 ? 0 : v.point;
}

namespace {

// The first d digits of x rounded, at `out`, and its exponent: from the shortcut where it
// reaches, else from the exact decimal.
int rounded_E_digits(double x, int d, char* out) {
  if (int exponent = 0; E_digits_from_value(x, d, out, exponent)) return exponent;
  return E_digits_exact(x, d, out);
}

}  // namespace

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

}  // namespace granul::edit_detail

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
#include <optional>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/plain_real.h"

namespace granul {
namespace {

using plain_detail::Mantissa;
using plain_detail::small_decimal;

// One element of a layout. A data descriptor (I, F, E, A) or an X, a "/" or a group may carry
// a repeat count.
struct Item {
  enum Kind { LITERAL, DATA, BLANKS, SLASH, GROUP };
  Kind kind = LITERAL;
  char code = 0;  // I, F, E or A for a data descriptor
  int w = -1;     // width; -1 for an A without width
  int d = -1;     // decimals of F and E
  int count = 1;
  std::string text;         // literal text
  std::vector<Item> items;  // group contents
};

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

class Writer {
 public:
  explicit Writer(const std::vector<FmtValue>& values) : values_(values) {}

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

  void end_line() {
    lines_.push_back(line_);
    line_.clear();
    skipped_ = 0;
  }
  std::size_t used() const { return next_; }
  bool values_left() const { return next_ < values_.size(); }
  std::vector<std::string> take_lines() { return std::move(lines_); }

 private:
  bool step(const Item& it) {
    switch (it.kind) {
      case Item::LITERAL:
        put(it.text);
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
    put(edit(it, values_[next_++]));
    return true;
  }

  // X only moves the position: its blanks are written when something follows them on the
  // line, so an X at the end of a line does not lengthen it.
  void put(const std::string& text) {
    if (text.empty()) return;
    line_.append(skipped_, ' ');
    skipped_ = 0;
    line_ += text;
  }

  std::string edit(const Item& it, const FmtValue& v) const {
    if (it.code == 'I') {
      if (const int* n = std::get_if<int>(&v)) return edit_I(*n, it.w);
    } else if (it.code == 'A') {
      if (const std::string* s = std::get_if<std::string>(&v)) return edit_A(*s, it.w);
    } else if (const std::optional<double> x = real(v)) {
      return it.code == 'F' ? edit_F(*x, it.w, it.d) : edit_E(*x, it.w, it.d);
    }
    throw std::invalid_argument("value " + std::to_string(next_) + " is of the wrong kind for " +
                                std::string(1, it.code) + " editing");
  }

  // A float or double value, widened exactly; none for an int or a text.
  static std::optional<double> real(const FmtValue& v) {
    if (const float* f = std::get_if<float>(&v)) return static_cast<double>(*f);
    if (const double* x = std::get_if<double>(&v)) return *x;
    return std::nullopt;
  }

  static std::string edit_A(const std::string& s, int w) {
    if (w < 0) return s;
    if (static_cast<int>(s.size()) >= w) return s.substr(0, static_cast<std::size_t>(w));
    return right_align(s, w);
  }

  const std::vector<FmtValue>& values_;
  std::size_t next_ = 0;
  std::size_t skipped_ = 0;  // blanks of X descriptors not yet written
  std::string line_;
  std::vector<std::string> lines_;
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

// The text of a field as a message shows it: bytes that are not printable ASCII (a tab, a NUL,
// the bytes of another encoding) as \xNN, so the message stays one readable line.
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

// Why a field could not be converted: a number too large for its kind is "out of range", any
// other text (NaN and infinity included) is "not a number".
std::string conversion_fault(std::string_view text, bool integer) {
  return "'" + shown(text) + "' " +
         (well_formed_number(text, integer) ? "is out of range" : "is not a number");
}

}  // namespace

std::vector<std::string> format_lines(std::string_view layout,
                                      const std::vector<FmtValue>& values) {
  const std::vector<Item> items = LayoutParser(layout).parse();
  Writer out(values);
  if (out.run(items)) {
    const std::size_t resume = reversion_point(items);
    while (out.values_left()) {
      if (!has_data(items)) {
        throw std::invalid_argument("layout \"" + std::string(layout) +
                                    "\" has no data descriptor for its values");
      }
      out.end_line();
      const std::size_t before = out.used();
      const bool complete = out.run(items, resume);
      if (out.used() == before) {
        throw std::invalid_argument("layout \"" + std::string(layout) +
                                    "\" repeats a part without data descriptors");
      }
      if (!complete) break;
    }
  }
  out.end_line();
  return out.take_lines();
}

std::string format_line(std::string_view layout, const std::vector<FmtValue>& values) {
  std::vector<std::string> lines = format_lines(layout, values);
  if (lines.size() != 1) {
    throw std::logic_error("layout \"" + std::string(layout) + "\" made " +
                           std::to_string(lines.size()) + " lines, not one");
  }
  return std::move(lines.front());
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

// The readers of fixed columns and of free-format items.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/fixed_format.h"
#include "platform/layout_items.h"
#include "platform/plain_real.h"

namespace granul {

using plain_detail::Mantissa;
using plain_detail::small_decimal;

namespace {

using Item = LayoutItem;
using layout_detail::is_digit;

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
  const std::vector<Item> items = layout_detail::parse_layout(layout);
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
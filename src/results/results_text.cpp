// The results files written as text directly: a small pretty-printer that lays out JSON as the
// serializer does with an indent of two, and the CSV rows beside it, each number converted once.
#include "results/results_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "results/results_json.h"

namespace granul {

namespace {

constexpr float DEG_PER_RAD = 57.29578f;  // as the report converts breadths
constexpr int COLUMN_LENGTH_STEP = 10;    // angstroms between column lengths of A(L)
// Room made at the start, enough for the usual number texts and rows.
constexpr std::size_t JSON_BYTES_PER_VALUE = 32, CSV_BYTES_PER_VALUE = 64;

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

char* put(char* p, std::string_view piece) {
  std::memcpy(p, piece.data(), piece.size());
  return p + piece.size();
}

// A CSV field as it stands, or quoted (doubled quotes inside) when it holds a separator or quote.
template <typename Out>
void append_field(Out& out, std::string_view text) {
  const auto special = [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; };
  if (std::none_of(text.begin(), text.end(), special)) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Objects and arrays laid out one member per line, two blanks per level; empty ones as {} or [].
class JsonLayout {
 public:
  explicit JsonLayout(Text& out) : out_(out) {}
  void open(char bracket) {
    out_ += bracket;
    empty_[++depth_] = true;  // the results nest four levels deep at most
  }
  void close(char bracket) {
    const bool empty = empty_[depth_--];
    if (!empty) {
      out_ += '\n';
      indent();
    }
    out_ += bracket;
  }
  // The next member of an object, up to its value.
  void key(std::string_view name) {
    next();
    out_ += '"';
    out_ += name;
    out_ += "\": ";
  }
  // The next element of an array, up to its value.
  void element() { next(); }
  Text& text() { return out_; }

 private:
  // ",\n" or "\n" and the indentation, in one piece.
  void next() {
    const std::size_t comma = empty_[depth_] ? 1 : 0;
    empty_[depth_] = false;
    out_ += {COMMA_AND_INDENT + comma, 2 + 2 * static_cast<std::size_t>(depth_) - comma};
  }
  void indent() { out_ += {COMMA_AND_INDENT + 2, 2 * static_cast<std::size_t>(depth_)}; }

  static constexpr int MAX_DEPTH = 7;
  static constexpr char COMMA_AND_INDENT[] = ",\n              ";
  static_assert(sizeof COMMA_AND_INDENT == 3 + 2 * MAX_DEPTH);

  Text& out_;
  bool empty_[MAX_DEPTH + 1] = {};
  int depth_ = 0;
};

// Rows of one item (one reflection, case or subset): "group,id," then the row's own fields.
class CsvRows {
 public:
  CsvRows(Text& out, std::string_view group, std::string_view id) : out_(out) {
    append_field(prefix_, group);
    prefix_ += ',';
    append_field(prefix_, id);
    prefix_ += ',';
  }
  // A row of a table: "group,id,quantity," is the same for every one, a number needs no quotes.
  void table_row(std::string_view group_id_quantity, std::string_view index,
                 std::string_view number) {
    char* p = out_.room(group_id_quantity.size() + index.size() + number.size() + 3);
    p = put(put(p, group_id_quantity), index);
    *p++ = ',';
    p = put(p, number);
    *p++ = ',';
    *p++ = '\n';
    out_.advance(p);
  }
  std::string prefix_with(std::string_view quantity) const {
    std::string p = prefix_;
    p += quantity;
    p += ',';
    return p;
  }
  void row(std::string_view quantity, std::string_view index, std::string_view value,
           std::string_view unit) {
    out_ += prefix_;
    out_ += quantity;
    out_ += ',';
    out_ += index;
    out_ += ',';
    append_field(out_, value);
    out_ += ',';
    out_ += unit;
    out_ += '\n';
  }

 private:
  Text& out_;
  std::string prefix_;
};

// A number's text in place; empty when it is not finite (null in the JSON).
struct NumberText {
  explicit NumberText(float v) : size(static_cast<std::size_t>(number_text(v, text) - text)) {}
  std::string_view view() const { return {text, size}; }
  std::string_view json() const { return size == 0 ? std::string_view("null") : view(); }
  char text[NUMBER_TEXT_ROOM];
  std::size_t size;
};

struct IntText {
  explicit IntText(int v)
      : size(static_cast<std::size_t>(std::to_chars(text, text + sizeof text, v).ptr - text)) {}
  std::string_view view() const { return {text, size}; }
  char text[16];
  std::size_t size;
};

// The members of one item: each scalar goes to the JSON object and to a CSV row of its own.
struct ItemWriter {
  JsonLayout& json;
  CsvRows csv;

  void number(std::string_view key, float v, std::string_view unit = {}) {
    const NumberText t(v);
    json.key(key);
    json.text() += t.json();
    csv.row(key, {}, t.view(), unit);
  }
  void integer(std::string_view key, int v) {
    const IntText t(v);
    json.key(key);
    json.text() += t.view();
    csv.row(key, {}, t.view(), {});
  }
  void text(std::string_view key, std::string_view v) {
    json.key(key);
    json.text() += json_string(v);
    csv.row(key, {}, v, {});
  }
};

// A JSON array of numbers, and its CSV rows under `quantity` with indices from `index_of`.
template <typename IndexOf>
void number_table(JsonLayout& json, CsvRows& csv, std::string_view quantity,
                  const std::vector<float>& values, IndexOf index_of) {
  const std::string row_start = csv.prefix_with(quantity);
  json.open('[');
  for (std::size_t n = 0; n < values.size(); ++n) {
    // The number goes straight into the JSON, and from there into the table.
    json.element();
    Text& out = json.text();
    char* const start = out.room(NUMBER_TEXT_ROOM);
    char* const end = number_text(values[n], start);
    csv.table_row(row_start, index_of(n).view(), {start, static_cast<std::size_t>(end - start)});
    out.advance(end == start ? put(start, "null") : end);
  }
  json.close(']');
}

struct Hkl {
  bool found = false;
  int h = 0, k = 0, l = 0;
};

Hkl hkl_in(const std::string& label) {
  const nlohmann::ordered_json hkl = hkl_of(label);
  if (!hkl.is_array()) return {};
  return {true, hkl[0].get<int>(), hkl[1].get<int>(), hkl[2].get<int>()};
}

// A label as its three indices with single blanks ("1 0 0"), else as it stands, trimmed.
std::string label_id(const std::string& label, const Hkl& hkl) {
  if (!hkl.found) return std::string(trimmed(label));
  return std::to_string(hkl.h) + " " + std::to_string(hkl.k) + " " + std::to_string(hkl.l);
}

void run_part(JsonLayout& json, Text& csv, const RunState& rs) {
  ItemWriter w{json, CsvRows(csv, "run", "")};
  json.key("run");
  json.open('{');
  w.text("name", run_name(rs));
  w.text("reference_file", trimmed(rs.FILNAM.FNREF));
  w.text("broadened_file", trimmed(rs.FILNAM.FNBRD));
  w.text("reference_short_title", trimmed(rs.CINPT.TTLREF));
  w.text("broadened_short_title", trimmed(rs.CINPT.TTLBRD));
  json.close('}');
}

void hkl_member(ItemWriter& w, const Hkl& hkl) {
  JsonLayout& json = w.json;
  json.key("hkl");
  if (!hkl.found) {
    json.text() += "null";
    w.csv.row("hkl", {}, {}, {});  // a null is a scalar: a row with no value
    return;
  }
  json.open('[');
  for (const int i : {hkl.h, hkl.k, hkl.l}) {
    json.element();
    json.text() += IntText(i).view();
  }
  json.close(']');
}

void reflection_part(JsonLayout& json, Text& csv, const ReflectionResult& r) {
  const float D = DEG_PER_RAD;
  const Hkl hkl = hkl_in(r.label);
  ItemWriter w{json, CsvRows(csv, "reflection", label_id(r.label, hkl))};
  json.element();
  json.open('{');
  w.text("label", r.label);
  hkl_member(w, hkl);
  // Products in the order of the breadth table's "UNF" row, so they print as it does.
  w.number("centroid_two_theta", r.two_theta, "deg");
  w.number("relative_area", r.AREA * D);
  w.number("integral_breadth", r.BINTU * D, "deg");
  w.number("fwhm", r.FWHMU * D, "deg");
  w.number("span_over_sum", r.SPSMU * D, "deg");
  w.number("integral_breadth_cos", r.CTHL * r.BINTU * D, "deg/A");
  w.number("fwhm_cos", r.CTHL * r.FWHMU * D, "deg/A");
  w.number("span_over_sum_cos", r.CTHL * r.SPSMU * D, "deg/A");
  w.number("second_moment", r.SMOMU * D, "deg");
  w.number("one_over_d", r.SCEN, "1/A");
  w.number("sin_theta_over_lambda", r.STHL, "1/A");
  w.number("cos_theta_over_lambda", r.CTHL, "1/A");
  w.integer("ncoef", r.NCOEF);
  w.number("damp", r.DAMP);
  w.number("power", r.EXPON);
  json.key("coefficients");
  // The coefficients are indexed by their harmonic number, which is their position.
  number_table(json, w.csv, "coefficient", r.FCOEF,
               [](std::size_t n) { return IntText(static_cast<int>(n)); });
  json.close('}');
}

void case_part(JsonLayout& json, Text& csv, const CaseResult& c) {
  ItemWriter w{json, CsvRows(csv, "case", IntText(c.K).view())};
  json.element();
  json.open('{');
  w.integer("case", c.K);
  w.text("title", trimmed(c.title));
  w.number("size", c.D, "A");
  w.number("epsilon", c.EPS);
  w.number("slope", c.SLOPE);
  w.number("intercept", c.B);
  json.close('}');
}

// The members' rows come after the subset's scalars in the CSV, and before them in the JSON.
void members_part(JsonLayout& json, Text& member_rows, std::string_view id,
                  const std::vector<std::string>& members) {
  CsvRows csv(member_rows, "subset", id);
  json.key("members");
  json.open('[');
  int m = 0;
  for (const std::string& label : members) {
    json.element();
    json.text() += json_string(label);
    csv.row("member", IntText(++m).view(), label_id(label, hkl_in(label)), {});
  }
  json.close(']');
}

void subset_part(JsonLayout& json, Text& csv, const SubsetResult& s, int number) {
  const IntText id(number);
  ItemWriter w{json, CsvRows(csv, "subset", id.view())};
  json.element();
  json.open('{');
  w.integer("subset", s.ISET);
  Text member_rows;
  members_part(json, member_rows, id.view(), s.members);
  w.number("effective_size", s.DSIZE, "A");
  w.integer("fit_from", s.IS);
  w.integer("fit_to", s.IE);
  w.number("slope", s.SLOPE);
  w.number("intercept", s.B);
  w.number("average_strain", s.average_strain);
  w.integer("average_from", 2);
  w.integer("average_to", s.IT);
  w.number("strain_50", s.strain50);
  w.number("strain_100", s.strain100);
  w.number("strain_200", s.strain200);
  w.number("column_length_step", static_cast<float>(COLUMN_LENGTH_STEP), "A");
  csv += member_rows.view();
  json.key("L");
  json.open('[');
  for (std::size_t n = 0; n < s.AL.size(); ++n) {
    json.element();
    json.text() += IntText(static_cast<int>(n) * COLUMN_LENGTH_STEP).view();
  }
  json.close(']');
  // Both tables are indexed by the column lengths L, or by position past the end of L.
  const auto length_of = [&](std::size_t n) {
    return IntText(n < s.AL.size() ? static_cast<int>(n) * COLUMN_LENGTH_STEP
                                   : static_cast<int>(n));
  };
  json.key("A");
  number_table(json, w.csv, "A", s.AL, length_of);
  json.key("strain");
  number_table(json, w.csv, "strain", s.EPSL, length_of);
  json.close('}');
}

std::size_t values_in(const RunResults& results) {
  std::size_t n = 64;
  for (const ReflectionResult& r : results.reflections) n += 32 + r.FCOEF.size();
  for (const SubsetResult& s : results.subsets) {
    n += 32 + s.members.size() + 2 * s.AL.size() + s.EPSL.size();
  }
  return n + 8 * results.cases.size();
}

// ---- numbers ----
//
// The text of a float is the shortest decimal that reads back as the float, read as a double,
// written by the serializer's conversion of doubles (Grisu2). That conversion gives back the
// decimal's own digits unless the decimal lies within a small fraction of a double's spacing of
// the edge of the double's rounding interval (where it may write 17 digits instead), so the
// digits are checked to lie well inside it and written directly; the rest take the long way.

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

// The decimal digits of 0 < t < 10^15, two at a time from the last; returns their number.
int write_digits(std::uint64_t t, char* out) {
  static constexpr char PAIRS[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  int n = 1;
  while (n < MAX_EXACT_DIGITS && t >= POWERS_OF_TEN[n]) ++n;
  char* p = out + n;
  for (; t >= 10; t /= 100) {
    p -= 2;
    std::memcpy(p, PAIRS + 2 * (t % 100), 2);
  }
  if (p != out) *--p = static_cast<char>('0' + t);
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
  while (from != to) *out++ = *from++;
  return out;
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

Text::Text(std::size_t expected)
    : buffer_(std::make_unique_for_overwrite<char[]>(expected)), capacity_(expected) {}

void Text::grow(std::size_t n) {
  const std::size_t capacity = std::max(2 * capacity_, size_ + n);
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(larger.get(), buffer_.get(), size_);
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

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

std::string json_string(std::string_view text) {
  const auto plain = [](char c) { return c >= ' ' && c <= '~' && c != '"' && c != '\\'; };
  if (std::all_of(text.begin(), text.end(), plain)) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
  }
  // Escapes and UTF-8 (checked, as any text the serializer writes) are left to the serializer.
  return nlohmann::ordered_json(std::string(text)).dump();
}

ResultsText run_results_text(const RunState& rs) {
  const std::size_t values = values_in(rs.results);
  Text json_text(JSON_BYTES_PER_VALUE * values), csv(CSV_BYTES_PER_VALUE * values);
  csv += "group,id,quantity,index,value,unit\n";
  JsonLayout json(json_text);
  json.open('{');
  json.key("program");
  json.text() += "\"GRANUL\"";
  json.key("format");
  json.text() += IntText(RESULTS_FORMAT).view();
  json.key("source");
  json.text() += "\"run\"";
  run_part(json, csv, rs);
  json.key("reflections");
  json.open('[');
  for (const ReflectionResult& r : rs.results.reflections) reflection_part(json, csv, r);
  json.close(']');
  json.key("cases");
  json.open('[');
  for (const CaseResult& c : rs.results.cases) case_part(json, csv, c);
  json.close(']');
  json.key("subsets");
  json.open('[');
  int number = 0;
  for (const SubsetResult& s : rs.results.subsets) subset_part(json, csv, s, ++number);
  json.close(']');
  json.close('}');
  json_text += '\n';
  return {std::move(json_text), std::move(csv)};
}

}  // namespace granul

// The fast paths against the plain ones they stand for, on the same bytes: the short real
// field, the count lines read at known columns (SSE2 and SSSE3), the line-end search and count,
// the counts to rates, and the F and E editing shortcuts. Any difference is a crash.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/count_field.h"
#include "platform/field_editors.h"
#include "platform/padded_buffer.h"
#include "platform/plain_real.h"
#include "platform/simd/count_lines.h"
#include "platform/simd/count_rates.h"
#include "platform/simd/line_ends.h"

namespace {

using namespace granul;

[[noreturn]] void differ(const char* what, std::string_view text) {
  std::fprintf(stderr, "fast and plain paths differ: %s on '%.*s'\n", what,
               static_cast<int>(text.size()), text.data());
  std::abort();
}

bool same_bits(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The input with the padding a held file has behind it.
std::string padded(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size) + std::string(PADDING, '\0');
}

// A short field that the vector reading takes must read as the byte-by-byte one reads it.
void short_fields(std::string_view text, int d) {
  FieldShape kept;  // as a reader of many fields keeps it
  for (std::size_t at = 0; at < text.size(); at += 7) {
    const std::string_view field = text.substr(at, 1 + (text[at] & 15));
    float fast = 0.0f;
    float plain = 0.0f;
    if (!plain_detail::short_plain_real(field, d, fast, kept)) continue;
    if (!plain_detail::bytewise_plain_real(field, d, plain) || !same_bits(fast, plain)) {
      differ("short real field", field);
    }
  }
}

#if GRANUL_SIMD
// A count line read at known columns, else learnt: the bytes it took, or 0.
template <bool (*Known)(const LineShape&, PaddedBytes, float&)>
std::size_t count_line(PaddedBytes p, float& count, LineShape& line, FieldShape& shape) {
  if (Known(line, p, count)) return line.length;
  return learn_count_line(p, count, line, shape);
}

// Every count line the SSE2 and SSSE3 readings take, they take alike and as the count field's
// plain reading reads it.
void count_lines(const std::string& held, std::size_t size) {
  const bool ssse3 = simd::level() == simd::Level::SSSE3;
  LineShape sse2_line, ssse3_line;
  FieldShape sse2_shape, ssse3_shape;
  for (std::size_t at = 0; at < size;) {
    const std::size_t end = simd::line_end_plain(PaddedBytes(held.data()), size, at);
    const std::size_t next = end < size ? end + 1 : size;
    std::string_view line(held.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const PaddedBytes p(held.data() + at);
    float sse2 = 0.0f;
    const std::size_t taken = count_line<&plain_detail::line_value>(p, sse2, sse2_line, sse2_shape);
    if (ssse3) {
      float other = 0.0f;
      const std::size_t also =
          count_line<&plain_detail::line_value_ssse3>(p, other, ssse3_line, ssse3_shape);
      if (also != taken || (taken != 0 && !same_bits(sse2, other))) {
        differ("SSE2 and SSSE3 count line", line);
      }
    }
    if (taken != 0) {
      FieldShape fresh;
      float plain = 0.0f;
      if (taken != next - at || !read_usual_count(line, plain, fresh) || !same_bits(sse2, plain)) {
        differ("count line", line);
      }
    }
    at = next;
  }
}
#endif

void line_ends(const std::string& held, std::size_t size) {
  const PaddedBytes text(held.data());
  for (std::size_t from = 0; from < size && from < 2048; ++from) {
    if (simd::line_end(text, size, from) != simd::line_end_plain(text, size, from)) {
      differ("line end", std::string_view(held.data() + from, size - from));
    }
  }
  const std::size_t groups = std::min<std::size_t>(size / 16, 255);
  if (simd::line_ends(held.data(), groups) != simd::line_ends_plain(held.data(), groups)) {
    differ("line end count", std::string_view(held.data(), 16 * groups));
  }
}

template <class T>
std::vector<T> values_of(const std::uint8_t* data, std::size_t size) {
  std::vector<T> values(size / sizeof(T));
  if (!values.empty()) std::memcpy(values.data(), data, values.size() * sizeof(T));
  return values;
}

void rates(const std::uint8_t* data, std::size_t size) {
  std::vector<float> y = values_of<float>(data, size);
  if (y.size() < 2) return;
  const float t = y.back();
  y.pop_back();
  const auto n = static_cast<int>(y.size());
  const simd::RateTerms terms{0.001f, 0.01f, 1.0f};
  std::vector<float> fast_y = y, fast_v(y.size()), plain_y = y, plain_v(y.size());
  simd::counts_to_rates(fast_y.data(), fast_v.data(), 0, n, t, terms);
  simd::counts_to_rates_plain(plain_y.data(), plain_v.data(), 0, n, t, terms);
  for (std::size_t k = 0; k < y.size(); ++k) {
    if (!same_bits(fast_y[k], plain_y[k]) || !same_bits(fast_v[k], plain_v[k])) {
      differ("count rates", std::to_string(y[k]) + " over " + std::to_string(t));
    }
  }
}

// F and E editing: the shortcut, where it reaches, writes what the exact decimal writes.
void editing(const std::uint8_t* data, std::size_t size) {
  const std::vector<double> xs = values_of<double>(data, size);
  for (std::size_t k = 0; k < xs.size() && k < 64; ++k) {
    const double x = xs[k];
    if (!std::isfinite(x)) continue;
    const int w = 1 + data[k] % 40;
    const int d = data[k] / 40 % 19;  // 0..18: the shortcuts end at 17
    std::string fast(static_cast<std::size_t>(w), ' '), exact = fast;
    edit_detail::edit_F_exact(exact.data(), x, w, d);
    if (edit_detail::edit_F_from_value(fast.data(), x, w, d) && fast != exact) {
      differ("F editing", std::to_string(x) + " as F" + std::to_string(w) + "." +
                              std::to_string(d) + ": " + fast + " against " + exact);
    }
    if (d == 0) continue;
    std::string fast_digits(static_cast<std::size_t>(d), ' '), exact_digits = fast_digits;
    int exponent = 0;
    const int exact_exponent = edit_detail::E_digits_exact(x, d, exact_digits.data());
    if (edit_detail::E_digits_from_value(x, d, fast_digits.data(), exponent) &&
        (fast_digits != exact_digits || exponent != exact_exponent)) {
      differ("E digits", std::to_string(x) + ": " + fast_digits + " against " + exact_digits);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string held = padded(data, size);
  short_fields(std::string_view(held.data(), size), data[0] % 12);
  short_fields(std::string_view(held.data(), size), COUNT_FIELD.decimals);
#if GRANUL_SIMD
  count_lines(held, size);
#endif
  line_ends(held, size);
  rates(data, size);
  editing(data, size);
  return 0;
}

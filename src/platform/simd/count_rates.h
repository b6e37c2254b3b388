// Counts to count rates with their variances, four at a time, and the plain loop they match.
#pragma once

#include <algorithm>

#include "platform/simd/instruction_set.h"

namespace granul::simd {

// The variance of a rate is its Poisson term plus a relative error, over the counting time
// squared, and at least `smallest_variance`; a count of zero or less counts as `smallest_count`.
struct RateTerms {
  float smallest_count;
  float relative_error;  // squared
  float smallest_variance;
};

// Counts k = from..to-1 to count rates over a counting time t, and their variances into v.
inline void counts_to_rates_plain(float* y, float* v, int from, int to, float t,
                                  const RateTerms& r) {
  for (int k = from; k < to; ++k) {
    const float count = y[k] <= 0.0f ? r.smallest_count : y[k];
    v[k] = std::max((count + r.relative_error * (count * count)) / (t * t), r.smallest_variance);
    y[k] = count / t;
  }
}

// The same four at a time with the same operations; the comparisons select as the plain loop's
// branches do, a NaN count kept and a NaN variance not raised.
inline void counts_to_rates(float* y, float* v, int from, int to, float t, const RateTerms& r) {
  int k = from;
#if GRANUL_SIMD
  const __m128 time = _mm_set1_ps(t);
  const __m128 time_squared = _mm_set1_ps(t * t);
  const __m128 smallest_count = _mm_set1_ps(r.smallest_count);
  const __m128 relative_error = _mm_set1_ps(r.relative_error);
  const __m128 smallest_variance = _mm_set1_ps(r.smallest_variance);
  for (; k + 4 <= to; k += 4) {
    const __m128 raw = _mm_loadu_ps(y + k);
    const __m128 none = _mm_cmple_ps(raw, _mm_setzero_ps());
    const __m128 count = _mm_or_ps(_mm_and_ps(none, smallest_count), _mm_andnot_ps(none, raw));
    const __m128 variance = _mm_div_ps(
        _mm_add_ps(count, _mm_mul_ps(relative_error, _mm_mul_ps(count, count))), time_squared);
    _mm_storeu_ps(v + k, _mm_max_ps(smallest_variance, variance));  // std::max(variance, 1)
    _mm_storeu_ps(y + k, _mm_div_ps(count, time));
  }
#endif
  counts_to_rates_plain(y, v, k, to, t, r);
}

}  // namespace granul::simd

// Four single-precision lanes at once, on the compilers' vector extension: each lane takes
// exactly the operation one float would, so every result rounds as in a loop a value at a time.
#pragma once

#include <bit>
#include <cstring>
#include <limits>

#include "platform/complex.h"

namespace granul {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));

static_assert(sizeof(Complex) == 2 * sizeof(float), "a complex value is two floats, no padding");

inline Float4 load4(const float* a) {
  Float4 v;
  std::memcpy(&v, a, sizeof v);
  return v;
}

inline void store4(float* a, Float4 v) { std::memcpy(a, &v, sizeof v); }

// Two consecutive complex values as re, im, re, im.
inline Float4 load_pair(const Complex* c) {
  Float4 v;
  std::memcpy(&v, c, sizeof v);
  return v;
}

inline void store_pair(Complex* c, Float4 v) { std::memcpy(static_cast<void*>(c), &v, sizeof v); }

// re0, -im0, re1, -im1 of a pair: the conjugates in place. Negating a float flips its sign
// bit and nothing else, which is how the compiler negates one value too.
inline Float4 conjugates(Float4 pair) {
  const Int4 imaginary_signs = {0, std::numeric_limits<int>::min(), 0,
                                std::numeric_limits<int>::min()};
  return std::bit_cast<Float4>(std::bit_cast<Int4>(pair) ^ imaginary_signs);
}

// c[i] times f, real and imaginary parts alike, for i = 0..n-1.
inline void scale_complex(Complex* c, int n, float f) {
  int i = 0;
  for (; i + 2 <= n; i += 2) store_pair(c + i, load_pair(c + i) * f);
  for (; i < n; ++i) {
    c[i].re = c[i].re * f;
    c[i].im = c[i].im * f;
  }
}

// c[i] = conj(c[i]) for i = 0..n-1.
inline void conjugate_complex(Complex* c, int n) {
  int i = 0;
  for (; i + 2 <= n; i += 2) store_pair(c + i, conjugates(load_pair(c + i)));
  for (; i < n; ++i) c[i].im = -c[i].im;
}

}  // namespace granul

// A complex value as the records hold it: two 32-bit floats, real part first.
#pragma once

namespace granul {

// Deliberately without arithmetic operators: every complex operation in the analysis is
// written out, so its rounding does not depend on a library's complex arithmetic.
struct Complex {
  float re = 0.0f;
  float im = 0.0f;
};

inline bool operator==(const Complex& a, const Complex& b) { return a.re == b.re && a.im == b.im; }

}  // namespace granul

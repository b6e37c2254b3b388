// The discrete Fourier transforms of the analysis, on FFTW (single precision).
// Convention: plus sign in the exponent, no scaling. Plans are made once per length and reused.
#pragma once

#include "platform/complex.h"

namespace granul {

// out[k] = sum over m = 0..n-1 of x[m] * exp(+2 pi i m k / n), for k = 0..n/2; n even, >= 2.
// Only out[0..n/2] are written.
void fft_real(const float* x, int n, Complex* out);

// a[k] = sum over m = 0..n-1 of a[m] * exp(+2 pi i m k / n), in place, for k = 0..n-1; n >= 1.
void fft_complex(Complex* a, int n);

}  // namespace granul

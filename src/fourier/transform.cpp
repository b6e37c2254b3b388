// The profile transform: real parts copied out, transformed, normalised to |X(0)| = 1 and the
// upper half filled by conjugate symmetry.
#include "fourier/transform.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "fourier/fft.h"

namespace granul {

template <int M>
bool FTRANS(Table<float, 2050>& w, Table<Complex, M>& c, int N, int nh) {
  if (N < 2 || N % 2 != 0 || N > M || nh != N / 2) {
    throw std::invalid_argument("FTRANS: table length " + std::to_string(N) + ", half " +
                                std::to_string(nh));
  }
  Complex* cv = c.first(N);  // entry I at cv[I - 1]
  float* wv = w.first(N);
  for (int I = 1; I <= N; ++I) wv[I - 1] = cv[I - 1].re;
  fft_real(wv, N, cv);  // c(k + 1) = X(k), k = 0..nh

  // f = 1/|c(1)|, the reciprocal of the square root of c(1) * conj(c(1)), a real value.
  const float modsq = cv[0].re * cv[0].re + cv[0].im * cv[0].im;
  float f = 1.0f / std::sqrt(modsq);
  const bool scaled = modsq > 0.0f && std::isfinite(f);
  if (!scaled) f = 1.0f;  // nothing to normalise by: the coefficients stay as transformed
  for (int I = 1; I <= nh; ++I) {
    cv[I - 1].re = cv[I - 1].re * f;
    cv[I - 1].im = cv[I - 1].im * f;
  }
  for (int I = 2; I <= nh; ++I) cv[N + 1 - I] = Complex{cv[I - 1].re, -cv[I - 1].im};
  return scaled;
}

template bool FTRANS<2048>(Table<float, 2050>&, Table<Complex, 2048>&, int, int);
template bool FTRANS<2049>(Table<float, 2050>&, Table<Complex, 2049>&, int, int);

}  // namespace granul

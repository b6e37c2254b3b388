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
  for (int I = 1; I <= N; ++I) w(I) = c(I).re;
  fft_real(w.data(), N, c.data());  // c(k + 1) = X(k), k = 0..nh

  // f = 1/|c(1)|, the reciprocal of the square root of c(1) * conj(c(1)), a real value.
  const float modsq = c(1).re * c(1).re + c(1).im * c(1).im;
  float f = 1.0f / std::sqrt(modsq);
  const bool scaled = modsq > 0.0f && std::isfinite(f);
  if (!scaled) f = 1.0f;  // nothing to normalise by: the coefficients stay as transformed
  for (int I = 1; I <= nh; ++I) {
    c(I).re = c(I).re * f;
    c(I).im = c(I).im * f;
  }
  for (int I = 2; I <= nh; ++I) c(N + 2 - I) = Complex{c(I).re, -c(I).im};
  return scaled;
}

template bool FTRANS<2048>(Table<float, 2050>&, Table<Complex, 2048>&, int, int);
template bool FTRANS<2049>(Table<float, 2050>&, Table<Complex, 2049>&, int, int);

}  // namespace granul

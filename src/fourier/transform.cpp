// The profile transform: real parts copied out, transformed, normalised to |X(0)| = 1 and the
// upper half filled by conjugate symmetry.
#include "fourier/transform.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "fourier/fft.h"
#include "fourier/lanes.h"

namespace granul {

namespace {

// w[i] = c[i].re for i = 0..N-1.
void real_parts(const Complex* c, int N, float* w) {
  int i = 0;
  for (; i + 4 <= N; i += 4) {
    store4(w + i, __builtin_shufflevector(load_pair(c + i), load_pair(c + i + 2), 0, 2, 4, 6));
  }
  for (; i < N; ++i) w[i] = c[i].re;
}

// c[N - i] = conj(c[i]) for i = 1..nh-1: the upper half from the lower, which it never meets.
void mirror(Complex* c, int N, int nh) {
  int i = 1;
  for (; i + 2 <= nh; i += 2) {
    const Float4 pair = conjugates(load_pair(c + i));  // conj c[i], conj c[i + 1]
    store_pair(c + N - i - 1, __builtin_shufflevector(pair, pair, 2, 3, 0, 1));
  }
  for (; i < nh; ++i) c[N - i] = Complex{c[i].re, -c[i].im};
}

}  // namespace

template <int M>
bool FTRANS(Table<float, 2050>& w, Table<Complex, M>& c, int N, int nh) {
  if (N < 2 || N % 2 != 0 || N > M || nh != N / 2) {
    throw std::invalid_argument("FTRANS: table length " + std::to_string(N) + ", half " +
                                std::to_string(nh));
  }
  Complex* cv = c.first(N);  // entry I at cv[I - 1]
  float* wv = w.first(N);
  real_parts(cv, N, wv);
  fft_real(wv, N, cv);  // c(k + 1) = X(k), k = 0..nh

  // f = 1/|c(1)|, the reciprocal of the square root of c(1) * conj(c(1)), a real value.
  const float modsq = cv[0].re * cv[0].re + cv[0].im * cv[0].im;
  float f = 1.0f / std::sqrt(modsq);
  const bool scaled = modsq > 0.0f && std::isfinite(f);
  if (!scaled) f = 1.0f;     // nothing to normalise by: the coefficients stay as transformed
  scale_complex(cv, nh, f);  // c(1..nh)
  mirror(cv, N, nh);         // c(N + 2 - I) = conj c(I), I = 2..nh
  return scaled;
}

template bool FTRANS<2048>(Table<float, 2050>&, Table<Complex, 2048>&, int, int);
template bool FTRANS<2049>(Table<float, 2050>&, Table<Complex, 2049>&, int, int);

}  // namespace granul

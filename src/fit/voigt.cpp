// The Faddeeva function and the Voigt profile.
#include "fit/voigt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace granul {

namespace {

using cplx = std::complex<double>;

constexpr int TERMS = 32;  // Weideman's N
// The continued fraction's depth by |z|: each within 1e-13 of w's modulus from there out.
struct Depth {
  double from;  // |z|
  int depth;
};
constexpr Depth FRACTION[] = {{40, 3}, {20, 4}, {12, 6}, {8, 8}};
constexpr double SQRT_PI = 1.7724538509055160273;
constexpr double GAUSS_FLOOR = 1e-7;  // of the Cauchy breadth: below it, a Cauchy profile

// Weideman's coefficients a_1..a_N: the Fourier coefficients of exp(-t^2) (L^2 + t^2) on the
// circle t = L tan(theta / 2), by a direct transform of 4N samples, made once.
struct WeidemanSeries {
  double L = 0;
  std::array<double, TERMS> a{};
  WeidemanSeries() {
    constexpr int M = 2 * TERMS, M2 = 2 * M;
    L = std::sqrt(TERMS / std::numbers::sqrt2);
    std::array<double, M2> f{};  // f[j] holds the sample at k = j - M (f[0] = 0 at k = -M)
    for (int k = -M + 1; k < M; ++k) {
      const double t = L * std::tan(0.5 * k * std::numbers::pi / M);
      f[k + M] = std::exp(-t * t) * (L * L + t * t);
    }
    for (int n = 1; n <= TERMS; ++n) {
      double s = 0;  // the transform of the shifted samples: index j holds f[(j + M) mod 2M]
      for (int j = 0; j < M2; ++j)
        s += f[(j + M) % M2] * std::cos(2 * std::numbers::pi * j * n / M2);
      a[n - 1] = s / M2;
    }
  }
};

const WeidemanSeries& series() {
  static const WeidemanSeries s;
  return s;
}

// a b and a / b without the library's checks for infinities and NaN, which cost several times
// the arithmetic and are not needed: every operand here is finite and no divisor vanishes.
cplx times(cplx a, cplx b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

cplx divide(cplx a, cplx b) {
  const double d = 1.0 / std::norm(b);
  return {(a.real() * b.real() + a.imag() * b.imag()) * d,
          (a.imag() * b.real() - a.real() * b.imag()) * d};
}

cplx weideman(cplx z) {
  const WeidemanSeries& s = series();
  const cplx iz(-z.imag(), z.real());
  const cplx d = divide(1.0, s.L - iz);
  const cplx Z = times(s.L + iz, d);
  cplx p = s.a[TERMS - 1];
  for (int n = TERMS - 2; n >= 0; --n) p = times(p, Z) + s.a[n];
  return 2.0 * times(p, times(d, d)) + d / SQRT_PI;
}

// Laplace's continued fraction w = (i / sqrt(pi)) / (z - (1/2) / (z - 1 / (z - (3/2) / ...))).
cplx continued_fraction(cplx z, int depth) {
  cplx t = z;
  for (int k = depth; k >= 1; --k) t = z - divide(0.5 * k, t);
  return divide(cplx(0, 1.0 / SQRT_PI), t);
}

}  // namespace

cplx faddeeva(cplx z) {
  const double r2 = std::norm(z);
  for (const Depth& d : FRACTION) {
    if (r2 >= d.from * d.from) return continued_fraction(z, d.depth);
  }
  return weideman(z);
}

cplx faddeeva_derivative(cplx z, cplx w) { return -2.0 * times(z, w) + cplx(0, 2.0 / SQRT_PI); }

namespace {

// w' and (z w)' = z w' + w. Formed from w, they lose their leading terms to cancellation (w'
// by |z|^2, (z w)' by |z|^4), which left the Gauss derivative of a Voigt whose Gauss breadth is
// far below its Cauchy one wrong in sign and size; far out they are summed from w's asymptotic
// series w = (i / sqrt(pi)) sum_k c_k z^-(2k+1), c_0 = 1, c_(k+1) = c_k (2k + 1) / 2, term by
// term instead (its terms fall by 1 / |z|^2 and more).
constexpr double ASYMPTOTIC_FROM = 30;  // |z|
constexpr int ASYMPTOTIC_TERMS = 8;

struct Derivatives {
  cplx dw, dzw;
};

Derivatives derivatives(cplx z, cplx w) {
  if (std::norm(z) < ASYMPTOTIC_FROM * ASYMPTOTIC_FROM) {
    const cplx dw = faddeeva_derivative(z, w);
    return {dw, times(z, dw) + w};
  }
  const cplx u = divide(1.0, z), u2 = times(u, u);
  cplx power = u2;  // z^-(2k+2)
  double c = 1;
  cplx dw = 0, dzw = 0;
  for (int k = 0; k < ASYMPTOTIC_TERMS; ++k) {
    dw -= (2.0 * k + 1) * c * power;
    dzw -= 2.0 * k * c * times(power, z);
    c *= (2.0 * k + 1) / 2;
    power = times(power, u2);
  }
  const cplx i_sqrt_pi(0, 1 / SQRT_PI);
  return {times(i_sqrt_pi, dw), times(i_sqrt_pi, dzw)};
}

}  // namespace

VoigtValue voigt(double x, double cauchy, double gauss) {
  // With s = sqrt(pi) / beta_G the Voigt is s / sqrt(pi) Re w(s (x + i beta_C / pi)).
  const double g = std::max(gauss, GAUSS_FLOOR * cauchy);
  if (!(g > 0)) return {};
  const double s = SQRT_PI / g;
  const cplx z(s * x, s * cauchy / std::numbers::pi);
  const cplx w = faddeeva(z);
  const Derivatives d = derivatives(z, w);
  VoigtValue v;
  v.value = s / SQRT_PI * w.real();
  v.d_x = s * s / SQRT_PI * d.dw.real();
  v.d_cauchy = -s * s / (std::numbers::pi * SQRT_PI) * d.dw.imag();
  v.d_gauss = gauss > 0 ? -s / (SQRT_PI * g) * d.dzw.real() : 0.0;
  return v;
}

void VoigtTail::add(double weight, double cauchy, double gauss, double cauchy_slope,
                    double gauss_slope) {
  const double pi = std::numbers::pi;
  const double hwhm = cauchy / pi, half_variance = gauss * gauss / (4 * pi);
  // d hwhm / d beta_C = 1 / pi; d (v / 2) / d beta_G = beta_G / (2 pi).
  const double by_cauchy = cauchy_slope / pi, by_gauss = gauss_slope * gauss / (2 * pi);
  double odd_factorial = 1;  // (2j - 1)!
  for (int j = 1; j <= TERMS; ++j) {
    odd_factorial *= j == 1 ? 1 : (2.0 * j - 2) * (2.0 * j - 1);
    double b = 0, db_hwhm = 0, db_half_variance = 0;
    double inner = 1;  // (2n + 1)!
    for (int n = 0; n < j; ++n) {
      const int m = j - 1 - n;
      if (n > 0) inner *= (2.0 * n) * (2.0 * n + 1);
      double m_factorial = 1;
      for (int k = 2; k <= m; ++k) m_factorial *= k;
      const double k_jn = (n % 2 ? -1.0 : 1.0) * odd_factorial / (inner * m_factorial);
      const double g_power = std::pow(hwhm, 2 * n), v_power = std::pow(half_variance, m);
      b += k_jn * g_power * hwhm * v_power;
      db_hwhm += k_jn * (2 * n + 1) * g_power * v_power;
      if (m > 0) db_half_variance += k_jn * g_power * hwhm * m * std::pow(half_variance, m - 1);
    }
    b_[j - 1] += weight * b / pi;
    d_cauchy_[j - 1] += weight * db_hwhm * by_cauchy / pi;
    d_gauss_[j - 1] += weight * db_half_variance * by_gauss / pi;
  }
}

VoigtValue VoigtTail::at(double x) const {
  const double u = 1 / (x * x);
  VoigtValue v;
  double power = u;  // u^j
  for (int j = 1; j <= TERMS; ++j, power *= u) {
    v.value += b_[j - 1] * power;
    v.d_x -= 2 * j * b_[j - 1] * power / x;
    v.d_cauchy += d_cauchy_[j - 1] * power;
    v.d_gauss += d_gauss_[j - 1] * power;
  }
  return v;
}

double VoigtTail::value(double x) const {
  const double u = 1 / (x * x);
  double v = 0, power = u;
  for (int j = 1; j <= TERMS; ++j, power *= u) v += b_[j - 1] * power;
  return v;
}

double voigt_fwhm(double cauchy, double gauss) {
  const double fl = 2 * cauchy / std::numbers::pi;
  const double fg = gauss * 2 * std::sqrt(std::numbers::ln2 / std::numbers::pi);
  return 0.5346 * fl + std::sqrt(0.2166 * fl * fl + fg * fg);
}

}  // namespace granul

// The odd remainder's discrete convolution.
#include "fit/odd_remainder.h"

#include <algorithm>
#include <cmath>

#include "fit/voigt.h"

namespace granul {

namespace {

constexpr double PER_WIDTH = 8;          // grid steps per narrowest FWHM
constexpr double FINEST = 100;           // at most this many steps per instrument FWHM
constexpr double INSTRUMENT_REACH = 10;  // instrument FWHM of the odd part taken each side
constexpr double VOIGT_REACH = 10;       // Voigt FWHM the grid reaches beyond that
// At most this many steps per instrument and specimen FWHM together: a specimen line far wider
// than the instrument's (a fit running away on a line that is not there) would otherwise cost
// the square of their ratio at every evaluation. Only lines more than 11 times the
// instrument's width are sampled more coarsely than 8 steps per instrument FWHM.
constexpr double COARSEST = 100;

}  // namespace

OddRemainder::OddRemainder(const SplitPseudoVoigt& shape, double cauchy, double gauss)
    : shape_(shape) {
  const double h = shape.fwhm(), v = std::max(voigt_fwhm(cauchy, gauss), 1e-12);
  step_ = std::max({std::min(h, v) / PER_WIDTH, h / FINEST, (h + v) / COARSEST});
  // The odd part is summed a Voigt reach beyond the grid, so that no point of it lacks the
  // odd part's tail within that reach.
  half_ = std::lround((INSTRUMENT_REACH * h + VOIGT_REACH * v) / step_);
  const long odd_half = half_ + std::lround(VOIGT_REACH * v / step_);
  // The Voigt and its breadth derivatives at every lag the sum needs.
  const long lags = half_ + odd_half;
  std::vector<double> kv(2 * lags + 1), kc(2 * lags + 1), kg(2 * lags + 1);
  for (long k = -lags; k <= lags; ++k) {
    const VoigtValue at = voigt(double(k) * step_, cauchy, gauss);
    kv[k + lags] = at.value, kc[k + lags] = at.d_cauchy, kg[k + lags] = at.d_gauss;
  }
  const std::size_t n = 2 * half_ + 1;
  value_.assign(n, 0);
  d_cauchy_.assign(n, 0);
  d_gauss_.assign(n, 0);
  // C(x_m) = sum over t_j > 0 of R(t_j) (V(x_m - t_j) - V(x_m + t_j)) step, R being odd; the
  // grid points m run innermost, over contiguous rows.
  for (long j = 1; j <= odd_half; ++j) {
    const double r = odd(double(j) * step_) * step_;
    const double *av = &kv[lags - half_ - j], *bv = &kv[lags - half_ + j];
    const double *ac = &kc[lags - half_ - j], *bc = &kc[lags - half_ + j];
    const double *ag = &kg[lags - half_ - j], *bg = &kg[lags - half_ + j];
    for (std::size_t m = 0; m < n; ++m) {
      value_[m] += r * (av[m] - bv[m]);
      d_cauchy_[m] += r * (ac[m] - bc[m]);
      d_gauss_[m] += r * (ag[m] - bg[m]);
    }
  }
}

// Beyond the grid only the Cauchy halves of the odd part are left: (eta / 2) h times
// 1 / (1 + (2x / w_R)^2) - 1 / (1 + (2x / w_L)^2) on the right, the opposite on the left.
RemainderValue OddRemainder::tail(double x) const {
  const double a = shape_.asymmetry(), f = shape_.fwhm();
  const double wr = f * (1 + a), wl = f * (1 - a);
  const double k = 0.5 * shape_.eta() * shape_(0);  // shape_(0): the line's height
  const double qr = 1 / (1 + 4 * x * x / (wr * wr)), ql = 1 / (1 + 4 * x * x / (wl * wl));
  const double value = k * (x < 0 ? ql - qr : qr - ql);
  const double dr = -8 * x / (wr * wr) * qr * qr, dl = -8 * x / (wl * wl) * ql * ql;
  return {value, k * (x < 0 ? dl - dr : dr - dl), 0, 0};
}

RemainderValue OddRemainder::at(double x) const {
  const double u = x / step_ + double(half_);
  if (u < 1 || u >= double(2 * half_ - 1)) return tail(x);
  const auto i = static_cast<std::size_t>(u);
  const double f = u - double(i);
  // Cubic Lagrange weights on the steps i - 1 .. i + 2, and their derivatives in f.
  const double w[4] = {-f * (f - 1) * (f - 2) / 6, (f + 1) * (f - 1) * (f - 2) / 2,
                       -(f + 1) * f * (f - 2) / 2, (f + 1) * f * (f - 1) / 6};
  const double dw[4] = {-(3 * f * f - 6 * f + 2) / 6, (3 * f * f - 4 * f - 1) / 2,
                        -(3 * f * f - 2 * f - 2) / 2, (3 * f * f - 1) / 6};
  auto cubic = [&](const std::vector<double>& g, const double* c) {
    return c[0] * g[i - 1] + c[1] * g[i] + c[2] * g[i + 1] + c[3] * g[i + 2];
  };
  return {cubic(value_, w), cubic(value_, dw) / step_, cubic(d_cauchy_, w), cubic(d_gauss_, w)};
}

}  // namespace granul

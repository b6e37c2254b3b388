// The odd remainder's discrete convolution.
#include "fit/odd_remainder.h"

#include <algorithm>
#include <cmath>

#include <fftw3.h>

#include <map>
#include <mutex>

#include "fit/voigt.h"

namespace granul {

namespace {

constexpr double PER_WIDTH = 8;          // grid steps per narrowest FWHM
constexpr double FINEST = 100;           // at most this many steps per instrument FWHM
constexpr double INSTRUMENT_REACH = 10;  // instrument FWHM of the odd part taken each side
constexpr double VOIGT_REACH = 10;       // Voigt FWHM the grid reaches beyond that
// At most this many steps per instrument and specimen FWHM together: a specimen line far wider
// than the instrument's (a fit running away on a line that is not there) would otherwise need
// a grid in proportion to their ratio at every evaluation. Only lines more than 11 times the
// instrument's width are sampled more coarsely than 8 steps per instrument FWHM.
constexpr double COARSEST = 100;

// An in-place real transform of n points to the half-complex order (the real parts of the
// frequencies 0 .. n / 2, then the imaginary parts of n / 2 - 1 .. 1), or back, unscaled. The
// plans are made once for each length under a lock, FFTW's planner not being safe on several
// threads at once; a plan runs on any thread on any arrays.
// A plan destroyed with the table that keeps it, at the end of the process.
struct OwnedPlan {
  fftw_plan plan = nullptr;
  OwnedPlan() = default;
  OwnedPlan(const OwnedPlan&) = delete;
  OwnedPlan& operator=(const OwnedPlan&) = delete;
  ~OwnedPlan() {
    if (plan != nullptr) fftw_destroy_plan(plan);
  }
};

void real_transform(std::vector<double>& data, bool forward) {
  static std::mutex planning;
  static std::map<std::pair<std::size_t, bool>, OwnedPlan> plans;
  const int n = static_cast<int>(data.size());
  fftw_plan plan = nullptr;
  {
    const std::lock_guard<std::mutex> lock(planning);
    fftw_plan& p = plans[{data.size(), forward}].plan;
    if (p == nullptr) {
      p = fftw_plan_r2r_1d(n, data.data(), data.data(), forward ? FFTW_R2HC : FFTW_HC2R,
                           FFTW_ESTIMATE | FFTW_UNALIGNED);
    }
    plan = p;
  }
  fftw_execute_r2r(plan, data.data(), data.data());
}

// The Voigt and its breadth derivatives at the lags -lags .. lags steps, each kept at its lag
// modulo n (n > 2 lags), as a circular convolution wants its kernel; the Voigt is even, so it
// is made once for each |lag|.
struct Kernels {
  std::vector<double> value, d_cauchy, d_gauss;
};

Kernels kernels(long lags, std::size_t n, double step, double cauchy, double gauss,
                bool derivatives) {
  Kernels k;
  k.value.assign(n, 0);
  if (derivatives) k.d_cauchy.assign(n, 0), k.d_gauss.assign(n, 0);
  VoigtTail tail;
  tail.add(1, cauchy, gauss, 1, 1);
  const double reach = VoigtTail::reach(cauchy, gauss);
  for (long lag = 0; lag <= lags; ++lag) {
    const double x = double(lag) * step;
    const VoigtValue v = x > reach ? tail.at(x) : voigt(x, cauchy, gauss);
    for (const std::size_t at : {std::size_t(lag), (n - std::size_t(lag)) % n}) {
      k.value[at] = v.value;
      if (derivatives) k.d_cauchy[at] = v.d_cauchy, k.d_gauss[at] = v.d_gauss;
    }
  }
  return k;
}

// The circular convolution of `signal` (half-complex, transformed) with `kernel`, in place of
// the kernel: out[m] = sum over j of signal[j] kernel[m - j], indices modulo its size.
void convolve(const std::vector<double>& signal, std::vector<double>& kernel) {
  const std::size_t n = kernel.size();
  real_transform(kernel, true);
  kernel[0] *= signal[0];
  kernel[n / 2] *= signal[n / 2];
  for (std::size_t f = 1; f < n / 2; ++f) {
    const double re = signal[f] * kernel[f] - signal[n - f] * kernel[n - f];
    const double im = signal[f] * kernel[n - f] + signal[n - f] * kernel[f];
    kernel[f] = re;
    kernel[n - f] = im;
  }
  real_transform(kernel, false);
  for (double& v : kernel) v /= double(n);
}

}  // namespace

OddRemainder::OddRemainder(const SplitPseudoVoigt& shape, double cauchy, double gauss,
                           bool derivatives)
    : shape_(shape) {
  const double a = shape.asymmetry(), h = shape.fwhm();
  const double wr = h * (1 + a), wl = h * (1 - a);
  right_width2_ = wr * wr;
  left_width2_ = wl * wl;
  tail_height_ = 0.5 * shape.eta() * shape(0);  // shape(0): the line's height
  const double v = std::max(voigt_fwhm(cauchy, gauss), 1e-12);
  step_ = std::max({std::min(h, v) / PER_WIDTH, h / FINEST, (h + v) / COARSEST});
  // The odd part is summed a Voigt reach beyond the grid, so that no point of it lacks the
  // odd part's tail within that reach.
  half_ = std::lround((INSTRUMENT_REACH * h + VOIGT_REACH * v) / step_);
  const long odd_half = half_ + std::lround(VOIGT_REACH * v / step_);
  // C(x_m) = sum over t_j of R(t_j) V(x_m - t_j) step, R being odd, for |m| <= half_ and
  // |j| <= odd_half: the lags reach half_ + odd_half, and a circular convolution of more points
  // than twice that holds the sum without wrapping round. It is made through the fast Fourier
  // transform, the grid being thousands of steps for a line much broader than the instrument's.
  const long lags = half_ + odd_half;
  std::size_t n = 2;
  while (n < std::size_t(2 * lags + 1)) n *= 2;
  std::vector<double> odd_part(n, 0.0);
  for (long j = 1; j <= odd_half; ++j) {
    const double r = odd(double(j) * step_) * step_;
    odd_part[std::size_t(j)] = r;
    odd_part[n - std::size_t(j)] = -r;
  }
  real_transform(odd_part, true);
  Kernels k = kernels(lags, n, step_, cauchy, gauss, derivatives);
  const auto grid = [&](std::vector<double>& kernel, std::vector<double>& out) {
    if (kernel.empty()) return;
    convolve(odd_part, kernel);
    out.resize(std::size_t(2 * half_ + 1));
    for (long m = -half_; m <= half_; ++m)
      out[std::size_t(m + half_)] = kernel[std::size_t((m + long(n)) % long(n))];
  };
  grid(k.value, value_);
  grid(k.d_cauchy, d_cauchy_);
  grid(k.d_gauss, d_gauss_);
}

// Beyond the grid only the Cauchy halves of the odd part are left: (eta / 2) h times
// 1 / (1 + (2x / w_R)^2) - 1 / (1 + (2x / w_L)^2) on the right, the opposite on the left.
RemainderValue OddRemainder::tail(double x) const {
  const double wr2 = right_width2_, wl2 = left_width2_, k = tail_height_;
  const double qr = 1 / (1 + 4 * x * x / wr2), ql = 1 / (1 + 4 * x * x / wl2);
  const double value = k * (x < 0 ? ql - qr : qr - ql);
  const double dr = -8 * x / wr2 * qr * qr, dl = -8 * x / wl2 * ql * ql;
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
  if (d_cauchy_.empty()) return {cubic(value_, w), cubic(value_, dw) / step_, 0, 0};
  return {cubic(value_, w), cubic(value_, dw) / step_, cubic(d_cauchy_, w), cubic(d_gauss_, w)};
}

}  // namespace granul

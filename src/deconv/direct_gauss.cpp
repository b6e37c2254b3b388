// The Gaussian branch of the direct deconvolution: for a broadened profile at most 1 % wider
// than the reference, the unfolded profile is a Gaussian AMP*exp(-WID*(j-h)^2) fitted by
// Gauss-Newton half steps to the broadened profile through the convolution with the reference.
#include <algorithm>
#include <cmath>

#include "deconv/convolution.h"
#include "deconv/direct.h"

namespace granul {

namespace {

constexpr int MAXIT = 50;         // Gauss-Newton iterations at the most
constexpr float EMAX = 20.0f;     // the exponent is cut here, exp(-20) = 2e-9
constexpr float SETTLED = 1e-6f;  // both corrections below this end the fit

struct Gauss {
  float AMP = 1.0f;
  float WID = 0.0f;
};

void small_broadening_lines(const DirectContext& cx) {
  cx.console.write(free_format({" THE BROADENING IS VERY SMALL ---"}));
  warn(cx.out, "broadening_very_small",
       {free_format({" THE BROADENING IS VERY SMALL ---"}),
        free_format({" CHECK THAT THE INPUT FILES ARE NOT INTERCHANGED "}),
        free_format({" WITH RESPECT TO THE REFERENCE AND BROADENED ", " PATTERNS."})});
}

float start_width(const DirectContext& cx) {
  const float x = 2.0f * cx.SSCAL.SDEL / std::max(cx.IO.FWHMB - cx.IO.FWHMR, 1e-6f);
  return std::min(std::log(2.0f) * (x * x), 2.7f);
}

// The sums of one iteration over i = 1..N, in that order.
struct Normal {
  float R1 = 0, R2 = 0, S11 = 0, S22 = 0, S12 = 0;
};

Normal normal_sums(const DirectProfiles& d, const Gauss& g, const std::vector<float>& s1,
                   const std::vector<float>& s2, int N) {
  Normal n;
  for (int i = 1; i <= N; ++i) {
    const float D1 = s1[static_cast<std::size_t>(i - 1)];
    const float C = g.AMP * D1;
    const float D2 = -g.AMP * s2[static_cast<std::size_t>(i - 1)];
    const float e = d.BROD(i) - C;
    n.R1 += e * D1;
    n.R2 += e * D2;
    n.S11 += D1 * D1;
    n.S22 += D2 * D2;
    n.S12 += D1 * D2;
  }
  return n;
}

void singular_line(const DirectContext& cx, int iteration, const Gauss& g) {
  warn(cx.out, "gaussian_fit_singular",
       "1X 'WARNING - THE GAUSSIAN FIT OF ' A12 ' IS SINGULAR IN ITERATION ' I2 ':' / 1X "
       "'ITS AMPLITUDE ' E12.5 ' AND WIDTH ' E12.5 ' ARE KEPT.'",
       {cx.EMERGC.LABELS(cx.IO.IREF, 1), iteration, g.AMP, g.WID});
}

}  // namespace

void direct_gauss(const DirectContext& cx, DirectProfiles& d) {
  small_broadening_lines(cx);
  const int N = cx.EMERG.NFFT;
  const int h = N / 2;
  const PaddedProfile R(d.REFD.data(), N, false);
  std::vector<float> w2(static_cast<std::size_t>(N)), ex(w2.size());
  std::vector<float> s1(static_cast<std::size_t>(round_up_block(N))), s2(s1.size());
  for (int j = 1; j <= N; ++j)
    w2[static_cast<std::size_t>(j - 1)] = static_cast<float>((j - h) * (j - h));
  Gauss g;
  g.WID = start_width(cx);
  for (int it = 1; it <= MAXIT; ++it) {
    for (std::size_t k = 0; k < ex.size(); ++k) ex[k] = std::exp(-std::min(g.WID * w2[k], EMAX));
    gauss_sums(R, h, ex.data(), w2.data(), N, s1.data(), s2.data());
    const Normal n = normal_sums(d, g, s1, s2, N);
    const float DET = n.S11 * n.S22 - n.S12 * n.S12;
    const float dA = DET != 0.0f ? (n.R1 * n.S22 - n.R2 * n.S12) / DET : 0.0f;
    const float dW = DET != 0.0f ? (n.R2 * n.S11 - n.R1 * n.S12) / DET : 0.0f;
    if (DET == 0.0f || !std::isfinite(dA) || !std::isfinite(dW)) {
      singular_line(cx, it, g);  // no correction can be had: the current Gaussian stands
      break;
    }
    g.AMP += 0.5f * dA;
    g.WID += 0.5f * dW;
    if (std::fabs(dA) < SETTLED && std::fabs(dW) < SETTLED) break;
  }
  for (int j = 1; j <= N; ++j) {
    d.UNFD(j) = g.AMP * std::exp(-std::min(g.WID * w2[static_cast<std::size_t>(j - 1)], EMAX));
  }
}

}  // namespace granul

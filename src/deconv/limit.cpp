// Where the Stokes ratios turn to noise (the limit), the warnings for a pair that does not
// behave, the damping fit exp(-DAMP (n-1)^EXPON) and the rewriting of the table beyond (or,
// with method signal 0, across) the limit.
#include "deconv/limit.h"

#include <algorithm>
#include <cmath>

namespace granul {

namespace {

constexpr float NOISE_LEVEL = 0.1f;    // Re FBRO * RFWHM below it: the noise region
constexpr float LN_FLOOR = 1e-6f;      // smallest value a logarithm is taken of
constexpr float SMALL_DAMP = 1e-5f;    // a damping parameter below it counts as none
constexpr float EXPONENT_LOW = 0.25f;  // range the damping exponent is clamped to
constexpr float EXPONENT_HIGH = 6.0f;
constexpr float DAMP_EXPONENT_FLOOR = -20.0f;  // the damping function never falls below e^-20
constexpr int FLAT_LIMIT = 30;                 // limit of the flat table of a very small broadening

float modulus(const Complex& c) { return std::hypot(c.re, c.im); }

float power(int base, float exponent) { return std::pow(static_cast<float>(base), exponent); }

// DAMP from one element: -ln(value) / divisor; adding 0 turns the -0 of ln 1 into 0, which
// the report would otherwise show as "-0".
float damp_estimate(float value, float divisor) {
  return -std::log(std::max(value, LN_FLOOR)) / divisor + 0.0f;
}

struct Limit {
  int L = 0;
  float slope = 0.0f;  // mean step of the magnitudes at the last harmonic scanned
};

// Scans s = 1..NLIM for the first harmonic in the noise region where a broadened coefficient
// is at least as large as the reference one, or where the magnitudes rise again.
Limit scan_for_limit(const LimitContext& cx, int NLIM) {
  const RecordFOUR& f = cx.FOUR;
  const int N = cx.EMERG.NFFT;
  const float RFWHM = cx.EMERG.RFWHM(cx.IO.IREF);
  Limit lim{NLIM, 0.0f};
  float last1 = 0.0f, last2 = 0.0f;  // |STOKES| of the previous harmonic, on both halves
  for (int s = 1; s <= NLIM; ++s) {
    const int k1 = s + 1;
    const int k2 = N - s + 1;
    const bool noise = f.FBRO(k1).re * RFWHM < NOISE_LEVEL || f.FBRO(k2).re * RFWHM < NOISE_LEVEL;
    const bool smaller =
        modulus(f.FBRO(k1)) < modulus(f.FREF(k1)) && modulus(f.FBRO(k2)) < modulus(f.FREF(k2));
    if (noise && !smaller) {
      lim.L = s;
      return lim;
    }
    const float mod1 = modulus(f.STOKES(k1));
    const float mod2 = modulus(f.STOKES(k2));
    if (s > 1) lim.slope = 0.5f * ((mod1 - last1) + (mod2 - last2));
    last1 = mod1;
    last2 = mod2;
    if (noise && lim.slope > 0.0f) {
      lim.L = s;
      return lim;
    }
  }
  return lim;
}

// Elements 1..30 and the mirrors of elements 2..30 become 1: no broadening to speak of.
void flatten_table(const LimitContext& cx) {
  const int N = cx.EMERG.NFFT;
  for (int k = 1; k <= FLAT_LIMIT; ++k) cx.FOUR.STOKES(k) = Complex{1.0f, 0.0f};
  for (int k = std::max(2, N - (FLAT_LIMIT - 2)); k <= N; ++k) {
    cx.FOUR.STOKES(k) = Complex{1.0f, 0.0f};
  }
}

// Fewer than two usable ratios: the warning lines and the fallback values. Returns true when
// the first estimate and fit are to be skipped.
bool ill_behaved(const LimitContext& cx, int& L, float slope) {
  warn(cx.out, "ill_behaved_stokes",
       {free_format({std::string(" ****WARNING**** STOKES COEFFICIENTS ARE "),
                     std::string("ILL BEHAVED")})});
  const float first = cx.FOUR.STOKES(2).re;
  if (first < 0.25f) {
    warn(cx.out, "broadening_very_large",
         {free_format({std::string(" THE BROADENING IS VERY VERY LARGE.")})});
    cx.IO.DAMP = -20.0f;
    cx.IO.EXPON = 2.0f;
    return true;
  }
  if (first > 0.9f) {
    warn(cx.out, "broadening_very_small",
         {free_format({std::string(" THE BROADENING IS VERY SMALL ---")}),
          free_format({std::string(" CHECK THAT THE INPUT FILES ARE NOT INTERCHANGED ")}),
          free_format({std::string(" WITH RESPECT TO THE REFERENCE AND BROADENED "),
                       std::string(" PATTERNS.")})});
    cx.IO.DAMP = 0.0f;
    cx.IO.EXPON = 2.0f;
    L = FLAT_LIMIT;
    flatten_table(cx);
    return true;
  }
  std::vector<std::string> hook{free_format({std::string(" ATTEMPT TO INTERPRET A PATTERN WHICH "),
                                             std::string(" SHOWS SIGNS OF A \"HOOK\".")})};
  for (std::string& line :
       format_lines("' THE INITIAL SLOPE OF THE STOKES ' ' COEFFICIENTS = ' 2F7.3", {slope})) {
    hook.push_back(std::move(line));
  }
  warn(cx.out, "hook", hook);
  return false;
}

// The first estimate from the last usable element, then the fit over the whole usable region.
void first_fit(const LimitContext& cx, int L) {
  RecordIO& io = cx.IO;
  io.EXPON = 2.0f;
  const float last = cx.FOUR.STOKES(L).re;
  if (last > 1e-4f) {
    io.DAMP = damp_estimate(last, std::max(power(L - 1, io.EXPON), 1.0f));
  } else {
    io.DAMP = 20.0f;
  }
  if (L >= 2) SETPAR(cx, 2, L, cx.FOUR.STOKES, cx.EMERG.WPOWR);
}

// The fit over the last seven usable elements, when there are more than eight.
void noise_region_fit(const LimitContext& cx, int L) {
  RecordIO& io = cx.IO;
  if (!((io.DAMP < SMALL_DAMP || cx.EMERG.MSIGR(io.IREF) >= 1) && L > 8)) return;
  SETPAR(cx, std::max(L - 6, 2), L, cx.FOUR.STOKES, cx.EMERG.WPOWR);
  if (io.DAMP < SMALL_DAMP) {
    io.DAMP = damp_estimate(cx.FOUR.STOKES(L - 1).re, std::max(power(L - 2, io.EXPON), 1.0f));
  }
}

// The damping function at element k1 (harmonic k1 - 1). A negative DAMP (the very very large
// broadening) is taken by its size, so that the function falls off and stays finite.
float damping(const RecordIO& io, int k1) {
  const float exponent = -std::fabs(io.DAMP) * power(k1 - 1, io.EXPON);
  return std::exp(std::max(exponent, DAMP_EXPONENT_FLOOR));
}

// Rewrites elements 2..M+1 and their mirrors by the method signal, keeping the magnitudes
// before the change for the coefficient plot.
void rewrite_table(const LimitContext& cx, int L, const Complex& Q) {
  RecordEMERG& em = cx.EMERG;
  const int signal = em.MSIGR(cx.IO.IREF);
  const bool F1 = signal == 1;
  const bool F2 = signal == 2;
  const int N = em.NFFT;
  const int M = em.NHALF;
  if (M < 1) return;
  // Elements 2..M+1 and N-M+1..N are rewritten: both ends checked once.
  if (M > N) table_index_fault(N - M + 1, cx.FOUR.STOKES.size());
  Complex* S = cx.FOUR.STOKES.first(std::max(N, M + 1));  // element k at S[k - 1]
  for (int s = 1; s <= M; ++s) {
    const int k1 = s + 1;
    const int k2 = N - s + 1;
    if (k1 <= em.NMAG && k1 <= MAXCOF) em.STKMAG(k1) = modulus(S[k1 - 1]);
    if (signal >= 1 && k1 <= L) continue;
    if (F2 || (F1 && k1 >= L + 4)) {
      S[k1 - 1] = Complex{0.0f, 0.0f};  // sharp cut after the limit
      S[k2 - 1] = Complex{0.0f, 0.0f};
    } else if (F1) {  // L < k1 < L + 4: a linear fall to zero in four steps
      S[k1 - 1] = Complex{S[k1 - 2].re - Q.re, S[k1 - 2].im - Q.im};
      S[k2 - 1] = Complex{S[k1 - 1].re, -S[k1 - 1].im};
    } else {  // signal 0, or above 2
      S[k1 - 1] = Complex{damping(cx.IO, k1), 0.0f};
      S[k2 - 1] = S[k1 - 1];
    }
  }
}

// The kept coefficients: real parts of the rewritten table up to NSTOK, in FCOEF and FCTAB.
void store_coefficients(const LimitContext& cx) {
  RecordFOUR& f = cx.FOUR;
  const int r = cx.IO.IREF;
  cx.EMERG.NCOEF(r) = std::min(cx.EMERG.NMAG, MAXCOF);
  for (int n = 1; n <= f.NSTOK; ++n) {
    f.FCOEF(n) = n <= cx.EMERG.NHALF ? f.STOKES(n).re : 0.0f;
    f.FCTAB(n, r) = f.FCOEF(n);
  }
}

struct NormalSums {
  float SAA = 0, SBB = 0, SAB = 0, SAR = 0, SBR = 0;
};

// The weighted normal equations of |ln Re CTAB(n)| ~ DAMP (n-1)^EXPON about the current values;
// the weight is 1 at the last element and smallest at the first.
NormalSums normal_sums(const RecordIO& io, int NFIRST, int NLAST, const Table<Complex, 2049>& CTAB,
                       float p) {
  NormalSums t;
  for (int n = NFIRST; n <= NLAST; ++n) {
    const float y = std::log(std::max(CTAB(n).re, LN_FLOOR));
    const float x = power(n - 1, io.EXPON);
    const float f = -io.DAMP * x;
    const float w = 1.0f / power(NLAST - n + 1, p);
    const float e = std::fabs(y) - std::fabs(f);
    const float a = -x;
    const float b = std::log(static_cast<float>(n - 1)) * x * io.DAMP;
    t.SAA = t.SAA + a * a * w;
    t.SBB = t.SBB + b * b * w;
    t.SAB = t.SAB + a * b * w;
    t.SAR = t.SAR + a * e * w;
    t.SBR = t.SBR + b * e * w;
  }
  return t;
}

void restore(RecordIO& io, float D0, float E0) {
  io.DAMP = D0;
  io.EXPON = E0;
}

// Sums or steps beyond the single-precision range: the fit is given up as a singular one.
void overflow_failure(const LimitContext& cx, float D0, float E0) {
  warn(cx.out, "least_squares_failure",
       {free_format({std::string(" FAILURE IN THE LEAST-SQUARES FITTING PROCEEDURE"),
                     std::string("  DAMP = "), cx.IO.DAMP, std::string(" EXPON = "), cx.IO.EXPON}),
        format_line("' THE NORMAL EQUATIONS EXCEED THE NUMBER RANGE: DAMP AND EXPON ARE "
                    "RESTORED.'")});
  restore(cx.IO, D0, E0);
}

}  // namespace

void SETPAR(const LimitContext& cx, int NFIRST, int NLAST, const Table<Complex, 2049>& CTAB,
            const Table<float, 50>& WPOW) {
  RecordIO& io = cx.IO;
  const float p = WPOW(io.IREF);
  const float D0 = io.DAMP;
  const float E0 = io.EXPON;
  for (int iteration = 1;; ++iteration) {
    const NormalSums t = normal_sums(io, NFIRST, NLAST, CTAB, p);
    const float DET = 1.5f * (t.SAB * t.SAB - t.SAA * t.SBB);
    if (!std::isfinite(DET)) return overflow_failure(cx, D0, E0);
    if (std::fabs(DET) < 1e-4f) {
      warn(cx.out, "least_squares_failure",
           {free_format({std::string(" FAILURE IN THE LEAST-SQUARES FITTING PROCEEDURE"),
                         std::string("  DAMP = "), io.DAMP, std::string(" EXPON = "), io.EXPON})});
      return restore(io, D0, E0);
    }
    const float dD = (t.SAR * t.SBB - t.SBR * t.SAB) / DET;
    if (!std::isfinite(io.DAMP + dD)) return overflow_failure(cx, D0, E0);
    if (io.DAMP + dD < 0.1f) {
      warn(cx.out, "damping_fit_failed",
           {free_format({std::string(" FAILURE TO FIT THE DAMP PARAMETER BY"),
                         std::string(" LEAST SQUARES")})});
      return;
    }
    io.DAMP = io.DAMP + dD;
    const float dE = (t.SAR * t.SAB - t.SBR * t.SAA) / DET;
    if (!std::isfinite(io.EXPON + dE)) return overflow_failure(cx, D0, E0);
    if (io.EXPON + dE > EXPONENT_HIGH) {
      warn(cx.out, "damping_fit_failed",
           {free_format({std::string(" FAILURE TO FIT THE EXPON PARAMETER BY"),
                         std::string(" LEAST SQUARES")})});
      return;
    }
    io.EXPON = io.EXPON + dE;
    if ((std::fabs(dE) <= 1e-4f && std::fabs(dD) <= 1e-4f) || iteration == 20) return;
  }
}

void SETLIM(const LimitContext& cx, int NLIM) {
  RecordIO& io = cx.IO;
  RecordEMERG& em = cx.EMERG;
  const int r = io.IREF;
  cx.FOUR.FCOEF.fill(0.0f);
  em.STKMAG.fill(1.0f);
  const Limit lim = scan_for_limit(cx, NLIM);
  int L = lim.L;
  const bool skip_first_fit = L <= 1 && ill_behaved(cx, L, lim.slope);
  if (!skip_first_fit) first_fit(cx, L);
  noise_region_fit(cx, L);
  io.EXPON = std::clamp(io.EXPON, EXPONENT_LOW, EXPONENT_HIGH);
  em.DAMPR(r) = io.DAMP;
  em.EXPNR(r) = io.EXPON;
  const Complex Q{0.25f * cx.FOUR.STOKES(L).re, 0.25f * cx.FOUR.STOKES(L).im};
  em.NMAG = L + 3;
  rewrite_table(cx, L, Q);
  store_coefficients(cx);
}

}  // namespace granul

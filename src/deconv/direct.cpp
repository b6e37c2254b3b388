// Direct iterative deconvolution of the current pair: the unfolded profile is refined by cycles
// of a scaled gradient step, chosen by a search over 40 trial steps, until the residual of its
// convolution with the reference stops falling; then it is normalised and transformed.
#include "deconv/direct.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "deconv/convolution.h"
#include "fourier/transform.h"
#include "platform/interrupt.h"
#include "profile/resampling.h"

namespace granul {

namespace {

constexpr int NCYMAX = 500;  // convolution cycles at the most
constexpr int NSTEPS = 40;   // trial steps of a step search
constexpr float STEP_UNIT = 0.005f;
constexpr float SS_CEILING = 1e11f;  // a trial sum this large never wins
constexpr float SMALL = 1e-7f;       // residuals and their changes below this end the cycles

using Profile = Table<float, 2048>;

const std::string& label(const DirectContext& cx) { return cx.EMERGC.LABELS(cx.IO.IREF, 1); }

float profile_sum(const Profile& p, int N) {
  float s = 0.0f;
  for (int i = 1; i <= N; ++i) s += p(i);
  return s;
}

// Divides p(1..N) by its sum, or by 1 when the sum is smaller.
void unit_area(Profile& p, int N) {
  const float s = std::max(profile_sum(p, N), 1.0f);
  for (int i = 1; i <= N; ++i) p(i) = p(i) / s;
}

// First and last j = 1..n whose group of `width` floats at x + (j-1)*width holds a non-zero
// value; first > last when all are zero.
std::pair<int, int> support(const float* x, int n, int width) {
  int first = 1, last = 0;
  for (int j = 1; j <= n; ++j) {
    const float* xj = x + (j - 1) * width;
    if (std::any_of(xj, xj + width, [](float v) { return v != 0.0f; })) {
      if (first > last) first = j;
      last = j;
    }
  }
  return {first, last};
}

float mean_of(const std::array<float, 5>& DELTA) {
  return (DELTA[0] + DELTA[1] + DELTA[2] + DELTA[3] + DELTA[4]) / 5.0f;
}

// The working tables of the convolution cycles of one pair.
class Cycles {
 public:
  Cycles(const DirectContext& cx, DirectProfiles& d, int threads);
  float residual();  // C, e, RES and G of the current estimate
  void direction();
  int step_search();  // the winning trial step, 0 when none wins
  const Profile& D() const { return D_; }

 private:
  void denominators();
  void trial_inputs();

  DirectContext cx_;  // the records, by reference
  DirectProfiles& d_;
  const int N_, h_;
  WorkTeam team_;
  PaddedProfile R_, Rrev_;  // REFD, and REFD read backwards for the sums G
  int ld_;
  std::vector<float> C_, e_, G_, XT_, trials_, SS_;
  Profile H_, D_;
};

Cycles::Cycles(const DirectContext& cx, DirectProfiles& d, int threads)
    : cx_(cx),
      d_(d),
      N_(cx.EMERG.NFFT),
      h_(N_ / 2),
      team_(team_size(threads, N_)),
      R_(d.REFD.data(), N_, false),
      Rrev_(d.REFD.data(), N_, true),
      ld_(round_up_block(N_)),
      C_(static_cast<std::size_t>(ld_)),
      e_(static_cast<std::size_t>(N_)),
      G_(static_cast<std::size_t>(ld_)),
      XT_(static_cast<std::size_t>(N_ * NSTEPS)),
      trials_(static_cast<std::size_t>(ld_ * NSTEPS)),
      SS_(NSTEPS) {
  denominators();
}

// H(j) = sum over i of REFD(i+h-j)^2, the same in every cycle, so summed once: as the
// convolution of ones with the squares read backwards (1*v is v exactly).
void Cycles::denominators() {
  std::vector<float> squares(static_cast<std::size_t>(N_)), ones(squares.size(), 1.0f);
  for (int m = 1; m <= N_; ++m) squares[static_cast<std::size_t>(m - 1)] = d_.REFD(m) * d_.REFD(m);
  const PaddedProfile backwards(squares.data(), N_, true);
  std::vector<float> H(static_cast<std::size_t>(ld_));
  convolve(team_, {&backwards, h_ + 1, ones.data(), 1, N_, 1, N_, N_, H.data(), ld_});
  int unreached = 0;
  for (int j = 1; j <= N_; ++j) {
    H_(j) = H[static_cast<std::size_t>(j - 1)];
    if (H_(j) == 0.0f) ++unreached;
  }
  if (unreached > 0) {
    warn(cx_.out, "reference_zero_in_reach",
         "1X 'WARNING - THE REFERENCE PROFILE OF ' A12 ' IS ZERO WHEREVER IT REACHES ' I4 "
         "' POINTS OF THE UNFOLDED PROFILE:' / 1X 'THE CONVOLUTION CYCLES LEAVE THOSE POINTS "
         "UNCHANGED.'",
         {label(cx_), unreached});
  }
}

// C(i) = sum over j of UNFD(j)*REFD(i+h-j); e = BROD - C; RES = sum of e^2;
// G(j) = sum over i of REFD(i+h-j)*e(i).
float Cycles::residual() {
  auto [ulo, uhi] = support(d_.UNFD.data(), N_, 1);
  convolve(team_, {&R_, h_, d_.UNFD.data(), 1, N_, ulo, uhi, N_, C_.data(), ld_});
  float RES = 0.0f;
  for (int i = 1; i <= N_; ++i) {
    const float e = d_.BROD(i) - C_[static_cast<std::size_t>(i - 1)];
    e_[static_cast<std::size_t>(i - 1)] = e;
    RES += e * e;
  }
  auto [elo, ehi] = support(e_.data(), N_, 1);
  convolve(team_, {&Rrev_, h_ + 1, e_.data(), 1, N_, elo, ehi, N_, G_.data(), ld_});
  return RES;
}

// Q = G/H, kept as the direction D on 2..N-2. Where H is zero no term of the reference reaches
// the point, G is zero too, and the point is left where it is.
void Cycles::direction() {
  for (int j = 1; j <= N_; ++j) {
    float Q = 0.0f;
    if (H_(j) > 0.0f) Q = G_[static_cast<std::size_t>(j - 1)] / H_(j);
    if (!std::isfinite(Q)) Q = 0.0f;
    D_(j) = (j >= 2 && j <= N_ - 2) ? Q : 0.0f;
  }
}

// XT[(j-1)*40 + L-1] = UNFD(j) + step_L*D(j), the inputs of the 40 trial convolutions.
void Cycles::trial_inputs() {
  float steps[NSTEPS];
  for (int L = 1; L <= NSTEPS; ++L) steps[L - 1] = STEP_UNIT * static_cast<float>(L);
  // 40 N values written in some microseconds: on one thread, since waking others takes longer.
  for (int j = 1; j <= N_; ++j) {
    const float u = d_.UNFD(j), dj = D_(j);
    float* x = XT_.data() + (j - 1) * NSTEPS;
    for (int L = 0; L < NSTEPS; ++L) x[L] = u + steps[L] * dj;
  }
}

// SS(L) = sum over i = 1..N-1 of (BROD(i) - C'(i))^2 for the trial convolutions C'; the smallest
// sum below the ceiling wins, the smaller step on a tie.
int Cycles::step_search() {
  trial_inputs();
  // A trial input is zero wherever UNFD and D both are: their joint range bounds the inputs.
  const auto [ulo, uhi] = support(d_.UNFD.data(), N_, 1);
  const auto [dlo, dhi] = support(D_.data(), N_, 1);
  const int lo = std::min(ulo, dlo), hi = std::max(uhi, dhi);
  convolve(team_, {&R_, h_, XT_.data(), NSTEPS, N_, lo, hi, N_ - 1, trials_.data(), ld_});
  squared_misfits(d_.BROD.first(N_ - 1), trials_.data(), ld_, NSTEPS, N_ - 1, SS_.data());
  float best = SS_CEILING;
  int win = 0;
  for (int L = 1; L <= NSTEPS; ++L) {
    if (SS_[static_cast<std::size_t>(L - 1)] < best) {
      best = SS_[static_cast<std::size_t>(L - 1)];
      win = L;
    }
  }
  return win;
}

void cycle_line(const DirectContext& cx, int NCY, float RES, float delta) {
  const char* what = delta >= 0.0f ? "Convolution cycle" : "Diverge in cycle";
  cx.console.write(free_format({what, NCY, " Residual ", RES, " delta ", delta}));
}

void stop_lines(const DirectContext& cx, CycleStop why, const std::array<float, 5>& DELTA, int slot,
                int NCY, float RES) {
  const float delta = DELTA[static_cast<std::size_t>(slot - 1)];
  switch (why) {
    case CycleStop::Sluggish:
      cx.console.write(free_format({" Convergence is sluggish. "}));
      cx.console.write(
          free_format({" Difference in last residue differences ", mean_of(DELTA) - delta}));
      break;
    case CycleStop::Flat:
      cx.console.write(free_format({" Residue difference change is .LT. 1.0E-07."}));
      break;
    case CycleStop::AllCycles:
      cx.console.write(free_format({" All ", NCYMAX, " cycles carried out."}));
      break;
    case CycleStop::SmallResidual:
      cx.console.write(free_format({" Residue itself is .LT. 1.0E-07."}));
      break;
    case CycleStop::None:
      return;
  }
  cx.console.write(free_format(
      {" Stop iterating at NCY ", NCY, " final residual ", RES, " Final delta= ", delta}));
}

}  // namespace

void bounded_update(Profile& UNFD, const Profile& D, float STEP, int N) {
  const int h = N / 2;
  UNFD(h) = UNFD(h) + STEP * D(h);
  for (int k = 1; k <= h - 1; ++k) {
    UNFD(h + k) = std::max(0.0f, std::min(UNFD(h + k) + STEP * D(h + k), UNFD(h + k - 1)));
    UNFD(h - k) = std::max(0.0f, std::min(UNFD(h - k) + STEP * D(h - k), UNFD(h - k + 1)));
  }
}

CycleStop cycle_stop(const std::array<float, 5>& DELTA, int slot, int NCY, float RES) {
  if (NCY < 5) return CycleStop::None;  // the ring holds five decreases of this pair from here
  const float AVG = mean_of(DELTA);
  const float delta = DELTA[static_cast<std::size_t>(slot - 1)];
  if (delta + SMALL >= AVG) return CycleStop::Sluggish;
  if (std::fabs(AVG) < SMALL) return CycleStop::Flat;
  if (NCY == NCYMAX) return CycleStop::AllCycles;
  if (RES < SMALL) return CycleStop::SmallResidual;
  return CycleStop::None;
}

void direct_prepare(const DirectContext& cx, DirectProfiles& d) {
  const int N = cx.EMERG.NFFT;
  d.REFD.fill(0.0f);
  d.BROD.fill(0.0f);
  SSCALE(ResamplingContext::of(cx), d.REFD, cx.RECRD9.REFY, cx.CNTRD.ICENR, cx.RECRD9.NPTS);
  SSCALE(ResamplingContext::of(cx), d.BROD, cx.RECRD9.BROY, cx.CNTRD.ICENB, cx.RECRD9.NPTS);
  unit_area(d.REFD, N);
  unit_area(d.BROD, N);
  d.UNFD.fill(0.0f);
}

void direct_cycles(const DirectContext& cx, DirectProfiles& d, CycleTrace* trace, int threads) {
  cx.console.write(
      free_format({" Deconvolute the unfolded profile from the broadened.", label(cx)}));
  const int N = cx.EMERG.NFFT;
  Cycles cycles(cx, d, threads);
  std::array<float, 5> DELTA{};
  float PREV = 1e20f;
  for (int NCY = 1; NCY <= NCYMAX; ++NCY) {
    check_interrupt();  // a cycle can take long: between two is a safe point
    const float RES = cycles.residual();
    cycles.direction();
    const int win = cycles.step_search();
    if (win > 0) cx.IO.DAMP = STEP_UNIT * static_cast<float>(win);
    const float STEP = cx.IO.DAMP;  // without a winner the last factor chosen is used again
    bounded_update(d.UNFD, cycles.D(), STEP, N);
    const int slot = (NCY - 1) % 5 + 1;
    DELTA[static_cast<std::size_t>(slot - 1)] = PREV - RES;
    cycle_line(cx, NCY, RES, DELTA[static_cast<std::size_t>(slot - 1)]);
    if (trace) {
      trace->RES.push_back(RES);
      trace->STEP.push_back(STEP);
      trace->NCY = NCY;
    }
    const CycleStop why = cycle_stop(DELTA, slot, NCY, RES);
    if (why != CycleStop::None) {
      stop_lines(cx, why, DELTA, slot, NCY, RES);
      return;
    }
    PREV = RES;
  }
}

void direct_result(const DirectContext& cx, DirectProfiles& d) {
  const int N = cx.EMERG.NFFT;
  const int M = cx.EMERG.NHALF;
  const int r = cx.IO.IREF;
  if (!std::all_of(d.UNFD.data(), d.UNFD.data() + N, [](float v) { return std::isfinite(v); })) {
    warn(cx.out, "unfolded_not_finite",
         "1X 'WARNING - THE UNFOLDED PROFILE OF ' A12 ' IS NOT FINITE: IT IS SET TO ZERO.'",
         {label(cx)});
    d.UNFD.fill(0.0f);
  }
  unit_area(d.UNFD, N);
  SHIFT(d.UNFD, cx.FOUR.STOKES, N);
  // A profile of zeros, or of an area too small to normalise by, comes back unscaled: none of
  // its coefficients is kept.
  const bool scaled = FTRANS(cx.FOUR.WORK, cx.FOUR.STOKES, N, M);
  for (int s = 1; s <= MAXCOF; ++s) {
    cx.FOUR.FCOEF(s) = 0.0f;
    cx.FOUR.FCTAB(s, r) = 0.0f;
    cx.EMERG.STKMAG(s) = 1.0f;
  }
  cx.EMERG.NCOEF(r) = 0;
  for (int s = 1; scaled && s <= std::min(cx.FOUR.NSTOK, 2049) && cx.FOUR.STOKES(s).re > 0.0f;
       ++s) {
    if (s > MAXCOF || s > M) continue;
    const Complex c = cx.FOUR.STOKES(s);
    cx.FOUR.FCOEF(s) = c.re;
    cx.FOUR.FCTAB(s, r) = c.re;
    cx.EMERG.STKMAG(s) = std::sqrt(c.re * c.re + c.im * c.im);
    cx.EMERG.NCOEF(r) = s;
  }
  if (cx.EMERG.NCOEF(r) == 0) {
    warn(cx.out, "unfolded_no_positive_area",
         "1X 'WARNING - THE UNFOLDED PROFILE OF ' A12 ' HAS NO POSITIVE AREA: NO FOURIER "
         "COEFFICIENT IS KEPT.'",
         {label(cx)});
  }
  cx.EMERG.NMAG = cx.EMERG.NCOEF(r);
  cx.RECRD9.REFY.fill(0.0f);
  for (int i = 1; i <= N; ++i) cx.RECRD9.REFY(i) = d.UNFD(i);
}

void DIRECT(const DirectContext& cx) {
  auto d = std::make_unique<DirectProfiles>();
  direct_prepare(cx, *d);
  if (cx.IO.FWHMB <= 1.01f * cx.IO.FWHMR)
    direct_gauss(cx, *d);
  else
    direct_cycles(cx, *d, nullptr, cx.threads);
  direct_result(cx, *d);
}

}  // namespace granul

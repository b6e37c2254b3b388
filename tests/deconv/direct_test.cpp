// Tests of the direct deconvolution: the fast cycles against the plain ones bit for bit, the
// stop rules and their console lines, the bounded update, the Gaussian branch, the kept
// coefficients of the result, and the faults that must end in a warning and finite values.
#include "deconv/direct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "control/run_state.h"
#include "deconv/direct_pairs.h"
#include "deconv/direct_reference.h"

namespace granul {
namespace {

using test::PairShape;
using test::Session;
using Profile = Table<float, 2048>;

const std::string LABEL = "   1   1   1";

// A session on reflection r of a table of length N, with empty working profiles.
struct Small : Session {
  std::unique_ptr<DirectProfiles> d = std::make_unique<DirectProfiles>();
  explicit Small(int N, int r = 1) {
    rs->EMERG.NFFT = N;
    rs->EMERG.NHALF = N / 2;
    rs->IO.IREF = r;
    rs->EMERGC.LABELS(r, 1) = LABEL;
  }
  std::vector<std::string> console() const {
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> report() const { return rs->units.lines(6); }
};

// The first index 1..N where a and b differ in their bits, or 0.
int first_difference(const Profile& a, const Profile& b, int N) {
  for (int i = 1; i <= N; ++i) {
    if (std::memcmp(&a(i), &b(i), sizeof(float)) != 0) return i;
  }
  return 0;
}

bool all_finite(const Profile& p, int N) {
  for (int i = 1; i <= N; ++i) {
    if (!std::isfinite(p(i))) return false;
  }
  return true;
}

// Profiles of random values in [0, 1) on lo..hi (zero elsewhere) with every seventh value zero:
// every term of every sum counts, up to the ends of the reference.
void random_profiles(DirectProfiles& d, int lo, int hi, std::uint32_t seed) {
  test::Noise noise(seed);
  for (int i = lo; i <= hi; ++i) {
    d.REFD(i) = i % 7 == 0 ? 0.0f : static_cast<float>(std::fabs(noise.normal()) / 4.0);
    d.BROD(i) = static_cast<float>(std::fabs(noise.normal()) / 8.0);
  }
}

TEST(DirectCycles, FastAndPlainAgreeBitForBitOnAnyThreadCount) {
  struct Case {
    const char* name;
    int N;
    std::function<void(RunState&, DirectProfiles&)> make;
  };
  auto pair = [](PairShape s) {
    return [s](RunState& rs, DirectProfiles& d) {
      test::load_pair(rs, s);
      direct_prepare(DirectContext::of(rs), d);
    };
  };
  auto random = [](int lo, int hi, std::uint32_t seed) {
    return [=](RunState&, DirectProfiles& d) { random_profiles(d, lo, hi, seed); };
  };
  // Pairs: {N, NPTS, reference FWHM, broadened FWHM, peak, shift, seed}.
  const Case cases[] = {
      {"N 32, noisy", 32, pair({32, 25, 2.5f, 6.0f, 10000.0f, 0.0f, 3})},
      {"N 64, noisy", 64, pair({64, 50, 3.0f, 8.0f, 10000.0f, 0.0f, 1})},
      {"N 64, peak off the middle, weak", 64, pair({64, 60, 3.0f, 9.0f, 300.0f, 9.0f, 5})},
      {"N 64, no noise: zero tails", 64, pair({64, 40, 2.0f, 5.0f, 10000.0f, 0.0f, 0})},
      {"N 4, random", 4, random(1, 4, 11)},
      {"N 64, random everywhere", 64, random(1, 64, 12)},
      {"N 128, random on 20..90", 128, random(20, 90, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Small plain_run(c.N);
    c.make(*plain_run.rs, *plain_run.d);
    CycleTrace want;
    plain::direct_cycles(*plain_run.rs, *plain_run.d, want);
    for (int threads : {1, 3, 0}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      Small fast(c.N);
      c.make(*fast.rs, *fast.d);
      CycleTrace got;
      direct_cycles(DirectContext::of(*fast.rs), *fast.d, &got, threads);
      EXPECT_EQ(got.NCY, want.NCY);
      EXPECT_EQ(got.RES, want.RES);
      EXPECT_EQ(got.STEP, want.STEP);
      EXPECT_EQ(first_difference(fast.d->UNFD, plain_run.d->UNFD, c.N), 0);
      EXPECT_EQ(fast.out.str(), plain_run.out.str());
      EXPECT_EQ(fast.rs->IO.DAMP, plain_run.rs->IO.DAMP);
    }
  }
}

TEST(DirectGauss, FastAndPlainAgreeBitForBit) {
  PairShape s{64, 50, 4.0f, 4.02f, 10000.0f, 0.0f, 2};
  Small plain_run(s.N), fast(s.N);
  test::load_pair(*plain_run.rs, s);
  test::load_pair(*fast.rs, s);
  direct_prepare(DirectContext::of(*plain_run.rs), *plain_run.d);
  direct_prepare(DirectContext::of(*fast.rs), *fast.d);
  plain::direct_gauss(*plain_run.rs, *plain_run.d);
  direct_gauss(DirectContext::of(*fast.rs), *fast.d);
  EXPECT_EQ(first_difference(fast.d->UNFD, plain_run.d->UNFD, s.N), 0);
}

// Two pairs whose cycles can be followed by hand, on N = 32 (h = 16) with a reference that is
// a single point at the centre, so the convolution of any profile is the profile itself.
// - Broadened profile zero: every residual is 0, every trial sum is 0 so the first (smallest)
//   step wins. Cycle 1 decreases by 1e20 - 0; at cycle 5 the mean still holds that decrease,
//   so "sluggish" cannot fire, and the zero residual stops the cycles there.
// - Broadened profile 1 at the last point only: the direction is zero at N by definition, and
//   0 wherever the residual is, so nothing moves; the residual stays 1 (the last point is in
//   the residual, not in the step search). Cycle 1 decreases by 1e20 - 1 (= 1e20 in float),
//   the others by 0. At cycle 5 the mean is 2e19 and nothing fires; at cycle 6 the first
//   decrease has left the ring, the mean is 0 and 0 + 1e-7 >= 0: sluggish.
TEST(DirectCycles, StopRulesAndTheirConsoleLines) {
  struct Case {
    const char* name;
    float last_broadened;
    float RES;
    int NCY;
    std::vector<std::string> stop_lines;
  };
  const Case cases[] = {
      {"zero broadened profile", 0.0f, 0.0f, 5, {" Residue itself is .LT. 1.0E-07."}},
      {"residual only at the last point",
       1.0f,
       1.0f,
       6,
       {" Convergence is sluggish. ",
        free_format({" Difference in last residue differences ", 0.0f})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Small run(32);
    run.d->REFD(16) = 1.0f;
    run.d->BROD(32) = c.last_broadened;
    CycleTrace trace;
    direct_cycles(DirectContext::of(*run.rs), *run.d, &trace);

    std::vector<std::string> want = {
        free_format({" Deconvolute the unfolded profile from the broadened.", LABEL})};
    for (int NCY = 1; NCY <= c.NCY; ++NCY) {
      const float delta = NCY == 1 ? 1e20f : 0.0f;
      want.push_back(
          free_format({"Convolution cycle", NCY, " Residual ", c.RES, " delta ", delta}));
    }
    want.insert(want.end(), c.stop_lines.begin(), c.stop_lines.end());
    want.push_back(free_format(
        {" Stop iterating at NCY ", c.NCY, " final residual ", c.RES, " Final delta= ", 0.0f}));
    EXPECT_EQ(run.console(), want);
    EXPECT_EQ(trace.NCY, c.NCY);
    EXPECT_EQ(trace.STEP, std::vector<float>(static_cast<std::size_t>(c.NCY), 0.005f));
    EXPECT_EQ(run.rs->IO.DAMP, 0.005f);
    EXPECT_EQ(first_difference(run.d->UNFD, Profile{}, 32), 0);  // nothing moved
  }
}

TEST(DirectCycles, StopTestsInTheirOrder) {
  using D5 = std::array<float, 5>;
  const D5 same = {1e-3f, 1e-3f, 1e-3f, 1e-3f, 1e-3f};
  const D5 falling = {5e-3f, 4e-3f, 3e-3f, 2e-3f, 1e-3f};  // slot 5 the latest, mean 3e-3
  // Mean (4e-7 - 3.5e-7)/5 = 1e-8; the latest, -3.5e-7, is below the mean by more than 1e-7.
  const D5 flat = {1e-7f, 1e-7f, 1e-7f, 1e-7f, -3.5e-7f};
  const D5 first = {1e20f, 0.0f, 0.0f, 0.0f, 0.0f};
  struct Case {
    const char* name;
    D5 DELTA;
    int slot, NCY;
    float RES;
    CycleStop want;
  };
  const Case cases[] = {
      {"no test before cycle 5", same, 4, 4, 0.0f, CycleStop::None},
      {"cycle 5 holds the first decrease", first, 5, 5, 1.0f, CycleStop::None},
      {"five equal decreases", same, 3, 8, 1.0f, CycleStop::Sluggish},
      {"sluggish before a small residual", same, 3, 8, 0.0f, CycleStop::Sluggish},
      {"slowing decrease goes on", falling, 5, 10, 1.0f, CycleStop::None},
      {"mean change below 1e-7", flat, 5, 10, 1.0f, CycleStop::Flat},
      {"cycle 500", falling, 5, 500, 1.0f, CycleStop::AllCycles},
      {"cycle 500 before a small residual", falling, 5, 500, 1e-8f, CycleStop::AllCycles},
      {"residual below 1e-7", falling, 5, 20, 5e-8f, CycleStop::SmallResidual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cycle_stop(c.DELTA, c.slot, c.NCY, c.RES), c.want);
  }
}

// N = 8, h = 4: the centre moves freely, then 5 and 3, 6 and 2, 7 and 1, each between 0 and its
// updated inner neighbour; element 8 is never touched. Values are binary fractions, exact.
TEST(DirectCycles, BoundedUpdateOutwardFromTheCentre) {
  struct Case {
    const char* name;
    std::vector<float> U, D;
    float STEP;
    std::vector<float> want;
  };
  const Case cases[] = {
      // 1 + 0.5*4 = 3 is cut to the centre's 1 on both sides; 0.5*1 = 0.5 stays under 1;
      // 0.5*3 = 1.5 is cut to 1; 0.5*2 = 1 is cut to 0.5; 0.5*(-2) = -1 is raised to 0.
      {"flanks cut by inner neighbours and by 0",
       {0, 0, 1, 1, 1, 0, 0, 0.25f},
       {-2, 3, 4, 0, 4, 1, 2, 1},
       0.5f,
       {0, 1, 1, 1, 1, 0.5f, 0.5f, 0.25f}},
      // The centre falls to 1 - 0.75 = 0.25 and caps the flanks at its new value.
      {"the updated centre caps the flanks",
       {0, 0, 0.5f, 1, 0.5f, 0, 0, 0},
       {0, 0, 0, -1.5f, 0, 0, 0, 0},
       0.5f,
       {0, 0, 0.25f, 0.25f, 0.25f, 0, 0, 0}},
      // The centre may go negative; the flanks then stay at 0.
      {"negative centre",
       {0, 0, 0.25f, 0.125f, 0.25f, 0, 0, 0},
       {1, 1, 1, -1, 1, 1, 1, 1},
       0.5f,
       {0, 0, 0, -0.375f, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile U, D;
    for (int i = 1; i <= 8; ++i) {
      U(i) = c.U[static_cast<std::size_t>(i - 1)];
      D(i) = c.D[static_cast<std::size_t>(i - 1)];
    }
    bounded_update(U, D, c.STEP, 8);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(U(i), c.want[static_cast<std::size_t>(i - 1)]) << i;
  }
}

// The Gaussian fit is used when the broadened width is at most 1.01 times the reference's.
TEST(Direct, GaussianBranchUpToExactlyOnePercentWider) {
  const float FWHMR = 4.0f * 0.02f * 0.017453292f;
  struct Case {
    const char* name;
    float FWHMB;
    bool gaussian;
  };
  const Case cases[] = {
      {"exactly 1.01 times", 1.01f * FWHMR, true},
      {"one float step wider", std::nextafter(1.01f * FWHMR, 1.0f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Small run(32);
    test::load_pair(*run.rs, {32, 25, 4.0f, 4.0f, 10000.0f, 0.0f, 0});
    run.rs->IO.FWHMR = FWHMR;
    run.rs->IO.FWHMB = c.FWHMB;
    run.rs->IO.DAMP = 0.125f;
    DIRECT(DirectContext::of(*run.rs));
    const std::vector<std::string> console = run.console();
    ASSERT_FALSE(console.empty());
    const std::vector<std::string> small = {
        " THE BROADENING IS VERY SMALL ---", " CHECK THAT THE INPUT FILES ARE NOT INTERCHANGED ",
        " WITH RESPECT TO THE REFERENCE AND BROADENED  PATTERNS."};
    if (c.gaussian) {
      EXPECT_EQ(console, std::vector<std::string>{" THE BROADENING IS VERY SMALL ---"});
      EXPECT_EQ(run.report(), small);
      EXPECT_EQ(run.rs->IO.DAMP, 0.125f);  // the Gaussian fit leaves the step factor
    } else {
      EXPECT_EQ(console.front(),
                free_format({" Deconvolute the unfolded profile from the broadened.", LABEL}));
      EXPECT_TRUE(run.report().empty());
    }
  }
}

// A broadened profile made in double precision as the convolution of a known Gaussian
// 0.3*exp(-0.05*(j-h)^2) with a three-point reference: the fit must find that Gaussian. Its
// start width is ln 2*(2*0.001/0.0083)^2 = 0.0402, near the true 0.05.
TEST(DirectGauss, FindsTheGaussianThatMadeTheBroadenedProfile) {
  const int N = 64, h = 32;
  const double A = 0.3, W = 0.05;
  Small run(N);
  run.rs->SSCAL.SDEL = 0.001f;
  run.rs->IO.FWHMR = 0.01f;
  run.rs->IO.FWHMB = 0.0183f;
  const double ref[3] = {0.25, 0.5, 0.25};  // at h-1, h, h+1
  auto model = [&](int j) { return A * std::exp(-std::min(W * (j - h) * (j - h), 20.0)); };
  for (int k = 0; k < 3; ++k) run.d->REFD(h - 1 + k) = static_cast<float>(ref[k]);
  for (int i = 1; i <= N; ++i) {
    double c = 0.0;
    for (int k = -1; k <= 1; ++k) {
      if (i - k >= 1 && i - k <= N) c += model(i - k) * ref[k + 1];  // m = h + k, j = i - k
    }
    run.d->BROD(i) = static_cast<float>(c);
  }
  direct_gauss(DirectContext::of(*run.rs), *run.d);
  for (int j = 1; j <= N; ++j) EXPECT_NEAR(run.d->UNFD(j), model(j), 2e-6) << j;
  EXPECT_EQ(run.report().size(), 3u);  // the three small-broadening lines, no warning
}

// The coefficients kept from the transform of the unfolded profile, for reflection 2.
// - A box of five equal points around the centre (N = 8): its coefficients are
//   sin(5*pi*n/8)/(5*sin(pi*n/8)): 1, cot(pi/8)/5 = 0.4828427, then -0.2 at n = 2, so two
//   are kept.
// - A single point: every coefficient is 1, so NSTOK or N/2 decides.
TEST(DirectResult, KeepsTheLeadingPositiveCoefficients) {
  struct Case {
    const char* name;
    int N, NSTOK;
    std::vector<int> points;  // elements set to 1
    int NCOEF;
    std::vector<float> FCOEF;  // the kept ones
  };
  const Case cases[] = {
      {"box of five", 8, 8, {2, 3, 4, 5, 6}, 2, {1.0f, 0.4828427f}},
      {"single point, N/2 below NSTOK", 32, 20, {16}, 16, std::vector<float>(16, 1.0f)},
      {"single point, NSTOK below N/2", 64, 20, {32}, 20, std::vector<float>(20, 1.0f)},
      {"single point, NSTOK = N", 64, 64, {32}, 32, std::vector<float>(32, 1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Small run(c.N, 2);
    run.rs->FOUR.NSTOK = c.NSTOK;
    run.rs->RECRD9.REFY.fill(7.0f);
    run.rs->FOUR.FCTAB(1, 1) = 5.0f;  // another reflection's column stays
    for (int p : c.points) run.d->UNFD(p) = 1.0f;
    direct_result(DirectContext::of(*run.rs), *run.d);
    EXPECT_EQ(run.rs->EMERG.NCOEF(2), c.NCOEF);
    EXPECT_EQ(run.rs->EMERG.NMAG, c.NCOEF);
    for (int s = 1; s <= MAXCOF; ++s) {
      SCOPED_TRACE("coefficient " + std::to_string(s));
      const float want = s <= c.NCOEF ? c.FCOEF[static_cast<std::size_t>(s - 1)] : 0.0f;
      EXPECT_NEAR(run.rs->FOUR.FCOEF(s), want, 1e-6f);
      EXPECT_EQ(run.rs->FOUR.FCTAB(s, 2), run.rs->FOUR.FCOEF(s));
      EXPECT_NEAR(run.rs->EMERG.STKMAG(s), s <= c.NCOEF ? std::fabs(want) : 1.0f, 1e-6f);
    }
    EXPECT_EQ(run.rs->FOUR.FCTAB(1, 1), 5.0f);
    // The unfolded profile, of unit area, in REFY with its centre at N/2; zero beyond.
    const float height = 1.0f / static_cast<float>(c.points.size());
    for (int i = 1; i <= 2048; ++i) {
      const bool on = std::find(c.points.begin(), c.points.end(), i) != c.points.end();
      EXPECT_EQ(run.rs->RECRD9.REFY(i), on ? height : 0.0f) << i;
    }
    EXPECT_TRUE(run.report().empty());
  }
}

// An unfolded profile of zeros, or of negative area, has no positive zeroth coefficient: no
// coefficient is kept, with a warning, and every value stays finite. So for an area of 1e-30:
// below 1 it is not divided, and its square 1e-60 is below the smallest float (1.4e-45), so
// there is no factor to normalise the coefficients by.
TEST(DirectResult, NoPositiveAreaKeepsNoCoefficientWithAWarning) {
  for (float centre : {0.0f, -1.0f, 1e-30f}) {
    SCOPED_TRACE(centre);
    Small run(32);
    run.rs->EMERG.NCOEF(1) = 9;
    run.d->UNFD(16) = centre;
    direct_result(DirectContext::of(*run.rs), *run.d);
    EXPECT_EQ(run.rs->EMERG.NCOEF(1), 0);
    EXPECT_EQ(run.rs->EMERG.NMAG, 0);
    EXPECT_EQ(run.report(),
              std::vector<std::string>{" WARNING - THE UNFOLDED PROFILE OF    1   1   1 HAS NO "
                                       "POSITIVE AREA: NO FOURIER COEFFICIENT IS KEPT."});
    for (int s = 1; s <= 32; ++s) {
      EXPECT_TRUE(std::isfinite(run.rs->FOUR.STOKES(s).re) &&
                  std::isfinite(run.rs->FOUR.STOKES(s).im))
          << s;
    }
    for (int s = 1; s <= MAXCOF; ++s) {
      EXPECT_EQ(run.rs->FOUR.FCOEF(s), 0.0f);
      EXPECT_EQ(run.rs->EMERG.STKMAG(s), 1.0f);
    }
  }
}

// A reference that is a single point at element 1 (N = 32, h = 16) reaches element j of the
// unfolded profile only from i = j - 15, so H(j) = 0 for j = 1..15: those fifteen points get
// no correction and stay 0, with a warning, and nothing becomes NaN.
TEST(DirectCycles, ReferenceThatMissesPointsLeavesThemWithAWarning) {
  Small run(32);
  run.d->REFD(1) = 1.0f;
  for (int i = 10; i <= 20; ++i) run.d->BROD(i) = 0.1f;
  direct_cycles(DirectContext::of(*run.rs), *run.d);
  EXPECT_EQ(run.report(),
            (std::vector<std::string>{
                " WARNING - THE REFERENCE PROFILE OF    1   1   1 IS ZERO WHEREVER IT REACHES   "
                "15 POINTS OF THE UNFOLDED PROFILE:",
                " THE CONVOLUTION CYCLES LEAVE THOSE POINTS UNCHANGED."}));
  EXPECT_TRUE(all_finite(run.d->UNFD, 32));
  for (int j = 1; j <= 15; ++j) EXPECT_EQ(run.d->UNFD(j), 0.0f) << j;
}

// A reference of zeros makes every sum of the Gaussian fit zero, DET = 0: the fit keeps its
// start, AMP = 1 and WID = min(ln 2*(2*0.001/1e-6)^2, 2.7) = 2.7 (the width difference 0 is
// raised to 1e-6), and says so.
TEST(DirectGauss, SingularFitKeepsItsStartWithAWarning) {
  Small run(32);
  run.rs->SSCAL.SDEL = 0.001f;
  run.rs->IO.FWHMR = run.rs->IO.FWHMB = 0.01f;
  run.d->BROD(16) = 1.0f;
  direct_gauss(DirectContext::of(*run.rs), *run.d);
  const std::vector<std::string> report = run.report();
  ASSERT_EQ(report.size(), 5u);
  EXPECT_EQ(report[3], " WARNING - THE GAUSSIAN FIT OF    1   1   1 IS SINGULAR IN ITERATION  1:");
  EXPECT_EQ(report[4], " ITS AMPLITUDE  0.10000E+01 AND WIDTH  0.27000E+01 ARE KEPT.");
  // exp(-2.7 k^2), the exponent cut at 20 from k = 3 on (2.7*9 = 24.3).
  const float want[4] = {1.0f, 0.06720551f, 2.0399503e-5f, 2.0611536e-9f};
  for (int k = 0; k <= 15; ++k) {
    SCOPED_TRACE(k);
    const float w = want[std::min(k, 3)];
    EXPECT_NEAR(run.d->UNFD(16 + k), w, 1e-6f * w);
    EXPECT_NEAR(run.d->UNFD(16 - k), w, 1e-6f * w);
  }
}

}  // namespace
}  // namespace granul

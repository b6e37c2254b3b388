// SETLIM and SETPAR: the scan for the limit, the warnings for fewer than two usable ratios, the
// damping fits and their failure lines, and the rewriting of the table by method signal.
#include "deconv/limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/run_state.h"

namespace granul {
namespace {

// A pair with reference coefficients 0.9 at every harmonic and the Stokes ratios r(h): the
// broadened coefficients are 0.9 r(h), the ratio table holds r(h) on both halves.
struct Pair {
  std::unique_ptr<RunState> rs = std::make_unique<RunState>();
  int N;

  Pair(int n, const std::function<double(int)>& ratio) : N(n) {
    set_start_values(*rs);
    rs->IO.LUREP = 6;
    rs->units.open_memory(6, "R.GPN");
    rs->IO.IREF = 1;
    rs->EMERG.NFFT = N;
    rs->EMERG.NHALF = N / 2;
    rs->EMERG.RFWHM(1) = 1.0f;
    rs->FOUR.FREF(1) = rs->FOUR.FBRO(1) = rs->FOUR.STOKES(1) = Complex{1.0f, 0.0f};
    for (int h = 1; h <= N / 2; ++h) {
      const float r = static_cast<float>(ratio(h));
      both(rs->FOUR.FREF, h, {0.9f, 0.0f});
      both(rs->FOUR.FBRO, h, {0.9f * r, 0.0f});
      both(rs->FOUR.STOKES, h, {r, 0.0f});
    }
  }
  // Harmonic h and its mirror (the mirror gets the conjugate).
  template <int M>
  void both(Table<Complex, M>& t, int h, Complex v) const {
    t(h + 1) = v;
    t(N + 1 - h) = Complex{v.re, -v.im};
  }
  const std::vector<std::string>& lines() const { return rs->units.lines(6); }
  const Complex& S(int k) const { return rs->FOUR.STOKES(k); }
};

double gauss_ratio(int h) { return std::exp(-0.05 * h * h); }  // falls to 0.0067 at h = 10

int count_lines(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& l : lines) n += l == text ? 1 : 0;
  return n;
}

TEST(Setlim, ScanStopsAtTheFirstNoisyHarmonic) {
  // Ratios exp(-0.05 h^2), broadened 0.9 r(h): with RFWHM = 1 the noise region (Re FBRO < 0.1)
  // begins at h = 7. NLIM = 10; method signal 2 keeps elements up to L, zeroes the rest, and
  // NCOEF = L + 3.
  struct Case {
    const char* name;
    std::function<void(Pair&)> change;
    int L;
  };
  const std::vector<Case> cases = {
      {"falling ratios run through", [](Pair&) {}, 10},
      {"broadened as large as the reference in the noise region",
       [](Pair& p) { p.both(p.rs->FOUR.FREF, 8, p.rs->FOUR.FBRO(9)); }, 8},
      {"only the mirror as large",
       [](Pair& p) { p.rs->FOUR.FREF(p.N + 1 - 8) = p.rs->FOUR.FBRO(p.N + 1 - 8); }, 8},
      {"as large, but outside the noise region",
       [](Pair& p) { p.both(p.rs->FOUR.FREF, 3, p.rs->FOUR.FBRO(4)); }, 10},
      {"magnitudes rise in the noise region",  // 0.1 after 0.086 at h = 7
       [](Pair& p) {
         p.both(p.rs->FOUR.STOKES, 8, {0.1f, 0.0f});
       },
       8},
      {"magnitudes rise outside the noise region",  // 0.7 after 0.638
       [](Pair& p) {
         p.both(p.rs->FOUR.STOKES, 4, {0.7f, 0.0f});
       },
       10},
      {"a rise on one half outweighed by the fall on the other",  // (+0.014 - 0.086) / 2
       [](Pair& p) {
         p.rs->FOUR.STOKES(9) = {0.1f, 0.0f};
         p.rs->FOUR.STOKES(p.N + 1 - 8) = {0.0f, 0.0f};
       },
       10},
      {"noise from the first harmonic, falling magnitudes",
       [](Pair& p) { p.rs->EMERG.RFWHM(1) = 0.01f; }, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p(32, gauss_ratio);
    p.rs->EMERG.MSIGR(1) = 2;
    c.change(p);
    const Complex kept = p.S(c.L);
    SETLIM(LimitContext::of(*p.rs), 10);
    EXPECT_EQ(p.rs->EMERG.NCOEF(1), c.L + 3);
    EXPECT_EQ(p.rs->EMERG.NMAG, c.L + 3);
    EXPECT_EQ(p.S(c.L), kept);
    EXPECT_EQ(p.S(c.L + 1), (Complex{0.0f, 0.0f}));
  }
}

TEST(Setlim, FewerThanTwoUsableRatios) {
  const std::string ill = " ****WARNING**** STOKES COEFFICIENTS ARE ILL BEHAVED";
  const std::string large = " THE BROADENING IS VERY VERY LARGE.";
  const std::vector<std::string> hook = {
      " ATTEMPT TO INTERPRET A PATTERN WHICH  SHOWS SIGNS OF A \"HOOK\".",
      " THE INITIAL SLOPE OF THE STOKES  COEFFICIENTS =   0.000"};
  const std::vector<std::string> small = {
      " THE BROADENING IS VERY SMALL ---", " CHECK THAT THE INPUT FILES ARE NOT INTERCHANGED ",
      " WITH RESPECT TO THE REFERENCE AND BROADENED  PATTERNS.",
      // SETPAR(24, 30) on a flat table: every ln is 0 and DAMP is 0, so every b is 0.
      " FAILURE IN THE LEAST-SQUARES FITTING PROCEEDURE  DAMP =  0 EXPON =  2"};
  const float e20 = std::exp(-20.0f);
  std::vector<float> flat(30, 1.0f);  // the very small case: elements 1..30 are 1
  for (float v : {0.75f, 0.5f, 0.25f, 0.0f}) flat.push_back(v);
  struct Case {
    const char* name;
    int N;
    float second;  // Re STOKES(2)
    int signal;
    std::vector<std::string> lines;  // after the warning line
    float DAMP;
    int NCOEF;
    std::vector<float> elements;  // elements 1, 2, ... afterwards
  };
  const std::vector<Case> cases = {
      // Q = 0.25 STOKES(1): a fall by quarters from element 1, zero from element 5 on.
      {"very very large, signal 1", 64, 0.0f, 1, {large}, -20.0f, 4, {1, .75f, .5f, .25f, 0, 0}},
      // The damping function with |DAMP| = 20: exp(-20 (n-1)^2) stays at its floor e^-20.
      {"very very large, signal 0", 64, 0.0f, 0, {large}, -20.0f, 4, {1, e20, e20, e20, e20}},
      // DAMP = -ln(Re STOKES(1)) / max(0, 1) = 0; no fit for L = 1.
      {"hook", 64, 0.5f, 1, hook, 0.0f, 4, {1, .75f, .5f, .25f, 0}},
      // L = 30: elements 31..33 fall by quarters of element 30, NCOEF = 33; step 5 sets DAMP
      // from ln of element 29, which is 0.
      {"very small", 128, 0.95f, 1, small, 0.0f, 33, flat},
      {"very small, table shorter than 30", 16, 0.95f, 1, small, 0.0f, 33, flat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p(c.N, [](int) { return 0.0; });
    p.both(p.rs->FOUR.STOKES, 1, {c.second, 0.0f});
    p.rs->EMERG.MSIGR(1) = c.signal;
    SETLIM(LimitContext::of(*p.rs), 1);
    std::vector<std::string> want = {ill};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(p.lines(), want);
    EXPECT_EQ(p.rs->IO.DAMP, c.DAMP);
    EXPECT_EQ(p.rs->EMERG.DAMPR(1), c.DAMP);
    EXPECT_EQ(p.rs->IO.EXPON, 2.0f);
    EXPECT_EQ(p.rs->EMERG.NCOEF(1), c.NCOEF);
    const int upto = std::min(static_cast<int>(c.elements.size()), c.N / 2 + 1);
    for (int k = 1; k <= upto; ++k) {
      EXPECT_FLOAT_EQ(p.S(k).re, c.elements[static_cast<std::size_t>(k - 1)]) << "element " << k;
      if (k >= 2) {
        EXPECT_EQ(p.S(c.N + 2 - k).re, p.S(k).re) << "mirror of " << k;
      }
    }
    for (int n = 1; n <= MAXCOF; ++n) {  // real parts up to NSTOK, and only within the half
      const float want_f = n <= c.N / 2 ? p.S(n).re : 0.0f;
      ASSERT_EQ(p.rs->FOUR.FCOEF(n), want_f) << "FCOEF " << n;
    }
  }
}

// Ratios of an exact damping model exp(-0.3 (n-1)^1.2) on elements n: both fits recover it.
double model_element(int n) { return std::exp(-0.3 * std::pow(n - 1.0, 1.2)); }

TEST(Setlim, FitsAndRewritingAtTwelve) {
  // NLIM = 12, no stop in the scan; NSTOK = 14 so FCOEF(15) is 0 although element 15 is not.
  struct Case {
    int signal;
    bool kept_to_limit;  // elements 2..12 unchanged
    const char* beyond;  // what elements above 12 become
  };
  for (const Case& c : std::vector<Case>{
           {0, false, "damping"}, {1, true, "quarters"}, {2, true, "zero"}, {3, true, "damping"}}) {
    SCOPED_TRACE("signal " + std::to_string(c.signal));
    Pair p(64, [](int h) { return model_element(h + 1); });
    p.rs->EMERG.MSIGR(1) = c.signal;
    p.rs->FOUR.NSTOK = 14;
    SETLIM(LimitContext::of(*p.rs), 12);
    const RecordIO& io = p.rs->IO;
    EXPECT_TRUE(p.lines().empty());
    EXPECT_NEAR(io.DAMP, 0.3, 1e-3);
    EXPECT_NEAR(io.EXPON, 1.2, 1e-3);
    EXPECT_EQ(p.rs->EMERG.DAMPR(1), io.DAMP);
    EXPECT_EQ(p.rs->EMERG.EXPNR(1), io.EXPON);
    EXPECT_EQ(p.rs->EMERG.NCOEF(1), 15);
    const float S12 = static_cast<float>(model_element(12));
    for (int n = 2; n <= 33; ++n) {
      SCOPED_TRACE("element " + std::to_string(n));
      double want = 0.0;
      if (n <= 12 && c.kept_to_limit) {
        want = model_element(n);
      } else if (std::string(c.beyond) == "damping") {  // fitted values near 0.3 and 1.2
        want = std::exp(-0.3 * std::pow(n - 1.0, 1.2));
      } else if (std::string(c.beyond) == "quarters" && n <= 15) {
        want = S12 * (1.0 - 0.25 * (n - 12));
      }
      EXPECT_NEAR(p.S(n).re, want, 1e-6 + 0.01 * want);
      EXPECT_EQ(p.S(64 + 2 - n).re, p.S(n).re);
      if (n <= 15) {
        EXPECT_FLOAT_EQ(p.rs->EMERG.STKMAG(n), static_cast<float>(model_element(n)));
      }
      const float f = n <= 14 ? p.S(n).re : 0.0f;
      EXPECT_EQ(p.rs->FOUR.FCOEF(n), f);
      EXPECT_EQ(p.rs->FOUR.FCTAB(n, 1), f);
    }
    EXPECT_EQ(p.rs->EMERG.STKMAG(16), 1.0f);  // not measured beyond NMAG = 15
  }
}

TEST(Setlim, NumberOfFits) {
  // Ratios exp(-0.05 (n-1)^2): the first estimate is exact, so each fit takes no step and fails
  // on DAMP < 0.1 with one line: the lines count the fits. A flat table of ones gives DAMP = 0
  // and a singular fit each time, and DAMP < 1e-5 asks for the second fit even with signal 0.
  const std::string damp_line = " FAILURE TO FIT THE DAMP PARAMETER BY LEAST SQUARES";
  const std::string singular =
      " FAILURE IN THE LEAST-SQUARES FITTING PROCEEDURE  DAMP =  0 EXPON =  2";
  struct Case {
    const char* name;
    bool flat;
    int signal, L;
    int fits;
  };
  const std::vector<Case> cases = {
      {"signal 1, L = 12: whole region, then the last seven", false, 1, 12, 2},
      {"signal 2, L = 12", false, 2, 12, 2},
      {"signal 3, L = 12", false, 3, 12, 2},
      {"signal 0, L = 12: whole region only", false, 0, 12, 1},
      {"signal 1, L = 8: too few for the noise region", false, 1, 8, 1},
      {"signal 1, L = 9", false, 1, 9, 2},
      {"signal 0, no damping found", true, 0, 12, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p(64, [&](int h) { return c.flat ? 1.0 : std::exp(-0.05 * h * h); });
    p.rs->EMERG.MSIGR(1) = c.signal;
    SETLIM(LimitContext::of(*p.rs), c.L);
    EXPECT_EQ(count_lines(p.lines(), c.flat ? singular : damp_line), c.fits);
    EXPECT_EQ(p.lines().size(), static_cast<std::size_t>(c.fits));
    EXPECT_NEAR(p.rs->IO.DAMP, c.flat ? 0.0 : 0.05, 1e-6);
  }
}

TEST(Setlim, NoiseFitOnCoefficientsAtTheFloorClampsTheExponent) {
  // Elements 6..12 below the 1e-6 floor: the last seven all give ln 1e-6, a constant, which
  // the model fits with EXPON = 0 and DAMP = -ln 1e-6 = 13.8155; EXPON is raised to 0.25.
  // Re STOKES(12) <= 1e-4 makes the first estimate DAMP = 20.
  Pair p(64, [](int h) { return h + 1 >= 6 ? 1e-7 : std::exp(-0.5 * h); });
  SETLIM(LimitContext::of(*p.rs), 12);
  EXPECT_NEAR(p.rs->EMERG.DAMPR(1), 13.8155, 1e-2);
  EXPECT_EQ(p.rs->EMERG.EXPNR(1), 0.25f);
  EXPECT_EQ(p.rs->IO.EXPON, 0.25f);
}

TEST(Setlim, LimitBeyondTheCoefficientTable) {
  // N = 256, ratios 1 - 0.005 h well above the noise: L = NLIM = 120, NMAG = 123 but only 120
  // coefficients are kept and measured.
  Pair p(256, [](int h) { return 1.0 - 0.005 * h; });
  p.rs->EMERG.MSIGR(1) = 2;
  SETLIM(LimitContext::of(*p.rs), 120);
  EXPECT_EQ(p.rs->EMERG.NMAG, 123);
  EXPECT_EQ(p.rs->EMERG.NCOEF(1), 120);
  EXPECT_FLOAT_EQ(p.rs->FOUR.FCOEF(120), 0.405f);  // harmonic 119
  EXPECT_FLOAT_EQ(p.rs->EMERG.STKMAG(120), 0.405f);
  EXPECT_EQ(p.S(121).re, 0.0f);
}

TEST(Setpar, WeightedFitConverges) {
  // |ln CTAB(n)| = 0.30, 0.75, 1.40, 2.00, 2.90 at n = 2..6 follow no model exactly; the fit
  // ends at the minimum of sum w (|y| - DAMP (n-1)^EXPON)^2 with w = 1/(7 - n)^p. Worked apart
  // from the fit: for each EXPON the best DAMP is a linear least-squares value, and a fine
  // scan of EXPON finds the minimum of the sum.
  struct Case {
    float p;
    double DAMP, EXPON;
  };
  for (const Case& c : std::vector<Case>{
           {0.0f, 0.27535, 1.45575}, {1.0f, 0.26412, 1.48528}, {3.0f, 0.23904, 1.55015}}) {
    SCOPED_TRACE("weight power " + std::to_string(c.p));
    Pair p(64, [](int) { return 0.0; });
    const std::vector<double> y = {0.30, 0.75, 1.40, 2.00, 2.90};
    for (int n = 2; n <= 6; ++n) {
      p.rs->FOUR.STOKES(n) = {static_cast<float>(std::exp(-y[static_cast<std::size_t>(n - 2)])),
                              0.0f};
    }
    p.rs->EMERG.WPOWR(1) = c.p;
    p.rs->IO.DAMP = 0.3f;
    p.rs->IO.EXPON = 1.2f;
    SETPAR(LimitContext::of(*p.rs), 2, 6, p.rs->FOUR.STOKES, p.rs->EMERG.WPOWR);
    EXPECT_TRUE(p.lines().empty());
    EXPECT_NEAR(p.rs->IO.DAMP, c.DAMP, 5e-4);
    EXPECT_NEAR(p.rs->IO.EXPON, c.EXPON, 1e-3);
  }
}

TEST(Setpar, FailureLines) {
  struct Case {
    const char* name;
    std::function<double(int)> element;
    int NFIRST, NLAST;
    float D0, E0;
    std::vector<std::string> lines;
    float DAMP, EXPON, tolerance;
  };
  const std::vector<Case> cases = {
      // Data exp(-0.05 (n-1)^2) with EXPON right: each step is 2/3 of the way in DAMP alone,
      // 0.3 -> 0.13333, then 0.13333 -> 0.0778 < 0.1 fails; the first step is kept.
      {"DAMP below 0.1",
       [](int n) { return std::exp(-0.05 * (n - 1) * (n - 1)); },
       2,
       8,
       0.3f,
       2.0f,
       {" FAILURE TO FIT THE DAMP PARAMETER BY LEAST SQUARES"},
       0.13333f,
       2.0f,
       1e-4f},
      // Two elements, two unknowns: element 2 fixes DAMP = 0.15 (dD = 0); element 3 asks
      // 0.15 * 2^E = 13 from E = 5.5: dE = (2/3) (13 - 6.788) / (0.15 * 45.25 * ln 2) = 0.88.
      {"EXPON beyond 6",
       [](int n) { return n == 2 ? std::exp(-0.15) : std::exp(-13.0); },
       2,
       3,
       0.15f,
       5.5f,
       {" FAILURE TO FIT THE EXPON PARAMETER BY LEAST SQUARES"},
       0.15f,
       5.5f,
       1e-3f},
      // All ln 1 = 0 with DAMP = 0: every b is 0, so DET = 0; the start values come back.
      {"singular",
       [](int) { return 1.0; },
       2,
       12,
       0.0f,
       3.0f,
       {" FAILURE IN THE LEAST-SQUARES FITTING PROCEEDURE  DAMP =  0 EXPON =  3"},
       0.0f,
       3.0f,
       0.0f},
      // DAMP = 1e6 and EXPON = 6 up to n = 100: b^2 ~ 2e37, so SAA SBB leaves the float range.
      {"sums beyond the number range",
       [](int) { return std::exp(-1.0); },
       2,
       100,
       1e6f,
       6.0f,
       {" FAILURE IN THE LEAST-SQUARES FITTING PROCEEDURE  DAMP =  1000000 EXPON =  6",
        " THE NORMAL EQUATIONS EXCEED THE NUMBER RANGE: DAMP AND EXPON ARE RESTORED."},
       1e6f,
       6.0f,
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p(256, [](int) { return 0.0; });
    for (int n = c.NFIRST; n <= c.NLAST; ++n) {
      p.rs->FOUR.STOKES(n) = {static_cast<float>(c.element(n)), 0.0f};
    }
    p.rs->IO.DAMP = c.D0;
    p.rs->IO.EXPON = c.E0;
    SETPAR(LimitContext::of(*p.rs), c.NFIRST, c.NLAST, p.rs->FOUR.STOKES, p.rs->EMERG.WPOWR);
    EXPECT_EQ(p.lines(), c.lines);
    EXPECT_NEAR(p.rs->IO.DAMP, c.DAMP, c.tolerance);
    EXPECT_NEAR(p.rs->IO.EXPON, c.EXPON, c.tolerance);
  }
}

}  // namespace
}  // namespace granul

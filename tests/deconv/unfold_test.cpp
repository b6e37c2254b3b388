// REFTRN and RESHIF: the back-transform of the limited coefficients, its normalisation to unit
// value at the origin, the re-centred profile in REFY, and the two listings.
#include "deconv/unfold.h"
#include "control/run_state.h"
#include "support/run_state_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace granul {
namespace {

const std::string LABEL = "   1   1   1";

std::unique_ptr<RunState> table_state(int N, const std::function<Complex(int)>& harmonic) {
  auto rs = test::state_with_report();
  rs->IO.IREF = 1;
  rs->EMERGC.LABELS(1, 1) = LABEL;
  rs->EMERG.NFFT = N;
  rs->EMERG.NHALF = N / 2;
  for (int n = 0; n < N; ++n) rs->FOUR.STOKES(n + 1) = harmonic(n);
  rs->RECRD9.REFY.fill(7.0f);  // whatever the pair left there
  return rs;
}

// The coefficients of a profile with weight w at offset t: w exp(+2 pi i n t / N) (a profile
// leaning to positive offsets has positive imaginary parts).
Complex at_offset(int n, int t, int N, float w) {
  const double a = 2.0 * std::numbers::pi * n * t / N;
  return {w * static_cast<float>(std::cos(a)), w * static_cast<float>(std::sin(a))};
}

TEST(Reftrn, BackTransformIntoRefy) {
  struct Case {
    const char* name;
    int N;
    std::function<Complex(int)> harmonic;
    std::vector<float> refy;  // REFY(1..N); the origin sits at element N/2 + 1
  };
  std::vector<float> ones(16, 1.0f), origin(16, 0.0f), right2(16, 0.0f), left3(16, 0.0f);
  origin[8] = 1.0f;
  right2[8] = right2[10] = 1.0f;  // offsets 0 and +2: elements 9 and 11
  left3[8] = left3[5] = 1.0f;     // offsets 0 and -3: elements 9 and 6
  const std::vector<Case> cases = {
      // P(j) = sum of conj(S(k)) exp(...) = 1 at every j.
      {"origin coefficient only", 16,
       [](int n) {
         return Complex{n == 0 ? 1.0f : 0.0f, 0.0f};
       },
       ones},
      // P(1) = N c, every other P(j) = 0; normalised to 1 at the origin.
      {"every coefficient the same", 16,
       [](int) {
         return Complex{0.5f, 0.0f};
       },
       origin},
      {"half at the origin, half at +2", 16,
       [](int n) {
         const Complex b = at_offset(n, 2, 16, 0.5f);
         return Complex{0.5f + b.re, b.im};
       },
       right2},
      {"half at the origin, half at -3", 16,
       [](int n) {
         const Complex b = at_offset(n, -3, 16, 0.5f);
         return Complex{0.5f + b.re, b.im};
       },
       left3},
      // P(1) = 1 + 0.5, P(2) = 1 - 0.5; divided by 1.5: REFY(2) = 1, REFY(1) = 1/3.
      {"N = 2",
       2,
       [](int n) {
         return Complex{n == 0 ? 1.0f : 0.5f, 0.0f};
       },
       {1.0f / 3, 1.0f}},
      // S = (1, 0), (0, 1): P(1) = 1 - i, P(2) = 1 + i. The factor is the real 1/|P(1)| =
      // 1/sqrt(2), so both real parts become 0.70711 (a division by P(1) itself would leave
      // P(2) = i and REFY(1) = 0).
      {"N = 2, complex value at the origin",
       2,
       [](int n) {
         return n == 0 ? Complex{1.0f, 0.0f} : Complex{0.0f, 1.0f};
       },
       {0.70710678f, 0.70710678f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = table_state(c.N, c.harmonic);
    REFTRN(UnfoldContext::of(*rs));
    RESHIF(UnfoldContext::of(*rs));
    EXPECT_TRUE(rs->units.lines(6).empty());
    EXPECT_NEAR(std::hypot(rs->FOUR.STOKES(1).re, rs->FOUR.STOKES(1).im), 1.0, 1e-6);
    for (int i = 1; i <= c.N; ++i) {
      EXPECT_NEAR(rs->RECRD9.REFY(i), c.refy[static_cast<std::size_t>(i - 1)], 1e-5)
          << "REFY " << i;
    }
    for (int i = c.N + 1; i <= 2048; ++i) ASSERT_EQ(rs->RECRD9.REFY(i), 0.0f) << "REFY " << i;
  }
}

TEST(Reftrn, ZeroAtTheOriginIsLeftUnnormalised) {
  // N = 4, S = (1, 0, -1, 0): P(j) = 1 - (-1)^(j-1), so P = (0, 2, 0, 2) exactly. No factor
  // 1/|P(1)| exists; the profile stays as transformed and a line says so.
  auto rs = table_state(4, [](int n) {
    return Complex{n == 0 ? 1.0f : (n == 2 ? -1.0f : 0.0f), 0.0f};
  });
  REFTRN(UnfoldContext::of(*rs));
  RESHIF(UnfoldContext::of(*rs));
  EXPECT_EQ(rs->units.lines(6), (std::vector<std::string>{
                                    " WARNING - THE UNFOLDED PROFILE OF (   1   1   1) IS ZERO AT "
                                    "ITS ORIGIN: IT IS LEFT UNNORMALISED."}));
  // h = 2: REFY(3) = P(1), REFY(4) = P(2), REFY(2) = P(4), REFY(1) = P(3).
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(rs->RECRD9.REFY(i),
                    (std::vector<float>{0, 2, 0, 2})[static_cast<std::size_t>(i - 1)]);
  }
}

TEST(Reftrn, ListingsOfTheTableAndOfTheResult) {
  // N = 2: both blocks show elements 1 and 2. Before: (1, 0) and (0.5, 0); after: 1 and 1/3.
  auto rs = table_state(2, [](int n) { return Complex{n == 0 ? 1.0f : 0.5f, 0.0f}; });
  rs->IO.LVOLUM = 1;
  rs->IO.LFCOEF = 1;
  REFTRN(UnfoldContext::of(*rs));
  const std::string before =
      "       1   0.10000E+01   0.00000E+00         2   0.50000E+00   0.00000E+00";
  const std::string after =
      "       1   0.10000E+01   0.00000E+00         2   0.33333E+00   0.00000E+00";
  EXPECT_EQ(
      rs->units.lines(6),
      (std::vector<std::string>{
          " STOKES MODIFIED FOURIER COEFFICIENT FOR (   1   1   1) BROAD AND REFERENCE "
          "REFLECTION PAIR.  ONLY    1 SHOWN.",
          before, before,
          " UNFOLDED FOURIER COEFFICIENTS FOR (   1   1   1) REFLECTION PAIR.  ONLY    1 SHOWN.",
          after, after}));
}

TEST(Reftrn, ListingBlocksShowEveryElementOnce) {
  // NROW = (N/2 + 1)/2 rows in each block: the first half, then the second half of the table.
  struct Case {
    int N;
    std::vector<std::pair<int, int>> rows;
  };
  for (const Case& c : std::vector<Case>{
           {4, {{1, 2}, {3, 4}}},
           {8, {{1, 3}, {2, 4}, {5, 7}, {6, 8}}},
           {16, {{1, 5}, {2, 6}, {3, 7}, {4, 8}, {9, 13}, {10, 14}, {11, 15}, {12, 16}}}}) {
    SCOPED_TRACE("N = " + std::to_string(c.N));
    auto rs = table_state(c.N, [](int n) { return Complex{n == 0 ? 1.0f : 0.0f, 0.0f}; });
    rs->IO.LVOLUM = 1;
    REFTRN(UnfoldContext::of(*rs));
    const std::vector<std::string>& lines = rs->units.lines(6);
    ASSERT_EQ(lines.size(), 1 + c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const std::string& row = lines[i + 1];
      EXPECT_EQ(std::stoi(row.substr(1, 7)), c.rows[i].first);     // I7
      EXPECT_EQ(std::stoi(row.substr(36, 10)), c.rows[i].second);  // I10 after 2E14.5
    }
  }
}

}  // namespace
}  // namespace granul

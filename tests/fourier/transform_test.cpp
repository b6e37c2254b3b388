// FTRANS: coefficients of a centred profile, normalised to a unit zeroth coefficient, with the
// order N/2 left unscaled and the upper half filled by conjugate symmetry.
#include "fourier/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace granul {
namespace {

constexpr double TOL = 2e-6;

// A table of profile offsets: entry 1 the centre, 1 + t offset +t, N + 1 - t offset -t.
template <int M>
void place(Table<Complex, M>& c, int N, int offset, float value) {
  c(offset >= 0 ? 1 + offset : N + 1 + offset).re = value;
}

template <int M>
std::unique_ptr<Table<Complex, M>> garbage_table() {
  auto c = std::make_unique<Table<Complex, M>>();
  c->fill(Complex{0.0f, 99.0f});  // imaginary parts on entry must not matter
  for (int i = 1; i <= M; ++i) (*c)(i).re = 0.0f;
  return c;
}

TEST(Ftrans, CentreValueAloneGivesOnesAndTheUnscaledOrderHalf) {
  // X(k) = a for every k; divided by |X(0)| = a except entry N/2 + 1, which keeps a.
  for (int N : {4, 6, 8, 10, 2048}) {  // 6 and 10 end on odd pieces of every loop
    SCOPED_TRACE("N = " + std::to_string(N));
    auto w = std::make_unique<Table<float, 2050>>();
    auto c = garbage_table<2049>();
    place(*c, N, 0, 3.5f);
    EXPECT_TRUE(FTRANS(*w, *c, N, N / 2));
    for (int i = 1; i <= N; ++i) {
      const double want = i == N / 2 + 1 ? 3.5 : 1.0;
      EXPECT_NEAR((*c)(i).re, want, TOL) << "entry " << i;
      EXPECT_NEAR((*c)(i).im, 0.0, TOL) << "entry " << i;
    }
    if (N < 2049) {
      EXPECT_EQ((*c)(N + 1), (Complex{0.0f, 99.0f}));  // beyond N untouched
    }
  }
}

TEST(Ftrans, ThreePointProfileGivesRaisedCosines) {
  // p(0) = 2, p(+1) = p(-1) = 1: X(k) = 2 + 2 cos(2 pi k / N), X(0) = 4.
  const int N = 16;
  auto w = std::make_unique<Table<float, 2050>>();
  auto c = garbage_table<2048>();
  place(*c, N, 0, 2.0f);
  place(*c, N, 1, 1.0f);
  place(*c, N, -1, 1.0f);
  EXPECT_TRUE(FTRANS(*w, *c, N, N / 2));
  for (int k = 0; k < N / 2; ++k) {
    const double want = (1.0 + std::cos(2.0 * M_PI * k / N)) / 2.0;
    EXPECT_NEAR((*c)(k + 1).re, want, TOL) << "k = " << k;
    EXPECT_NEAR((*c)(k + 1).im, 0.0, TOL) << "k = " << k;
    if (k >= 1) {
      EXPECT_NEAR((*c)(N + 1 - k).re, want, TOL) << "mirror of k = " << k;
      EXPECT_NEAR((*c)(N + 1 - k).im, 0.0, TOL) << "mirror of k = " << k;
    }
  }
  EXPECT_NEAR((*c)(N / 2 + 1).re, 0.0, TOL);  // X(N/2) = 2 - 2, unscaled
}

TEST(Ftrans, WeightAtOffsetPlusOneLeansToPositiveSine) {
  // p(+1) = 5 alone: X(k) = 5 exp(+2 pi i k / N); entry 2 = cos + i sin, entry N its conjugate.
  const int N = 8;
  auto w = std::make_unique<Table<float, 2050>>();
  auto c = garbage_table<2048>();
  place(*c, N, 1, 5.0f);
  EXPECT_TRUE(FTRANS(*w, *c, N, N / 2));
  const double cs = std::cos(2.0 * M_PI / N), sn = std::sin(2.0 * M_PI / N);
  EXPECT_NEAR((*c)(2).re, cs, TOL);
  EXPECT_NEAR((*c)(2).im, sn, TOL);
  EXPECT_NEAR((*c)(N).re, cs, TOL);
  EXPECT_NEAR((*c)(N).im, -sn, TOL);
  EXPECT_NEAR((*c)(3).im, 1.0, TOL);    // k = 2: exp(i pi / 2)
  EXPECT_NEAR((*c)(5).re, -5.0, 1e-5);  // k = N/2: 5 exp(i pi), unscaled
}

TEST(Ftrans, LengthTwo) {
  // x(0) = 3, x(1) = 1: entry 1 = 4/4, entry 2 = x(0) - x(1) = 2 unscaled.
  auto w = std::make_unique<Table<float, 2050>>();
  auto c = garbage_table<2048>();
  (*c)(1).re = 3.0f;
  (*c)(2).re = 1.0f;
  EXPECT_TRUE(FTRANS(*w, *c, 2, 1));
  EXPECT_EQ((*c)(1), (Complex{1.0f, 0.0f}));
  EXPECT_EQ((*c)(2), (Complex{2.0f, 0.0f}));
}

TEST(Ftrans, ZeroOrderCoefficientOfZeroLeavesTheTableUnscaled) {
  struct Case {
    const char* name;
    float centre, plus_one;
  };
  const Case cases[] = {{"profile of zeros", 0.0f, 0.0f}, {"zero sum", 1.0f, -1.0f}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    const int N = 8;
    auto w = std::make_unique<Table<float, 2050>>();
    auto c = garbage_table<2048>();
    place(*c, N, 0, cs.centre);
    place(*c, N, 1, cs.plus_one);
    EXPECT_FALSE(FTRANS(*w, *c, N, N / 2));
    // Unscaled: X(k) = centre + plus_one exp(+2 pi i k / N), all finite.
    for (int k = 0; k < N / 2; ++k) {
      const double ph = 2.0 * M_PI * k / N;
      EXPECT_NEAR((*c)(k + 1).re, cs.centre + cs.plus_one * std::cos(ph), TOL) << "k = " << k;
      EXPECT_NEAR((*c)(k + 1).im, cs.plus_one * std::sin(ph), TOL) << "k = " << k;
    }
  }
}

TEST(Ftrans, RefusesATableLengthItCannotTransform) {
  auto w = std::make_unique<Table<float, 2050>>();
  auto c = garbage_table<2048>();
  EXPECT_THROW(FTRANS(*w, *c, 6 + 1, 3), std::invalid_argument);    // odd
  EXPECT_THROW(FTRANS(*w, *c, 4096, 2048), std::invalid_argument);  // beyond the table
}

}  // namespace
}  // namespace granul

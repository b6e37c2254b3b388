// The FFTW adapter against a plain O(n^2) transform in double precision: plus sign, no scaling.
#include "fourier/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <thread>
#include <vector>

namespace granul {
namespace {

using cd = std::complex<double>;

// sum over m of a[m] exp(+2 pi i m k / n), directly.
std::vector<cd> plain_dft(const std::vector<cd>& a) {
  const int n = static_cast<int>(a.size());
  std::vector<cd> out(a.size());
  for (int k = 0; k < n; ++k) {
    cd sum = 0;
    for (int m = 0; m < n; ++m) {
      const double phase = 2.0 * M_PI * static_cast<double>(m) * k / n;
      sum += a[m] * cd(std::cos(phase), std::sin(phase));
    }
    out[k] = sum;
  }
  return out;
}

// Reproducible values in -1..1 (a small linear congruential sequence).
std::vector<float> test_values(int n, unsigned seed) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (float& x : v) {
    seed = seed * 1103515245u + 12345u;
    x = static_cast<float>((seed >> 8) % 20001u) / 10000.0f - 1.0f;
  }
  return v;
}

// Single-precision results: allow a few float epsilons of the total magnitude.
double tolerance(const std::vector<float>& x) {
  double s = 0;
  for (float v : x) s += std::fabs(v);
  return 1e-6 * (s + 1.0) * std::log2(static_cast<double>(x.size()) + 2.0);
}

TEST(FftReal, AgreesWithThePlainTransformAndWritesOnlyTheLowerHalf) {
  for (int n : {2, 4, 6, 8, 10, 64, 512, 2048}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<float> x = test_values(n, static_cast<unsigned>(n));
    std::vector<Complex> out(static_cast<std::size_t>(n / 2 + 2), Complex{7.0f, 7.0f});
    fft_real(x.data(), n, out.data());
    const std::vector<cd> want = plain_dft(std::vector<cd>(x.begin(), x.end()));
    const double tol = tolerance(x);
    for (int k = 0; k <= n / 2; ++k) {
      EXPECT_NEAR(out[k].re, want[k].real(), tol) << "k = " << k;
      EXPECT_NEAR(out[k].im, want[k].imag(), tol) << "k = " << k;
    }
    EXPECT_EQ(out[n / 2 + 1], (Complex{7.0f, 7.0f}));  // beyond n/2 nothing is written
  }
}

TEST(FftReal, UnitWeightAtOneGivesThePositiveExponent) {
  // x(1) = 1 alone: X(k) = exp(+2 pi i k / 8); k = 2 is exactly i.
  const std::vector<float> x{0, 1, 0, 0, 0, 0, 0, 0};
  std::vector<Complex> out(5);
  fft_real(x.data(), 8, out.data());
  EXPECT_NEAR(out[1].re, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(out[1].im, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(out[2].re, 0.0, 1e-6);
  EXPECT_NEAR(out[2].im, 1.0, 1e-6);
  EXPECT_NEAR(out[4].re, -1.0, 1e-6);
}

TEST(FftComplex, AgreesWithThePlainTransformForAnyLength) {
  for (int n : {1, 2, 3, 5, 8, 12, 1024, 2049}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<float> re = test_values(n, 11u * static_cast<unsigned>(n));
    const std::vector<float> im = test_values(n, 17u * static_cast<unsigned>(n) + 3u);
    std::vector<Complex> a(static_cast<std::size_t>(n));
    std::vector<cd> in(static_cast<std::size_t>(n));
    for (int m = 0; m < n; ++m) {
      a[m] = Complex{re[m], im[m]};
      in[m] = cd(re[m], im[m]);
    }
    fft_complex(a.data(), n);
    const std::vector<cd> want = plain_dft(in);
    const double tol = 2.0 * tolerance(re);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(a[k].re, want[k].real(), tol) << "k = " << k;
      EXPECT_NEAR(a[k].im, want[k].imag(), tol) << "k = " << k;
    }
  }
}

TEST(FftComplex, RepeatedCallsOfOneLengthGiveIdenticalResults) {
  // The plan of a length is made once and reused: the second call must match the first bit
  // for bit, also after a call of another length in between.
  const std::vector<float> v = test_values(256, 5u);
  std::vector<Complex> first(256), second(256), other(100);
  for (int m = 0; m < 256; ++m) first[m] = second[m] = Complex{v[m], -v[m]};
  fft_complex(first.data(), 256);
  fft_complex(other.data(), 100);
  fft_complex(second.data(), 256);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(first[k], second[k]) << "k = " << k;
}

TEST(Fft, ThreadsAtOnceGiveTheResultsOfOneThread) {
  // Each thread transforms in its own work arrays, grown as the lengths rise; plans of both
  // kinds are made under the one lock. Every result must match the one-thread result bit for bit.
  const std::vector<int> lengths{16, 48, 512, 2048, 4096};
  auto run_all = [&lengths](std::vector<std::vector<Complex>>& results) {
    for (int n : lengths) {
      const std::vector<float> x = test_values(n, 3u * static_cast<unsigned>(n));
      std::vector<Complex> out(static_cast<std::size_t>(n / 2 + 1));
      fft_real(x.data(), n, out.data());
      std::vector<Complex> a(static_cast<std::size_t>(n));
      for (int m = 0; m < n; ++m) a[m] = Complex{x[m], -x[m]};
      fft_complex(a.data(), n);
      results.push_back(out);
      results.push_back(a);
    }
  };
  std::vector<std::vector<Complex>> want;
  run_all(want);
  std::vector<std::vector<std::vector<Complex>>> got(6);
  std::vector<std::thread> threads;
  for (auto& g : got) threads.emplace_back(run_all, std::ref(g));
  for (std::thread& t : threads) t.join();
  for (const auto& g : got) {
    ASSERT_EQ(g.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      for (std::size_t k = 0; k < want[i].size(); ++k) ASSERT_EQ(g[i][k], want[i][k]);
    }
  }
}

TEST(Fft, RefusesLengthsBelowOne) {
  Complex a[1];
  float x[1] = {0};
  EXPECT_THROW(fft_complex(a, 0), std::invalid_argument);
  EXPECT_THROW(fft_real(x, 0, a), std::invalid_argument);
}

}  // namespace
}  // namespace granul

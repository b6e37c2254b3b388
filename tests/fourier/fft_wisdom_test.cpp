// The recorded wisdom against the planner itself: FFTW takes it in, and every plan made with it
// is the plan FFTW_ESTIMATE finds from scratch (the same codelets, so the same roundings).
#include "fourier/fft_wisdom.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace granul {
namespace {

enum class Kind { real, complex };

// FFTW's description of the plan of one transform as the program plans it.
std::string plan_text(Kind kind, int n) {
  float* in = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
  auto* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * n));
  fftwf_plan p = kind == Kind::real ? fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE)
                                    : fftwf_plan_dft_1d(n, out, out, FFTW_BACKWARD, FFTW_ESTIMATE);
  char* text = fftwf_sprint_plan(p);
  std::string s(text);
  std::free(text);
  fftwf_destroy_plan(p);
  fftwf_free(in);
  fftwf_free(out);
  return s;
}

std::vector<int> recorded_lengths() {
  std::vector<int> lengths;
  for (int n = 2; n <= WISDOM_LONGEST; n *= 2) lengths.push_back(n);
  return lengths;
}

// What the recorded text should be on this library: the wisdom of a fresh planner.
std::string fresh_wisdom() {
  fftwf_forget_wisdom();
  for (int n : recorded_lengths()) {
    plan_text(Kind::real, n);
    plan_text(Kind::complex, n);
  }
  char* text = fftwf_export_wisdom_to_string();
  std::string s(text);
  std::free(text);
  fftwf_forget_wisdom();
  return s;
}

TEST(FftWisdom, IsTakenInAndGivesThePlansOfAFreshPlanner) {
  // Lengths beyond the record too: their plans may reuse recorded parts.
  std::vector<int> lengths = recorded_lengths();
  for (int n : {6, 10, 100, 1000, 2000}) lengths.push_back(n);
  std::vector<std::string> fresh;
  for (int n : lengths) {
    for (Kind kind : {Kind::real, Kind::complex}) {
      fftwf_forget_wisdom();
      fresh.push_back(plan_text(kind, n));
    }
  }
  fftwf_forget_wisdom();
  ASSERT_EQ(fftwf_import_wisdom_from_string(fft_builtin_wisdom()), 1)
      << "this FFTW refuses the recorded wisdom; record it again:\n"
      << fresh_wisdom();
  std::size_t i = 0;
  for (int n : lengths) {
    for (Kind kind : {Kind::real, Kind::complex}) {
      SCOPED_TRACE("n = " + std::to_string(n) + (kind == Kind::real ? " real" : " complex"));
      EXPECT_EQ(plan_text(kind, n), fresh[i++]);
    }
  }
  fftwf_forget_wisdom();
}

}  // namespace
}  // namespace granul

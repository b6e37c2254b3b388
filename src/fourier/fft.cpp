// The transforms of the analysis on FFTW single precision: plans made once per length, kept in
// a small cache with their aligned buffers, and the plus-sign convention delivered on top.
#include "fourier/fft.h"

#include <fftw3.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace granul {

namespace {

// One real-input plan of length n: n floats in, n/2 + 1 complex values out (minus sign).
class RealPlan {
 public:
  explicit RealPlan(int n)
      : n_(n),
        in_(fftwf_alloc_real(static_cast<std::size_t>(n))),
        out_(fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1))),
        plan_(fftwf_plan_dft_r2c_1d(n, in_, out_, FFTW_ESTIMATE)) {
    if (in_ == nullptr || out_ == nullptr || plan_ == nullptr) {
      throw std::runtime_error("FFTW could not plan a real transform of length " +
                               std::to_string(n));
    }
  }
  ~RealPlan() {
    fftwf_destroy_plan(plan_);
    fftwf_free(out_);
    fftwf_free(in_);
  }
  RealPlan(const RealPlan&) = delete;
  RealPlan& operator=(const RealPlan&) = delete;

  // FFTW's forward transform carries the minus sign; for real input X+(k) = conj(X-(k)).
  void run(const float* x, Complex* out) {
    std::lock_guard<std::mutex> lock(busy_);
    for (int m = 0; m < n_; ++m) in_[m] = x[m];
    fftwf_execute(plan_);
    for (int k = 0; k <= n_ / 2; ++k) {
      out[k].re = out_[k][0];
      out[k].im = -out_[k][1];
    }
  }

 private:
  int n_;
  float* in_;
  fftwf_complex* out_;
  fftwf_plan plan_;
  std::mutex busy_;  // the buffers serve one call at a time
};

// One complex plan of length n, in place on its own buffer. FFTW_BACKWARD is exp(+2 pi i ...),
// unnormalised: exactly the convention wanted.
class ComplexPlan {
 public:
  explicit ComplexPlan(int n)
      : n_(n),
        buf_(fftwf_alloc_complex(static_cast<std::size_t>(n))),
        plan_(fftwf_plan_dft_1d(n, buf_, buf_, FFTW_BACKWARD, FFTW_ESTIMATE)) {
    if (buf_ == nullptr || plan_ == nullptr) {
      throw std::runtime_error("FFTW could not plan a complex transform of length " +
                               std::to_string(n));
    }
  }
  ~ComplexPlan() {
    fftwf_destroy_plan(plan_);
    fftwf_free(buf_);
  }
  ComplexPlan(const ComplexPlan&) = delete;
  ComplexPlan& operator=(const ComplexPlan&) = delete;

  void run(Complex* a) {
    std::lock_guard<std::mutex> lock(busy_);
    for (int m = 0; m < n_; ++m) {
      buf_[m][0] = a[m].re;
      buf_[m][1] = a[m].im;
    }
    fftwf_execute(plan_);
    for (int k = 0; k < n_; ++k) {
      a[k].re = buf_[k][0];
      a[k].im = buf_[k][1];
    }
  }

 private:
  int n_;
  fftwf_complex* buf_;
  fftwf_plan plan_;
  std::mutex busy_;
};

// The plans of every length asked for so far; FFTW's planner is not thread-safe, so plans are
// made under one lock. Entries live until the program ends.
template <typename Plan>
Plan& plan_for(int n) {
  static std::mutex planner;
  static std::map<int, std::unique_ptr<Plan>> cache;
  std::lock_guard<std::mutex> lock(planner);
  std::unique_ptr<Plan>& slot = cache[n];
  if (!slot) slot = std::make_unique<Plan>(n);
  return *slot;
}

void check_length(int n, const char* what) {
  if (n < 1) throw std::invalid_argument(std::string(what) + ": length " + std::to_string(n));
}

}  // namespace

void fft_real(const float* x, int n, Complex* out) {
  check_length(n, "fft_real");
  plan_for<RealPlan>(n).run(x, out);
}

void fft_complex(Complex* a, int n) {
  check_length(n, "fft_complex");
  plan_for<ComplexPlan>(n).run(a);
}

}  // namespace granul

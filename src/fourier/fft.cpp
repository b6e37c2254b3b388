// The transforms of the analysis on FFTW single precision: plans made once per length under one
// lock and kept, executed by any number of threads at once on buffers of each call's own, and
// the plus-sign convention delivered on top.
#include "fourier/fft.h"

#include <fftw3.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

namespace granul {

namespace {

// FFTW-aligned storage of one call (the alignment a plan was made for, so its codelets, and
// with them every rounding, are the same as on the planner's own arrays).
template <typename T>
class Aligned {
 public:
  explicit Aligned(std::size_t n) : p_(static_cast<T*>(fftwf_malloc(sizeof(T) * n))) {
    if (p_ == nullptr) throw std::bad_alloc();
  }
  ~Aligned() { fftwf_free(p_); }
  Aligned(const Aligned&) = delete;
  Aligned& operator=(const Aligned&) = delete;
  T* get() const { return p_; }

 private:
  T* p_;
};

// One real-input plan of length n: n floats in, n/2 + 1 complex values out (minus sign).
class RealPlan {
 public:
  explicit RealPlan(int n) : n_(n) {
    Aligned<float> in(static_cast<std::size_t>(n));
    Aligned<fftwf_complex> out(static_cast<std::size_t>(n / 2 + 1));
    plan_ = fftwf_plan_dft_r2c_1d(n, in.get(), out.get(), FFTW_ESTIMATE);
    if (plan_ == nullptr) {
      throw std::runtime_error("FFTW could not plan a real transform of length " +
                               std::to_string(n));
    }
  }
  ~RealPlan() { fftwf_destroy_plan(plan_); }
  RealPlan(const RealPlan&) = delete;
  RealPlan& operator=(const RealPlan&) = delete;

  // FFTW's forward transform carries the minus sign; for real input X+(k) = conj(X-(k)).
  // Executing a plan on new arrays is thread-safe.
  void run(const float* x, Complex* out) const {
    Aligned<float> in(static_cast<std::size_t>(n_));
    Aligned<fftwf_complex> res(static_cast<std::size_t>(n_ / 2 + 1));
    for (int m = 0; m < n_; ++m) in.get()[m] = x[m];
    fftwf_execute_dft_r2c(plan_, in.get(), res.get());
    for (int k = 0; k <= n_ / 2; ++k) {
      out[k].re = res.get()[k][0];
      out[k].im = -res.get()[k][1];
    }
  }

 private:
  int n_;
  fftwf_plan plan_ = nullptr;
};

// One complex plan of length n, in place. FFTW_BACKWARD is exp(+2 pi i ...), unnormalised:
// exactly the convention wanted.
class ComplexPlan {
 public:
  explicit ComplexPlan(int n) : n_(n) {
    Aligned<fftwf_complex> buf(static_cast<std::size_t>(n));
    plan_ = fftwf_plan_dft_1d(n, buf.get(), buf.get(), FFTW_BACKWARD, FFTW_ESTIMATE);
    if (plan_ == nullptr) {
      throw std::runtime_error("FFTW could not plan a complex transform of length " +
                               std::to_string(n));
    }
  }
  ~ComplexPlan() { fftwf_destroy_plan(plan_); }
  ComplexPlan(const ComplexPlan&) = delete;
  ComplexPlan& operator=(const ComplexPlan&) = delete;

  void run(Complex* a) const {
    Aligned<fftwf_complex> buf(static_cast<std::size_t>(n_));
    for (int m = 0; m < n_; ++m) {
      buf.get()[m][0] = a[m].re;
      buf.get()[m][1] = a[m].im;
    }
    fftwf_execute_dft(plan_, buf.get(), buf.get());
    for (int k = 0; k < n_; ++k) {
      a[k].re = buf.get()[k][0];
      a[k].im = buf.get()[k][1];
    }
  }

 private:
  int n_;
  fftwf_plan plan_ = nullptr;
};

// The plans of every length asked for so far; FFTW's planner is not thread-safe, so plans are
// made (and found) under one lock, the program's only shared state. Entries live until the
// program ends and are only read once made.
template <typename Plan>
const Plan& plan_for(int n) {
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

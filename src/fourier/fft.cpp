// The transforms of the analysis on FFTW single precision: plans made once per length under one
// lock and kept, executed by any number of threads at once on work arrays of each thread's own,
// and the plus-sign convention delivered on top.
#include "fourier/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "fourier/fft_wisdom.h"
#include "fourier/lanes.h"

namespace granul {

namespace {

// FFTW-aligned storage (the alignment a plan was made for, so its codelets, and with them
// every rounding, are the same as on the planner's own arrays).
template <typename T>
class Aligned {
 public:
  Aligned() = default;
  explicit Aligned(std::size_t n) { grow(n); }
  ~Aligned() { fftwf_free(p_); }
  Aligned(const Aligned&) = delete;
  Aligned& operator=(const Aligned&) = delete;
  T* get() const { return p_; }

  // At least n entries; the old contents are not kept.
  T* at_least(std::size_t n) {
    if (n > size_) grow(std::max(n, 2 * size_));
    return p_;
  }

 private:
  void grow(std::size_t n) {
    T* p = static_cast<T*>(fftwf_malloc(sizeof(T) * n));
    if (p == nullptr) throw std::bad_alloc();
    fftwf_free(p_);
    p_ = p;
    size_ = n;
  }
  T* p_ = nullptr;
  std::size_t size_ = 0;
};

// The work arrays of one thread, kept from one transform to the next until the thread ends.
struct WorkArrays {
  Aligned<float> reals;
  Aligned<fftwf_complex> complexes;
};

WorkArrays& work_arrays() {
  thread_local WorkArrays arrays;
  return arrays;
}

// out[k] = conj(res[k]) for k = 0..n-1: FFTW's minus-sign transform turned to the plus sign.
void conjugate_out(const fftwf_complex* res, int n, Complex* out) {
  int k = 0;
  for (; k + 2 <= n; k += 2) {
    Float4 pair;
    std::memcpy(&pair, res + k, sizeof pair);
    store_pair(out + k, conjugates(pair));
  }
  for (; k < n; ++k) out[k] = Complex{res[k][0], -res[k][1]};
}

// A plan of length n that FFTW made, destroyed with its owner and never copied.
class OwnedPlan {
 public:
  OwnedPlan(const OwnedPlan&) = delete;
  OwnedPlan& operator=(const OwnedPlan&) = delete;

 protected:
  // Throws, naming the `kind` of transform, when FFTW could not make the plan.
  OwnedPlan(int n, fftwf_plan plan, const char* kind) : n_(n), plan_(plan) {
    if (plan_ == nullptr) {
      throw std::runtime_error(std::string("FFTW could not plan a ") + kind +
                               " transform of length " + std::to_string(n));
    }
  }
  ~OwnedPlan() { fftwf_destroy_plan(plan_); }

  int n_;
  fftwf_plan plan_;
};

// One real-input plan of length n: n floats in, n/2 + 1 complex values out (minus sign).
class RealPlan : public OwnedPlan {
 public:
  explicit RealPlan(int n) : OwnedPlan(n, make(n), "real") {}

  // FFTW's forward transform carries the minus sign; for real input X+(k) = conj(X-(k)).
  // Executing a plan on other arrays of the same alignment is thread-safe.
  void run(const float* x, Complex* out) const {
    WorkArrays& work = work_arrays();
    float* in = work.reals.at_least(static_cast<std::size_t>(n_));
    fftwf_complex* res = work.complexes.at_least(static_cast<std::size_t>(n_ / 2 + 1));
    std::copy(x, x + n_, in);
    fftwf_execute_dft_r2c(plan_, in, res);
    conjugate_out(res, n_ / 2 + 1, out);
  }

 private:
  static fftwf_plan make(int n) {
    Aligned<float> in(static_cast<std::size_t>(n));
    Aligned<fftwf_complex> out(static_cast<std::size_t>(n / 2 + 1));
    return fftwf_plan_dft_r2c_1d(n, in.get(), out.get(), FFTW_ESTIMATE);
  }
};

// One complex plan of length n, in place. FFTW_BACKWARD is exp(+2 pi i ...), unnormalised:
// exactly the convention wanted.
class ComplexPlan : public OwnedPlan {
 public:
  explicit ComplexPlan(int n) : OwnedPlan(n, make(n), "complex") {}

  void run(Complex* a) const {
    fftwf_complex* buf = work_arrays().complexes.at_least(static_cast<std::size_t>(n_));
    for (int m = 0; m < n_; ++m) {
      buf[m][0] = a[m].re;
      buf[m][1] = a[m].im;
    }
    fftwf_execute_dft(plan_, buf, buf);
    for (int k = 0; k < n_; ++k) {
      a[k].re = buf[k][0];
      a[k].im = buf[k][1];
    }
  }

 private:
  static fftwf_plan make(int n) {
    Aligned<fftwf_complex> buf(static_cast<std::size_t>(n));
    return fftwf_plan_dft_1d(n, buf.get(), buf.get(), FFTW_BACKWARD, FFTW_ESTIMATE);
  }
};

// The plans of every length asked for so far. FFTW's planner (wisdom included) is not
// thread-safe, so plans of both kinds are made (and found) under one lock, the program's only
// shared state. The recorded wisdom is taken in once, before the first plan; if FFTW refuses
// it, plans are searched for as before. Entries live until the program ends and are only read
// once made.
class Planner {
 public:
  Planner() { fftwf_import_wisdom_from_string(fft_builtin_wisdom()); }

  template <typename Plan>
  const Plan& plan_for(int n) {
    std::lock_guard<std::mutex> guard(lock_);
    std::unique_ptr<Plan>& slot = cache<Plan>()[n];
    if (!slot) slot = std::make_unique<Plan>(n);
    return *slot;
  }

 private:
  template <typename Plan>
  std::map<int, std::unique_ptr<Plan>>& cache() {
    if constexpr (std::is_same_v<Plan, RealPlan>) {
      return real_;
    } else {
      return complex_;
    }
  }

  std::mutex lock_;
  std::map<int, std::unique_ptr<RealPlan>> real_;
  std::map<int, std::unique_ptr<ComplexPlan>> complex_;
};

Planner& planner() {
  static Planner the_planner;  // made once, thread-safely, on first use
  return the_planner;
}

void check_length(int n, const char* what) {
  if (n < 1) throw std::invalid_argument(std::string(what) + ": length " + std::to_string(n));
}

}  // namespace

void fft_real(const float* x, int n, Complex* out) {
  check_length(n, "fft_real");
  planner().plan_for<RealPlan>(n).run(x, out);
}

void fft_complex(Complex* a, int n) {
  check_length(n, "fft_complex");
  planner().plan_for<ComplexPlan>(n).run(a);
}

}  // namespace granul

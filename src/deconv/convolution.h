// Direct convolution sums of the deconvolution, vectorised over output points, and the team of
// threads that shares them out. Every output is one sum taken in ascending input order from +0,
// so its value does not depend on the vector width, the blocking or the number of threads.
#pragma once

#include <functional>
#include <vector>

namespace granul {

// A profile P(1..N) with zeros around it, readable at every offset a convolution of two
// N-point profiles reaches, and the range of its non-zero values.
class PaddedProfile {
 public:
  // P(k) = p[k - 1], or p[N - k] when reversed (P(k) is then the profile at N + 1 - k).
  PaddedProfile(const float* p, int N, bool reversed);

  const float* at(int k) const { return v_.data() + off_ + k; }  // the address of P(k)
  int lo() const { return lo_; }  // first and last non-zero P(k); lo > hi when P is zero
  int hi() const { return hi_; }

 private:
  std::vector<float> v_;
  int off_ = 0;
  int lo_ = 1, hi_ = 0;
};

// The share of the process's pool that the convolutions of one pair may use: the numbered tasks
// of one job at a time, on the calling thread and at most threads - 1 of the pool's workers. A
// team of one runs every task on the calling thread.
class WorkTeam {
 public:
  explicit WorkTeam(int threads) : threads_(threads) {}

  int size() const { return threads_; }
  // Runs task(k) for k = 0..count-1 on `threads` threads at the most (fewer when the team is
  // smaller) and returns when all of them are done.
  void run(int count, int threads, const std::function<void(int)>& task) const;

 private:
  int threads_;
};

// The number of threads for convolutions of N points: `requested` when positive, otherwise as
// many as the process may use, fewer (down to one) for short profiles whose sums are too small to
// share out.
int team_size(int requested, int N);

// T convolutions with one profile P:
//   out[t*ld + o - 1] = sum over in = 1..N, ascending, of x[(in - 1)*T + t] * P(o - in + c)
// for o = 1..n_out and t = 0..T-1 (T is 1 or a multiple of 4). Terms whose x or P value is zero
// are left out (x is zero outside in_lo..in_hi): a sum started from +0 never becomes -0, so
// adding an exact zero product would not change it. ld must be at least round_up_block(n_out);
// the entries between n_out and that length are overwritten.
struct ConvolutionJob {
  const PaddedProfile* P = nullptr;
  int c = 0;
  const float* x = nullptr;
  int T = 1;
  int N = 0;
  int in_lo = 1, in_hi = 0;
  int n_out = 0;
  float* out = nullptr;
  int ld = 0;
};
void convolve(const WorkTeam& team, const ConvolutionJob& job);
int round_up_block(int n_out);

// For t = 0..count-1: out[t] = sum over i = 0..n-1, ascending from +0, of (target[i] - rows[t*ld
// + i])^2. On the calling thread: the sums of a step search take some microseconds in all, less
// than waking a helper.
void squared_misfits(const float* target, const float* rows, int ld, int count, int n, float* out);

// The two sums of the Gaussian fit, on one thread: for o = 1..N, with g = ex[in-1] * P(o-in+c),
//   s1[o-1] = sum over in of g,  s2[o-1] = sum over in of w2[in-1] * g  (in = 1..N ascending).
// s1 and s2 must hold round_up_block(N) values.
void gauss_sums(const PaddedProfile& P, int c, const float* ex, const float* w2, int N, float* s1,
                float* s2);

}  // namespace granul

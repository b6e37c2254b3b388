// Direct convolution sums vectorised over blocks of output points: each lane of a vector holds
// the running sum of one output, so the terms of every single sum keep their ascending order.
#include "deconv/convolution.h"

#include <algorithm>
#include <cstring>

#include "platform/thread_pool.h"

namespace granul {

namespace {

// Eight floats; the unaligned variant reads a window of a profile at any offset.
// ThreadSanitizer cannot run the resolvers of function clones: they run before it has started.
#if defined(__SANITIZE_THREAD__)
#define GRANUL_CLONES
#else
#define GRANUL_CLONES __attribute__((target_clones("avx2", "default")))
#endif

typedef float v8 __attribute__((vector_size(32)));
typedef float v8u __attribute__((vector_size(32), aligned(4), may_alias));

constexpr int TRIAL_GROUP = 4;    // convolutions sharing one window of P
constexpr int TRIAL_BLOCK = 16;   // outputs per task for groups of convolutions
constexpr int SINGLE_BLOCK = 64;  // outputs per task for one convolution
constexpr int GAUSS_BLOCK = 32;   // outputs per block of the Gaussian sums

// Vectors are read and written in place, never passed by value (which would tie the code to
// one vector calling convention).
#define LOAD8(p) (*reinterpret_cast<const v8u*>(p))
#define STORE8(p) (*reinterpret_cast<v8u*>(p))

// Inputs that can reach the outputs o0..o0+B-1 through the non-zero part of P.
struct InRange {
  int lo, hi;
};
InRange reach(const ConvolutionJob& job, int o0, int B) {
  return {std::max({job.in_lo, 1, o0 + job.c - job.P->hi()}),
          std::min({job.in_hi, job.N, o0 + B - 1 + job.c - job.P->lo()})};
}

// G convolutions over 8*V outputs: p0 is the address of P(o0 + c), so p0 - in is P(o0 - in + c).
template <int G, int V>
inline __attribute__((always_inline)) void block_sums(const float* p0, const float* x, int T,
                                                      InRange r, float* out, int ld) {
  v8 acc[G][V] = {};
  for (int in = r.lo; in <= r.hi; ++in) {
    const float* p = p0 - in;
    const float* xi = x + (in - 1) * T;
    v8 pv[V];
    for (int v = 0; v < V; ++v) pv[v] = LOAD8(p + 8 * v);
    for (int t = 0; t < G; ++t) {
      const float xt = xi[t];
      for (int v = 0; v < V; ++v) acc[t][v] += xt * pv[v];
    }
  }
  for (int t = 0; t < G; ++t)
    for (int v = 0; v < V; ++v) STORE8(out + t * ld + 8 * v) = acc[t][v];
}

GRANUL_CLONES void group_block(const float* p0, const float* x, int T, InRange r, float* out,
                               int ld) {
  block_sums<TRIAL_GROUP, TRIAL_BLOCK / 8>(p0, x, T, r, out, ld);
}

GRANUL_CLONES void single_block(const float* p0, const float* x, InRange r, float* out) {
  block_sums<1, SINGLE_BLOCK / 8>(p0, x, 1, r, out, 0);
}

GRANUL_CLONES void gauss_block(const float* p0, const float* ex, const float* w2, InRange r,
                               float* s1, float* s2) {
  constexpr int V = GAUSS_BLOCK / 8;
  v8 a1[V] = {}, a2[V] = {};
  for (int in = r.lo; in <= r.hi; ++in) {
    const float* p = p0 - in;
    const float e = ex[in - 1], w = w2[in - 1];
    for (int v = 0; v < V; ++v) {
      const v8 g = e * LOAD8(p + 8 * v);
      a1[v] += g;
      a2[v] += w * g;
    }
  }
  for (int v = 0; v < V; ++v) {
    STORE8(s1 + 8 * v) = a1[v];
    STORE8(s2 + 8 * v) = a2[v];
  }
}

// Threads worth waking for a convolution: one per MIN_PRODUCTS products at the most, some
// 300 us of work on one core. Each helper costs CPU time at every job whatever its share (its
// wake-up, fetching the inputs the caller has just written, its wait at the end). Measured on
// 50 x 2000 runs with 15 CPUs, against one thread: shares of 3 us took 2.2 times the CPU time,
// of 150 us 1.5-1.6 times, of 250 us 1.4-1.6 times, of 300 us 1.3-1.4 times, for a wall time
// about a fifth longer than with 14 threads.
int threads_for(const ConvolutionJob& job, const WorkTeam& team) {
  constexpr double MIN_PRODUCTS = 24e6;
  const int inputs = std::max(0, std::min(job.in_hi, job.N) - std::max(job.in_lo, 1) + 1);
  const double products = static_cast<double>(job.n_out) * job.T * inputs;
  return std::clamp(static_cast<int>(products / MIN_PRODUCTS), 1, team.size());
}

}  // namespace

PaddedProfile::PaddedProfile(const float* p, int N, bool reversed)
    : v_(static_cast<std::size_t>(3 * N + 2 * SINGLE_BLOCK + 16), 0.0f), off_(N + 8) {
  for (int k = 1; k <= N; ++k) {
    const float value = reversed ? p[N - k] : p[k - 1];
    v_[static_cast<std::size_t>(off_ + k)] = value;
    if (value != 0.0f) {
      if (lo_ > hi_) lo_ = k;
      hi_ = k;
    }
  }
}

void WorkTeam::run(int count, int threads, const std::function<void(int)>& task) const {
  process_pool().run(count, std::min(threads, threads_), task);
}

int team_size(int requested, int N) {
  if (requested > 0) return requested;
  // Measured: below 512 points a cycle takes well under a millisecond on one thread and sharing
  // it out costs more than it saves; from there about 64 outputs per thread pay.
  if (N < 512) return 1;
  const int machine = usable_cpus();
  return std::min(N / 64, machine);
}

int round_up_block(int n_out) { return (n_out + SINGLE_BLOCK - 1) / SINGLE_BLOCK * SINGLE_BLOCK; }

void convolve(const WorkTeam& team, const ConvolutionJob& job) {
  const bool single = job.T == 1;
  const int B = single ? SINGLE_BLOCK : TRIAL_BLOCK;
  const int blocks = (job.n_out + B - 1) / B;
  const int groups = single ? 1 : job.T / TRIAL_GROUP;
  team.run(blocks * groups, threads_for(job, team), [&](int k) {
    const int o0 = 1 + (k / groups) * B;
    const int t0 = (k % groups) * TRIAL_GROUP;
    float* out = job.out + t0 * job.ld + (o0 - 1);
    const InRange r = reach(job, o0, B);
    if (r.lo > r.hi) {  // no term reaches these outputs: each sum stays +0
      for (int t = 0; t < (single ? 1 : TRIAL_GROUP); ++t)
        std::fill(out + t * job.ld, out + t * job.ld + B, 0.0f);
      return;
    }
    if (single)
      single_block(job.P->at(o0 + job.c), job.x, r, out);
    else
      group_block(job.P->at(o0 + job.c), job.x + t0, job.T, r, out, job.ld);
  });
}

// SIDE sums side by side: each keeps its own order of terms, and the chains of additions
// overlap instead of each waiting for the one before.
template <int SIDE>
void misfits_side_by_side(const float* target, const float* rows, int ld, int n, float* out) {
  float acc[SIDE] = {};
  for (int i = 0; i < n; ++i) {
    for (int t = 0; t < SIDE; ++t) {
      const float r = target[i] - rows[t * ld + i];
      acc[t] += r * r;
    }
  }
  std::copy(acc, acc + SIDE, out);
}

void squared_misfits(const float* target, const float* rows, int ld, int count, int n, float* out) {
  constexpr int SIDE = 8;
  int t = 0;
  for (; t + SIDE <= count; t += SIDE)
    misfits_side_by_side<SIDE>(target, rows + t * ld, ld, n, out + t);
  for (; t < count; ++t) misfits_side_by_side<1>(target, rows + t * ld, ld, n, out + t);
}

void gauss_sums(const PaddedProfile& P, int c, const float* ex, const float* w2, int N, float* s1,
                float* s2) {
  ConvolutionJob reach_of{&P, c, nullptr, 1, N, 1, N, N, nullptr, 0};
  for (int o0 = 1; o0 <= N; o0 += GAUSS_BLOCK) {
    const InRange r = reach(reach_of, o0, GAUSS_BLOCK);
    if (r.lo > r.hi) {
      std::fill(s1 + o0 - 1, s1 + o0 - 1 + GAUSS_BLOCK, 0.0f);
      std::fill(s2 + o0 - 1, s2 + o0 - 1 + GAUSS_BLOCK, 0.0f);
      continue;
    }
    gauss_block(P.at(o0 + c), ex, w2, r, s1 + o0 - 1, s2 + o0 - 1);
  }
}

}  // namespace granul

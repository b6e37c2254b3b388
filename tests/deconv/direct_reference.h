// The direct method's convolution cycles and Gaussian fit written plainly, every sum term by
// term as it is defined and every cycle recomputing everything: the yardstick that the fast
// version must match bit for bit (tests) and beat (benchmarks).
#pragma once

#include <algorithm>
#include <cmath>

#include "control/run_state.h"
#include "deconv/direct.h"

namespace granul::plain {

using Profile = Table<float, 2048>;

// C(i) = sum over j = 1..N of X(j)*REFD(i+h-j), the terms with 1 <= i+h-j <= N.
inline void convolve(const Profile& REFD, const Profile& X, int N, Profile& C) {
  const int h = N / 2;
  for (int i = 1; i <= N; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= N; ++j) {
      const int m = i + h - j;
      if (m >= 1 && m <= N) s += X(j) * REFD(m);
    }
    C(i) = s;
  }
}

// G(j) = sum over i of REFD(m)*e(i), H(j) = sum over i of REFD(m)^2, m = i+h-j; D = G/H on
// 2..N-2 (0 where H is 0).
inline void direction(const Profile& REFD, const Profile& e, int N, Profile& D) {
  const int h = N / 2;
  for (int j = 1; j <= N; ++j) {
    float G = 0.0f, H = 0.0f;
    for (int i = 1; i <= N; ++i) {
      const int m = i + h - j;
      if (m < 1 || m > N) continue;
      G += REFD(m) * e(i);
      H += REFD(m) * REFD(m);
    }
    float Q = H > 0.0f ? G / H : 0.0f;
    if (!std::isfinite(Q)) Q = 0.0f;
    D(j) = (j >= 2 && j <= N - 2) ? Q : 0.0f;
  }
}

// The winning trial step 1..40, or 0.
inline int step_search(const DirectProfiles& d, const Profile& D, int N) {
  Profile X, C;
  float best = 1e11f;
  int win = 0;
  for (int L = 1; L <= 40; ++L) {
    const float step = 0.005f * static_cast<float>(L);
    for (int j = 1; j <= N; ++j) X(j) = d.UNFD(j) + step * D(j);
    convolve(d.REFD, X, N, C);
    float SS = 0.0f;
    for (int i = 1; i <= N - 1; ++i) SS += (d.BROD(i) - C(i)) * (d.BROD(i) - C(i));
    if (SS < best) {
      best = SS;
      win = L;
    }
  }
  return win;
}

inline void update(Profile& U, const Profile& D, float STEP, int N) {
  const int h = N / 2;
  U(h) = U(h) + STEP * D(h);
  for (int k = 1; k <= h - 1; ++k) {
    U(h + k) = std::max(0.0f, std::min(U(h + k) + STEP * D(h + k), U(h + k - 1)));
    U(h - k) = std::max(0.0f, std::min(U(h - k) + STEP * D(h - k), U(h - k + 1)));
  }
}

// True when the cycles stop, after writing the stop lines.
inline bool stopped(RunState& rs, const float (&DELTA)[6], int slot, int NCY, float RES) {
  if (NCY < 5) return false;
  const float AVG = (DELTA[1] + DELTA[2] + DELTA[3] + DELTA[4] + DELTA[5]) / 5.0f;
  const float delta = DELTA[slot];
  if (delta + 1e-7f >= AVG) {
    rs.console.write(free_format({" Convergence is sluggish. "}));
    rs.console.write(free_format({" Difference in last residue differences ", AVG - delta}));
  } else if (std::fabs(AVG) < 1e-7f) {
    rs.console.write(free_format({" Residue difference change is .LT. 1.0E-07."}));
  } else if (NCY == 500) {
    rs.console.write(free_format({" All ", 500, " cycles carried out."}));
  } else if (RES < 1e-7f) {
    rs.console.write(free_format({" Residue itself is .LT. 1.0E-07."}));
  } else {
    return false;
  }
  rs.console.write(free_format(
      {" Stop iterating at NCY ", NCY, " final residual ", RES, " Final delta= ", delta}));
  return true;
}

inline void direct_cycles(RunState& rs, DirectProfiles& d, CycleTrace& trace) {
  const int N = rs.EMERG.NFFT;
  rs.console.write(free_format(
      {" Deconvolute the unfolded profile from the broadened.", rs.EMERGC.LABELS(rs.IO.IREF, 1)}));
  Profile C, e, D;
  float DELTA[6] = {};
  float PREV = 1e20f;
  for (int NCY = 1; NCY <= 500; ++NCY) {
    convolve(d.REFD, d.UNFD, N, C);
    float RES = 0.0f;
    for (int i = 1; i <= N; ++i) {
      e(i) = d.BROD(i) - C(i);
      RES += e(i) * e(i);
    }
    direction(d.REFD, e, N, D);
    const int win = step_search(d, D, N);
    if (win > 0) rs.IO.DAMP = 0.005f * static_cast<float>(win);
    update(d.UNFD, D, rs.IO.DAMP, N);
    const int slot = (NCY - 1) % 5 + 1;
    DELTA[slot] = PREV - RES;
    const char* what = DELTA[slot] >= 0.0f ? "Convolution cycle" : "Diverge in cycle";
    rs.console.write(free_format({what, NCY, " Residual ", RES, " delta ", DELTA[slot]}));
    trace.RES.push_back(RES);
    trace.STEP.push_back(rs.IO.DAMP);
    trace.NCY = NCY;
    if (stopped(rs, DELTA, slot, NCY, RES)) return;
    PREV = RES;
  }
}

// The Gaussian fit without its message lines and singular-fit guard (for pairs that fit).
inline void direct_gauss(RunState& rs, DirectProfiles& d) {
  const int N = rs.EMERG.NFFT, h = N / 2;
  float AMP = 1.0f;
  const float x = 2.0f * rs.SSCAL.SDEL / std::max(rs.IO.FWHMB - rs.IO.FWHMR, 1e-6f);
  float WID = std::min(std::log(2.0f) * (x * x), 2.7f);
  auto E = [&](int j) { return std::min(WID * static_cast<float>((j - h) * (j - h)), 20.0f); };
  for (int it = 1; it <= 50; ++it) {
    float R1 = 0, R2 = 0, S11 = 0, S22 = 0, S12 = 0;
    for (int i = 1; i <= N; ++i) {
      float s1 = 0.0f, s2 = 0.0f;
      for (int j = 1; j <= N; ++j) {
        const int m = i + h - j;
        if (m < 1 || m > N) continue;
        const float g = std::exp(-E(j)) * d.REFD(m);
        s1 += g;
        s2 += static_cast<float>((j - h) * (j - h)) * g;
      }
      const float C = AMP * s1, D1 = s1, D2 = -AMP * s2;
      const float ei = d.BROD(i) - C;
      R1 += ei * D1;
      R2 += ei * D2;
      S11 += D1 * D1;
      S22 += D2 * D2;
      S12 += D1 * D2;
    }
    const float DET = S11 * S22 - S12 * S12;
    const float dA = (R1 * S22 - R2 * S12) / DET;
    const float dW = (R2 * S11 - R1 * S12) / DET;
    AMP += 0.5f * dA;
    WID += 0.5f * dW;
    if (std::fabs(dA) < 1e-6f && std::fabs(dW) < 1e-6f) break;
  }
  for (int j = 1; j <= N; ++j) d.UNFD(j) = AMP * std::exp(-E(j));
}

}  // namespace granul::plain

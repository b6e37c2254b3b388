// The unfolded profile from the limited coefficients: listing, back-transform, normalisation
// to unit value at the origin, and the re-centred copy in REFY.
#include "deconv/unfold.h"

#include <cmath>

#include "fourier/fft.h"
#include "fourier/lanes.h"

namespace granul {

namespace {

// Every element 1..N, two per line: the first half, then the second half.
void list_table(const UnfoldContext& cx, const Table<Complex, 2049>& S, int N) {
  const int NROW = (N / 2 + 1) / 2;
  static const Layout ROW("1X I7 2E14.5 I10 2E14.5");
  auto row = [&](int i) {
    const int j = NROW + i;
    report(cx.out, ROW, {i, S(i).re, S(i).im, j, S(j).re, S(j).im});
  };
  for (int i = 1; i <= NROW; ++i) row(i);
  for (int i = N - 2 * NROW + 1; i <= N - NROW; ++i) row(i);
}

// f = 1/|P(1)|, the reciprocal of the square root of P(1) conj(P(1)). A back-transform that is
// zero at its origin has no such factor: it is left as it stands, with a warning line.
void normalise(const UnfoldContext& cx, Table<Complex, 2049>& P, int N) {
  const float modsq = P(1).re * P(1).re + P(1).im * P(1).im;
  const float f = 1.0f / std::sqrt(modsq);
  if (!(modsq > 0.0f) || !std::isfinite(f)) {
    warn(cx.out, "unfolded_zero_at_origin",
         "1X 'WARNING - THE UNFOLDED PROFILE OF (' A12 ') IS ZERO AT ITS ORIGIN: IT IS LEFT ' "
         "'UNNORMALISED.'",
         {cx.EMERGC.LABELS(cx.IO.IREF, 1)});
    return;
  }
  scale_complex(P.first(N), N, f);  // element j at [j - 1]
}

}  // namespace

void REFTRN(const UnfoldContext& cx) {
  Table<Complex, 2049>& S = cx.FOUR.STOKES;
  const int N = cx.EMERG.NFFT;
  const std::string& label = cx.EMERGC.LABELS(cx.IO.IREF, 1);
  if (cx.IO.LVOLUM == 1) {
    report(cx.out,
           "' STOKES MODIFIED FOURIER COEFFICIENT FOR (' A12 ') BROAD AND REFERENCE REFLECTION "
           "PAIR.  ONLY ' I4 ' SHOWN.'",
           {label, cx.EMERG.NHALF});
    list_table(cx, S, N);
  }
  Complex* Sv = S.first(N);  // element k at Sv[k - 1]
  conjugate_complex(Sv, N);
  fft_complex(Sv, N);  // P(j) = sum over k of conj(S(k)) exp(+2 pi i (j-1)(k-1)/N)
  normalise(cx, S, N);
  if (cx.IO.LFCOEF == 1) {
    report(cx.out,
           "' UNFOLDED FOURIER COEFFICIENTS FOR (' A12 ') REFLECTION PAIR.  ONLY ' I4 ' SHOWN.'",
           {label, N / 2});
    list_table(cx, S, N);
  }
}

void RESHIF(const UnfoldContext& cx) {
  Table<float, 2048>& REFY = cx.RECRD9.REFY;
  const Table<Complex, 2049>& P = cx.FOUR.STOKES;
  const int N = cx.EMERG.NFFT;
  const int h = N / 2;
  REFY.fill(0.0f);
  if (h < 1) return;
  float* Y = REFY.first(2 * h);  // entry i at Y[i - 1]
  const Complex* Pv = P.first(N);
  for (int i = 1; i <= h; ++i) {
    Y[h + i - 1] = Pv[i - 1].re;
    Y[h - i] = Pv[N - i].re;
  }
}

}  // namespace granul

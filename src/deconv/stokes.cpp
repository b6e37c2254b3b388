// Deconvolution of the current pair: the table-length check, the Stokes ratios of the broadened
// to the reference coefficients with their running limit (or the direct method), then the
// coefficient listing and plot shared by both methods.
#include "deconv/stokes.h"

#include <algorithm>
#include <cmath>

#include "deconv/direct.h"
#include "deconv/limit.h"
#include "deconv/row_values.h"
#include "deconv/unfold.h"
#include "plot/clients.h"

namespace granul {

namespace {

constexpr float USABLE_REAL_PART = 1e-6f;  // a reference coefficient at or below it is unusable

// NSTOK cannot exceed the table length; once lowered it stays lowered for the run.
void check_table_length(const DeconvContext& cx) {
  if (cx.FOUR.NSTOK <= cx.EMERG.NFFT) return;
  cx.FOUR.NSTOK = cx.EMERG.NFFT;
  report(cx.out,
         "/ ' THE NUMBER OF STOKES COEFFICIENTS HAS BEEN SET' / ' TO' I4 ' TO BE CONSISTANT WITH "
         "THE FOURIER TABLE LENGTH.'",
         {cx.FOUR.NSTOK});
}

// a / b by Smith's method, written out so that the rounding is this program's own. The caller
// guarantees b.re > 0, so the divisor never vanishes.
Complex smith_divide(const Complex& a, const Complex& b) {
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const float r = b.im / b.re;
    const float den = b.re + b.im * r;
    return {(a.re + a.im * r) / den, (a.im - a.re * r) / den};
  }
  const float r = b.re / b.im;
  const float den = b.re * r + b.im;
  return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
}

// The ratios FBRO/FREF harmonic by harmonic, both halves, up to the first harmonic whose
// reference coefficient is unusable on either half; that one and all above it are zero.
// Returns the running limit L (M when every harmonic below M is usable).
int stokes_ratios(const DeconvContext& cx) {
  RecordFOUR& f = cx.FOUR;
  const int N = cx.EMERG.NFFT;
  const int M = cx.EMERG.NHALF;
  f.STOKES(1) = Complex{1.0f, 0.0f};
  if (M < 1) return M;
  // Elements 2..M+1 and N-M+1..N are read and written: both ends checked once.
  if (M > N) table_index_fault(N - M + 1, f.FREF.size());
  const int top = std::max(N, M + 1);
  const Complex* REF = f.FREF.first(top);  // element k at [k - 1]
  const Complex* BRO = f.FBRO.first(top);
  Complex* S = f.STOKES.first(top);
  int L = M;
  for (int i = 1; i <= M; ++i) {
    const int k1 = i + 1;
    const int k2 = N - i + 1;
    if (REF[k1 - 1].re > USABLE_REAL_PART && REF[k2 - 1].re > USABLE_REAL_PART && L == M) {
      S[k1 - 1] = smith_divide(BRO[k1 - 1], REF[k1 - 1]);
      S[k2 - 1] = smith_divide(BRO[k2 - 1], REF[k2 - 1]);
    } else {
      if (L == M) L = i;
      S[k1 - 1] = Complex{0.0f, 0.0f};
      S[k2 - 1] = Complex{0.0f, 0.0f};
    }
  }
  return L;
}

// The table as it stands and the kept coefficients, two entries per line.
void list_coefficients(const DeconvContext& cx) {
  const int r = cx.IO.IREF;
  const int NCOEF = cx.EMERG.NCOEF(r);
  const Table<Complex, 2049>& S = cx.FOUR.STOKES;
  report(cx.out,
         "/ ' STOKES CORRECTED COEFFICIENTS FOR ' A12 / ' REFERENCE AND BROADENED REFLECTION "
         "PAIR.' / / '       N  STOKES(N) REAL   STOKES(N) IMAG...'",
         {cx.EMERGC.LABELS(r, 1)});
  const int NROW = (NCOEF + 1) / 2;
  static const Layout ROW("1X I7 F10.5 F14.5 I14 F10.5 F14.5");
  for (int i = 1; i <= NROW; ++i) {
    const int j = NROW + i;
    report(cx.out, ROW, {i, S(i).re, S(i).im, j, S(j).re, S(j).im});
  }
  report(cx.out,
         "/ ' ' I4 ' FCOEF(N) TRUNCATED AND LIMITED, REAL ' 'COEFFICIENTS' / '       N    "
         "FCOEF(N)'",
         {NCOEF});
  const Table<float, 120>& FCOEF = cx.FOUR.FCOEF;
  for (int i = 1; i <= NROW; ++i) {
    report(cx.out, free_format(row_values(i, FCOEF(i), NROW + i, FCOEF(NROW + i))));
  }
}

}  // namespace

void STOKDO(const DeconvContext& cx) {
  check_table_length(cx);
  if (cx.IO.ISTOKS == 0) {
    DIRECT(DirectContext::of(cx));
  } else {
    const int L = stokes_ratios(cx);
    const int NLIM = std::min(cx.FOUR.NSTOK, L);
    SETLIM(LimitContext::of(cx), NLIM);
    REFTRN(UnfoldContext::of(cx));
    RESHIF(UnfoldContext::of(cx));
  }
  if (cx.IO.LSTOKE == 1) list_coefficients(cx);
  if (cx.IO.LPLFCO == 1) PLTFCO(PlotContext::of(cx));
}

}  // namespace granul

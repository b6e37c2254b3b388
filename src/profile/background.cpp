// Background correction: a weighted straight line through the background points at both ends
// of the scan, subtracted from every point, with nothing left below zero.
#include "profile/background.h"

#include <algorithm>
#include <string>

#include "platform/errors.h"
#include "profile/least_squares.h"

namespace granul {

namespace {

constexpr int MAX_BACKGROUND_PER_SIDE = 50;  // the fit takes at most 100 points

// 1..50 points per side, both ends within the scan; anything else stops the run.
void check_background_points(const BackgroundContext& cx) {
  const int NBKG = cx.RECRD7.NBKG;
  const int NPTS = cx.RECRD9.NPTS;
  if (NBKG >= 1 && NBKG <= MAX_BACKGROUND_PER_SIDE && 2 * NBKG <= NPTS) return;
  report(cx.out,
         "/ 1X I5 ' BACKGROUND POINTS ON EACH SIDE OF PEAK CANNOT BE FITTED: 1 TO 50 ARE ' "
         "'ALLOWED, AND AT MOST HALF OF THE ' I5 ' POINTS OF REFLECTION (' A12 ').'",
         {NBKG, NPTS, cx.CRCRD7.HKLLAB});
  stop(" IMPOSSIBLE NUMBER OF BACKGROUND POINTS ");
}

// Abscissa of point I: two-theta offset in degrees from the middle of the scan.
float abscissa(int I, float XMID, float DELTT) { return static_cast<float>(I - 1) * DELTT - XMID; }

// Corrects one profile in place; returns the background under its last point.
float correct_profile(const BackgroundContext& cx, Table<float, 2048>& y,
                      const Table<float, 2048>& var) {
  const int NPTS = cx.RECRD9.NPTS;
  const int NBKG = cx.RECRD7.NBKG;
  const float DELTT = cx.RECRD7.DELTT;
  const float XMID = static_cast<float>(NPTS / 2) * DELTT;
  Table<float, 100> x, yb, vb;
  for (int j = 1; j <= NBKG; ++j) {  // the first NBKG points, then the last NBKG
    const int first = j;
    const int last = NPTS - NBKG + j;
    x(j) = abscissa(first, XMID, DELTT);
    yb(j) = y(first);
    vb(j) = var(first);
    x(NBKG + j) = abscissa(last, XMID, DELTT);
    yb(NBKG + j) = y(last);
    vb(NBKG + j) = var(last);
  }
  float SLOPE = 0, CEPT = 0, VSLOPE = 0, VCEPT = 0;
  SOLVE(cx.out, x, yb, vb, 2 * NBKG, SLOPE, CEPT, VSLOPE, VCEPT);
  float* yv = y.first(std::max(NPTS, 0));  // y(I) at yv[I - 1]
  float b = 0.0f;
  for (int I = 1; I <= NPTS; ++I) {
    b = abscissa(I, XMID, DELTT) * SLOPE + CEPT;
    yv[I - 1] = std::max(yv[I - 1], b) - b;
  }
  return b;
}

void list_profile(const BackgroundContext& cx, bool reference, float b,
                  const Table<float, 2048>& y) {
  static const Layout REFERENCE(
      "/ / ' RAW REFERENCE DATA CORRECTED FOR BACKGROUND OF ' E12.5 ' ON ' I5 "
      "' MEASUREMENTS OF (' A12 ')....' / ( 1X 12F10.3 )");
  static const Layout BROADENED(
      "/ / ' RAW BROADENED DATA CORRECTED FOR BACKGROUND OF ' E12.5 ' ON ' I5 "
      "' MEASUREMENTS OF (' A12 ')....' / ( 1X 12F10.3 )");
  std::vector<FmtArg> values{b, cx.RECRD9.NPTS, cx.CRCRD7.HKLLAB};
  values.reserve(3 + static_cast<std::size_t>(std::max(cx.RECRD9.NPTS, 0)));
  for (int I = 1; I <= cx.RECRD9.NPTS; ++I) values.emplace_back(y(I));
  report(cx.out, reference ? REFERENCE : BROADENED, values);
}

}  // namespace

void BKGRD(const BackgroundContext& cx) {
  check_background_points(cx);
  RecordRECRD9& r9 = cx.RECRD9;
  const float bref = correct_profile(cx, r9.REFY, r9.REFV);
  if (cx.IO.LVOLUM == 1) list_profile(cx, true, bref, r9.REFY);
  const float bbro = correct_profile(cx, r9.BROY, r9.BROV);
  if (cx.IO.LVOLUM == 1) list_profile(cx, false, bbro, r9.BROY);
}

}  // namespace granul

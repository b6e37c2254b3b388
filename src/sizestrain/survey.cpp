// SURVEY: three breadth measures of the unfolded profiles, each under a Cauchy, a Gauss and a
// Cauchy-Gauss shape assumption, as straight lines against sin(theta)/lambda or its square.
#include "sizestrain/survey.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "plot/clients.h"
#include "profile/least_squares.h"
#include "sizestrain/readback.h"

namespace granul {

namespace {

// Computes a crystallite size and a strain for each enabled combination of breadth measure and
// profile shape. Every case rewinds the scratch file and reads the reflections one by one into the
// same run-state fields, so each point must be taken before the next read overwrites them. The
// points are fitted with a straight line, whose intercept gives the size and whose slope gives the
// strain. The figures then go to the report, the results record and a plot.
constexpr int LABEL_WIDTH = 25;          // case titles and axis labels, blank-filled on the right
// It also keeps a zero or negative intercept from giving an infinite or negative size: <D> is at
// most 1.0E8 angstroms.
constexpr float CAUCHY_FLOOR = 1.0E-8f;  // smallest intercept 1/<D>
// The square of the Cauchy floor, so that after the square root the size has the same limit of
// 1.0E8 angstroms.
constexpr float GAUSS_FLOOR = 1.0E-16f;  // smallest intercept 1/<D>**2

enum class Measure { SpanOverSum, SecondMoment, Fwhm };
enum class Shape { Cauchy, Gauss, CauchyGauss };

// The longest of these texts have exactly 25 characters, the width they are padded to.
struct Case {
  const char* title;
  const char* xlab;
  const char* ylab;
  Measure measure;
  Shape shape;
};

// The order is fixed by the case numbers: row K - 1 is case K, switched by LMETH(K). Cases 1 to 3
// are Cauchy, 4 to 6 Gauss and 7 to 9 Cauchy-Gauss, with the measures in the same order in each
// group.
const Case CASES[9] = {
    {" SPANOSUM .. CAUCHY", " SIN(THETA)/LAMBDA", " SPANOSUM*COS FUN", Measure::SpanOverSum,
     Shape::Cauchy},
    {" SEC MOM  .. CAUCHY", " SIN(THETA)/LAMBDA", " SEC MOM*COS FUN", Measure::SecondMoment,
     Shape::Cauchy},
    {" FWHM     .. CAUCHY", " SIN(THETA)/LAMBDA", " FWHM*COS FUN", Measure::Fwhm, Shape::Cauchy},
    {" SPANOSUM .. GAUSS", " (SIN(THETA)/LAMBDA)**2", " SPANOSUM*COS FUN SQUARED",
     Measure::SpanOverSum, Shape::Gauss},
    {" SEC MOM  .. GAUSS", " (SIN(THETA)/LAMBDA)**2", " SEC MOM*COS FUN SQUARED",
     Measure::SecondMoment, Shape::Gauss},
    {" FWHM     .. GAUSS", " (SIN(THETA)/LAMBDA)**2", " FWHM*COS FUN SQUARED", Measure::Fwhm,
     Shape::Gauss},
    {" SPANOSUM .. CAUCHY-GAUSS", " (SIN(THETA)/LAMBDA)**2", " SPANOSUM*COS FUN",
     Measure::SpanOverSum, Shape::CauchyGauss},
    {" SEC MOM  .. CAUCHY-GAUSS", " (SIN(THETA)/LAMBDA)**2", " SEC MOM*COS FUN",
     Measure::SecondMoment, Shape::CauchyGauss},
    {" FWHM     .. CAUCHY-GAUSS", " (SIN(THETA)/LAMBDA)**2", " FWHM*COS FUN", Measure::Fwhm,
     Shape::CauchyGauss},
};

// The case's point for the reflection just read back.
void point_of(const SurveyContext& cx, const Case& c, float& x, float& y) {
  const RecordIO& io = cx.IO;
  const float breadth = c.measure == Measure::SpanOverSum    ? io.SPSMU
                        : c.measure == Measure::SecondMoment ? io.SMOMU
                                                             : io.FWHMU;
  const float reciprocal = breadth * io.CTHL;  // the breadth in 1/angstrom
  x = c.shape == Shape::Cauchy ? io.STHL : io.STHL * io.STHL;
  y = c.shape == Shape::Gauss ? reciprocal * reciprocal : reciprocal;
}

struct SizeStrain {
  float D = 0;    // <D>, angstroms
  float EPS = 0;  // epsilon
};

// What the bounds of size_and_strain made of the line's figures: a negative slope gives no
// strain, an intercept below the floor the size of the floor.
std::vector<std::string> bound_flags(Shape shape, float SLOPE, float B) {
  std::vector<std::string> flags;
  if (SLOPE < 0.0f) flags.emplace_back("negative_slope");
  if (B < (shape == Shape::Gauss ? GAUSS_FLOOR : CAUCHY_FLOOR)) {
    flags.emplace_back("intercept_not_positive");
  }
  return flags;
}

// The case for the results record: a figure the report prints as zero because the line has
// none is NaN there, and a figure at a bound carries its flag.
CaseResult case_result(int K, const Case& c, float SLOPE, float B, SizeStrain r) {
  CaseResult res{K, pad(c.title, LABEL_WIDTH), r.D, r.EPS, SLOPE, B, {}};
  if (!(std::isfinite(SLOPE) && std::isfinite(B) && std::isfinite(r.D) && std::isfinite(r.EPS))) {
    res.D = res.EPS = std::numeric_limits<float>::quiet_NaN();
    return res;
  }
  res.flags = bound_flags(c.shape, SLOPE, B);
  return res;
}

// Inverts the line of each shape. For Cauchy, B = 0.002 and SLOPE = 0.008 give <D> = 500 and
// epsilon = 0.002; for Gauss, where both are squares, B = 4.0E-6 and SLOPE = 6.4E-5 give the same.
// A negative slope counts as no strain.
SizeStrain size_and_strain(Shape shape, float SLOPE, float B, float WAVLEN) {
  switch (shape) {
    case Shape::Cauchy:
      return {1.0f / std::max(B, CAUCHY_FLOOR), std::max(0.0f, 0.25f * SLOPE)};
    case Shape::Gauss:
      return {std::sqrt(1.0f / std::max(B, GAUSS_FLOOR)),
              SLOPE < 0.0f ? 0.0f : 0.25f * std::sqrt(SLOPE)};
    case Shape::CauchyGauss:
      break;
  }
  // Here the slope also carries a factor of the wavelength, which is divided out.
  return {1.0f / std::max(B, CAUCHY_FLOOR), std::max(0.0f, 0.25f * SLOPE / WAVLEN)};
}

// A fit with no finite line (points that leave it undefined) gives no figures: the case says
// so in a line of its own and prints zeros.
SizeStrain finite_or_zero(const SurveyContext& cx, int K, float SLOPE, float B, SizeStrain r) {
  if (std::isfinite(SLOPE) && std::isfinite(B) && std::isfinite(r.D) && std::isfinite(r.EPS)) {
    return r;
  }
  warn(cx.out, "not_finite",
       "/ ' CASE ' I2 ': THE STRAIGHT-LINE FIT HAS NO FINITE SLOPE OR INTERCEPT; ' "
       "'<D> AND EPSILON ARE PRINTED AS ZERO.'",
       {K});
  return {0.0f, 0.0f};
}

void report_block(const SurveyContext& cx, int K, const Case& c, SizeStrain r) {
  report(cx.out,
         "/ ' CASE ' I2 2X A25 / ' PARAMETER <D(A)> =' F12.1 ' ANGSTROMS.' / "
         "' PARAMETER EPSILON =' E12.5 / 2X ' FOR ' A6 '/' A6",
         {K, pad(c.title, LABEL_WIDTH), r.D, r.EPS, cx.CINPT.TTLREF, cx.CINPT.TTLBRD});
}

void run_case(const SurveyContext& cx, int K) {
  const Case& c = CASES[K - 1];
  warn_at(cx.out, WarningScope::CASE, K);
  cx.units.rewind(cx.IO.LUSCR);
  Table<float, 100> X, Y, VAR;
  Table<float, 4> SC;
  SC(1) = 0.0f;
  SC(2) = -1.0E8f;
  SC(3) = 0.0f;
  SC(4) = -1.0E8f;
  const int NREFS = cx.INPT.NREFS;
  for (int J = 1; J <= NREFS; ++J) {
    READBK(ReadbackContext::of(cx));
    point_of(cx, c, X(J), Y(J));
    VAR(J) = 1.0f;
    SC(2) = std::max(SC(2), X(J));
    SC(4) = std::max(SC(4), Y(J));
  }
  float SLOPE = 0, B = 0, VSLOPE = 0, VB = 0;
  SOLVE(cx.out, X, Y, VAR, NREFS, SLOPE, B, VSLOPE, VB);
  const SizeStrain line = size_and_strain(c.shape, SLOPE, B, cx.RECRD2.WAVLEN);
  const SizeStrain r = finite_or_zero(cx, K, SLOPE, B, line);
  report_block(cx, K, c, r);
  cx.results.cases.push_back(case_result(K, c, SLOPE, B, line));
  PLTBMO(PlotContext::of(cx), X, Y, NREFS, SC, pad(c.xlab, LABEL_WIDTH), pad(c.ylab, LABEL_WIDTH),
         pad(c.title, LABEL_WIDTH), SLOPE, B, cx.CINPT.TTLREF, cx.CINPT.TTLBRD);
}

}  // namespace

const char* case_title(int K) { return K >= 1 && K <= 9 ? CASES[K - 1].title : ""; }

void SURVEY(const SurveyContext& cx) {
  for (int K = 1; K <= 9; ++K) {
    if (cx.IO.LMETH(K) == 1) run_case(cx, K);
  }
  warn_at(cx.out, WarningScope::RUN);
  if (cx.IO.LPLFCD == 1) PLTBMC(PlotContext::of(cx));
}

}  // namespace granul

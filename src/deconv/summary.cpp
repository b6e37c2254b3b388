// The unfolded-peak summary of one pair: its measures, the detailed paragraph or the "UNF" row
// of the breadth table, the scratch record, and the coefficients at the three plot lengths.
#include "deconv/summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "deconv/scratch_record.h"
#include "profile/measures.h"

namespace granul {

namespace {

constexpr float DEG_PER_RAD = 57.29578f;

// Values that leave this pair for the report and the scratch file are finite: one that is not
// is written as zero, with a line that says so.
void make_finite(const SummaryContext& cx, float& v, const std::string& name) {
  if (std::isfinite(v)) return;
  v = 0.0f;
  warn(cx.out, "not_finite",
       "1X 'WARNING - ' A ' OF (' A12 ') IS NOT A FINITE NUMBER: IT IS REPORTED AND STORED ' "
       "'AS ZERO.'",
       {name, cx.CRCRD7.HKLLAB});
}

void make_all_finite(const SummaryContext& cx, float& AREA, int K) {
  RecordIO& io = cx.IO;
  const int r = io.IREF;
  const std::vector<std::pair<float*, const char*>> fields = {{&AREA, "AREA"},
                                                              {&cx.CNTRD.XCENU, "XCENU"},
                                                              {&io.SCEN, "SCEN"},
                                                              {&io.STHL, "STHL"},
                                                              {&io.CTHL, "CTHL"},
                                                              {&io.FWHMU, "FWHMU"},
                                                              {&io.SPSMU, "SPSMU"},
                                                              {&io.BINTU, "BINTU"},
                                                              {&io.SMOMU, "SMOMU"},
                                                              {&io.DAMP, "DAMP"},
                                                              {&io.EXPON, "EXPON"},
                                                              {&cx.EMERG.DAMPR(r), "DAMPR"},
                                                              {&cx.EMERG.EXPNR(r), "EXPNR"}};
  for (const auto& [v, name] : fields) make_finite(cx, *v, name);
  for (int n = 1; n <= K; ++n) {
    float& f = cx.FOUR.FCOEF(n);
    if (std::isfinite(f)) continue;
    make_finite(cx, f, "FCOEF(" + std::to_string(n) + ")");
    cx.FOUR.FCTAB(n, r) = f;  // the stored copy for the later analysis, likewise
  }
}

void detailed_paragraph(const SummaryContext& cx, float AREA, int IP) {
  const RecordIO& io = cx.IO;
  report(cx.out,
         "/ ' UNFOLDED PEAK FOR THE ' A12 ' REFERENCE-BROADENED REFLECTION PAIR.' / "
         "' 1/D OF CENTROID IS ' F8.5 ' RECIPROCAL ANGSTROMS.' / "
         "' COSINE THETA OVER LAMBDA IS ' F8.5 ' RECIPROCAL ANGSTROMS.' / "
         "' CENTROID IS ITEM ' I4 ' IN ARRAY OF UNFOLDED DATA.' / "
         "' AREA UNDER PEAK IS ' F10.5 ' ARBITRARY UNITS.' / "
         "' \"INTEGRAL BREADTH\" IS ' F10.5 ' RECIPROCAL ANGSTROMS.' / "
         "' FULL WIDTH AT HALF MAXIMUM IS ' F10.5 ' RECIPROCAL ANGSTROMS.' / "
         "' SUM OF FCOEF/(NO. OF FCOEF) IS ' E12.5 ' ARBITRARY UNITS.' //",
         {cx.CRCRD7.HKLLAB, io.SCEN, io.CTHL, IP, AREA, io.BINTU, io.FWHMU, io.SPSMU});
}

// The two-theta of the unfolded centroid, degrees.
float centroid_two_theta(const SummaryContext& cx) {
  const RecordRECRD7& g = cx.RECRD7;
  return g.TTBEG + static_cast<float>(cx.RECRD9.NPTS) * cx.CNTRD.XCENU * g.DELTT /
                       static_cast<float>(cx.EMERG.NFFT);
}

// The breadth-table heading once more, and the row of the unfolded profile (degrees).
void breadth_row(const SummaryContext& cx, float AREA) {
  const RecordIO& io = cx.IO;
  const float D = DEG_PER_RAD;
  static const Layout HEADING(
      "/ 18X 'CENTROID FOR ' A6 '/' A6 ' BREADTHS ARE IN DEGREES TWO THETA' / 4X "
      "'REFLECTION    2THETA ' 'REL AREA INT-BRED    FWHM SPAN/SUM ' "
      "'INTB*COS FWHM*COS SP/SM*CS  SEC-MOM NCOEF   DAMP  POWER'");
  static const Layout ROW("1X A12 1X ' UNF' F6.2 F9.2 2X F6.3 6( 3X F6.3 ) I6 2F7.4");
  report(cx.out, HEADING, {cx.CINPT.TTLREF, cx.CINPT.TTLBRD});
  const float two_theta = centroid_two_theta(cx);
  report(cx.out, ROW,
         {cx.CRCRD7.HKLLAB, two_theta, AREA * D, io.BINTU * D, io.FWHMU * D, io.SPSMU * D,
          io.CTHL * io.BINTU * D, io.CTHL * io.FWHMU * D, io.CTHL * io.SPSMU * D, io.SMOMU * D,
          cx.EMERG.NCOEF(io.IREF), io.DAMP, io.EXPON});
}

ScratchRecord record_of_pair(const SummaryContext& cx, int K) {
  const RecordIO& io = cx.IO;
  const int r = io.IREF;
  ScratchRecord rec;
  static_cast<UnfoldedMeasures&>(rec) = unfolded_measures(io);
  rec.HKLLAB = cx.CRCRD7.HKLLAB;
  rec.DLSTEP = cx.SZDATA.DLSTEP(r);
  rec.NPTS = cx.RECRD9.NPTS;
  rec.NFFT = cx.EMERG.NFFT;
  rec.NHALF = cx.EMERG.NHALF;
  rec.DAMP = cx.EMERG.DAMPR(r);
  rec.EXPON = cx.EMERG.EXPNR(r);
  rec.SBEG = cx.SSCAL.SBEG;
  rec.SDEL = cx.SSCAL.SDEL;
  rec.TTBEG = cx.RECRD7.TTBEG;
  rec.TTEND = cx.RECRD7.TTEND;
  rec.DELTT = cx.RECRD7.DELTT;
  rec.THBEG = cx.RAD.THBEG;
  rec.THEND = cx.RAD.THEND;
  rec.DTHETA = cx.RAD.DTHETA;
  rec.K = K;
  for (int n = 1; n <= K; ++n) rec.FCOEF(n) = cx.FOUR.FCOEF(n);
  return rec;
}

// The coefficient at each plot length, interpolated between the two harmonics around it; the
// last one kept where the length lies beyond them.
void plot_values(const SummaryContext& cx) {
  const int r = cx.IO.IREF;
  const int NCOEF = cx.EMERG.NCOEF(r);
  const Table<float, 120>& FCOEF = cx.FOUR.FCOEF;
  if (NCOEF < 1) {
    warn(cx.out, "no_coefficient_kept",
         "1X 'WARNING - NO UNFOLDED COEFFICIENT IS KEPT FOR (' A12 '): ITS COEFFICIENTS AT ' "
         "'THE PLOT LENGTHS ARE SET TO ZERO.'",
         {cx.CRCRD7.HKLLAB});
  }
  for (int j = 1; j <= 3; ++j) {
    // A negative plot length has no harmonic; it is taken as length 0.
    const float t = std::max(cx.IO.PLOTL(j) / cx.SZDATA.DLSTEP(r), 0.0f);
    const float whole = std::trunc(t);
    float& FCL = cx.EMERG.FCL(j, r);
    if (NCOEF < 1) {
      FCL = 0.0f;
    } else if (whole + 2.0f <= static_cast<float>(NCOEF)) {  // NCOEF >= i + 1
      const int i = static_cast<int>(whole) + 1;
      const float f = t - whole;
      FCL = FCOEF(i) + f * (FCOEF(i + 1) - FCOEF(i));
    } else {
      FCL = FCOEF(NCOEF);
    }
  }
}

// A profile of the pair with no positive area has no centroid or breadth to speak of (the
// report says so): neither have the unfolded figures measured from them.
void drop_unmeasured(ReflectionResult& res) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  if (res.pair.AREAR > 0.0f && res.pair.AREAB > 0.0f && res.AREA > 0.0f) return;
  for (float* v : {&res.SCEN, &res.STHL, &res.CTHL, &res.BINTU, &res.FWHMU, &res.SPSMU, &res.SMOMU,
                   &res.XCENU, &res.two_theta}) {
    *v = none;
  }
}

// The pair's headline figures for the tools, taken before the report's zeros replace the
// figures that are not finite: those stay NaN.
ReflectionResult result_of_pair(const SummaryContext& cx, float AREA, int K) {
  const RecordIO& io = cx.IO;
  ReflectionResult res;
  static_cast<UnfoldedMeasures&>(res) = unfolded_measures(io);
  res.IREF = io.IREF;
  res.label = cx.CRCRD7.HKLLAB;
  res.XCENU = cx.CNTRD.XCENU;
  res.two_theta = centroid_two_theta(cx);
  res.AREA = AREA;
  res.DAMP = io.DAMP;
  res.EXPON = io.EXPON;
  res.NCOEF = K;
  for (int n = 1; n <= K; ++n) res.FCOEF.push_back(cx.FOUR.FCOEF(n));
  res.pair = cx.results.pair;
  drop_unmeasured(res);
  return res;
}

}  // namespace

void SAVCOF(const SummaryContext& cx) {
  float AREA = 0.0f;
  int IP = 0;
  PEAKAS(MeasureContext::of(cx), AREA, IP);
  const int NCOEF = cx.EMERG.NCOEF(cx.IO.IREF);
  const int K = NCOEF > 0 ? std::min(NCOEF, MAXCOF) : 0;
  ReflectionResult result = result_of_pair(cx, AREA, K);
  make_all_finite(cx, AREA, K);
  if (cx.IO.LVOLUM == 1) {
    detailed_paragraph(cx, AREA, IP);
  } else {
    breadth_row(cx, AREA);
  }
  write_scratch_record(cx.units, cx.IO.LUSCR, record_of_pair(cx, K));
  plot_values(cx);
  cx.results.reflections.push_back(std::move(result));
}

}  // namespace granul

// Centroid, area, integral breadth, full width at half maximum and second-moment breadth of
// the reference, broadened and unfolded profiles, and the breadth table's REF and BRO lines.
#include "profile/measures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pattern/scan_header.h"

namespace granul {

namespace {

constexpr float AREA_FLOOR = 0.1f;        // smallest area a centroid is divided by
constexpr float HEIGHT_FLOOR = 1.0f;      // smallest height an integral breadth is divided by
constexpr float COEF_SUM_FLOOR = 0.001f;  // smallest coefficient sum divided by
constexpr float RAD_PER_DEG = 0.017453292f;
constexpr float DEG_PER_RAD = 57.29578f;

struct AreaCentroid {
  float area = 0;      // sum of the values
  float centroid = 0;  // steps from 0 at the first point
};

AreaCentroid area_and_centroid(const Table<float, 2048>& y, int n) {
  const float* yv = y.first(std::max(n, 0));  // y(I) at yv[I - 1]
  float A = 0.0f, M1 = 0.0f;
  for (int I = 1; I <= n; ++I) {
    A = A + yv[I - 1];
    M1 = M1 + yv[I - 1] * static_cast<float>(I - 1);
  }
  return {A, M1 / std::max(A, AREA_FLOOR)};
}

// sqrt|M2/A| * GFWHM / (n - 1) with the unfloored area; 0 where M2/A has no finite value
// (a profile of zeros gives 0/0).
float second_moment_breadth(const Table<float, 2048>& y, int n, float c, float A, float GFWHM) {
  const float* yv = y.first(std::max(n, 0));
  float M2 = 0.0f;
  for (int I = 1; I <= n; ++I) {
    const float d = static_cast<float>(I - 1) - c;
    M2 = M2 + d * d * yv[I - 1];
  }
  const float q = M2 / A;
  if (A == 0.0f || !std::isfinite(q)) return 0.0f;
  return std::sqrt(std::fabs(q)) * GFWHM / static_cast<float>(n - 1);
}

// The part of the last step beyond the half height, (h - y(j)) / (y(inner) - y(j)). Two equal
// values there leave it undefined: it counts as 0 (the whole step) and `interpolated` is cleared.
float half_step_fraction(float h, float yj, float y_inner, bool& interpolated) {
  const float d = y_inner - yj;
  if (d == 0.0f) {
    interpolated = false;
    return 0.0f;
  }
  return (h - yj) / d;
}

// Warning lines for a profile that cannot be measured soundly.
void warn_profile(const MeasureContext& cx, const char* which, const std::string& label, float area,
                  bool interpolated) {
  if (!(area > 0.0f)) {
    warn(cx.out, "no_positive_area",
         "1X 'WARNING - THE ' A ' PROFILE OF (' A12 ') HAS NO POSITIVE AREA: ITS CENTROID '"
         " 'AND BREADTHS ARE NOT MEANINGFUL.'",
         {std::string(which), label});
  }
  if (!interpolated) {
    warn(cx.out, "half_width_whole_steps",
         "1X 'WARNING - THE HALF WIDTH OF THE ' A ' PROFILE OF (' A12 ') COULD NOT BE '"
         " 'INTERPOLATED: ITS FULL WIDTH AT HALF MAXIMUM COUNTS WHOLE STEPS.'",
         {std::string(which), label});
  }
}

// What a measure could not do as written, for the warning lines after the breadth table.
struct ProfileNotes {
  bool interpolated = true;  // both half-height crossings interpolated
  int outside = 0;           // the centre index, when the centroid lies outside the profile
};

// The one-based index of the point nearest a centroid, kept inside the profile: a profile with
// negative parts can put its centroid outside it.
int centre_index(float centroid, int n, ProfileNotes& notes) {
  const int ip = nearest_int(centroid) + 1;
  if (ip >= 1 && ip <= n) return ip;
  notes.outside = std::clamp(ip, 1, n);
  return notes.outside;
}

void warn_outside(const MeasureContext& cx, const char* which, const std::string& label, int ip) {
  if (ip == 0) return;
  warn(cx.out, "centroid_outside",
       "1X 'WARNING - THE CENTROID OF THE ' A ' PROFILE OF (' A12 ') LIES OUTSIDE ' "
       "'ITS TABLE: POINT ' I4 ' IS TAKEN AS ITS CENTRE.'",
       {std::string(which), label, ip});
}

void breadth_line(const MeasureContext& cx, const std::string& label, const char* kind, float cen,
                  float area, float bint, float fwhm, float smom) {
  static const Layout LINE("1X A12 1X A3 F7.2 F9.2 2X F6.3 3X F6.3 39X F6.3");
  const float two_theta = cen * cx.RECRD7.DELTT + cx.RECRD7.TTBEG;
  report(
      cx.out, LINE,
      {label, kind, two_theta, area, bint * DEG_PER_RAD, fwhm * DEG_PER_RAD, smom * DEG_PER_RAD});
}

void breadth_table(const MeasureContext& cx) {
  const std::string& label = cx.EMERGC.LABELS(cx.IO.IREF, 1);
  const RecordIO& io = cx.IO;
  static const Layout HEADING(
      "/ 18X 'CENTROID FOR ' A6 '/' A6 ' BREADTHS ARE IN DEGREES TWO THETA' / 4X "
      "'REFLECTION    2THETA ' 'REL AREA INT-BRED    FWHM SPAN/SUM ' "
      "'INTB*COS FWHM*COS SP/SM*CS  SEC-MOM NCOEF   DAMP  POWER'");
  report(cx.out, HEADING, {cx.CINPT.TTLREF, cx.CINPT.TTLBRD});
  breadth_line(cx, label, "REF", io.CENR, io.AREAR, io.BINTR, io.FWHMR, io.SMOMR);
  breadth_line(cx, label, "BRO", io.CENB, io.AREAB, io.BINTB, io.FWHMB, io.SMOMB);
}

}  // namespace

bool PEAKHM(float height, int n, int ip, const Table<float, 2048>& y, float& width) {
  const float h = 0.5f * height;
  bool interpolated = true;
  float wl = 0.0f;
  bool found = false;
  for (int i = 1; i <= ip - 1 && !found; ++i) {
    const int j = ip - i;
    wl = wl + 1.0f;
    if (y(j) <= h) {
      wl = wl - half_step_fraction(h, y(j), y(j + 1), interpolated);
      found = true;
    }
  }
  if (!found) wl = static_cast<float>(ip - 1);
  float wr = 0.0f;
  found = false;
  for (int i = 1; i <= n - ip && !found; ++i) {
    const int j = ip + i;
    wr = wr + 1.0f;
    if (y(j) <= h) {
      wr = wr - half_step_fraction(h, y(j), y(j - 1), interpolated);
      found = true;
    }
  }
  if (!found) wr = static_cast<float>(n - ip);
  width = (wl + wr) / static_cast<float>(n - 1);
  return interpolated;
}

namespace {

// PEAKAN on the areas and centroids of the pair, also handing back what the warning lines must
// say.
std::pair<ProfileNotes, ProfileNotes> measure_pair(const MeasureContext& cx,
                                                   const AreaCentroid& ref, const AreaCentroid& bro,
                                                   int& ipr, int& ipb) {
  RecordIO& io = cx.IO;
  const RecordRECRD9& r9 = cx.RECRD9;
  const int n = r9.NPTS;
  io.AREAR = ref.area;
  io.CENR = ref.centroid;
  io.AREAB = bro.area;
  io.CENB = bro.centroid;
  io.SMOMR = second_moment_breadth(r9.REFY, n, io.CENR, ref.area, io.GFWHM);
  io.SMOMB = second_moment_breadth(r9.BROY, n, io.CENB, bro.area, io.GFWHM);
  io.AREAR = io.AREAR * cx.RECRD7.DELTT;
  io.AREAB = io.AREAB * cx.RECRD7.DELTT;
  ProfileNotes nr, nb;
  ipr = centre_index(io.CENR, n, nr);
  ipb = centre_index(io.CENB, n, nb);
  const float hr = r9.REFY(ipr);
  const float hb = r9.BROY(ipb);
  io.BINTR = io.AREAR / std::max(hr, HEIGHT_FLOOR);
  io.BINTB = io.AREAB / std::max(hb, HEIGHT_FLOOR);
  nr.interpolated = PEAKHM(hr, n, ipr, r9.REFY, io.FWHMR);
  nb.interpolated = PEAKHM(hb, n, ipb, r9.BROY, io.FWHMB);
  const float r = (cx.RECRD7.TTEND - cx.RECRD7.TTBEG) * RAD_PER_DEG;
  io.FWHMR = io.FWHMR * r;
  io.FWHMB = io.FWHMB * r;
  io.SMOMR = io.SMOMR * r;
  io.SMOMB = io.SMOMB * r;
  io.BINTR = io.BINTR * RAD_PER_DEG;
  io.BINTB = io.BINTB * RAD_PER_DEG;
  return {nr, nb};
}

}  // namespace

void PEAKAN(const MeasureContext& cx, int& ipr, int& ipb) {
  const RecordRECRD9& r9 = cx.RECRD9;
  measure_pair(cx, area_and_centroid(r9.REFY, r9.NPTS), area_and_centroid(r9.BROY, r9.NPTS), ipr,
               ipb);
}

void CENTRD(const MeasureContext& cx) {
  RecordIO& io = cx.IO;
  const RecordRECRD9& r9 = cx.RECRD9;
  const AreaCentroid ref = area_and_centroid(r9.REFY, r9.NPTS);
  const AreaCentroid bro = area_and_centroid(r9.BROY, r9.NPTS);
  io.AREAR = ref.area;
  io.CENR = ref.centroid;
  io.AREAB = bro.area;
  io.CENB = bro.centroid;
  cx.CNTRD.XCENR = io.CENR;
  cx.CNTRD.ICENR = nearest_int(io.CENR);
  cx.CNTRD.ICENB = nearest_int(io.CENB);
  int ipr = 0, ipb = 0;
  const auto [nr, nb] = measure_pair(cx, ref, bro, ipr, ipb);  // the same profiles: no new sums

  const int r = io.IREF;
  RecordEMERG& em = cx.EMERG;
  em.FWREF(r) = io.FWHMR;
  em.SCENR(r) = io.CENR * cx.SSCAL.SDEL + cx.SSCAL.SBEG;
  em.S2REF(r) = em.SCENR(r) * em.SCENR(r);
  em.SCENB(r) = io.CENB * cx.SSCAL.SDEL + cx.SSCAL.SBEG;
  // A reference width of exactly 0 leaves the relative excess width undefined: it is 0.
  em.RFWHM(r) = em.FWREF(r) != 0.0f ? (io.FWHMB - em.FWREF(r)) / em.FWREF(r) : 0.0f;

  breadth_table(cx);
  const std::string& label = cx.EMERGC.LABELS(r, 1);
  warn_outside(cx, "REFERENCE", label, nr.outside);
  warn_profile(cx, "REFERENCE", label, ref.area, nr.interpolated);
  warn_outside(cx, "BROADENED", label, nb.outside);
  warn_profile(cx, "BROADENED", label, bro.area, nb.interpolated);
}

void PEAKAS(const MeasureContext& cx, float& area, int& ip) {
  RecordIO& io = cx.IO;
  const Table<float, 2048>& u = cx.RECRD9.REFY;
  const int N = cx.EMERG.NFFT;
  const int r = io.IREF;
  const std::string& label = cx.EMERGC.LABELS(r, 1);
  const AreaCentroid m = area_and_centroid(u, N);
  area = m.area;
  cx.CNTRD.XCENU = m.centroid;
  io.SCEN = cx.CNTRD.XCENU * cx.SZDATA.SSPAN(r) / static_cast<float>(N) + cx.SSCAL.SBEG;
  const float WAVLEN = cx.RECRD2.WAVLEN;
  const float sin_theta = io.SCEN * WAVLEN * 0.5f;
  io.STHL = io.SCEN * 0.5f;
  io.CTHL = std::sqrt(std::max(1.0f - sin_theta * sin_theta, 0.0f)) / WAVLEN;
  const float g = static_cast<float>(cx.EMERG.NPTSR(r)) * cx.EMERG.DTHR(r) * 2.0f;

  ProfileNotes notes;
  ip = centre_index(cx.CNTRD.XCENU, N, notes);
  warn_outside(cx, "UNFOLDED", label, notes.outside);
  const float height = u(ip);
  io.SMOMU = second_moment_breadth(u, N, cx.CNTRD.XCENU, area, io.GFWHM);
  io.BINTU = area / std::max(static_cast<float>(N - 1) * height, HEIGHT_FLOOR);
  notes.interpolated = PEAKHM(height, N, ip, u, io.FWHMU);
  warn_profile(cx, "UNFOLDED", label, area, notes.interpolated);
  float s = 0.5f;
  for (int I = 2; I <= cx.FOUR.NSTOK; ++I) s = s + cx.FOUR.FCOEF(I);
  io.SPSMU = 0.5f / std::max(s, COEF_SUM_FLOOR);
  io.BINTU = io.BINTU * g;
  io.FWHMU = io.FWHMU * g;
  io.SPSMU = io.SPSMU * g;
  io.SMOMU = io.SMOMU * g;
}

}  // namespace granul

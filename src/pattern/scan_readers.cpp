// Readers of one reflection's reference scan (file 10) and broadened scan (file 11): counts
// become count rates with variances, and the broadened scan is made as long as the reference.
#include "pattern/scan_readers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pattern/scan_header.h"
#include "platform/count_field.h"
#include "platform/errors.h"
#include "platform/simd/count_lines.h"
#include "platform/simd/count_rates.h"

namespace granul {

namespace {

constexpr int MAXCNT = 100000;            // counts; only reported, never compared
constexpr float SMALLEST_TIME = 1.0f;     // s, counting times below are raised to it
constexpr float SMALLEST_COUNT = 0.001f;  // replaces counts of zero or less
constexpr float RELATIVE_ERROR = 0.01f;   // (10 % relative error) squared
constexpr float SMALLEST_VARIANCE = 1.0f;
constexpr float BACKGROUND_FRACTION = 0.05f;
constexpr int FEWEST_BACKGROUND = 1;  // points on each side
constexpr int MOST_BACKGROUND = 10;

using Profile = Table<float, MAXTAB>;

// The text record that opens a block and its header; the end of the file at either stops.
ScanHeader read_block_header(const ScanContext& cx, int unit, const char* eof_stop) {
  std::optional<std::string_view> line = cx.units.read_view(unit);
  if (line) line = cx.units.read_view(unit);
  if (!line) {
    report(cx.out, "/ / ' UNEXPECTED END OF FILE ENCOUNTERED ON FILE ' I3", {unit});
    stop(eof_stop);
  }
  const ScanHeader hdr = read_scan_header(*line, cx.units.name(unit), cx.units.line_number(unit));
  check_header_fields(cx.out, hdr, unit);
  return hdr;
}

int scan_points(const ScanContext& cx, const ScanHeader& hdr, int unit) {
  const int points = points_from_angles(hdr.TTBEG, hdr.TTEND, hdr.DELTT);
  check_point_count(cx.out, hdr, unit, points);
  return points;
}

// Background points on each side: 5 % of the scan, within 1..10, unless the user gave a number.
int background_points(const ScanContext& cx, int points) {
  const int automatic =
      std::clamp(static_cast<int>(BACKGROUND_FRACTION * static_cast<float>(points)),
                 FEWEST_BACKGROUND, MOST_BACKGROUND);
  return cx.INPT.NBKPT >= 1 ? cx.INPT.NBKPT : automatic;
}

void set_counting_times(const ScanContext& cx, float tpeak) {
  cx.RECRD7.TPEAK = std::max(tpeak, SMALLEST_TIME);
  cx.RECRD7.TBKG = cx.RECRD7.TPEAK;
}

// A scan too long for the arrays is flagged, its file rewound, and not read.
bool fits_arrays(const ScanContext& cx, int unit, int points) {
  if (points <= MAXTAB) return true;
  report(cx.out, "/ ' ' I6 ' DATA POINTS WILL EXCEED ARRAY DIMENSION 2048'", {points});
  cx.FILE.IEOF = 1;
  cx.units.rewind(unit);
  return false;
}

[[noreturn]] void too_large_for_variance(std::string_view line, const std::string& source,
                                         int number) {
  throw InputError(source + " line " + std::to_string(number) + ", " + COUNT_FIELD.columns() +
                   " (count): '" + std::string(count_field(line)) +
                   "' is too large for the variance of its count rate");
}

// A count of zero or less is replaced by SMALLEST_COUNT, so only a positive one can overflow the
// variance of its rate.
void check_variance(float count, std::string_view line, const std::string& source, int number) {
  if (count > 0.0f && !std::isfinite(count * count)) too_large_for_variance(line, source, number);
}

// Reads the counts into y(1..points); at the end of the file the scan is flagged, the file
// rewound, and false returned with the counts read so far left as they are.
bool read_counts(const ScanContext& cx, int unit, Profile& y, Profile& v, int points) {
  y.fill(0.0f);
  v.fill(1.0f);
  if (points > Profile::size()) table_index_fault(points, Profile::size());
  const std::string& source = cx.units.name(unit);
  const int read = read_count_lines(cx.units, unit, y.data(), points,
                                    [&](std::string_view line, int number) {
                                      const float count = read_unusual_count(line, source, number);
                                      check_variance(count, line, source, number);
                                      return count;
                                    });
  if (read < points) {
    cx.FILE.IEOF = 1;
    cx.units.rewind(unit);
    return false;
  }
  return true;
}

// Counts to rates: the variance of a rate is its Poisson term plus 10 % relative error.
constexpr simd::RateTerms RATE_TERMS{SMALLEST_COUNT, RELATIVE_ERROR, SMALLEST_VARIANCE};

// Counts to count rates: the background points at both ends counted for TBKG, the peak between
// for TPEAK.
void convert_counts(const ScanContext& cx, Profile& y, Profile& v, int points) {
  const RecordRECRD7& c = cx.RECRD7;
  if (points > Profile::size()) table_index_fault(points, Profile::size());
  const int left = std::clamp(c.NBKG, 0, points);               // points 1..left
  const int right = std::clamp(points - c.NBKG, left, points);  // points right+1..points
  simd::counts_to_rates(y.data(), v.data(), 0, left, c.TBKG, RATE_TERMS);
  simd::counts_to_rates(y.data(), v.data(), left, right, c.TPEAK, RATE_TERMS);
  simd::counts_to_rates(y.data(), v.data(), right, points, c.TBKG, RATE_TERMS);
}

void list_rates(const ScanContext& cx, int points, const std::string& label, const Profile& y,
                const Profile& v) {
  static const Layout LISTING(
      "/ / ' PAIRED RAW DATA AND VARIANCES FOR ' I5 "
      "' INPUT POWDER PATTERN DATA POINTS FOR REFLECTION (' A12 ')' / ( 1X 10E12.5 )");
  std::vector<FmtArg> values(2 + 2 * static_cast<std::size_t>(points));
  values[0] = points;
  values[1] = label;
  for (int i = 1; i <= points; ++i) {
    values[2 * static_cast<std::size_t>(i)] = y(i);
    values[2 * static_cast<std::size_t>(i) + 1] = v(i);
  }
  report(cx.out, LISTING, values);
}

// Moves a profile `by` places up (a scan shorter than the reference), repeating its end values.
void move_up(Profile& p, int npts, int by) {
  for (int i = npts - by; i >= by + 1; --i) p(i) = p(i - by);
  for (int i = 1; i <= by; ++i) p(i) = p(by + 1);
  for (int i = npts - by + 1; i <= npts; ++i) p(i) = p(npts - by);
}

// Drops the first `by` points of a profile (a scan longer than the reference).
void drop_first(Profile& p, int npts, int by) {
  for (int i = 1; i <= npts; ++i) p(i) = p(i + by);
}

void align_broadened(const ScanContext& cx, int NPTSB) {
  const int NPTS = cx.RECRD9.NPTS;
  const int difference = NPTSB - NPTS;
  if (difference == 0) return;
  if (difference != 2 && difference != 4 && difference != -2 && difference != -4) {
    cx.console.write(
        free_format({" NPTS & NPTSB DIFFER BY MORE THAN 4! NPTS=", NPTS, " NPTSB =", NPTSB}));
    stop();
  }
  cx.console.write(free_format({" NPTS & NPTSB DIFFER- NPTS=", NPTS, " NPTSB =", NPTSB}));
  if (NPTS > MAXTAB) return;  // the reference was not read and the pair is flagged already
  RecordRECRD9& r = cx.RECRD9;
  if (difference > 0) {
    drop_first(r.BROY, NPTS, difference / 2);
    drop_first(r.BROV, NPTS, difference / 2);
  } else {
    move_up(r.BROY, NPTS, -difference / 2);
    move_up(r.BROV, NPTS, -difference / 2);
  }
}

}  // namespace

void QUANRD(const ScanContext& cx) {
  cx.FILE.LUPAT = LUREF;
  cx.FILE.IEOF = 0;
  const ScanHeader hdr =
      read_block_header(cx, LUREF, "UNEXPECTED END OF FILE ON REFERENCE PATTERN FILE");
  RecordRECRD7& c = cx.RECRD7;
  c.TTBEG = hdr.TTBEG;
  c.TTEND = hdr.TTEND;
  c.DELTT = hdr.DELTT;
  cx.RECRD2.WAVLEN = hdr.WAVLEN;
  cx.CRCRD7.HKLLAB = header_label(hdr);
  const bool voluminous = cx.IO.LVOLUM == 1;
  if (voluminous) report(cx.out, "' MAXIMUM ALLOWABLE COUNTS ' ' SET TO ' I9", {MAXCNT});
  set_counting_times(cx, hdr.TPEAK);
  if (voluminous && hdr.TPEAK < SMALLEST_TIME) {
    report(cx.out, "' PEAK COUNTING TIME ' '  SET TO ' F6.1 ' SECONDS.'", {c.TPEAK});
  }
  if (voluminous) report(cx.out, "' BACKGROUND COUNTING TIME ' ' SET TO ' F6.1 ' SECONDS.'", {c.TBKG});
  const int NPTS = scan_points(cx, hdr, LUREF);
  cx.RECRD9.NPTS = NPTS;
  c.NBKG = background_points(cx, NPTS);
  if (voluminous) report(cx.out, "/ 1X I4 ' BACKGROUND POINTS ON EACH SIDE OF PEAK.'", {c.NBKG});
  c.NPEAK = NPTS - 2 * c.NBKG;
  if (!fits_arrays(cx, LUREF, NPTS)) return;
  if (!read_counts(cx, LUREF, cx.RECRD9.REFY, cx.RECRD9.REFV, NPTS)) return;
  convert_counts(cx, cx.RECRD9.REFY, cx.RECRD9.REFV, NPTS);
  if (voluminous) list_rates(cx, NPTS, cx.CRCRD7.HKLLAB, cx.RECRD9.REFY, cx.RECRD9.REFV);
}

void QUANRE(const ScanContext& cx) {
  cx.FILE.LUPAT = LUBRD;  // IEOF is kept: a flag raised for the reference scan survives
  const ScanHeader hdr =
      read_block_header(cx, LUBRD, "UNEXPECTED END OF FILE ON BROADENED PATTERN FILE");
  cx.RECRD2.WAVLEN = hdr.WAVLEN;
  set_counting_times(cx, hdr.TPEAK);
  const int NPTSB = scan_points(cx, hdr, LUBRD);
  RecordRECRD7& c = cx.RECRD7;
  c.NBKG = background_points(cx, NPTSB);
  c.NPEAK = NPTSB - 2 * c.NBKG;
  if (!fits_arrays(cx, LUBRD, NPTSB)) return;
  if (!read_counts(cx, LUBRD, cx.RECRD9.BROY, cx.RECRD9.BROV, NPTSB)) return;
  convert_counts(cx, cx.RECRD9.BROY, cx.RECRD9.BROV, NPTSB);
  if (cx.IO.LVOLUM == 1) list_rates(cx, NPTSB, header_label(hdr), cx.RECRD9.BROY, cx.RECRD9.BROV);
  align_broadened(cx, NPTSB);
}

}  // namespace granul

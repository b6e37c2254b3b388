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
ScanHeader read_block_header(RunState& rs, int unit, const char* eof_stop) {
  std::optional<std::string_view> line = rs.units.read_view(unit);
  if (line) line = rs.units.read_view(unit);
  if (!line) {
    report(rs, "/ / ' UNEXPECTED END OF FILE ENCOUNTERED ON FILE ' I3", {unit});
    stop(eof_stop);
  }
  const ScanHeader hdr = read_scan_header(*line, rs.units.name(unit), rs.units.line_number(unit));
  check_header_fields(rs, hdr, unit);
  return hdr;
}

int scan_points(RunState& rs, const ScanHeader& hdr, int unit) {
  const int points = points_from_angles(hdr.TTBEG, hdr.TTEND, hdr.DELTT);
  check_point_count(rs, hdr, unit, points);
  return points;
}

// Background points on each side: 5 % of the scan, within 1..10, unless the user gave a number.
int background_points(const RunState& rs, int points) {
  const int automatic =
      std::clamp(static_cast<int>(BACKGROUND_FRACTION * static_cast<float>(points)),
                 FEWEST_BACKGROUND, MOST_BACKGROUND);
  return rs.INPT.NBKPT >= 1 ? rs.INPT.NBKPT : automatic;
}

void set_counting_times(RunState& rs, float tpeak) {
  rs.RECRD7.TPEAK = std::max(tpeak, SMALLEST_TIME);
  rs.RECRD7.TBKG = rs.RECRD7.TPEAK;
}

// A scan too long for the arrays is flagged, its file rewound, and not read.
bool fits_arrays(RunState& rs, int unit, int points) {
  if (points <= MAXTAB) return true;
  report(rs, "/ ' ' I6 ' DATA POINTS WILL EXCEED ARRAY DIMENSION 2048'", {points});
  rs.FILE.IEOF = 1;
  rs.units.rewind(unit);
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
bool read_counts(RunState& rs, int unit, Profile& y, Profile& v, int points) {
  y.fill(0.0f);
  v.fill(1.0f);
  if (points > Profile::size()) table_index_fault(points, Profile::size());
  const std::string& source = rs.units.name(unit);
  const int read = read_count_lines(rs.units, unit, y.data(), points,
                                    [&](std::string_view line, int number) {
                                      const float count = read_unusual_count(line, source, number);
                                      check_variance(count, line, source, number);
                                      return count;
                                    });
  if (read < points) {
    rs.FILE.IEOF = 1;
    rs.units.rewind(unit);
    return false;
  }
  return true;
}

// Counts to rates: the variance of a rate is its Poisson term plus 10 % relative error.
constexpr simd::RateTerms RATE_TERMS{SMALLEST_COUNT, RELATIVE_ERROR, SMALLEST_VARIANCE};

// Counts to count rates: the background points at both ends counted for TBKG, the peak between
// for TPEAK.
void convert_counts(const RunState& rs, Profile& y, Profile& v, int points) {
  const RecordRECRD7& c = rs.RECRD7;
  if (points > Profile::size()) table_index_fault(points, Profile::size());
  const int left = std::clamp(c.NBKG, 0, points);               // points 1..left
  const int right = std::clamp(points - c.NBKG, left, points);  // points right+1..points
  simd::counts_to_rates(y.data(), v.data(), 0, left, c.TBKG, RATE_TERMS);
  simd::counts_to_rates(y.data(), v.data(), left, right, c.TPEAK, RATE_TERMS);
  simd::counts_to_rates(y.data(), v.data(), right, points, c.TBKG, RATE_TERMS);
}

void list_rates(RunState& rs, int points, const std::string& label, const Profile& y,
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
  report(rs, LISTING, values);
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

void align_broadened(RunState& rs, int NPTSB) {
  const int NPTS = rs.RECRD9.NPTS;
  const int difference = NPTSB - NPTS;
  if (difference == 0) return;
  if (difference != 2 && difference != 4 && difference != -2 && difference != -4) {
    rs.console.write(
        free_format({" NPTS & NPTSB DIFFER BY MORE THAN 4! NPTS=", NPTS, " NPTSB =", NPTSB}));
    stop();
  }
  rs.console.write(free_format({" NPTS & NPTSB DIFFER- NPTS=", NPTS, " NPTSB =", NPTSB}));
  if (NPTS > MAXTAB) return;  // the reference was not read and the pair is flagged already
  RecordRECRD9& r = rs.RECRD9;
  if (difference > 0) {
    drop_first(r.BROY, NPTS, difference / 2);
    drop_first(r.BROV, NPTS, difference / 2);
  } else {
    move_up(r.BROY, NPTS, -difference / 2);
    move_up(r.BROV, NPTS, -difference / 2);
  }
}

}  // namespace

void QUANRD(RunState& rs) {
  rs.FILE.LUPAT = LUREF;
  rs.FILE.IEOF = 0;
  const ScanHeader hdr =
      read_block_header(rs, LUREF, "UNEXPECTED END OF FILE ON REFERENCE PATTERN FILE");
  RecordRECRD7& c = rs.RECRD7;
  c.TTBEG = hdr.TTBEG;
  c.TTEND = hdr.TTEND;
  c.DELTT = hdr.DELTT;
  rs.RECRD2.WAVLEN = hdr.WAVLEN;
  rs.CRCRD7.HKLLAB = header_label(hdr);
  const bool voluminous = rs.IO.LVOLUM == 1;
  if (voluminous) report(rs, "' MAXIMUM ALLOWABLE COUNTS ' ' SET TO ' I9", {MAXCNT});
  set_counting_times(rs, hdr.TPEAK);
  if (voluminous && hdr.TPEAK < SMALLEST_TIME) {
    report(rs, "' PEAK COUNTING TIME ' '  SET TO ' F6.1 ' SECONDS.'", {c.TPEAK});
  }
  if (voluminous) report(rs, "' BACKGROUND COUNTING TIME ' ' SET TO ' F6.1 ' SECONDS.'", {c.TBKG});
  const int NPTS = scan_points(rs, hdr, LUREF);
  rs.RECRD9.NPTS = NPTS;
  c.NBKG = background_points(rs, NPTS);
  if (voluminous) report(rs, "/ 1X I4 ' BACKGROUND POINTS ON EACH SIDE OF PEAK.'", {c.NBKG});
  c.NPEAK = NPTS - 2 * c.NBKG;
  if (!fits_arrays(rs, LUREF, NPTS)) return;
  if (!read_counts(rs, LUREF, rs.RECRD9.REFY, rs.RECRD9.REFV, NPTS)) return;
  convert_counts(rs, rs.RECRD9.REFY, rs.RECRD9.REFV, NPTS);
  if (voluminous) list_rates(rs, NPTS, rs.CRCRD7.HKLLAB, rs.RECRD9.REFY, rs.RECRD9.REFV);
}

void QUANRE(RunState& rs) {
  rs.FILE.LUPAT = LUBRD;  // IEOF is kept: a flag raised for the reference scan survives
  const ScanHeader hdr =
      read_block_header(rs, LUBRD, "UNEXPECTED END OF FILE ON BROADENED PATTERN FILE");
  rs.RECRD2.WAVLEN = hdr.WAVLEN;
  set_counting_times(rs, hdr.TPEAK);
  const int NPTSB = scan_points(rs, hdr, LUBRD);
  RecordRECRD7& c = rs.RECRD7;
  c.NBKG = background_points(rs, NPTSB);
  c.NPEAK = NPTSB - 2 * c.NBKG;
  if (!fits_arrays(rs, LUBRD, NPTSB)) return;
  if (!read_counts(rs, LUBRD, rs.RECRD9.BROY, rs.RECRD9.BROV, NPTSB)) return;
  convert_counts(rs, rs.RECRD9.BROY, rs.RECRD9.BROV, NPTSB);
  if (rs.IO.LVOLUM == 1) list_rates(rs, NPTSB, header_label(hdr), rs.RECRD9.BROY, rs.RECRD9.BROV);
  align_broadened(rs, NPTSB);
}

}  // namespace granul

// Readers of one reflection's reference scan (file 10) and broadened scan (file 11): counts
// become count rates with variances, and the broadened scan is made as long as the reference.
#include "pattern/scan_readers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pattern/scan_header.h"
#include "platform/errors.h"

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
  throw InputError(source + " line " + std::to_string(number) + ", columns 1-10 (count): '" +
                   std::string(line.substr(0, 10)) +
                   "' is too large for the variance of its count rate");
}

// A count of zero or less is replaced by SMALLEST_COUNT, so only a positive one can overflow the
// variance of its rate.
void check_variance(float count, std::string_view line, const std::string& source, int number) {
  if (count > 0.0f && !std::isfinite(count * count)) too_large_for_variance(line, source, number);
}

// Reads up to `points` counts into y(1..); returns how many lines there were. Where the file is
// held in memory, a line laid out like the one learnt last is read by `known` at known columns.
template <class Known>
__attribute__((always_inline)) inline int read_count_lines(RunState& rs, int unit, Profile& y,
                                                           int points, Known known) {
  const std::string& source = rs.units.name(unit);
  const int before = rs.units.line_number(unit);  // one line is read per count
  int i = 0;
  FieldShape shape;  // the counts of a scan mostly share one make-up
  // Kept within the loop over the lines: a call per count would cost a fair part of reading it.
  const auto read_one = [&](std::string_view line) __attribute__((always_inline)) {
    ++i;
    if (!read_usual_count(line, y(i), shape)) {  // a usual count is far too small to overflow
      y(i) = read_unusual_count(line, source, before + i);
      check_variance(y(i), line, source, before + i);
    }
  };
#if defined(__SSE2__)
  LineShape layout;  // and mostly one layout of their lines
  if (points > Profile::size()) table_index_fault(points, Profile::size());
  float* const counts = y.data();  // points 1..points, within the table
  const auto read_known = [&](const char* p, std::size_t& bytes) __attribute__((always_inline)) {
    if (!known(layout, p, counts[i])) return false;
    bytes = layout.length;
    ++i;
    return true;
  };
  const auto learn = [&](const char* p, std::size_t& bytes) {
    bytes = learn_count_line(p, counts[i], layout, shape);
    if (bytes == 0) return false;
    ++i;
    return true;
  };
  return rs.units.read_each(unit, points, read_known, learn, read_one);
#else
  (void)known;
  return rs.units.read_each(unit, points, read_one);
#endif
}

int read_count_lines_sse2(RunState& rs, int unit, Profile& y, int points) {
  return read_count_lines(
      rs, unit, y, points,
      [](const LineShape& line, const char* p, float& count)
          __attribute__((always_inline)) { return plain_detail::line_value(line, p, count); });
}

// Flattened: the lines are read with everything inlined and compiled for SSSE3.
__attribute__((target("ssse3"), flatten)) int read_count_lines_ssse3(RunState& rs, int unit,
                                                                     Profile& y, int points) {
  return read_count_lines(
      rs, unit, y, points,
      [](const LineShape& line, const char* p, float& count) __attribute__((target("ssse3"))) {
        return plain_detail::line_value_ssse3(line, p, count);
      });
}

// Reads the counts into y(1..points); at the end of the file the scan is flagged, the file
// rewound, and false returned with the counts read so far left as they are.
bool read_counts(RunState& rs, int unit, Profile& y, Profile& v, int points) {
  y.fill(0.0f);
  v.fill(1.0f);
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  const int read = ssse3 ? read_count_lines_ssse3(rs, unit, y, points)
                         : read_count_lines_sse2(rs, unit, y, points);
  if (read < points) {
    rs.FILE.IEOF = 1;
    rs.units.rewind(unit);
    return false;
  }
  return true;
}

// Counts k = from..to-1 of a profile's storage to count rates over a counting time t; the
// variance of a rate is its Poisson term plus 10 % relative error.
void rates_over(float* y, float* v, int from, int to, float t) {
  int k = from;
#if defined(__SSE2__)
  // Four at a time with the same operations; the comparisons select as the branches below do,
  // a NaN count kept and a NaN variance not raised.
  const __m128 time = _mm_set1_ps(t);
  const __m128 time_squared = _mm_set1_ps(t * t);
  const __m128 smallest_count = _mm_set1_ps(SMALLEST_COUNT);
  const __m128 relative_error = _mm_set1_ps(RELATIVE_ERROR);
  const __m128 smallest_variance = _mm_set1_ps(SMALLEST_VARIANCE);
  for (; k + 4 <= to; k += 4) {
    const __m128 raw = _mm_loadu_ps(y + k);
    const __m128 none = _mm_cmple_ps(raw, _mm_setzero_ps());
    const __m128 count = _mm_or_ps(_mm_and_ps(none, smallest_count), _mm_andnot_ps(none, raw));
    const __m128 variance = _mm_div_ps(
        _mm_add_ps(count, _mm_mul_ps(relative_error, _mm_mul_ps(count, count))), time_squared);
    _mm_storeu_ps(v + k, _mm_max_ps(smallest_variance, variance));  // std::max(variance, 1)
    _mm_storeu_ps(y + k, _mm_div_ps(count, time));
  }
#endif
  for (; k < to; ++k) {
    const float count = y[k] <= 0.0f ? SMALLEST_COUNT : y[k];
    v[k] = std::max((count + RELATIVE_ERROR * (count * count)) / (t * t), SMALLEST_VARIANCE);
    y[k] = count / t;
  }
}

// Counts to count rates: the background points at both ends counted for TBKG, the peak between
// for TPEAK.
void convert_counts(const RunState& rs, Profile& y, Profile& v, int points) {
  const RecordRECRD7& c = rs.RECRD7;
  if (points > Profile::size()) table_index_fault(points, Profile::size());
  const int left = std::clamp(c.NBKG, 0, points);               // points 1..left
  const int right = std::clamp(points - c.NBKG, left, points);  // points right+1..points
  rates_over(y.data(), v.data(), 0, left, c.TBKG);
  rates_over(y.data(), v.data(), left, right, c.TPEAK);
  rates_over(y.data(), v.data(), right, points, c.TBKG);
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

// The reflection directory, the run plan and the Warren-Averbach subsets.
#include "pattern/directory.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "records/labels.h"
#include "pattern/scan_header.h"
#include "platform/errors.h"

namespace granul {

namespace {

constexpr int SMALLEST_START = 8192;  // points; any planned scan is shorter
constexpr float PAIR_TOLERANCE = 0.001f;
constexpr int LABELS_PER_LINE = 10;

// Local values of the directory scan, kept across both files.
struct DirectoryScan {
  int counter = 0;  // directory counter of the file being scanned
  int found = 0;    // a requested reflection has been met
  int smallest = SMALLEST_START;
  int largest_table = 0;
};

// The lead-in line and the header line of the next block; nothing at the end of the file.
std::optional<ScanHeader> next_header(RunState& rs, int unit) {
  if (!rs.units.read_view(unit)) return std::nullopt;
  const std::optional<std::string_view> line = rs.units.read_view(unit);
  if (!line) return std::nullopt;
  return read_scan_header(*line, rs.units.name(unit), rs.units.line_number(unit));
}

// The points implied by the angles, checked against the header and the tables.
int checked_points(RunState& rs, const ScanHeader& hdr, int unit) {
  check_header_fields(rs, hdr, unit);
  const int points = points_from_angles(hdr.TTBEG, hdr.TTEND, hdr.DELTT);
  if (points != hdr.n) {
    report(rs,
           "'0 THE NUMBER OF POINTS GIVEN FOR THE PATTERN, ' I5 ' DISAGREES WITH THE NUMBER, ' "
           "I5 ' CALCULATED FROM ' 'THE ANGLES AND STEP SIZE.'",
           {hdr.n, points});
    stop(" DEFECTIVE POWDER FILE ");
  }
  check_point_count(rs, hdr, unit, points);
  if (points > MAXPTS) {
    report(rs,
           "'0' I6 ' DATA POINTS WILL EXCEED ARRAY DIMENSION OF ' "
           "'2000 FOR JUST ONE REFLECTION SCAN.'",
           {points});
    stop(" TOO MANY DATA POINTS FOR TABLES ");
  }
  return points;
}

// Skips the data lines of a block. A file that ends among them was cut (a copy or a download
// broken off): its blocks before the cut would make a smaller run that looks whole, so the run
// stops here, naming the block, whichever of the two files it is.
void skip_data(RunState& rs, const ScanHeader& hdr, int unit, int points) {
  const int held = rs.units.skip(unit, points);
  if (held == points) return;
  report(rs,
         "'0REFLECTION ' A12 ' ON FILE ' I2 ' (' A '): THE FILE ENDS INSIDE ITS BLOCK, AFTER ' "
         "I4 ' OF ITS ' I4 ' DATA POINTS.'",
         {header_label(hdr), unit, rs.units.name(unit), held, points});
  stop(" PATTERN FILE ENDS INSIDE A BLOCK ");
}

// The directory entry of a block, or 0 when a requested list passes it over.
int choose_entry(RunState& rs, DirectoryScan& scan, const std::string& label, int unit) {
  if (rs.INPT.NREFS > 0) {
    for (int j = 1; j <= rs.INPT.NREFS; ++j) {
      if (rs.EMERGC.LABELS(j, 1) != label) continue;
      scan.counter = j;
      scan.found = 1;
      return j;
    }
    return 0;
  }
  if (scan.counter == MAXREF) {
    report(rs,
           "'0REFLECTION ' A12 ' ON FILE ' I2 ' WOULD BE ENTRY ' I3 "
           "'; THE DIRECTORY HOLDS AT MOST 50.  LIST THE REFLECTIONS WANTED.'",
           {label, unit, MAXREF + 1});
    stop(" TOO MANY REFLECTIONS FOR TABLES ");
  }
  scan.counter += 1;
  rs.EMERGC.LABELS(scan.counter, 1) = label;
  return scan.counter;
}

// The first power of two from 2 to 2048 that is greater than the point count.
int table_length(int points) {
  int length = 2;
  while (length <= points && length < MAXTAB) length *= 2;
  return length;
}

// Near 2-theta = 180 the sines of both ends can round to the same float: no span, no period.
void check_span(RunState& rs, const ScanHeader& hdr, int unit, float sbeg, float span,
                float period) {
  if (std::isfinite(sbeg) && span > 0.0f && std::isfinite(period)) return;
  report(rs,
         "'0REFLECTION ' A12 ' ON FILE ' I2 ': TT BEG, TT END AND WAVELENGTH GIVE A 1/D "
         "SPAN OF ' E12.5 '; ITS PERIOD 1/SPAN IS NOT FINITE.'",
         {header_label(hdr), unit, span});
  stop(" DEFECTIVE POWDER FILE ");
}

void enter_block(RunState& rs, DirectoryScan& scan, const ScanHeader& hdr, const std::string& label,
                 int n, int points, int unit) {
  const ScanPlan plan =
      plan_of_scan(rs.RAD.DEGRAD, hdr.TTBEG, hdr.TTEND, hdr.DELTT, hdr.WAVLEN, points);
  const float sbeg = plan.sbeg;
  const float span = plan.span;
  const float period = plan.period;
  check_span(rs, hdr, unit, sbeg, span, period);
  rs.RAD.THBEG = plan.th1;
  rs.RAD.THEND = plan.th2;
  rs.RAD.DTHETA = plan.dtheta;
  rs.EMERG.DTHR(n) = rs.RAD.DTHETA;
  rs.SSCAL.SBEG = sbeg;
  rs.SZDATA.SSPAN(n) = span;
  rs.EMERG.SBEGR(n) = sbeg;
  rs.IO.TTSPAN = std::max(rs.IO.TTSPAN, hdr.TTEND - hdr.TTBEG);
  rs.EMERG.NFFT = plan.nfft;
  rs.EMERG.NHALF = rs.EMERG.NFFT / 2;
  rs.EMERG.NPTSR(n) = points;
  rs.EMERG.NFFTR(n) = rs.EMERG.NFFT;
  scan.largest_table = std::max(scan.largest_table, rs.EMERG.NFFT);
  rs.CNTRD.NPMAX = std::max(rs.CNTRD.NPMAX, points);
  scan.smallest = std::min(scan.smallest, points);
  rs.SZDATA.DLSTEP(n) = period;
  static const Layout ENTRY("1X A12 2X I2 3X I4 F12.5 F11.7 1X 2X F6.2 2X F6.2 2X F6.4 F10.3");
  report(rs, ENTRY, {label, unit, points, sbeg, span, hdr.TTBEG, hdr.TTEND, hdr.DELTT, period});
}

void scan_file(RunState& rs, DirectoryScan& scan, int unit) {
  scan.counter = 0;
  report(rs,
         "/ ' REFLECTION  FILE  POINTS  START 1/D  SPAN  1/D' "
         "'   TT BEG  TT END  DEL(TT)  PERIOD, A3.' '  FOR ' A6 '/' A6",
         {rs.CINPT.TTLREF, rs.CINPT.TTLBRD});
  rs.units.rewind(unit);
  while (const std::optional<ScanHeader> hdr = next_header(rs, unit)) {
    const int points = checked_points(rs, *hdr, unit);
    skip_data(rs, *hdr, unit, points);
    const std::string label = header_label(*hdr);
    const int n = choose_entry(rs, scan, label, unit);
    if (n > 0) enter_block(rs, scan, *hdr, label, n, points, unit);
  }
  if (scan.found == 0 && rs.INPT.NREFS > 0) {
    report(rs,
           "'0' 'THE REQUESTED REFLECTIONS ARE NOT PRESENT ' "
           "' ON THE DATA FILE.  TRY AGAIN SOME DAY.'",
           {});
    stop(" REQUESTED REFLECTION(S) NOT FOUND ON FILE ");
  }
  rs.units.rewind(unit);
}

// Member labels of user subset s: ten to a line, every full line followed by an empty one.
void list_members(RunState& rs, int s) {
  const int count = rs.EMERG.NSUB(s);
  int m = 1;
  bool first = true;
  do {
    const int on_line = std::min(LABELS_PER_LINE, count - m + 1);
    std::vector<FmtValue> values;
    values.reserve(LABELS_PER_LINE + 1);
    if (first) values.emplace_back(s);
    for (int i = 0; i < on_line; ++i) values.emplace_back(rs.EMERGC.LABELS(m + i, s + 1));
    const std::string group = on_line > 0 ? std::to_string(on_line) + "(1X A12)" : "";
    report(rs, (first ? "1X I3 " : "") + group, values);  // "1X I3 10(1X A12)" at most
    if (on_line == LABELS_PER_LINE) report(rs, "");
    m += on_line;
    first = false;
  } while (m <= count);
}

void resolve_user_subsets(RunState& rs) {
  report(rs, "/ ' GROUP OF REFLECTIONS SPECIFIED FOR WARREN-AVERBACH ' ' ANALYSIS.'", {});
  for (int s = 1; s <= rs.EMERG.NSUBS; ++s) {
    list_members(rs, s);
    for (int m = 1; m <= rs.EMERG.NSUB(s); ++m) {
      const std::string& label = rs.EMERGC.LABELS(m, s + 1);
      rs.EMERG.ISUB(m, s) = 1;
      bool known = false;
      for (int j = 1; j <= rs.INPT.NREFS && !known; ++j) {
        if (rs.EMERGC.LABELS(j, 1) != label) continue;
        rs.EMERG.ISUB(m, s) = j;
        known = true;
      }
      if (!known) {
        report(rs, "' REFLECTION ' A12 ' NOT IN MEMORY FOR WARREN-AVERBACH' ' ANALYSIS.'", {label});
      }
    }
  }
}

// Entry j is the second order of entry i when each of its indices is twice i's.
bool order_two(const Miller& a, const Miller& b) {
  const int as[3] = {a.h, a.k, a.l};
  const int bs[3] = {b.h, b.k, b.l};
  for (int k = 0; k < 3; ++k) {
    const float ratio =
        (10.0f * static_cast<float>(bs[k]) + 2.0f) / (10.0f * static_cast<float>(as[k]) + 1.0f);
    if (!(std::fabs(ratio - 2.0f) <= PAIR_TOLERANCE)) return false;
  }
  return true;
}

Miller entry_indices(const RunState& rs, int n) {
  return read_label(rs.EMERGC.LABELS(n, 1), "reflection directory", n);
}

// A new subset, or false when the table of ten is full.
bool add_subset(RunState& rs) {
  if (rs.EMERG.NSUBS >= MAXSUB) return false;
  rs.EMERG.NSUBS += 1;
  return true;
}

void add_order_pairs(RunState& rs) {
  // The indices of every entry, read in entry order (a label that cannot be read stops the run
  // at the first such entry, as the pairing would); no pairs below two entries.
  std::vector<Miller> indices;
  if (rs.INPT.NREFS >= 2) {
    for (int n = 1; n <= rs.INPT.NREFS; ++n) indices.push_back(entry_indices(rs, n));
  }
  std::vector<std::pair<int, int>> pairs;
  for (int i = 1; i <= rs.INPT.NREFS - 1; ++i) {
    for (int j = i + 1; j <= rs.INPT.NREFS; ++j) {
      if (order_two(indices[i - 1], indices[j - 1])) pairs.emplace_back(i, j);
    }
  }
  if (pairs.empty()) {
    report(rs, "/ ' NO SPECIFIED REFLECTIONS ARE ORDERS OF ONE ANOTHER.'", {});
    return;
  }
  report(rs, "/ 1X I3 ' PAIRS OF REFLECTIONS OF ORDER TWO...'", {static_cast<int>(pairs.size())});
  for (const auto& [i, j] : pairs) {
    const std::string& a = rs.EMERGC.LABELS(i, 1);
    const std::string& b = rs.EMERGC.LABELS(j, 1);
    if (!add_subset(rs)) {
      report(rs,
             "' PAIR ' 2X 3X A12 3X A12 "
             "'   LEFT OUT: NO ROOM FOR MORE THAN 10 WARREN-AVERBACH SUBSETS.'",
             {a, b});
      continue;
    }
    const int p = rs.EMERG.NSUBS;
    rs.EMERG.NSUB(p) = 2;
    rs.EMERG.ISUB(1, p) = i;
    rs.EMERG.ISUB(2, p) = j;
    report(rs, "' PAIR ' I2 3X A12 3X A12", {p, a, b});
  }
}

void add_last_subset(RunState& rs) {
  if (!add_subset(rs)) {
    report(rs,
           "' SUBSET OF ALL REFLECTIONS LEFT OUT: NO ROOM FOR MORE THAN 10 WARREN-AVERBACH "
           "SUBSETS.'",
           {});
    return;
  }
  const int s = rs.EMERG.NSUBS;
  rs.EMERG.NSUB(s) = rs.INPT.NREFS;
  for (int m = 1; m <= rs.INPT.NREFS; ++m) rs.EMERG.ISUB(m, s) = m;
}

}  // namespace

void DETDS(RunState& rs) {
  DirectoryScan scan;
  rs.CNTRD.NPMAX = 0;
  rs.IO.TTSPAN = 0.0f;
  scan_file(rs, scan, LUREF);
  scan_file(rs, scan, LUBRD);
  if (scan.counter > 0) rs.INPT.NREFS = scan.counter;
  if (rs.EMERG.NSUBS > 0) resolve_user_subsets(rs);
  add_order_pairs(rs);  // no pairs below two entries, and the report says so
  add_last_subset(rs);
  rs.EMERG.NFFT = scan.largest_table;
  rs.EMERG.NHALF = rs.EMERG.NFFT / 2;
  report(rs, "/ ' FROM ' I6 ' TO ' I6 ' POINTS IN REFLECTION SCANS.'",
         {scan.smallest, rs.CNTRD.NPMAX});
  report(rs, "' FOURIER TABLES FOR FFT WILL USE ' I5 ' POINTS.'", {rs.EMERG.NFFT});
}

ScanPlan plan_of_scan(float DEGRAD, float TTBEG, float TTEND, float DELTT, float WAVLEN,
                      int points) {
  ScanPlan p{};
  p.th1 = DEGRAD * TTBEG * 0.5f;
  p.th2 = TTEND * DEGRAD * 0.5f;
  p.dtheta = DELTT * DEGRAD * 0.5f;
  p.sbeg = 2.0f * std::sin(p.th1) / WAVLEN;
  p.span = 2.0f * (std::sin(p.th2) - std::sin(p.th1)) / WAVLEN;
  p.period = 1.0f / p.span;
  p.nfft = table_length(points);
  return p;
}

}  // namespace granul

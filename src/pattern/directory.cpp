// The reflection directory, the run plan and the Warren-Averbach subsets.
#include "pattern/directory.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "pattern/scan_header.h"
#include "platform/errors.h"
#include "records/labels.h"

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
std::optional<ScanHeader> next_header(const DirectoryContext& cx, int unit) {
  if (!cx.units.read_view(unit)) return std::nullopt;
  const std::optional<std::string_view> line = cx.units.read_view(unit);
  if (!line) return std::nullopt;
  return read_scan_header(*line, cx.units.name(unit), cx.units.line_number(unit));
}

// The points implied by the angles, checked against the header and the tables.
int checked_points(const DirectoryContext& cx, const ScanHeader& hdr, int unit) {
  check_header_fields(cx.out, hdr, unit);
  const int points = points_from_angles(hdr.TTBEG, hdr.TTEND, hdr.DELTT);
  if (points != hdr.n) {
    report(cx.out,
           "'0 THE NUMBER OF POINTS GIVEN FOR THE PATTERN, ' I5 ' DISAGREES WITH THE NUMBER, ' "
           "I5 ' CALCULATED FROM ' 'THE ANGLES AND STEP SIZE.'",
           {hdr.n, points});
    stop(" DEFECTIVE POWDER FILE ");
  }
  check_point_count(cx.out, hdr, unit, points);
  if (points > MAXPTS) {
    report(cx.out,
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
void skip_data(const DirectoryContext& cx, const ScanHeader& hdr, int unit, int points) {
  const int held = cx.units.skip(unit, points);
  if (held == points) return;
  report(cx.out,
         "'0REFLECTION ' A12 ' ON FILE ' I2 ' (' A '): THE FILE ENDS INSIDE ITS BLOCK, AFTER ' "
         "I4 ' OF ITS ' I4 ' DATA POINTS.'",
         {header_label(hdr), unit, cx.units.name(unit), held, points});
  stop(" PATTERN FILE ENDS INSIDE A BLOCK ");
}

// The directory entry of a block, or 0 when a requested list passes it over.
int choose_entry(const DirectoryContext& cx, DirectoryScan& scan, const std::string& label,
                 int unit) {
  if (cx.INPT.NREFS > 0) {
    for (int j = 1; j <= cx.INPT.NREFS; ++j) {
      if (cx.EMERGC.LABELS(j, 1) != label) continue;
      scan.counter = j;
      scan.found = 1;
      return j;
    }
    return 0;
  }
  if (scan.counter == MAXREF) {
    report(cx.out,
           "'0REFLECTION ' A12 ' ON FILE ' I2 ' WOULD BE ENTRY ' I3 "
           "'; THE DIRECTORY HOLDS AT MOST 50.  LIST THE REFLECTIONS WANTED.'",
           {label, unit, MAXREF + 1});
    stop(" TOO MANY REFLECTIONS FOR TABLES ");
  }
  scan.counter += 1;
  cx.EMERGC.LABELS(scan.counter, 1) = label;
  return scan.counter;
}

// The first power of two from 2 to 2048 that is greater than the point count.
int table_length(int points) {
  int length = 2;
  while (length <= points && length < MAXTAB) length *= 2;
  return length;
}

// Near 2-theta = 180 the sines of both ends can round to the same float: no span, no period.
void check_span(const DirectoryContext& cx, const ScanHeader& hdr, int unit, float sbeg, float span,
                float period) {
  if (std::isfinite(sbeg) && span > 0.0f && std::isfinite(period)) return;
  report(cx.out,
         "'0REFLECTION ' A12 ' ON FILE ' I2 ': TT BEG, TT END AND WAVELENGTH GIVE A 1/D "
         "SPAN OF ' E12.5 '; ITS PERIOD 1/SPAN IS NOT FINITE.'",
         {header_label(hdr), unit, span});
  stop(" DEFECTIVE POWDER FILE ");
}

void enter_block(const DirectoryContext& cx, DirectoryScan& scan, const ScanHeader& hdr,
                 const std::string& label, int n, int points, int unit) {
  const ScanPlan plan =
      plan_of_scan(cx.RAD.DEGRAD, hdr.TTBEG, hdr.TTEND, hdr.DELTT, hdr.WAVLEN, points);
  const float sbeg = plan.sbeg;
  const float span = plan.span;
  const float period = plan.period;
  check_span(cx, hdr, unit, sbeg, span, period);
  cx.RAD.THBEG = plan.th1;
  cx.RAD.THEND = plan.th2;
  cx.RAD.DTHETA = plan.dtheta;
  cx.EMERG.DTHR(n) = cx.RAD.DTHETA;
  cx.SSCAL.SBEG = sbeg;
  cx.SZDATA.SSPAN(n) = span;
  cx.EMERG.SBEGR(n) = sbeg;
  cx.IO.TTSPAN = std::max(cx.IO.TTSPAN, hdr.TTEND - hdr.TTBEG);
  cx.EMERG.NFFT = plan.nfft;
  cx.EMERG.NHALF = cx.EMERG.NFFT / 2;
  cx.EMERG.NPTSR(n) = points;
  cx.EMERG.NFFTR(n) = cx.EMERG.NFFT;
  scan.largest_table = std::max(scan.largest_table, cx.EMERG.NFFT);
  cx.CNTRD.NPMAX = std::max(cx.CNTRD.NPMAX, points);
  scan.smallest = std::min(scan.smallest, points);
  cx.SZDATA.DLSTEP(n) = period;
  static const Layout ENTRY("1X A12 2X I2 3X I4 F12.5 F11.7 1X 2X F6.2 2X F6.2 2X F6.4 F10.3");
  report(cx.out, ENTRY, {label, unit, points, sbeg, span, hdr.TTBEG, hdr.TTEND, hdr.DELTT, period});
}

void scan_file(const DirectoryContext& cx, DirectoryScan& scan, int unit) {
  scan.counter = 0;
  report(cx.out,
         "/ ' REFLECTION  FILE  POINTS  START 1/D  SPAN  1/D' "
         "'   TT BEG  TT END  DEL(TT)  PERIOD, A3.' '  FOR ' A6 '/' A6",
         {cx.CINPT.TTLREF, cx.CINPT.TTLBRD});
  cx.units.rewind(unit);
  while (const std::optional<ScanHeader> hdr = next_header(cx, unit)) {
    const int points = checked_points(cx, *hdr, unit);
    skip_data(cx, *hdr, unit, points);
    const std::string label = header_label(*hdr);
    const int n = choose_entry(cx, scan, label, unit);
    if (n > 0) enter_block(cx, scan, *hdr, label, n, points, unit);
  }
  if (scan.found == 0 && cx.INPT.NREFS > 0) {
    report(cx.out,
           "'0' 'THE REQUESTED REFLECTIONS ARE NOT PRESENT ' "
           "' ON THE DATA FILE.  TRY AGAIN SOME DAY.'",
           {});
    stop(" REQUESTED REFLECTION(S) NOT FOUND ON FILE ");
  }
  cx.units.rewind(unit);
}

// Member labels of user subset s: ten to a line, every full line followed by an empty one.
void list_members(const DirectoryContext& cx, int s) {
  const int count = cx.EMERG.NSUB(s);
  int m = 1;
  bool first = true;
  do {
    const int on_line = std::min(LABELS_PER_LINE, count - m + 1);
    std::vector<FmtValue> values;
    values.reserve(LABELS_PER_LINE + 1);
    if (first) values.emplace_back(s);
    for (int i = 0; i < on_line; ++i) values.emplace_back(cx.EMERGC.LABELS(m + i, s + 1));
    const std::string group = on_line > 0 ? std::to_string(on_line) + "(1X A12)" : "";
    report(cx.out, (first ? "1X I3 " : "") + group, values);  // "1X I3 10(1X A12)" at most
    if (on_line == LABELS_PER_LINE) report(cx.out, "");
    m += on_line;
    first = false;
  } while (m <= count);
}

void resolve_user_subsets(const DirectoryContext& cx) {
  report(cx.out, "/ ' GROUP OF REFLECTIONS SPECIFIED FOR WARREN-AVERBACH ' ' ANALYSIS.'", {});
  for (int s = 1; s <= cx.EMERG.NSUBS; ++s) {
    list_members(cx, s);
    for (int m = 1; m <= cx.EMERG.NSUB(s); ++m) {
      const std::string& label = cx.EMERGC.LABELS(m, s + 1);
      cx.EMERG.ISUB(m, s) = 1;
      bool known = false;
      for (int j = 1; j <= cx.INPT.NREFS && !known; ++j) {
        if (cx.EMERGC.LABELS(j, 1) != label) continue;
        cx.EMERG.ISUB(m, s) = j;
        known = true;
      }
      if (!known) {
        report(cx.out, "' REFLECTION ' A12 ' NOT IN MEMORY FOR WARREN-AVERBACH' ' ANALYSIS.'",
               {label});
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

Miller entry_indices(const DirectoryContext& cx, int n) {
  return read_label(cx.EMERGC.LABELS(n, 1), "reflection directory", n);
}

// A new subset, or false when the table of ten is full.
bool add_subset(const DirectoryContext& cx) {
  if (cx.EMERG.NSUBS >= MAXSUB) return false;
  cx.EMERG.NSUBS += 1;
  return true;
}

void add_order_pairs(const DirectoryContext& cx) {
  // The indices of every entry, read in entry order (a label that cannot be read stops the run
  // at the first such entry, as the pairing would); no pairs below two entries.
  std::vector<Miller> indices;
  if (cx.INPT.NREFS >= 2) {
    for (int n = 1; n <= cx.INPT.NREFS; ++n) indices.push_back(entry_indices(cx, n));
  }
  std::vector<std::pair<int, int>> pairs;
  for (int i = 1; i <= cx.INPT.NREFS - 1; ++i) {
    for (int j = i + 1; j <= cx.INPT.NREFS; ++j) {
      if (order_two(indices[i - 1], indices[j - 1])) pairs.emplace_back(i, j);
    }
  }
  if (pairs.empty()) {
    report(cx.out, "/ ' NO SPECIFIED REFLECTIONS ARE ORDERS OF ONE ANOTHER.'", {});
    return;
  }
  report(cx.out, "/ 1X I3 ' PAIRS OF REFLECTIONS OF ORDER TWO...'",
         {static_cast<int>(pairs.size())});
  for (const auto& [i, j] : pairs) {
    const std::string& a = cx.EMERGC.LABELS(i, 1);
    const std::string& b = cx.EMERGC.LABELS(j, 1);
    if (!add_subset(cx)) {
      report(cx.out,
             "' PAIR ' 2X 3X A12 3X A12 "
             "'   LEFT OUT: NO ROOM FOR MORE THAN 10 WARREN-AVERBACH SUBSETS.'",
             {a, b});
      continue;
    }
    const int p = cx.EMERG.NSUBS;
    cx.EMERG.NSUB(p) = 2;
    cx.EMERG.ISUB(1, p) = i;
    cx.EMERG.ISUB(2, p) = j;
    report(cx.out, "' PAIR ' I2 3X A12 3X A12", {p, a, b});
  }
}

void add_last_subset(const DirectoryContext& cx) {
  if (!add_subset(cx)) {
    report(cx.out,
           "' SUBSET OF ALL REFLECTIONS LEFT OUT: NO ROOM FOR MORE THAN 10 WARREN-AVERBACH "
           "SUBSETS.'",
           {});
    return;
  }
  const int s = cx.EMERG.NSUBS;
  cx.EMERG.NSUB(s) = cx.INPT.NREFS;
  for (int m = 1; m <= cx.INPT.NREFS; ++m) cx.EMERG.ISUB(m, s) = m;
}

}  // namespace

void DETDS(const DirectoryContext& cx) {
  DirectoryScan scan;
  cx.CNTRD.NPMAX = 0;
  cx.IO.TTSPAN = 0.0f;
  scan_file(cx, scan, LUREF);
  scan_file(cx, scan, LUBRD);
  if (scan.counter > 0) cx.INPT.NREFS = scan.counter;
  if (cx.EMERG.NSUBS > 0) resolve_user_subsets(cx);
  add_order_pairs(cx);  // no pairs below two entries, and the report says so
  add_last_subset(cx);
  cx.EMERG.NFFT = scan.largest_table;
  cx.EMERG.NHALF = cx.EMERG.NFFT / 2;
  report(cx.out, "/ ' FROM ' I6 ' TO ' I6 ' POINTS IN REFLECTION SCANS.'",
         {scan.smallest, cx.CNTRD.NPMAX});
  report(cx.out, "' FOURIER TABLES FOR FFT WILL USE ' I5 ' POINTS.'", {cx.EMERG.NFFT});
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

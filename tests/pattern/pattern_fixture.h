// Small pattern files for the pattern-data tests, written the way a diffractometer export
// lays them out: a title record, then per scan a lead-in line, a header line and the counts.
#pragma once

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/run_state.h"

namespace granul::test {

struct Scan {
  int h = 1, k = 1, l = 1;
  float ttbeg = 27.40f, ttend = 29.60f, deltt = 0.02f;  // degrees 2-theta
  float tpeak = 10.0f;                                  // s
  float wavlen = 1.5405981f;                            // angstrom, Cu K-alpha 1
  int n = 0;                  // points on the header; 0 takes them from the angles
  std::vector<float> counts;  // empty: 100 counts at every point
  int data_lines = -1;        // data lines written; -1 writes one per point
};

inline int points_of(const Scan& s) {
  return s.n != 0 ? s.n : static_cast<int>(std::lround((s.ttend - s.ttbeg) / s.deltt)) + 1;
}

// Header columns: 4I4 (h, k, l, n), F10.2 (time), 3F10.4 (angles, step), F10.7 (wavelength).
inline std::string header_line(const Scan& s) {
  char text[128];
  std::snprintf(text, sizeof text, "%4d%4d%4d%4d%10.2f%10.4f%10.4f%10.4f%10.7f", s.h, s.k, s.l,
                points_of(s), s.tpeak, s.ttbeg, s.ttend, s.deltt, s.wavlen);
  return text;
}

inline std::string count_line(float count) {
  char text[32];
  std::snprintf(text, sizeof text, "%10.2f", count);
  return text;
}

// The title record leads in the first scan; every later scan gets a lead-in line of its own.
inline std::vector<std::string> pattern_file(const std::string& title,
                                             const std::vector<Scan>& scans) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < scans.size(); ++i) {
    const Scan& s = scans[i];
    lines.push_back(i == 0 ? title : "SCAN " + std::to_string(i + 1));
    lines.push_back(header_line(s));
    const int points = points_of(s);
    const int written = s.data_lines < 0 ? points : s.data_lines;
    for (int p = 0; p < written; ++p) {
      lines.push_back(
          count_line(static_cast<std::size_t>(p) < s.counts.size() ? s.counts[p] : 100.0f));
    }
  }
  return lines;
}

inline Scan hkl(int h, int k, int l, Scan s = {}) {
  s.h = h;
  s.k = k;
  s.l = l;
  return s;
}

// A run state with the two pattern files and a report in memory, the console on strings.
struct PatternRun {
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<RunState> rs;

  PatternRun(const std::vector<std::string>& ref, const std::vector<std::string>& brd)
      : rs(std::make_unique<RunState>(in, out)) {
    set_start_values(*rs);
    rs->IO.LUREP = 6;
    rs->units.open_memory(6, "R.GPN");
    rs->units.open_memory(10, "REF.IDL", ref);
    rs->units.open_memory(11, "BRD.IDL", brd);
  }
  RunState& operator*() { return *rs; }
  RunState* operator->() { return rs.get(); }
  const std::vector<std::string>& report() const { return rs->units.lines(6); }
};

}  // namespace granul::test

// Pattern files of Gaussian peaks on a flat background, for the pipeline tests: a title
// record, then per scan a lead-in line, a header line and one count per point.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace granul::test {

// Counts at a two-theta: a flat background of 100 with a Gaussian peak at `centre`.
inline std::function<float(double)> peak(double centre, double sigma, double height) {
  return [=](double tt) {
    const double z = (tt - centre) / sigma;
    return static_cast<float>(100.0 + height * std::exp(-0.5 * z * z));
  };
}

struct PeakScan {
  int h, k, l;
  double ttbeg;  // degrees; the step is 0.02 throughout, the counting time 1 s
  int n;
  std::function<float(double)> counts;
  int cut = 0;  // data lines left out at the end (a file cut short)
};

inline std::vector<std::string> peak_file(const std::string& title,
                                          const std::vector<PeakScan>& scans) {
  std::vector<std::string> lines{title};
  char buf[128];
  for (std::size_t b = 0; b < scans.size(); ++b) {
    const PeakScan& s = scans[b];
    if (b > 0) lines.push_back("NEXT BLOCK");
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%4d%10.2f%10.4f%10.4f%10.4f%10.7f", s.h, s.k, s.l, s.n,
                  1.0, s.ttbeg, s.ttbeg + 0.02 * (s.n - 1), 0.02, 1.5406);
    lines.emplace_back(buf);
    for (int i = 0; i < s.n - s.cut; ++i) {
      std::snprintf(buf, sizeof buf, "%10.2f", s.counts(s.ttbeg + 0.02 * i));
      lines.emplace_back(buf);
    }
  }
  return lines;
}

}  // namespace granul::test

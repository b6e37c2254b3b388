// A line-profile standard made from a known width law: noise-free K-alpha doublets of given
// reflections on a flat background of 50 counts, in 0.01-degree steps.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "formats/measured_pattern.h"
#include "import/reflections.h"
#include "instrument/profile_shape.h"

namespace granul::test {

struct StandardLine {
  Hkl hkl;
  double area;  // counts times degrees, K-alpha1
};

inline MeasuredPattern synthetic_standard(const Cell& cell, const std::vector<StandardLine>& lines,
                                          double lo, double hi, const WidthLaw& law,
                                          const Radiation& r) {
  MeasuredPattern p;
  p.source = "made.xy";
  p.format = "made";
  p.counts = true;
  for (double tt = lo; tt <= hi + 1e-9; tt += 0.01) {
    double y = 50;
    for (const StandardLine& l : lines) {
      const double t1 = bragg_two_theta(cell, l.hkl, r.ka1);
      const SplitPseudoVoigt shape(widths_at(law, t1));
      y += l.area * doublet_value(shape, r.ratio, t1, ka2_position(r, t1), tt);
    }
    p.two_theta.push_back(tt);
    p.y.push_back(y);
  }
  return p;
}

// The pattern as two text columns, 2-theta and counts.
inline void write_two_columns(const std::filesystem::path& path, const MeasuredPattern& p) {
  std::FILE* f = std::fopen(path.string().c_str(), "w");
  if (f == nullptr) throw std::runtime_error("cannot write " + path.string());
  for (std::size_t i = 0; i < p.two_theta.size(); ++i)
    std::fprintf(f, "%.2f %.3f\n", p.two_theta[i], p.y[i]);
  std::fclose(f);
}

}  // namespace granul::test

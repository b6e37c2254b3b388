// Placing and evaluating the modelled line on a grid.
#include "instrument/modelled_line.h"

#include <algorithm>

#include "import/line_measures.h"

namespace granul {

namespace {

constexpr int PLACEMENT_ROUNDS = 4;  // each moves the line by the centroid's remaining miss

std::vector<double> doublet_on(const WidthLaw& law, const Radiation& r,
                               const std::vector<double>& tt, double position) {
  const SplitPseudoVoigt line(widths_at(law, position));
  const double tt2 = r.ratio > 0 ? ka2_position(r, position) : position;
  std::vector<double> v(tt.size());
  for (std::size_t i = 0; i < tt.size(); ++i)
    v[i] = doublet_value(line, r.ratio, position, tt2, tt[i]);
  return v;
}

}  // namespace

ModelledLine modelled_line(const WidthLaw& law, const Radiation& r, const std::vector<double>& tt,
                           double centroid) {
  ModelledLine m;
  // The doublet's own centroid lies ratio / (1 + ratio) of the way from K-alpha1 to K-alpha2.
  const double split = r.ratio > 0 ? ka2_position(r, centroid) - centroid : 0;
  m.position = centroid - split * r.ratio / (1 + r.ratio);
  for (int round = 0; round < PLACEMENT_ROUNDS; ++round) {
    m.values = doublet_on(law, r, tt, m.position);
    const LineMeasures lm = measure_line(tt, m.values);
    if (lm.height <= 0) break;
    m.position += centroid - lm.centroid;
  }
  m.values = doublet_on(law, r, tt, m.position);
  const double top = *std::max_element(m.values.begin(), m.values.end());
  if (top > 0) {
    for (double& v : m.values) v /= top;
  }
  return m;
}

}  // namespace granul

// Choosing the reflections of the standard and cutting their windows.
#include "instrument/standard_windows.h"

#include <algorithm>
#include <cmath>

#include "formats/text.h"
#include "import/segments.h"

namespace granul {

namespace {

// Turns a measured pattern and a selection of reflections into one window per reflection, holding
// either points with weights or the reason it was refused. The selection step may refuse a
// reflection before any window is cut. The others pass through clipping, the overlap test,
// cutting, the point count and the significance test in that order, and the first reason written
// to left_out stops the later steps. Refused and accepted windows are finally sorted together by
// angle.
constexpr double MIN_SIGNIFICANCE = 10.0;  // net counts over their Poisson error, at least
constexpr std::size_t MIN_POINTS = 20;     // fewer make no profile to fit
constexpr double SAME_D = 1e-6;            // degrees: lines closer than this are one reflection

std::string at_text(double two_theta) { return number_text(std::round(two_theta * 1e3) / 1e3); }

// Every reflection of the cell that can lie near the scan, for the overlap test.
std::vector<Reflection> neighbours(const MeasuredPattern& p, const Radiation& r,
                                   const StandardSelection& s) {
  return reflections_up_to(s.cell, r.ka1, std::min(180.0, p.two_theta.back() + s.window),
                           s.group ? &*s.group : nullptr);
}

// Reflections refused here go straight into `out` without points; only the returned ones are
// tested against the scan.
std::vector<Reflection> requested(const MeasuredPattern& p, const Radiation& r,
                                  const StandardSelection& s, std::vector<StandardWindow>& out) {
  if (s.hkl.empty()) {
    const double max = s.max_two_theta > 0 ? s.max_two_theta : p.two_theta.back();
    return reflections_up_to(s.cell, r.ka1, max, s.group ? &*s.group : nullptr);
  }
  std::vector<Reflection> refl;
  for (const Hkl& h : s.hkl) {
    const double tt = bragg_two_theta(s.cell, h, r.ka1);
    // Absence is tested before reach, so `tt` may still be negative here; it is stored as 0.
    if (s.group && s.group->is_absent(h)) {
      out.push_back({h, std::max(tt, 0.0), 0, {}, {}, {}, s.group->absence_reason()});
    } else if (tt < 0) {
      out.push_back({h, 0, 0, {}, {}, {}, "its d is below half the wavelength"});
    } else {
      refl.push_back({h, tt});
    }
  }
  return refl;
}

std::string overlap(const StandardWindow& w, double lo, double hi,
                    const std::vector<Reflection>& all, const Radiation& r) {
  for (const Reflection& o : all) {
    // The reflection itself is skipped by position, not by indices, so others at the same angle do
    // not count as overlap.
    if (std::fabs(o.two_theta - w.bragg1) < SAME_D) continue;
    const double o2 = r.ratio > 0 ? ka2_position(r, o.two_theta) : o.two_theta;
    if ((o.two_theta >= lo && o.two_theta <= hi) || (o2 >= lo && o2 <= hi))
      return "overlapped by " + hkl_text(o.hkl) + " at " + at_text(o.two_theta) + " degrees";
  }
  return "";
}

// Clips [lo, hi] to the measured run holding the doublet; the reason when too little is left.
std::string clip_to_scan(const MeasuredPattern& p, const std::vector<Segment>& runs,
                         const StandardWindow& w, double margin, double& lo, double& hi) {
  const Segment* s = segment_holding(runs, p.two_theta, w.bragg1, 0.0);
  // Both lines must lie in one run: a gap between K-alpha1 and K-alpha2 refuses the reflection.
  if (!s || w.bragg2 > p.two_theta[s->last])
    return "outside the scan: its lines at " + at_text(w.bragg1) + " degrees are not measured";
  const double first = p.two_theta[s->first], last = p.two_theta[s->last];
  // With a window of 2 and a line at 30, lo is 29 and the margin 0.5: a run starting at 29.4 is
  // kept and clipped there, one starting at 29.6 is refused.
  if (w.bragg1 - margin < first || w.bragg2 + margin > last)
    return "outside the scan: its window runs past the measured " + at_text(first) + " to " +
           at_text(last) + " degrees";
  lo = std::max(lo, first);
  hi = std::min(hi, last);
  return "";
}

// Net counts over a line through the ends, against their Poisson error.
double significance(const StandardWindow& w) {
  // Needs at least 3 points, which the caller's MIN_POINTS test ensures; 50 points give 5 at each
  // end.
  const std::size_t n = w.y.size(), ends = std::max<std::size_t>(3, n / 10);
  double lo = 0, hi = 0, x_lo = 0, x_hi = 0;
  for (std::size_t i = 0; i < ends; ++i) {
    lo += w.y[i] / double(ends), x_lo += w.two_theta[i] / double(ends);
    hi += w.y[n - 1 - i] / double(ends), x_hi += w.two_theta[n - 1 - i] / double(ends);
  }
  double net = 0, variance = 0;
  for (std::size_t i = 0; i < n; ++i) {
    net += w.y[i] - (lo + (hi - lo) * (w.two_theta[i] - x_lo) / (x_hi - x_lo));
    // The inverse weight is the point's variance, so with counting weights the sum is about the
    // total counts: 900 net out of 2500 gives 900 / 50 = 18.
    variance += 1.0 / w.weight[i];
  }
  return net / std::sqrt(variance);
}

void cut(const MeasuredPattern& p, const std::vector<double>& weights, double lo, double hi,
         StandardWindow& w) {
  for (std::size_t i = 0; i < p.two_theta.size(); ++i) {
    if (p.two_theta[i] < lo || p.two_theta[i] > hi) continue;
    w.two_theta.push_back(p.two_theta[i]);
    w.y.push_back(p.y[i]);
    w.weight.push_back(weights[i]);
  }
}

}  // namespace

std::vector<double> pattern_weights(const MeasuredPattern& p) {
  std::vector<double> w(p.y.size());
  for (std::size_t i = 0; i < p.y.size(); ++i) {
    // A zero sigma falls back to counting statistics, where the floor of 1 keeps an empty point's
    // weight finite.
    const bool has_sigma = !p.sigma.empty() && p.sigma[i] > 0;
    w[i] = has_sigma ? 1.0 / (p.sigma[i] * p.sigma[i]) : 1.0 / std::max(p.y[i], 1.0);
  }
  return w;
}

std::vector<StandardWindow> standard_windows(const MeasuredPattern& p, const Radiation& r,
                                             const StandardSelection& s) {
  std::vector<StandardWindow> out;
  const auto refl = requested(p, r, s, out);
  const auto all = neighbours(p, r, s);
  const auto runs = measured_segments(p.two_theta);
  const auto weights = pattern_weights(p);
  for (const Reflection& x : refl) {
    StandardWindow w{x.hkl, x.two_theta, r.ratio > 0 ? ka2_position(r, x.two_theta) : x.two_theta,
                     {},    {},          {},
                     ""};
    double lo = w.bragg1 - 0.5 * s.window, hi = w.bragg2 + 0.5 * s.window;
    // Clipping comes first because it narrows lo and hi, and the overlap test must look only at
    // the range that will be cut.
    w.left_out = clip_to_scan(p, runs, w, 0.25 * s.window, lo, hi);
    if (w.left_out.empty()) w.left_out = overlap(w, lo, hi, all, r);
    if (w.left_out.empty()) cut(p, weights, lo, hi, w);
    // A window refused from here on keeps its cut points, so left_out, not empty vectors, tells
    // whether it is used.
    if (w.left_out.empty() && w.y.size() < MIN_POINTS)
      w.left_out = "outside the scan: only " + std::to_string(w.y.size()) + " points measured";
    if (w.left_out.empty() && significance(w) < MIN_SIGNIFICANCE)
      w.left_out = "too weak: its net counts are not " + number_text(MIN_SIGNIFICANCE) +
                   " times their noise";
    out.push_back(std::move(w));
  }
  // Reflections refused in `requested` were added first; sorting puts them in place, and the
  // stable sort keeps them ahead at equal angles.
  std::stable_sort(out.begin(), out.end(), [](const StandardWindow& a, const StandardWindow& b) {
    return a.bragg1 < b.bragg1;
  });
  return out;
}

}  // namespace granul

// Profiles placed at their angles: a raw profile's point j is the scan's point j, at the scan's
// first angle plus j steps; the unfolded profile, whose table the unfolding re-centres, is set
// with its centroid on the broadened line's.
#include "view/run_profiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "instrument/pattern_blocks.h"
#include "platform/errors.h"

namespace granul {

namespace fs = std::filesystem;

namespace {

const std::string RAW_LEAD = "TWO-THETA   REFLECTION (";
const std::string UNFOLDED_LEAD = "TWO-THETA   REFLECTION PAIR (";

std::string label_of(const Hkl& hkl) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d%4d%4d", hkl.h, hkl.k, hkl.l);
  return text;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Centroid of the values in steps from the first.
double centroid(const std::vector<PlotPoint>& points) {
  double sum = 0, moment = 0;
  for (std::size_t j = 0; j < points.size(); ++j) {
    sum += points[j].y;
    moment += static_cast<double>(j) * points[j].y;
  }
  return sum != 0 ? moment / sum : 0.5 * static_cast<double>(points.size() - 1);
}

// The step of a block's points: its first two lie one step apart (only the middle pair, about
// the centroid, stands two steps apart).
double step_of(const std::vector<PlotPoint>& points) {
  return points.size() > 1 ? points[1].x - points[0].x : 0;
}

// Points at first + j * step, scaled to a highest point of 1.
std::vector<ChartPoint> placed(const std::vector<PlotPoint>& points, double first, double step) {
  double top = 0;
  for (const PlotPoint& p : points) top = std::max(top, p.y);
  const double scale = top > 0 ? 1 / top : 1;
  std::vector<ChartPoint> out;
  for (std::size_t j = 0; j < points.size(); ++j)
    out.push_back({first + static_cast<double>(j) * step, points[j].y * scale, 0, ""});
  return out;
}

// Placed with the centroid at `centre`, in the block's own step.
std::vector<ChartPoint> about(const std::vector<PlotPoint>& points, double centre) {
  const double step = step_of(points);
  return placed(points, centre - centroid(points) * step, step);
}

// The centroid as the printer plot draws it: midway between the two middle points.
double drawn_centroid(const std::vector<PlotPoint>& points) {
  const std::size_t half = points.size() / 2;
  return points.size() < 2 ? 0 : 0.5 * (points[half - 1].x + points[half].x);
}

struct Placing {
  const PatternScans& scans;
  std::vector<bool> used;
  explicit Placing(const PatternScans& s) : scans(s), used(s.scans.size(), false) {}

  // The first scan of the label not yet placed that holds the block's points.
  const PatternBlock* take(const std::string& label, std::size_t points) {
    for (std::size_t i = 0; i < scans.scans.size(); ++i) {
      const PatternBlock& b = scans.scans[i];
      if (used[i] || label_of(b.hkl) != label || b.counts.size() < points) continue;
      used[i] = true;
      return &b;
    }
    return nullptr;
  }
};

std::vector<ChartPoint> raw_profile(const PlotBlock& block, Placing& placing,
                                    const std::optional<ProfileRow>& row, const char* which,
                                    const std::string& label, std::vector<std::string>& notes) {
  if (const PatternBlock* scan = placing.take(label, block.f1.size()))
    return placed(block.f1, scan->start, scan->step);
  const PatternScans& s = placing.scans;
  std::string why = s.problem.empty() ? "has no scan " + trimmed(label) : s.problem;
  if (row && std::isfinite(row->two_theta)) {
    notes.push_back("The " + std::string(which) + " scan could not be read from " + s.file + " (" +
                    why +
                    "): it is placed by its centroid as the report prints it, to 0.01 "
                    "degrees.");
    return about(block.f1, row->two_theta);
  }
  notes.push_back("The " + std::string(which) + " scan could not be read from " + s.file + " (" +
                  why + "): it is drawn where the printer plot places it.");
  return placed(block.f1, block.f1.empty() ? 0 : block.f1.front().x, step_of(block.f1));
}

std::vector<ChartPoint> unfolded_profile(const PlotBlock& block,
                                         const std::optional<ProfileRow>& row) {
  if (row && std::isfinite(row->two_theta)) return about(block.f1, row->two_theta);
  return about(block.f1, drawn_centroid(block.f1));
}

std::vector<ChartPoint> chart_points(const std::vector<PlotPoint>& points) {
  std::vector<ChartPoint> out;
  for (const PlotPoint& p : points) out.push_back({p.x, p.y, 0, ""});
  return out;
}

std::vector<std::string> labels_of_blocks(const std::vector<PlotBlock>& blocks) {
  std::vector<std::string> labels;
  for (const PlotBlock& b : blocks) {
    const std::string l = profile_label(b);
    if (!l.empty() && std::find(labels.begin(), labels.end(), l) == labels.end())
      labels.push_back(l);
  }
  return labels;
}

}  // namespace

PatternScans read_pattern_scans(const fs::path& folder, const std::string& file) {
  PatternScans s;
  s.file = file;
  const fs::path path = fs::path(file).is_absolute() ? fs::path(file) : folder / file;
  if (!fs::exists(path)) {
    s.problem = "no such file beside the run";
    return s;
  }
  try {
    s.scans = read_pattern_blocks(path.string()).blocks;
  } catch (const InputError& e) {
    s.problem = e.what();
  }
  return s;
}

std::string profile_label(const PlotBlock& b) {
  const PlotKind kind = kind_of(b);
  const std::string& lead = kind == PlotKind::RawProfile        ? RAW_LEAD
                            : kind == PlotKind::UnfoldedProfile ? UNFOLDED_LEAD
                                                                : std::string();
  if (lead.empty() || b.xlab.compare(0, lead.size(), lead) != 0) return "";
  return b.xlab.size() >= lead.size() + 12 ? b.xlab.substr(lead.size(), 12) : "";
}

std::vector<ReflectionProfiles> reflection_profiles(
    const std::vector<PlotBlock>& blocks, std::vector<std::string> labels,
    const PatternScans& reference, const PatternScans& broadened,
    const std::map<std::string, PairBreadths>& rows) {
  if (labels.empty()) labels = labels_of_blocks(blocks);
  std::vector<ReflectionProfiles> out;
  for (const std::string& l : labels) out.push_back({l, {}, {}, {}, {}, {}, {}});
  // The entry of a label whose profile of this kind is still empty.
  const auto entry = [&](const std::string& label,
                         std::vector<ChartPoint> ReflectionProfiles::*kind) -> ReflectionProfiles* {
    for (ReflectionProfiles& r : out)
      if (r.label == label && (r.*kind).empty()) return &r;
    return nullptr;
  };
  const auto row = [&](const std::string& label) {
    const auto found = rows.find(label);
    return found == rows.end() ? PairBreadths{} : found->second;
  };
  Placing ref(reference), bro(broadened);
  std::size_t stokes = 0;  // the coefficient plots name no reflection: one each, in run order
  for (const PlotBlock& b : blocks) {
    const PlotKind kind = kind_of(b);
    const std::string label = profile_label(b);
    if (kind == PlotKind::RawProfile) {
      const bool is_reference = b.title.find("REFERENCE") != std::string::npos;
      const auto member =
          is_reference ? &ReflectionProfiles::reference : &ReflectionProfiles::broadened;
      if (ReflectionProfiles* r = entry(label, member)) {
        const PairBreadths p = row(label);
        r->*member = is_reference ? raw_profile(b, ref, p.reference, "reference", label, r->notes)
                                  : raw_profile(b, bro, p.broadened, "broadened", label, r->notes);
      }
    } else if (kind == PlotKind::UnfoldedProfile) {
      if (ReflectionProfiles* r = entry(label, &ReflectionProfiles::unfolded)) {
        const PairBreadths p = row(label);
        r->unfolded = unfolded_profile(b, p.broadened ? p.broadened : p.reference);
      }
    } else if (kind == PlotKind::StokesCoefficients && stokes < out.size()) {
      out[stokes].coefficients = chart_points(b.f1);
      out[stokes].stokes = chart_points(b.f2);
      ++stokes;
    }
  }
  return out;
}

}  // namespace granul
